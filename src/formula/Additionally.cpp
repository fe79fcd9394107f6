/*
 * Builds the four-tab formula window in code and connects each button to a handler that reads the
 * typed formula through takeFormula, hands the resulting single-byte text to the formula engine
 * and shows the answer in the tab's grid, memos or a message box. A failed intake ends the handler
 * right after its message, so nothing is computed or cleared. Formulas with many variables get the
 * wait cursor around the engine call. Switching to the equivalence or perfect-forms tab copies the
 * truth-table formula into that tab's field when it is empty.
 */
#include "Additionally.h"

#include "AnsiString.h"
#include "ConnectHandler.h"
#include "FormulaEngine.h"
#include "FormulaIntake.h"
#include "LongTableView.h"
#include "Look.h"
#include "MessageBox.h"
#include "TruthTableModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Null until the window is constructed into it.
TAdditionally* Additionally = nullptr;

namespace {

// Tables from this many variables on take long enough to be noticed.
constexpr int kBusyFromVariables = 16;

// Messages for the fields that hold one formula, on the truth-table and perfect-forms tabs; the
// false flag reports unbalanced brackets without a beep, while a faulty character beeps in every
// case.
const IntakeMessages kSingleFormula{
    QStringLiteral("Формула введена неверно!"),
    QStringLiteral("Количество открывающих и закрывающих скобок не совпадает!"), false};
// The two equivalence fields name their formula's number in both messages and beep before the
// bracket message as well.
const IntakeMessages kFirstFormula{
    QStringLiteral("Формула №1 введена неверно!"),
    QStringLiteral("Количество открывающих и закрывающих скобок в Формуле №1 не совпадает!"), true};
const IntakeMessages kSecondFormula{
    QStringLiteral("Формула №2 введена неверно!"),
    QStringLiteral("Количество открывающих и закрывающих скобок в Формуле №2 не совпадает!"), true};

// Creates a child of type W at a fixed position and size in the parent's coordinates and gives it
// an object name that findChild can look up.
template <typename W> W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* b = place<QPushButton>(parent, name, x, y, w, h);
    b->setText(text);
    return b;
}

// A memo with a permanent vertical scroll bar that wraps lines at the widget's width; readOnly is
// true only for the help texts.
QPlainTextEdit* memo(QWidget* parent, const char* name, int x, int y, int w, int h, bool readOnly) {
    auto* m = place<QPlainTextEdit>(parent, name, x, y, w, h);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setReadOnly(readOnly);
    return m;
}

// The sheet is created without a parent; addTab reparents it to the tab widget, which then deletes
// it with itself.
QWidget* tabSheet(QTabWidget* pages, const char* name, const QString& caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(name));
    pages->addTab(sheet, caption);
    return sheet;
}

void say(QWidget* window, const QString& text) {
    platform::showPlainMessage(text, window);
}

// Beep and message, used where a field is empty; say alone reports results and faults without a
// sound.
void beepAndSay(QWidget* window, const QString& text) {
    platform::messageBeep();
    platform::showPlainMessage(text, window);
}

} // namespace

// The sheets are appended in the order of the Tab enum, and tabChanged and showWithTab compare
// indexes with that enum, so a new tab must keep both in step.
TAdditionally::TAdditionally(QWidget* parent)
    : TForm(QStringLiteral("Additionally"), QStringLiteral("Дискретная математика"), parent) {
    setClientSize(676, 495);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    setFont(look::tahoma(11));

    // The tab widget covers the whole 676 by 495 client area set just above.
    PageControl1 = place<QTabWidget>(client(), "PageControl1", 0, 0, 676, 495);
    PageControl1->setAccessibleName(QStringLiteral("Разделы"));
    TabSheet1 = tabSheet(PageControl1, "TabSheet1", QStringLiteral("Построение таблицы истинности"));
    TabSheet2 = tabSheet(PageControl1, "TabSheet2", QStringLiteral("Проверка эквивалентности"));
    TabSheet3 = tabSheet(PageControl1, "TabSheet3", QStringLiteral("Построение СДНФ и СКНФ"));
    TabSheet4 = tabSheet(PageControl1, "TabSheet4", QStringLiteral("Справка"));
    buildTruthTableTab();
    buildEquivalenceTab();
    buildPerfectFormsTab();
    buildHelpTab();
    // Connected only after all sheets exist, so tabChanged is not reached while the tabs are still
    // being added.
    platform::connectHandler(PageControl1, &QTabWidget::currentChanged, this, &TAdditionally::tabChanged);
}

