#pragma once
// Records every message box and system sound in the order the program produces them, answering
// each box with OK so that no window blocks.
#include "MessageBox.h"

#include <QStringList>

class MessageLog {
public:
    MessageLog() {
        platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
            events << r.text;
            return platform::MbOk;
        });
        platform::setBeepHook([this] { events << QStringLiteral("<beep>"); });
    }
    ~MessageLog() {
        platform::setMessageInterceptor({});
        platform::setBeepHook({});
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    static QString beep() { return QStringLiteral("<beep>"); }

    QStringList events;
};
