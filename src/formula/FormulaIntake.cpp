/*
 * Wraps the formula engine's check for edit-box input. takeFormula converts and checks the text
 * and, on failure, shows the caller's messages and returns nothing. textIndexAfter turns the
 * checker's character count into a QString caret index, and BusyCursor holds the application's
 * wait cursor for one scope.
 */
#include "FormulaIntake.h"

#include "FormulaEngine.h"
#include "MessageBox.h"

#include <QApplication>
#include <QLineEdit>

// For example, with a letter, a surrogate pair and another letter, count 2 steps 1 and then 2,
// giving index 3; a count beyond the text stops at its end.
int textIndexAfter(const QString& text, int count) {
    int index = 0;
    for (int seen = 0; seen < count && index < text.size(); ++seen)
        index += (text.at(index).isHighSurrogate() && index + 1 < text.size() &&
                  text.at(index + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return index;
}

std::optional<QByteArray> takeFormula(QLineEdit* edit, const IntakeMessages& messages) {
    const formula::Formula taken = formula::takeFormula(edit->text());
    const formula::CheckResult outcome = formula::CheckFormula(taken);
    switch (outcome.outcome) {
    case formula::CheckOutcome::Sound:
        return taken;
    case formula::CheckOutcome::Fault:
        platform::messageBeep();
        platform::showPlainMessage(messages.wrongFormula, edit->window());
        edit->setFocus();
        // The caret lands right after the faulty character, converted from the checker's count to
        // a QString index.
        edit->setCursorPosition(textIndexAfter(edit->text(), outcome.position));
        return std::nullopt;
    case formula::CheckOutcome::UnbalancedBrackets:
        // The bracket case leaves focus and caret where they were.
        if (messages.beepBeforeBrackets)
            platform::messageBeep();
        platform::showPlainMessage(messages.unbalancedBrackets, edit->window());
        return std::nullopt;
    }
    return std::nullopt;
}

BusyCursor::BusyCursor(bool active) : m_active(active) {
    if (m_active)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (m_active)
        QApplication::restoreOverrideCursor();
}