// The truth-table tab stacks a fixed 41-pixel input strip above the grid; the grid gets stretch 1
// and so takes all the remaining height of the sheet.
void TAdditionally::buildTruthTableTab() {
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(TabSheet1);
    panel->setObjectName(QStringLiteral("TruthTablePanel"));
    panel->setFixedHeight(41);
    layout->addWidget(panel);
    look::placedLabel(panel, "TruthTableLabel", QStringLiteral("Введите формулу:"), 0, 8,
                      look::tahoma(15, true));
    formula = place<QLineEdit>(panel, "formula", 151, 6, 409, 21);
    formula->setAccessibleName(QStringLiteral("Введите формулу"));
    Button1 = button(panel, "Button1", QStringLiteral("OK"), 575, 6, 75, 25);

    // The model belongs to the window, not to the grid; FormShow empties it and showTruthTable
    // refills it.
    truthTable = new TruthTableModel(this);
    truthTable->setObjectName(QStringLiteral("TruthTableModel"));
    StringGrid1 = new LongTableView(TabSheet1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(QStringLiteral("Таблица истинности"));
    StringGrid1->setModel(truthTable);
    layout->addWidget(StringGrid1, 1);
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TAdditionally::Button1Click);
}

// Unlike the truth-table tab, the equivalence tab has no layout: every widget sits at absolute
// coordinates.
void TAdditionally::buildEquivalenceTab() {
    look::placedLabel(TabSheet2, "EquivalenceLabel",
                      QStringLiteral("Введите формулы, эквивалентность которых необходимо проверить:"), 104,
                      16, look::tahoma(13, true));
    look::placedLabel(TabSheet2, "Formula1Label", QStringLiteral("Формула №1 :"), 3, 56,
                      look::tahoma(13, true));
    look::placedLabel(TabSheet2, "Formula2Label", QStringLiteral("Формула №2 :"), 3, 97,
                      look::tahoma(13, true));
    Edit1 = place<QLineEdit>(TabSheet2, "Edit1", 108, 55, 549, 21);
    Edit1->setAccessibleName(QStringLiteral("Формула №1"));
    Edit3 = place<QLineEdit>(TabSheet2, "Edit3", 108, 96, 549, 21);
    Edit3->setAccessibleName(QStringLiteral("Формула №2"));
    Button2 = button(TabSheet2, "Button2", QStringLiteral("Проверить"), 423, 123, 75, 25);
    // Button4 rewrites the second field so that both formulas share one set of variables before
    // Button2 compares them.
    Button4 = button(TabSheet2, "Button4", QStringLiteral("Добавить переменные"), 504, 123, 153, 25);
    platform::connectHandler(Button2, &QPushButton::clicked, this, &TAdditionally::Button2Click);
    platform::connectHandler(Button4, &QPushButton::clicked, this, &TAdditionally::Button4Click);
}

void TAdditionally::buildPerfectFormsTab() {
    look::placedLabel(TabSheet3, "PerfectFormsLabel", QStringLiteral("Введите формулу:"), 3, 17,
                      look::tahoma(15, true));
    Edit2 = place<QLineEdit>(TabSheet3, "Edit2", 154, 16, 447, 21);
    Edit2->setAccessibleName(QStringLiteral("Введите формулу"));
    Memo1 = memo(TabSheet3, "Memo1", 154, 49, 447, 89, false);
    Memo1->setAccessibleName(QStringLiteral("СДНФ"));
    Memo2 = memo(TabSheet3, "Memo2", 154, 160, 447, 89, false);
    Memo2->setAccessibleName(QStringLiteral("СКНФ"));
    CheckBox1 = place<QCheckBox>(TabSheet3, "CheckBox1", 51, 80, 97, 17);
    CheckBox1->setText(QStringLiteral("СДНФ"));
    CheckBox2 = place<QCheckBox>(TabSheet3, "CheckBox2", 51, 192, 97, 17);
    CheckBox2->setText(QStringLiteral("СКНФ"));
    Button3 = button(TabSheet3, "Button3", QStringLiteral("OK"), 526, 255, 75, 25);
    platform::connectHandler(Button3, &QPushButton::clicked, this, &TAdditionally::Button3Click);
}

