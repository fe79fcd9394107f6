#pragma once
// What the window tests of the testing wing repeat: an application set up as the program's (its
// fonts), the message boxes a window would show, taken and answered without a modal loop, and the
// teacher password typed into the password dialog, whose check runs off the window's thread.
#include "Authentication.h"
#include "Look.h"
#include "MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <optional>

namespace testsupport {

// The program's fonts, so that the fixed layouts measure as they do in the program.
class TestingApplication : public QApplication {
public:
    TestingApplication(int& argc, char** argv) : QApplication(argc, argv) {
        setQuitOnLastWindowClosed(false);
        look::registerFonts();
        setFont(look::tahoma(11));
    }
};

// Takes every box while it lives: boxes are kept in order and answered with OK, a question with
// "Да" with `questionAnswer` when one is set.
class BoxLog {
public:
    BoxLog() {
        platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
            boxes << r;
            return questionAnswer && (r.buttons & platform::MbYes) ? *questionAnswer : platform::MbOk;
        });
    }
    ~BoxLog() { platform::setMessageInterceptor({}); }
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;

    QStringList texts() const {
        QStringList out;
        for (const platform::MessageRequest& r : boxes)
            out << r.text;
        return out;
    }

    QList<platform::MessageRequest> boxes;
    std::optional<platform::MsgButton> questionAnswer;
};

// Types `password` into the password dialog, which something has just shown, and presses OK.
// False when the dialog was not shown or its check did not end within 30 s.
[[nodiscard]] inline bool enterTeacherPassword(TAuthentication* dialog, const QString& password) {
    if (!dialog || !dialog->isVisible())
        return false;
    QTest::keyClicks(dialog->Edit2, password);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    return QTest::qWaitFor([dialog] { return !dialog->isChecking(); }, 30000);
}

} // namespace testsupport
