#pragma once
// The one entry point for every message box of the program. Tests install an interceptor to see
// what would be shown and to answer it without a window.
#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

enum MsgButton : unsigned {
    MbOk = 0x1,
    MbYes = 0x2,
    MbNo = 0x4,
    MbCancel = 0x8,
};

struct MessageRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    unsigned buttons = MbOk;
};

// Returns the button pressed (MbCancel when the box was closed otherwise).
using MessageInterceptor = std::function<MsgButton(const MessageRequest&)>;

MsgButton showMessage(const MessageRequest& request, QWidget* parent = nullptr);

// ShowMessage: a plain box titled with the application title, with an OK button.
void showPlainMessage(const QString& text, QWidget* parent = nullptr);

// The standard error report: caption "Brovinta", error icon, OK, the error's text with a full
// stop appended when the last character's code is above that of the full stop.
void showErrorReport(const QString& errorText, QWidget* parent = nullptr);
QString errorReportText(const QString& errorText);

// The default system sound (MessageBeep); tests count it through the sound hook.
void messageBeep();

void setMessageInterceptor(MessageInterceptor interceptor);
void setBeepHook(std::function<void()> hook);

} // namespace platform