// Each list is joined with line breaks into a read-only memo; a piece may end mid-sentence, and
// its line break then falls inside the sentence.
void TAdditionally::buildHelpTab() {
    const QStringList entering = {
        QStringLiteral("Переменные обозначаются латинскими буквами. Переменная z и переменная Z идентичны. "),
        QStringLiteral("Т.е. регистр не имеет значения."),
        QStringLiteral("Знаки логических операций: "),
        QStringLiteral("& - конъюнкция "),
        QStringLiteral("+ - дизъюнкция "),
        QStringLiteral("! - отрицание "),
        QStringLiteral("- - импликация "),
        QStringLiteral("~ - эквивалентность "),
        QStringLiteral("| - штрих Шеффера "),
        QStringLiteral("/ - стрелка Пирса "),
        QStringLiteral("@ - сумма по модулю два "),
        QStringLiteral("Двойное отрицание недопустимо. Нельзя вводить !!A."),
        QStringLiteral("Можно использовать логические константы 1 и 0, напримеh: a+0, "),
        QStringLiteral("ну и соответственно скобки: !((a+j)+1)-p+1."),
    };
    const QStringList equivalence = {
        QStringLiteral(
            "Вводите две формулы и жмете \"Проверить эквивалентность\". Формулы должны состоять из "),
        QStringLiteral("одинаковых наборов переменных."),
        QStringLiteral("Если переменные в формулах разные, например после упрощения (a+b)+i&0 получилось  "),
        QStringLiteral(
            "(a+b), то для проверки правильности упрощения в первое поле вводите (a+b)+i&0 а во второе "),
        QStringLiteral("(a+b). И нажимаете \"Добавить переменных\"."),
        QStringLiteral(
            "При нажатии на \"Добавить переменных\" программа добавляет в формулу 2 выражение типа "),
        QStringLiteral("+0&(x1+...xn), где x1...xn переменные первой формулы."),
        QStringLiteral("То есть получится (a+b)+0&(a+b+i), и условие будет соблюдено."),
    };
    look::placedLabel(TabSheet4, "EnteringLabel", QStringLiteral("Ввод формул:"), 3, 6,
                      look::tahoma(13, true));
    Memo3 = memo(TabSheet4, "Memo3", 3, 26, 662, 203, true);
    Memo3->setAccessibleName(QStringLiteral("Ввод формул"));
    Memo3->setPlainText(entering.join(u'\n'));
    look::placedLabel(TabSheet4, "EquivalenceHelpLabel", QStringLiteral("Проверка эквивалентности:"), 3, 240,
                      look::tahoma(13, true));
    Memo4 = memo(TabSheet4, "Memo4", 3, 260, 662, 124, true);
    Memo4->setAccessibleName(QStringLiteral("Проверка эквивалентности"));
    Memo4->setPlainText(equivalence.join(u'\n'));
}

// The tab is set after showing; currentChanged, and with it the copying in tabChanged, fires only
// when the index really changes.
void TAdditionally::showWithTab(int index) {
    showOrRaise();
    PageControl1->setCurrentIndex(index);
}

// Empties all four formula fields, both result memos, both checkboxes and the truth table; the
// help memos keep their texts.
void TAdditionally::FormShow() {
    for (QLineEdit* edit : {formula, Edit1, Edit3, Edit2})
        edit->clear();
    Memo1->clear();
    Memo2->clear();
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    truthTable->clear();
}

// The truth-table and help tabs need no preparation.
void TAdditionally::tabChanged(int index) {
    if (index == EquivalenceTab)
        TabSheet2Show();
    else if (index == PerfectFormsTab)
        TabSheet3Show();
}

// Only an empty field is filled, so a formula already typed on this tab survives switching; the
// raw text is copied before any check.
void TAdditionally::TabSheet2Show() {
    if (Edit1->text().isEmpty())
        Edit1->setText(formula->text());
}

void TAdditionally::TabSheet3Show() {
    if (Edit2->text().isEmpty())
        Edit2->setText(formula->text());
}

// The author word is tested on the raw text before the emptiness check and the intake, and only in
// exactly these two spellings.
void TAdditionally::Button1Click() {
    const QString typed = formula->text();
    if (typed == QStringLiteral("Автор") || typed == QStringLiteral("автор")) {
        say(this, QStringLiteral("Brovinta: учебная программа по дискретной математике.\n"
                                 "Разработка: команда проекта Brovinta."));
        return;
    }
    if (typed.isEmpty()) {
        beepAndSay(this, QStringLiteral("Введите формулу!"));
        return;
    }
    // An empty result means takeFormula has already shown its message, and for a faulty character
    // has placed the caret, so the handler just ends.
    const auto taken = takeFormula(formula, kSingleFormula);
    if (!taken)
        return;
    showTruthTable(*taken);
}

