#pragma once
// Reading a formula out of an edit box: the checker's verdict is reported with the calling tab's
// messages, and after a faulty character the caret is put right behind it.
#include <QByteArray>
#include <QString>
#include <optional>

class QLineEdit;

struct IntakeMessages {
    QString wrongFormula;
    QString unbalancedBrackets;
    bool beepBeforeBrackets = false;
};

// The single-byte formula when it is sound; otherwise the message has been shown and the
// action must end.
std::optional<QByteArray> takeFormula(QLineEdit* edit, const IntakeMessages& messages);

// Index in `text` right after its `count`-th character, a character outside the basic plane
// counting once, as it does in the single-byte string.
int textIndexAfter(const QString& text, int count);

// Shows the wait cursor while it lives, for computations that may take a noticeable time.
class BusyCursor {
public:
    explicit BusyCursor(bool active = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_active;
};
