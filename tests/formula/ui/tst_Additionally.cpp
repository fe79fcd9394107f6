/*
 * Drives the TAdditionally window through QTest, as a user would. Each test gets a fresh window
 * shown on the truth-table tab and a fresh MessageLog. It fills the line edits that it finds by
 * object name, then clicks the named buttons. It then compares the logged events (message texts
 * and MessageLog::beep()), the grid model, memo text, focus and caret. Data-driven tests pair a
 * _data function with rows fed through QFETCH. gridRows flattens the grid for one-line
 * comparisons, and fullDisjunctiveOfOr builds the uncut expected form for the cutting test.
 */
#include "Additionally.h"
#include "LongTableView.h"
#include "Look.h"
#include "MessageLog.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Texts compared verbatim against log->events, so any change to a window message must be matched
// here.
const QString kWrong = QStringLiteral("Формула введена неверно!");
const QString kBrackets = QStringLiteral("Количество открывающих и закрывающих скобок не совпадает!");
const QString kEnterFormula = QStringLiteral("Введите формулу!");
const QString kEquivalent = QStringLiteral("Формулы эквивалентны!");
const QString kNotEquivalent = QStringLiteral("Формулы не эквивалентны!");
const QString kNoVariables = QStringLiteral("В формуле №1 нет переменных!");
const QString kTooLong = QStringLiteral("Не удалось добавить переменных! Превышена длина формулы!");
const QString kNoLettersOne = QStringLiteral("В формуле нет переменных. Она принимает значение один.");
const QString kNoLettersZero = QStringLiteral("В формуле нет переменных. Она принимает значение ноль.");

// The grid as rows of cells joined by blanks, header row first.
QStringList gridRows(const QAbstractItemModel* model) {
    QStringList rows;
    // Row 0 is the header as the model exposes it, so the list starts with the letter names and
    // the value column.
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        // One blank between cells gives entries like "0 1 1" for a=0, b=1; an empty cell still
        // adds its blank.
        rows << cells.join(u' ');
    }
    return rows;
}

// The perfect disjunctive form written out row by row, uncut, for checking the cut versions.
QString fullDisjunctiveOfOr(int n) {
    QStringList terms;
    // k starts at 1 because an OR of all letters is 0 only on the all-zero row, so every other row
    // is a minterm.
    for (int k = 1; k < (1 << n); ++k) {
        QStringList factors;
        for (int j = 0; j < n; ++j) {
            const QChar letter(char16_t(u'a' + j));
            // Letter j reads bit n-1-j, so a is the highest bit; for n=2, k=1,2,3 give !a&b, a&!b
            // and a&b, which join to "!a&b+a&!b+a&b".
            factors << (((k >> (n - 1 - j)) & 1) ? QString(letter) : QStringLiteral("!") + letter);
        }
        terms << factors.join(u'&');
    }
    return terms.join(u'+');
}

} // namespace

class TestAdditionally : public QObject {
    Q_OBJECT

private:
    // The window is rebuilt in init and dropped in cleanup, so no text, tab or grid state passes
    // between tests.
    std::unique_ptr<TAdditionally> w;
    // Made after the window is up and reset before it in cleanup, so each test compares only its
    // own events.
    std::unique_ptr<MessageLog> log;

