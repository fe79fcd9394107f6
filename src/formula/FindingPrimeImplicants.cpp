/*
 * Shows a small dialog in which conjunctions typed one per line in the left memo go through one
 * gluing step of formula::GlueOnce, with the result written to the right memo. The input is read
 * raw, so no-break spaces reach the engine unchanged, and is split into lines. A final line break
 * of the input is repeated in the output. FormCreate and FormShow both empty the two memos.
 */
#include "FindingPrimeImplicants.h"

#include "ConnectHandler.h"
#include "FormulaEngine.h"
#include "Look.h"
#include "MessageBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

TFindingPrimeImplicants* FindingPrimeImplicants = nullptr;

namespace {

// Both memos share the same top, size and scroll policy; only the x position differs, 8 for the
// input and 199 for the output.
QPlainTextEdit* codeMemo(QWidget* parent, const char* name, int x) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setGeometry(x, 30, 185, 227);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

// A memo's lines as the user sees them: a line break at the very end opens no further line.
QStringList memoLines(const QString& text) {
    // For example "ab\ncd\n" splits into "ab", "cd" and an empty last piece, which is dropped; a
    // lone "\n" gives two empty pieces and keeps one.
    QStringList lines = text.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The memo's text exactly as typed: the plain-text view would turn no-break spaces into blanks.
QString typedText(const QPlainTextEdit* memo) {
    // toRawText keeps line ends as the paragraph and line separator characters; both become "\n"
    // so memoLines can split on them.
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

TFindingPrimeImplicants::TFindingPrimeImplicants(QWidget* parent)
    : TForm(QStringLiteral("FindingPrimeImplicants"), QStringLiteral("Нахождение простых импликант"),
            parent) {
    setClientSize(392, 294);
    setBorder(Border::Dialog);
    setPosition(Position::DesktopCenter);
    setFormColor(look::clBtnFace());
    setFont(look::tahoma(11));

    Panel1 = new QWidget(client());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 392, 294);
    look::setBackground(Panel1, look::clHighlight());

    look::placedLabel(Panel1, "ConjunctionsLabel", QStringLiteral("Введите конъюнкции"), 24, 8,
                      look::tahoma(13, true));
    look::placedLabel(Panel1, "ImplicantsLabel", QStringLiteral("Простые импликанты"), 216, 8,
                      look::tahoma(13, true));
    Memo1 = codeMemo(Panel1, "Memo1", 8);
    Memo1->setAccessibleName(QStringLiteral("Введите конъюнкции"));
    Memo2 = codeMemo(Panel1, "Memo2", 199);
    Memo2->setAccessibleName(QStringLiteral("Простые импликанты"));
    FindingPrimeButton = new QPushButton(QStringLiteral("Найти простые импликанты"), Panel1);
    FindingPrimeButton->setObjectName(QStringLiteral("FindingPrimeButton"));
    FindingPrimeButton->setGeometry(8, 263, 376, 25);
    platform::connectHandler(FindingPrimeButton, &QPushButton::clicked, this,
                             &TFindingPrimeImplicants::FindingPrimeButtonClick);
}

void TFindingPrimeImplicants::FormCreate() {
    Memo1->clear();
    Memo2->clear();
}

void TFindingPrimeImplicants::FormShow() {
    Memo1->clear();
    Memo2->clear();
}

void TFindingPrimeImplicants::FindingPrimeButtonClick() {
    const QString text = typedText(Memo1);
    // Only a fully empty memo is refused; blank lines or spaces alone still go to GlueOnce.
    if (text.isEmpty()) {
        platform::showPlainMessage(QStringLiteral("Заполните первое поле!"), this);
        return;
    }
    // The output starts as a copy of the input, so a final line break stays where it was.
    const QStringList glued = formula::GlueOnce(memoLines(text));
    Memo2->setPlainText(glued.join(u'\n') + (text.endsWith(u'\n') ? QStringLiteral("\n") : QString()));
}