// The variables are counted first only to decide whether the wait cursor is shown, for example for
// a formula with 16 different letters.
void TAdditionally::showTruthTable(const QByteArray& formulaText) {
    const bool large = formula::CollectVariables(formulaText).size() >= kBusyFromVariables;
    {
        // A BusyCursor built with false does nothing, so small formulas never change the cursor;
        // the cursor comes back when this scope ends, before the header row is set.
        const BusyCursor busy(large);
        truthTable->setTable(formula::BuildTruthTable(formulaText));
    }
    // A formula without letters leaves the grid's header setting as it was.
    if (formula::hasVariables(formulaText))
        StringGrid1->setFixedRows(1);
}

// Both fields are checked for emptiness before either is read, and a fault in formula 1 ends the
// handler before formula 2 is examined.
void TAdditionally::Button2Click() {
    if (Edit1->text().isEmpty() || Edit3->text().isEmpty()) {
        beepAndSay(this, QStringLiteral("Введите формулы!"));
        return;
    }
    const auto first = takeFormula(Edit1, kFirstFormula);
    if (!first)
        return;
    const auto second = takeFormula(Edit3, kSecondFormula);
    if (!second)
        return;
    // The verdict is declared outside the scope so it outlives the wait cursor; the cursor is
    // decided by the first formula's variable count alone.
    formula::Equivalence verdict = formula::Equivalence::NotEquivalent;
    {
        const BusyCursor busy(formula::CollectVariables(*first).size() >= kBusyFromVariables);
        verdict = formula::CheckEquivalence(*first, *second);
    }
    // Each of the three outcomes has its own message, and differing variable sets are reported
    // apart from a plain mismatch.
    switch (verdict) {
    case formula::Equivalence::Equivalent:
        say(this, QStringLiteral("Формулы эквивалентны!"));
        break;
    case formula::Equivalence::NotEquivalent:
        say(this, QStringLiteral("Формулы не эквивалентны!"));
        break;
    case formula::Equivalence::DifferentVariables:
        say(this, QStringLiteral("Формулы не эквивалентны: разные наборы переменных!"));
        break;
    }
}

// There is no emptiness check or intake here: the raw texts go straight to AddVariables, and the
// second field changes only when variables were added.
void TAdditionally::Button4Click() {
    const formula::AddVariablesResult added = formula::AddVariables(Edit1->text(), Edit3->text());
    switch (added.outcome) {
    case formula::AddVariablesOutcome::Added:
        Edit3->setText(added.text);
        break;
    case formula::AddVariablesOutcome::NoVariables:
        say(this, QStringLiteral("В формуле №1 нет переменных!"));
        break;
    case formula::AddVariablesOutcome::TooLong:
        say(this, QStringLiteral("Не удалось добавить переменных! Превышена длина формулы!"));
        break;
    }
}

// With neither checkbox set, the click does nothing at all, not even a message, and this is
// checked before the field is read.
void TAdditionally::Button3Click() {
    const bool wantDisjunctive = CheckBox1->isChecked();
    const bool wantConjunctive = CheckBox2->isChecked();
    if (!wantDisjunctive && !wantConjunctive)
        return;
    if (Edit2->text().isEmpty()) {
        beepAndSay(this, QStringLiteral("Введите формулу!"));
        return;
    }
    const auto taken = takeFormula(Edit2, kSingleFormula);
    if (!taken)
        return;
    // The memos are emptied only after the formula has passed its check, so a failed intake leaves
    // the previous forms visible.
    Memo1->clear();
    Memo2->clear();
    formula::PerfectForms forms;
    {
        const BusyCursor busy(formula::CollectVariables(*taken).size() >= kBusyFromVariables);
        forms = formula::BuildPerfectForms(*taken, wantDisjunctive, wantConjunctive);
    }
    // The engine returns single-byte text, which is converted to Unicode for the memos.
    QString disjunctive = ansi::toUnicode(forms.disjunctive);
    QString conjunctive = ansi::toUnicode(forms.conjunctive);
    // A formula without variables puts the same constant message into both texts, choosing the
    // wording from constantValue.
    if (!forms.hasVariables) {
        disjunctive = conjunctive =
            forms.constantValue ? QStringLiteral("В формуле нет переменных. Она принимает значение один.")
                                : QStringLiteral("В формуле нет переменных. Она принимает значение ноль.");
    }
    // Only the requested forms are written; the memo of an unrequested form stays empty, since
    // both were cleared above.
    if (wantDisjunctive)
        Memo1->setPlainText(disjunctive);
    if (wantConjunctive)
        Memo2->setPlainText(conjunctive);
}
