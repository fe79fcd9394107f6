/*
 * Routes every message box through showMessage. When an interceptor is installed, it answers the
 * request; otherwise a QMessageBox is built with the requested buttons and its answer is mapped
 * back to MsgButton. The interceptor and the beep hook are function-local statics set through
 * their setters, so one replacement affects every later call program-wide. Setting an empty
 * function brings back the real box or sound.
 */
#include "MessageBox.h"

#include "ConnectHandler.h"
#include "PlatformErrors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

MessageInterceptor& interceptor() {
    static MessageInterceptor i;
    return i;
}

std::function<void()>& beepHook() {
    static std::function<void()> h;
    return h;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgButton showMessage(const MessageRequest& request, QWidget* parent) {
    if (const auto& i = interceptor())
        return i(request);
    QMessageBox box(qtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    struct Pair {
        MsgButton ours;
        QMessageBox::StandardButton qt;
    };
    // Buttons are added in this table's order whatever the order of the bits, and the box's style
    // then arranges them.
    const Pair pairs[] = {{MbYes, QMessageBox::Yes},
                          {MbNo, QMessageBox::No},
                          {MbOk, QMessageBox::Ok},
                          {MbCancel, QMessageBox::Cancel}};
    for (const Pair& p : pairs)
        if (request.buttons & p.ours)
            box.addButton(p.qt);
    box.exec();
    // When the box closes without a clicked button, such as on Escape with no Cancel,
    // clickedButton gives no standard button that matches, so the result falls to MbCancel.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Pair& p : pairs)
        if (p.qt == clicked)
            return p.ours;
    return MbCancel;
}

void showPlainMessage(const QString& text, QWidget* parent) {
    // The caption falls back to "Brovinta" when no application display name is set.
    showMessage({QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Brovinta")
                                                                  : QApplication::applicationDisplayName(),
                 text, MsgIcon::None, MbOk},
                parent);
}

QString errorReportText(const QString& errorText) {
    // The full stop is added only when the last code unit is above '.' (46). "Файл не найден" gets
    // one, while a text ending in '.', '!', ')' or a space keeps its end. An empty text is
    // returned as it is.
    if (!errorText.isEmpty() && errorText.back().unicode() > u'.')
        return errorText + u'.';
    return errorText;
}

void showErrorReport(const QString& errorText, QWidget* parent) {
    showMessage({QStringLiteral("Brovinta"), errorReportText(errorText), MsgIcon::Error, MbOk}, parent);
}

void reportCurrentException() {
    showErrorReport(currentErrorText());
}

void messageBeep() {
    // With a hook installed, it replaces the system sound entirely.
    if (const auto& h = beepHook()) {
        h();
        return;
    }
    QApplication::beep();
}

void setMessageInterceptor(MessageInterceptor i) {
    interceptor() = std::move(i);
}
void setBeepHook(std::function<void()> hook) {
    beepHook() = std::move(hook);
}

} // namespace platform