    // findChild by object name yields null when a name is missing, which controlsCarryTheirNames
    // guards.
    QLineEdit* edit(const char* name) const { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const {
        return w->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QAbstractItemModel* grid() const {
        return w->findChild<LongTableView*>(QStringLiteral("StringGrid1"))->model();
    }
    // Presses the button with a real mouse event instead of calling click(), so focus and caret
    // checks see what a user's press would leave.
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Results are checked right after the click with no waiting, so the tests rely on the table
    // being built synchronously.
    void buildTable(const QString& text) {
        edit("formula")->setText(text);
        click("Button1");
    }

private slots:
    // Done once per run, before any window is created.
    void initTestCase() { look::registerFonts(); }

    void init() {
        w = std::make_unique<TAdditionally>();
        w->showWithTab(TAdditionally::TruthTableTab);
        // Focus checks below need an active window, since hasFocus only reports focus in the
        // active one.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        log = std::make_unique<MessageLog>();
    }

    void cleanup() {
        log.reset();
        w.reset();
    }

    // The other tests and the benchmark reach the widgets through these object names.
    void controlsCarryTheirNames() {
        for (const char* name :
             {"PageControl1", "TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "formula", "Button1",
              "StringGrid1",  "Edit1",     "Edit3",     "Button2",   "Button4",   "Edit2",   "CheckBox1",
              "CheckBox2",    "Memo1",     "Memo2",     "Button3",   "Memo3",     "Memo4"})
            QVERIFY2(w->findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(w->objectName(), QStringLiteral("Additionally"));
        // The client area size is fixed.
        QCOMPARE(w->client()->size(), QSize(676, 495));
    }

    // The caret column is the expected cursor position after a fault. It sits just past the
    // offending character: "a+bc" gives 4 (after c), "a + b" gives 2 (after the blank), and an
    // emoji gives 4, past both of its UTF-16 units.
    void truthTableMessages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("caret"); // -1: focus and caret are not moved

        const QString beep = MessageLog::beep();
        QTest::newRow("empty") << QString() << QStringList{beep, kEnterFormula} << -1;
        QTest::newRow("operator at end") << "a+" << QStringList{beep, kWrong} << 2;
        QTest::newRow("two letters") << "a+bc" << QStringList{beep, kWrong} << 4;
        QTest::newRow("blank") << "a + b" << QStringList{beep, kWrong} << 2;
        QTest::newRow("cyrillic first") << "а+b" << QStringList{beep, kWrong} << 1;
        QTest::newRow("capital credit word") << "АВТОР" << QStringList{beep, kWrong} << 1;
        // The fault check runs before the bracket count, so "(a+" reports the dangling + at 3 and
        // not the open bracket.
        QTest::newRow("fault beats brackets") << "(a+" << QStringList{beep, kWrong} << 3;
        QTest::newRow("outside the code page") << "a+\U0001F600" << QStringList{beep, kWrong} << 4;
        // "a+" repeated 127 times plus "+b" is 256 characters; only the first 255 are read, and
        // they end with "++", so the caret goes to 255.
        QTest::newRow("operator at 255")
            << QString(QStringLiteral("a+").repeated(127) + "+b") << QStringList{beep, kWrong} << 255;
        QTest::newRow("control character") << "a\tb" << QStringList{beep, kWrong} << 2;
        // Bracket faults come without a beep and leave focus on the button.
        QTest::newRow("unbalanced") << "((a)" << QStringList{kBrackets} << -1;
        // The counts match here (one of each), yet the bracket message still appears, so the check
        // also looks at the order.
        QTest::newRow("closing first") << "a)+(b" << QStringList{kBrackets} << -1;
    }

    void truthTableMessages() {
        QFETCH(QString, text);
        QFETCH(QStringList, events);
        QFETCH(int, caret);
        // A valid table is built first, so the grid comparison below shows that a refused formula
        // leaves the previous table in place.
        buildTable(QStringLiteral("a"));
        const QStringList before = gridRows(grid());
        // The focus and caret are set in advance so the test can tell whether the window moved
        // them.
        button("Button1")->setFocus();
        edit("formula")->setText(text);
        edit("formula")->setCursorPosition(0);
        click("Button1");
        QCOMPARE(log->events, events);
        QCOMPARE(gridRows(grid()), before);
        if (caret >= 0) {
            QVERIFY(edit("formula")->hasFocus());
            QCOMPARE(edit("formula")->cursorPosition(), caret);
            QVERIFY(!edit("formula")->hasSelectedText());
        } else {
            QVERIFY(button("Button1")->hasFocus());
        }
    }

    void creditWordShowsCreditAndKeepsTheGrid_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("capitalised") << QStringLiteral("Автор");
        QTest::newRow("small") << QStringLiteral("автор");
    }

    // The credit word in either case gives exactly one message and no beep, while the all-capitals
    // spelling in truthTableMessages is a fault at 1.
    void creditWordShowsCreditAndKeepsTheGrid() {
        QFETCH(QString, text);
        buildTable(QStringLiteral("a+b"));
        const QStringList before = gridRows(grid());
        buildTable(text);
        QCOMPARE(log->events.size(), 1);
        QVERIFY(!log->events.first().isEmpty());
        QVERIFY(!log->events.contains(MessageLog::beep()));
        QCOMPARE(gridRows(grid()), before);
    }

    // Letters are lowered and sorted into the header, followed by the value column. Rows count in
    // binary with the first letter as the highest bit. A constant gives a value column and a
    // single row.
    void truthTableContents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one variable") << "a" << QStringList{"a Значение", "0 0", "1 1"};
        QTest::newRow("a+b") << "a+b" << QStringList{"a b Значение", "0 0 0", "0 1 1", "1 0 1", "1 1 1"};
        QTest::newRow("letters sorted")
            << "b&a" << QStringList{"a b Значение", "0 0 0", "0 1 0", "1 0 0", "1 1 1"};
        QTest::newRow("capitals lowered")
            << "A+b" << QStringList{"a b Значение", "0 0 0", "0 1 1", "1 0 1", "1 1 1"};
        // Chained implications group from the left: the row a=0, b=1, c=0 gives (0-1)=1, then
        // 1-0=0, and the row a=1, b=0, c=0 gives 0, then 0-0=1.
        QTest::newRow("left to right implication")
            << "a-b-c" << QStringList{"a b c Значение", "0 0 0 0", "0 0 1 1", "0 1 0 0", "0 1 1 1",
                                      "1 0 0 1",        "1 0 1 1", "1 1 0 0", "1 1 1 1"};
        QTest::newRow("constant") << "1" << QStringList{"Значение", "1"};
        QTest::newRow("negated group") << "!(1&0)" << QStringList{"Значение", "1"};
        QTest::newRow("same level from the left") << "0@0~1" << QStringList{"Значение", "0"};
        // This is 256 characters; the first 255 end in b, so the dangling + past the cut is never
        // seen.
        QTest::newRow("256 characters, sound in 255")
            << QString(QStringLiteral("a+").repeated(127) + "b+")
            << QStringList{"a b Значение", "0 0 0", "0 1 1", "1 0 1", "1 1 1"};
    }

    void tenThousandCharactersAreReadAsTheirFirst255() {
        // 10000 characters are cut to 255, which are 63 copies of "b+a+" plus "b+a"; that ends in
        // a letter and is valid.
        buildTable(QStringLiteral("b+a+").repeated(2500));
        QCOMPARE(log->events, QStringList());
        QCOMPARE(gridRows(grid()), (QStringList{"a b Значение", "0 0 0", "0 1 1", "1 0 1", "1 1 1"}));
        // 255 characters are 127 "(a" pairs plus one '(', so the cut text ends in an open bracket.
        buildTable(QStringLiteral("(a").repeated(5000));
        // The list still holds only these two events because the valid build before it logged
        // nothing.
        QCOMPARE(log->events, (QStringList{MessageLog::beep(), kWrong}));
        // The last character is judged before the scan: the cut text ends with '('.
        QCOMPARE(edit("formula")->cursorPosition(), 255);
    }

    void truthTableContents() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        buildTable(text);
        QCOMPARE(log->events, QStringList());
        QCOMPARE(gridRows(grid()), rows);
    }

    // Ten letters give 2^10 = 1024 value rows plus the header, and 11 columns with the value last.
    void tenVariablesGiveTheWholeTable() {
        buildTable(QStringLiteral("j@(a&b)+c-d~e|f/g@h&!i"));
        const QAbstractItemModel* m = grid();
        QCOMPARE(m->rowCount(), 1025);
        QCOMPARE(m->columnCount(), 11);
        QCOMPARE(m->index(0, 9).data().toString(), QStringLiteral("j"));
        QCOMPARE(m->index(0, 10).data().toString(), QStringLiteral("Значение"));
        // Row 1 + 0b1010000001: a=1, c=1, j=1, all others 0.
        const int row = 1 + 0b1010000001;
        QString digits;
        for (int c = 0; c < 10; ++c)
            digits += m->index(row, c).data().toString();
        QCOMPARE(digits, QStringLiteral("1010000001"));
        // The last row is all ones, so j (column 9) shows 1.
        QCOMPARE(m->index(1024, 9).data().toString(), QStringLiteral("1"));
        // An index past the last row reads as an empty string.
        QCOMPARE(m->index(1025, 0).data().toString(), QString());
        QCOMPARE(w->StringGrid1->fixedRows(), 1);
    }

    // A constant table built after a lettered one keeps one fixed row. On a grid emptied by hide
    // and show, a constant table has none, so the setting carries over from the previous table.
    void constantTableKeepsTheHeaderSetting() {
        buildTable(QStringLiteral("a"));
        buildTable(QStringLiteral("0"));
        QCOMPARE(gridRows(grid()), (QStringList{"Значение", "0"}));
        QCOMPARE(w->StringGrid1->fixedRows(), 1);
        w->hide();
        w->showWithTab(TAdditionally::TruthTableTab);
        // Hiding and showing again empties the grid to one blank cell.
        QCOMPARE(gridRows(grid()), QStringList{QString()});
        buildTable(QStringLiteral("1"));
        QCOMPARE(w->StringGrid1->fixedRows(), 0);
    }

    // An empty "focused" value means Button2 must keep focus. The caret follows the same rule as
    // the truth table: just past the faulty character.
    void equivalenceMessages_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("focused"); // edit box that must get focus, empty when none
        QTest::addColumn<int>("caret");

        const QString beep = MessageLog::beep();
        const QString wrong1 = QStringLiteral("Формула №1 введена неверно!");
        const QString wrong2 = QStringLiteral("Формула №2 введена неверно!");
        const QString brackets1 =
            QStringLiteral("Количество открывающих и закрывающих скобок в Формуле №1 не совпадает!");
        const QString brackets2 =
            QStringLiteral("Количество открывающих и закрывающих скобок в Формуле №2 не совпадает!");
        const QString enterBoth = QStringLiteral("Введите формулы!");
        const QString differentSets = QStringLiteral("Формулы не эквивалентны: разные наборы переменных!");

        // The empty check runs for both boxes before either is parsed, and here it beeps.
        QTest::newRow("first empty") << ""
                                     << "a" << QStringList{beep, enterBoth} << "" << -1;
        QTest::newRow("second empty") << "a"
                                      << "" << QStringList{beep, enterBoth} << "" << -1;
        QTest::newRow("first faulty") << "a+"
                                      << "a" << QStringList{beep, wrong1} << "Edit1" << 2;
        // Unlike on the truth-table tab, bracket faults in either formula come with a beep.
        QTest::newRow("first brackets") << "(a"
                                        << "a" << QStringList{beep, brackets1} << "" << -1;
        QTest::newRow("second faulty") << "a"
                                       << "!!a" << QStringList{beep, wrong2} << "Edit3" << 2;
        QTest::newRow("second brackets") << "a"
                                         << "a)+(a" << QStringList{beep, brackets2} << "" << -1;
        // Formula 1 is checked first; its fault alone is reported and focused.
        QTest::newRow("both faulty: first wins") << "ab"
                                                 << "a+" << QStringList{beep, wrong1} << "Edit1" << 2;
        QTest::newRow("commuted") << "a+b"
                                  << "b+a" << QStringList{kEquivalent} << "" << -1;
        QTest::newRow("implication") << "a-b"
                                     << "!a+b" << QStringList{kEquivalent} << "" << -1;
        QTest::newRow("distributed") << "(a+b)&c"
                                     << "a&c+b&c" << QStringList{kEquivalent} << "" << -1;
        QTest::newRow("capitals") << "A&B"
                                  << "b&a" << QStringList{kEquivalent} << "" << -1;
        QTest::newRow("differs in one row") << "a+b+c"
                                            << "a@b@c" << QStringList{kNotEquivalent} << "" << -1;
        // Different letter sets get their own message before any values are compared.
        QTest::newRow("different sets") << "a"
                                        << "a+b" << QStringList{differentSets} << "" << -1;
        // A constant against a lettered formula gives the plain "not equivalent" message, even
        // when the lettered one, as in a&!a, is constant in value.
        QTest::newRow("letters against constant") << "a"
                                                  << "1" << QStringList{kNotEquivalent} << "" << -1;
        QTest::newRow("constant formula with letters") << "a&!a"
                                                       << "0" << QStringList{kNotEquivalent} << "" << -1;
        QTest::newRow("two constants") << "1"
                                       << "0+1" << QStringList{kEquivalent} << "" << -1;
        QTest::newRow("two different constants") << "1"
                                                 << "0" << QStringList{kNotEquivalent} << "" << -1;
    }

    void equivalenceMessages() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, events);
        QFETCH(QString, focused);
        QFETCH(int, caret);
        w->showWithTab(TAdditionally::EquivalenceTab);
        edit("Edit1")->setText(first);
        edit("Edit3")->setText(second);
        // Focus starts on Button2 so that an empty "focused" value can be checked as unchanged.
        button("Button2")->setFocus();
        click("Button2");
        QCOMPARE(log->events, events);
        if (focused.isEmpty()) {
            QVERIFY(button("Button2")->hasFocus());
        } else {
            auto* target = w->findChild<QLineEdit*>(focused);
            QVERIFY(target->hasFocus());
            QCOMPARE(target->cursorPosition(), caret);
        }
    }

    // Button4 appends "+0&(" to formula 2, then the letters of formula 1 lowered, sorted and
    // joined by '+', then ")". Formula 1 is not checked for faults and formula 2 is kept as typed.
    void addVariables_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("events");

        // 116 copies of "a+" plus one more make 234 characters.
        const QString len234 = QString(QStringLiteral("a+")).repeated(116) + "a+";
        QTest::newRow("help example") << "(a+b)+i&0"
                                      << "(a+b)"
                                      << "(a+b)+0&(a+b+i)" << QStringList();
        QTest::newRow("formula 1 unchecked") << "B+a+"
                                             << "x"
                                             << "x+0&(a+b)" << QStringList();
        QTest::newRow("formula 2 as typed") << "c"
                                            << "X+Y"
                                            << "X+Y+0&(c)" << QStringList();
        QTest::newRow("empty formula 2") << "a"
                                         << ""
                                         << "+0&(a)" << QStringList();
        // Adding "+0&(a+b+c)", 10 characters, to 234 gives 244 and is accepted; at 235 the same
        // addition is refused and formula 2 stays as it was.
        QTest::newRow("234 + 10 fits") << "abc" << len234 << len234 + "+0&(a+b+c)" << QStringList();
        QTest::newRow("235 + 10 refused") << "abc" << len234 + "a" << len234 + "a" << QStringList{kTooLong};
        // No letters in formula 1, whether it is empty or a constant, gives kNoVariables without a
        // beep and leaves formula 2 untouched.
        QTest::newRow("formula 1 empty") << ""
                                         << "x"
                                         << "x" << QStringList{kNoVariables};
        QTest::newRow("formula 1 without letters") << "1+0"
                                                   << "x"
                                                   << "x" << QStringList{kNoVariables};
    }

    void addVariables() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, result);
        QFETCH(QStringList, events);
        w->showWithTab(TAdditionally::EquivalenceTab);
        edit("Edit1")->setText(first);
        edit("Edit3")->setText(second);
        click("Button4");
        QCOMPARE(edit("Edit3")->text(), result);
        QCOMPARE(log->events, events);
    }

    // After the addition both formulas use the letters a, b and i, so the check compares values
    // and finds them equal, not different sets.
    void addedVariablesMakeTheSimplificationComparable() {
        w->showWithTab(TAdditionally::EquivalenceTab);
        edit("Edit1")->setText(QStringLiteral("(a+b)+i&0"));
        edit("Edit3")->setText(QStringLiteral("(a+b)"));
        click("Button4");
        click("Button2");
        QCOMPARE(log->events, QStringList{kEquivalent});
    }

    // Each press appends again; the tail already present is not looked for.
    void addingTwiceAppendsTwice() {
        w->showWithTab(TAdditionally::EquivalenceTab);
        edit("Edit1")->setText(QStringLiteral("b&a"));
        edit("Edit3")->setText(QStringLiteral("a"));
        click("Button4");
        click("Button4");
        QCOMPARE(edit("Edit3")->text(), QStringLiteral("a+0&(a+b)+0&(a+b)"));
    }

    // Appending to an empty formula 2 leaves a leading '+', which the check reports as a fault in
    // formula 2 at caret 1 and focuses Edit3.
    void additionToAnEmptyFormulaIsAFaultAtOne() {
        w->showWithTab(TAdditionally::EquivalenceTab);
        edit("Edit1")->setText(QStringLiteral("a&b"));
        click("Button4");
        QCOMPARE(edit("Edit3")->text(), QStringLiteral("+0&(a+b)"));
        click("Button2");
        QCOMPARE(log->events,
                 (QStringList{MessageLog::beep(), QStringLiteral("Формула №2 введена неверно!")}));
        QVERIFY(edit("Edit3")->hasFocus());
        QCOMPARE(edit("Edit3")->cursorPosition(), 1);
    }

    // Switching tabs copies the truth-table formula only into empty boxes: Edit1 and Edit2 get it
    // and Edit3 stays empty. Once they are filled, a later change to it is not copied.
    void tabsCopyTheTruthTableFormulaIntoEmptyBoxes() {
        edit("formula")->setText(QStringLiteral("A+b"));
        w->PageControl1->setCurrentIndex(TAdditionally::EquivalenceTab);
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("A+b"));
        QCOMPARE(edit("Edit3")->text(), QString());
        w->PageControl1->setCurrentIndex(TAdditionally::PerfectFormsTab);
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("A+b"));

        edit("formula")->setText(QStringLiteral("c"));
        w->PageControl1->setCurrentIndex(TAdditionally::EquivalenceTab);
        w->PageControl1->setCurrentIndex(TAdditionally::PerfectFormsTab);
        QCOMPARE(edit("Edit1")->text(), QStringLiteral("A+b"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("A+b"));
    }

    // showWithTab on a hidden window clears every edit, both memos and both boxes, and leaves the
    // grid as one empty cell.
    void showingAfterHidingEmptiesEverything() {
        buildTable(QStringLiteral("a+b"));
        for (const char* name : {"formula", "Edit1", "Edit3", "Edit2"})
            edit(name)->setText(QStringLiteral("x"));
        w->Memo1->setPlainText(QStringLiteral("m1"));
        w->Memo2->setPlainText(QStringLiteral("m2"));
        w->CheckBox1->setChecked(true);
        w->CheckBox2->setChecked(true);
        w->hide();
        w->showWithTab(TAdditionally::PerfectFormsTab);
        QCOMPARE(w->PageControl1->currentIndex(), int(TAdditionally::PerfectFormsTab));
        for (const char* name : {"formula", "Edit1", "Edit3", "Edit2"})
            QCOMPARE(edit(name)->text(), QString());
        QVERIFY(w->Memo1->toPlainText().isEmpty() && w->Memo2->toPlainText().isEmpty());
        QVERIFY(!w->CheckBox1->isChecked() && !w->CheckBox2->isChecked());
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(grid()->columnCount(), 1);
        QCOMPARE(grid()->index(0, 0).data().toString(), QString());
    }

    // On a window that is already visible, showWithTab only changes the tab and keeps the text.
    void showingAVisibleWindowOnlySwitchesTheTab() {
        edit("formula")->setText(QStringLiteral("a"));
        w->showWithTab(TAdditionally::HelpTab);
        QCOMPARE(w->PageControl1->currentIndex(), int(TAdditionally::HelpTab));
        QCOMPARE(edit("formula")->text(), QStringLiteral("a"));
    }

    // memo1 holds the disjunctive form and memo2 the conjunctive. Minterms come in row order, with
    // a letter negated where its bit is 0. Each maxterm comes from a row with value 0 and negates
    // the letters that are 1 there: for a-b-c the rows 000, 010 and 110 give (a+b+c), (a+!b+c) and
    // (!a+!b+c).
    void perfectForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("disjunctive");
        QTest::addColumn<bool>("conjunctive");
        QTest::addColumn<QString>("memo1");
        QTest::addColumn<QString>("memo2");

        QTest::newRow("a+b") << "a+b" << true << true << "!a&b+a&!b+a&b"
                             << "(a+b)";
        QTest::newRow("a") << "a" << true << true << "a"
                           << "(a)";
        QTest::newRow("letters sorted") << "b&a" << true << true << "a&b"
                                        << "(a+b)&(a+!b)&(!a+b)";
        QTest::newRow("a-b-c") << "a-b-c" << true << true << "!a&!b&c+!a&b&c+a&!b&!c+a&!b&c+a&b&c"
                               << "(a+b+c)&(a+!b+c)&(!a+!b+c)";
        QTest::newRow("added variable")
            << "(a+b)+i&0" << true << true << "!a&b&!i+!a&b&i+a&!b&!i+a&!b&i+a&b&!i+a&b&i"
            << "(a+b+i)&(a+b+!i)";
        // A form with no terms leaves its memo empty.
        QTest::newRow("never 1") << "a&!a" << true << true << ""
                                 << "(a)&(!a)";
        QTest::newRow("never 0") << "a+!a" << true << true << "!a+a"
                                 << "";
        QTest::newRow("capitals") << "A&B" << true << true << "a&b"
                                  << "(a+b)&(a+!b)&(!a+b)";
        // For constants the memos show the message text; nothing goes to the log.
        QTest::newRow("constant one") << "1" << true << true << kNoLettersOne << kNoLettersOne;
        // An unticked form empties its memo; the test fills both memos with "old" first.
        QTest::newRow("constant zero, conjunctive only") << "0&1" << false << true << "" << kNoLettersZero;
        QTest::newRow("disjunctive only") << "a+b" << true << false << "!a&b+a&!b+a&b"
                                          << "";
        QTest::newRow("conjunctive only") << "a+b" << false << true << ""
                                          << "(a+b)";
    }

    void perfectForms() {
        QFETCH(QString, text);
        QFETCH(bool, disjunctive);
        QFETCH(bool, conjunctive);
        QFETCH(QString, memo1);
        QFETCH(QString, memo2);
        w->showWithTab(TAdditionally::PerfectFormsTab);
        w->Memo1->setPlainText(QStringLiteral("old"));
        w->Memo2->setPlainText(QStringLiteral("old"));
        w->Edit2->setText(text);
        w->CheckBox1->setChecked(disjunctive);
        w->CheckBox2->setChecked(conjunctive);
        click("Button3");
        QCOMPARE(log->events, QStringList());
        QCOMPARE(w->Memo1->toPlainText(), memo1);
        QCOMPARE(w->Memo2->toPlainText(), memo2);
    }

    // The disjunctive form of a 5-letter OR has 31 minterms of 9 to 13 characters, far over the
    // kept length, so memo1 holds only its first 254 characters.
    void longFormsAreCut() {
        w->showWithTab(TAdditionally::PerfectFormsTab);
        w->CheckBox1->setChecked(true);
        w->CheckBox2->setChecked(true);
        w->Edit2->setText(QStringLiteral("a+b+c+d+e"));
        click("Button3");
        const QString full = fullDisjunctiveOfOr(5);
        QCOMPARE(w->Memo1->toPlainText(), full.left(254));
        QVERIFY(full.at(254) != u'+'); // the cut ends inside a minterm
        QCOMPARE(w->Memo2->toPlainText(), QStringLiteral("(a+b+c+d+e)"));

        // The conjunctive form keeps 253: the maxterms of a&b&c&d&e are 31 of 11 to 16 characters.
        w->Edit2->setText(QStringLiteral("a&b&c&d&e"));
        click("Button3");
        QCOMPARE(w->Memo2->toPlainText().size(), 253);
        QVERIFY(w->Memo2->toPlainText().startsWith(QStringLiteral("(a+b+c+d+e)&(a+b+c+d+!e)&")));
        // The AND of five letters is true on one row only, so its disjunctive form is a single
        // minterm that fits uncut.
        QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("a&b&c&d&e"));
    }

    // With no form ticked, Button3 does nothing, even for empty or faulty text. Only CheckBox1 is
    // ticked in the other rows, and CheckBox2 stays unticked in the fresh window.
    void perfectFormsMessages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("caret");
        const QString beep = MessageLog::beep();
        QTest::newRow("nothing ticked, empty") << "" << false << QStringList() << -1;
        QTest::newRow("nothing ticked, faulty") << "a+" << false << QStringList() << -1;
        QTest::newRow("empty") << "" << true << QStringList{beep, kEnterFormula} << -1;
        // "a&&b" is faulty at the second &, so the caret goes to 3.
        QTest::newRow("faulty") << "a&&b" << true << QStringList{beep, kWrong} << 3;
        // As on the truth-table tab, the bracket fault here comes without a beep.
        QTest::newRow("unbalanced") << "(a&b))" << true << QStringList{kBrackets} << -1;
    }

    void perfectFormsMessages() {
        QFETCH(QString, text);
        QFETCH(bool, ticked);
        QFETCH(QStringList, events);
        QFETCH(int, caret);
        w->showWithTab(TAdditionally::PerfectFormsTab);
        w->Edit2->setText(text);
        w->CheckBox1->setChecked(ticked);
        // The memos are prefilled so the test can show that a refused formula leaves them
        // unchanged.
        w->Memo1->setPlainText(QStringLiteral("kept 1"));
        w->Memo2->setPlainText(QStringLiteral("kept 2"));
        button("Button3")->setFocus();
        click("Button3");
        QCOMPARE(log->events, events);
        QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("kept 1"));
        QCOMPARE(w->Memo2->toPlainText(), QStringLiteral("kept 2"));
        if (caret >= 0) {
            QVERIFY(w->Edit2->hasFocus());
            QCOMPARE(w->Edit2->cursorPosition(), caret);
        } else {
            QVERIFY(button("Button3")->hasFocus());
        }
    }

    // The help memos have fixed line counts and sizes and are read-only.
    void helpTabShowsTheLanguage() {
        const QStringList entering = w->Memo3->toPlainText().split(u'\n');
        const QStringList equivalence = w->Memo4->toPlainText().split(u'\n');
        QCOMPARE(entering.size(), 14);
        QCOMPARE(equivalence.size(), 8);
        QVERIFY(w->Memo3->isReadOnly() && w->Memo4->isReadOnly());
        QCOMPARE(w->Memo3->size(), QSize(662, 203));
        QCOMPARE(w->Memo4->size(), QSize(662, 124));
    }
};

QTEST_MAIN(TestAdditionally)
#include "tst_Additionally.moc"
