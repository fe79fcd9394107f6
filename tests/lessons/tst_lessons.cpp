// The lessons as a student meets them: each walked from start to finish against a table of its
// steps, resets by button and by the re-run commands (also in the middle of a pause), a second
// run after a reset, the real one-second pause, and the look of the tabs.
#include "LessonPlayer.h"
#include "LessonTabs.h"
#include "Look.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

using lessons::LessonPlayer;

namespace {

using Texts = QList<QPair<QString, QString>>;

// One step as the student sees it.
struct Row {
    QString button;
    QStringList lime;               // labels lime during the pause; empty: the step must not pause
    QStringList during;             // items that appear for the pause (overlays, early reveals)
    QStringList shown, hidden;      // what the step changes for good
    Texts texts;                    // label texts after the step
    Texts textsDuring;              // label texts already set during the pause
    std::optional<QString> comment; // the pane after the step; none: unchanged
    QString next;                   // the only step button visible afterwards; empty on the last step
    QStringList keepRightEdge;      // right-aligned labels whose right edge stays where it was designed
};

// A row with only its button set: no pause, nothing shown or hidden, no texts checked and the
// comment pane unchanged.
Row rowFor(const QString& button) {
    Row r;
    r.button = button;
    return r;
}

// Names for the listed numbers, as numbered("Kvaina_term", {1, 4}) giving Kvaina_term1 and
// Kvaina_term4.
QStringList numbered(const QString& stem, std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << stem + QString::number(n);
    return out;
}
// Names for every number from from to to inclusive, as range("Kvaina_prime", 1, 6) giving
// Kvaina_prime1 to Kvaina_prime6.
QStringList range(const QString& stem, int from, int to) {
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << stem + QString::number(n);
    return out;
}

// The values equal the tab indexes used with m_tabs, player() and the per-lesson arrays.
enum LessonIndex { Karnaugh, Quine, QuineMcCluskey, Boole };

// Comment texts shared by the table, strike-out and no-equal-columns steps of both Quine lessons.
const QString kAfterStrike = QStringLiteral(
    "После вычеркивания строки, соответствующей существенной импликанте, и столбцов, в которых имеются метки "
    "в "
    "этой строке (столбцы 2,3,7 и 8), получим следующую таблицу для дальнейшего рассмотрения.");
const QString kNoEqualColumns = QStringLiteral("Исследование полученной таблицы оказывает, что одинаковых "
                                               "столбцов нет. Поэтому переходим к последнему этапу.");
const QString kEssential = QStringLiteral("Существенной импликантой является импликанта X2X3i, так как "
                                          "только она поглощает 2 и 7 конъюнкции 4-го ранга.");

// The items hidden by the strike-out step, named alike in both Quine lessons under the given
// prefix: the row 6 heading, six marks, and the numbers and headings of columns 2, 3, 7 and 8.
QStringList struckOut(const QString& stem) {
    return QStringList{stem + "rowHeading6", stem + "mark62", stem + "mark63", stem + "mark67",
                       stem + "mark68",      stem + "mark33", stem + "mark58"} +
           numbered(stem + "colNumber", {2, 3, 7, 8}) + numbered(stem + "colHeading", {2, 3, 7, 8});
}

// Sixteen paired steps, two per term: an odd step sets the first part and lights the term's
// column, and the even step after it sets the second part, lights the row and shows the term's
// cell.
QList<Row> karnaughSteps() {
    const struct {
        const char *x1x2, *x3x4;
        int column, row;
    } terms[8] = {{"X1i X2i", "X3 X4", 1, 3}, {"X1i X2", "X3i X4i", 2, 1}, {"X1i X2", "X3i X4", 2, 2},
                  {"X1i X2", "X3 X4", 2, 3},  {"X1 X2i", "X3i X4", 4, 2},  {"X1 X2i", "X3 X4", 4, 3},
                  {"X1 X2", "X3i X4i", 3, 1}, {"X1 X2", "X3i X4", 3, 2}};
    QList<Row> rows;
    for (int k = 1; k <= 16; ++k) {
        // Term index for step k: k=1 and 2 use terms[0], k=15 and 16 use terms[7].
        const auto& t = terms[(k - 1) / 2];
        const bool first = k % 2 == 1;
        Row r;
        r.button = k == 1 ? "Karno_start" : "Karno_next" + QString::number(k - 1);
        // The lime label carries the term number and a letter: k=3 gives Karno_term2a, k=4 gives
        // Karno_term2b.
        r.lime = {QStringLiteral("Karno_term%1%2").arg((k + 1) / 2).arg(first ? 'a' : 'b')};
        // The overlay of the pause: for k=3 (terms[1], column 2) Karno_col2Lime, for k=4 (row 1)
        // Karno_row1Lime.
        r.during = {first ? QStringLiteral("Karno_col%1Lime").arg(t.column)
                          : QStringLiteral("Karno_row%1Lime").arg(t.row)};
        if (!first) {
            // For k=4 this is Karno_cell21; the second-part label must keep the right edge it was
            // designed with.
            r.shown = {QStringLiteral("Karno_cell%1%2").arg(t.column).arg(t.row)};
            r.keepRightEdge = {"Karno_secondPart"};
        }
        // The text is already set during the pause and stays after it.
        r.textsDuring = r.texts = {{first ? "Karno_firstPart" : "Karno_secondPart", first ? t.x1x2 : t.x3x4}};
        if (k == 1)
            r.comment = "Построение карты Карно, представляющей определенным образом построенную "
                        "прямоугольную таблицу.";
        // Step k leaves Karno_next<k> as the only button, so step 16 hands over to the covering
        // step.
        r.next = k < 16 ? "Karno_next" + QString::number(k) : "Karno_pokritie";
        rows << r;
    }
    // The four closing steps have no lime labels, so none of them may pause.
    Row cover = rowFor("Karno_pokritie");
    cover.shown = {"Karno_L1", "Karno_L2", "Karno_L3"};
    cover.hidden = {"Karno_firstPart", "Karno_secondPart"};
    cover.comment =
        "Накрытие совокупности всех единичных клеток карты минимальным количеством правильных "
        "прямоугольников. На карте единичными называются квадраты, в которых поставлены единицы, а "
        "остальные - нулевые.";
    cover.next = "Karno_diz";
    Row disjunctions = rowFor("Karno_diz");
    disjunctions.shown = {"Karno_line1Caption", "Karno_line1",        "Karno_line2Caption",
                          "Karno_line2",        "Karno_line3Caption", "Karno_line3"};
    disjunctions.texts = {{"Karno_line1", "Xi1X2 X3i X4i + X1 X2 X3i X4i + X1i X2 X3i X4 + X1 X2 X3i X4"},
                          {"Karno_line2", "X1i X2i X3 X4 + X1i X2 X3 X4"},
                          {"Karno_line3", "X1 X2i X3i X4 + X1 X2i X3 X4"}};
    disjunctions.comment =
        "Написание элементарных конъюнкций, соответствующих каждому из полученных правильных "
        "прямоугольников. Это осуществляется по следующму правилу: в элементарную конъюнкцию "
        "включаются только, те переменные, которые внутри него имеют только прямые или только "
        "инверсные обозначения.";
    disjunctions.next = "Karno_soedinenie";
    Row conjunctions = rowFor("Karno_soedinenie");
    conjunctions.texts = {
        {"Karno_line1", "X2 X3i"}, {"Karno_line2", "X1i X3 X4"}, {"Karno_line3", "X1 X2i X4"}};
    conjunctions.comment = "Выполнив процедуру заполнения карты и накрытия множества единиц правильного "
                           "прямоугольника, получим элементарные конъюнкции.";
    conjunctions.next = "Karno_rezultat";
    Row result = rowFor("Karno_rezultat");
    result.shown = {"Karno_resultCaption", "Karno_result"};
    result.texts = {{"Karno_result", "X2 X3i+ X1i X3 X4+ X1 X2i X4"}};
    result.comment = "Конечный результат!";
    // Twenty rows; the result row keeps an empty next, so walk expects it disabled beside the
    // restart button.
    return rows << cover << disjunctions << conjunctions << result;
}

// Nine gluing steps, each lighting a pair of terms and showing one glued item, followed by five
// steps with no pause.
QList<Row> quineSteps() {
    // The pair for step k: k=1 lights Kvaina_term1 and Kvaina_term4 and shows Kvaina_glued1.
    const int pairs[9][2] = {{1, 4}, {1, 6}, {2, 3}, {2, 7}, {3, 4}, {3, 8}, {5, 6}, {5, 8}, {7, 8}};
    QList<Row> rows;
    for (int k = 1; k <= 9; ++k) {
        Row r;
        r.button = k == 1 ? "Kvaina_start" : "Kvaina_next" + QString::number(k - 1);
        r.lime = numbered("Kvaina_term", {pairs[k - 1][0], pairs[k - 1][1]});
        r.shown = {"Kvaina_glued" + QString::number(k)};
        if (k == 1)
            r.comment =
                "Опредение простых импликант по следующему правилу X1i X2 X3 X4 + X1 X2 X3 X4 = X2 X3 X4";
        r.next = k < 9 ? "Kvaina_next" + QString::number(k) : "Kvaina_prostie_implikanti";
        rows << r;
    }
    Row primes = rowFor("Kvaina_prostie_implikanti");
    primes.shown = range("Kvaina_prime", 1, 6) << "Kvaina_separator";
    primes.comment = "Сравнивая минитермы 3-го ранга получаем, что склеивание происходит только в результате "
                     "сравнения 3-9 и 4-6, что дает минитерм 2-го ранга X2 X3i";
    primes.next = "Kvaina_table_prostyh_implikant";
    Row table = rowFor("Kvaina_table_prostyh_implikant");
    // The grid, eight column numbers and headings, six row headings and fourteen marks all appear
    // in one step.
    table.shown = QStringList{"Kvaina_grid"} + range("Kvaina_colNumber", 1, 8) +
                  range("Kvaina_colHeading", 1, 8) + range("Kvaina_rowHeading", 1, 6) +
                  numbered("Kvaina_mark", {11, 14, 21, 26, 33, 34, 45, 46, 55, 58, 62, 63, 67, 68});
    table.comment = kEssential;
    table.next = "Kvaina_vichrknut_stolbcy";
    Row strike = rowFor("Kvaina_vichrknut_stolbcy");
    strike.hidden = struckOut("Kvaina_");
    strike.comment = kAfterStrike;
    strike.next = "Kvaina_vichrknut_lishnie_stolbcy";
    Row noEqual = rowFor("Kvaina_vichrknut_lishnie_stolbcy");
    noEqual.comment = kNoEqualColumns;
    noEqual.next = "Kvaina_rezultat";
    Row result = rowFor("Kvaina_rezultat");
    result.shown = {"Kvaina_resultPanel"};
    result.texts = {{"Kvaina_result", "F(X1X2X3X4)=X1iX3X4+X1X2iX4+X2X3i"}};
    result.comment =
        "Из полученной таблицы видно, что простые импликанты в первой и четвертой строках покрывают все "
        "минитермы ДСНФ. Поэтому минимальная ДСНФ имеет следующий вид: X1iX3X4 + X1X2iX4 + X2X3i.";
    // Fourteen rows in all; the result row ends the lesson with an empty next.
    return rows << primes << table << strike << noEqual << result;
}

// Eight numbering steps, each lighting a term and showing its entry, which already appears during
// the pause, followed by eleven steps of grouping, comparing and the table.
QList<Row> quineMcCluskeySteps() {
    const QString p = "Kvaina_Makklasski_";
    const char* entries[8] = {"1) X1i X2i X3 X4", "2) X1i X2 X3i X4i", "3) X1i X2 X3i X4", "4) X1i X2 X3 X4",
                              "5) X1 X2i X3i X4", "6) X1 X2i X3 X4",   "7) X1 X2 X3i X4i", "8) X1 X2 X3i X4"};
    QList<Row> rows;
    for (int k = 1; k <= 8; ++k) {
        Row r;
        r.button = k == 1 ? p + "start" : p + "next" + QString::number(k - 1);
        r.lime = {p + "term" + QString::number(k)};
        r.during = r.shown = {p + "entry" + QString::number(k)};
        r.texts = {{p + "entry" + QString::number(k), entries[k - 1]}};
        if (k == 1)
            r.comment = "Нумерация конъюнкций, для дальнейшей группировки по индексам.";
        r.next = k < 8 ? p + "next" + QString::number(k) : p + "group";
        rows << r;
    }
    // Shown by the grouping step and hidden again by the table step, so the same list serves as
    // shown and hidden.
    const QStringList indexTable =
        QStringList{p + "indexGrid"} + range(p + "index", 1, 3) + range(p + "set", 1, 8);
    Row group = rowFor(p + "group");
    group.shown = indexTable;
    group.texts = {{p + "set2", "0100 (2)"}, {p + "set8", "1101 (8)"}};
    group.comment = "Наборы 4-го ранга сгруппированные по индексам. Индекс i в таблице показывает позицию "
                    "переменной. т.е. с индексом i=1, только одна конъюнкция 0100 = X1iX2X3iX4i.";
    group.next = p + "sravnit_i1i2";
    Row first = rowFor(p + "sravnit_i1i2");
    first.shown = {p + "comparePanel", p + "compareCaption1", p + "compare1", p + "compare2"};
    first.comment =
        "При сравнении склеиваются получим наборы (n-1)-го ранга, в которых вместо склеенного разряда "
        "поставим метку \"*\".";
    first.next = p + "sravnit_i2i3";
    Row second = rowFor(p + "sravnit_i2i3");
    second.shown = range(p + "compare", 3, 9) << p + "compareCaption2";
    second.texts = {{p + "compare9", "110* (7-8)"}};
    second.next = p + "razlozhit";
    Row sort = rowFor(p + "razlozhit");
    sort.shown =
        QStringList{p + "groupPanel"} + range(p + "groupCaption", 1, 4) +
        QStringList{p + "group1Set1", p + "group1Set2", p + "group2Set1", p + "group2Set2", p + "group3Set1",
                    p + "group3Set2", p + "group4Set1", p + "group4Set2", p + "group4Set3"};
    sort.comment = "Разобьем полученные наборы n-i=3 ранга на группы в зависимости от метки \"*\".";
    sort.next = p + "sravnit_poslednie_nabory";
    Row glueFirst = rowFor(p + "sravnit_poslednie_nabory");
    // The separator appears during the pause and stays, so it is listed both in during and in
    // shown.
    glueFirst.lime = {p + "group1Set1", p + "group1Set2"};
    glueFirst.during = {p + "separator1"};
    glueFirst.shown = {p + "separator1", p + "glued1"};
    glueFirst.comment = "В результате сравнения наборов первой группы получим набор *10*.";
    glueFirst.next = p + "sravnit_poslednie_nabory1";
    Row glueFourth = rowFor(p + "sravnit_poslednie_nabory1");
    glueFourth.lime = {p + "group4Set1", p + "group4Set3"};
    glueFourth.shown = {p + "glued2"};
    glueFourth.comment =
        "Также склеиваются 1-й и 3-й наборы 4-ой группы с таким же результатом *10*. Наборы групп 2 "
        "и 3 не склеиваются, т.к. отличаются в двух разрядах.";
    glueFourth.next = p + "prostie_implikanty";
    Row primes = rowFor(p + "prostie_implikanty");
    primes.shown = range(p + "prime", 1, 6) << p + "separator2" << p + "primeCaption";
    primes.comment =
        "Таким образом получим 5 наборов 3-го ранга и 1 набор 2-го ранга, которые являютя простыми "
        "импликантами.";
    primes.next = p + "tablica";
    Row table = rowFor(p + "tablica");
    table.shown = {p + "tablePanel"};
    table.hidden = indexTable;
    table.comment = kEssential;
    table.next = p + "stolbcy";
    Row strike = rowFor(p + "stolbcy");
    strike.hidden = struckOut(p);
    strike.comment = kAfterStrike;
    strike.next = p + "stolbcy1";
    Row noEqual = rowFor(p + "stolbcy1");
    noEqual.comment = kNoEqualColumns;
    noEqual.next = p + "rezultat";
    Row result = rowFor(p + "rezultat");
    result.shown = {p + "resultPanel"};
    // Nineteen rows; the table step is index 15, which the key and reset tests rely on when they
    // play 15 or 16 steps.
    return rows << group << first << second << sort << glueFirst << glueFourth << primes << table << strike
                << noEqual << result;
}

// A first step without a pause that shows the buses, then eight pausing steps; the last one leads
// on to Bulya_refresh, so walk expects that button and not a disabled last button.
QList<Row> booleSteps() {
    // Builds a pausing row: the lime labels, the items shown for good, the operation text and the
    // next button.
    const auto step = [](const char* button, QStringList lime, QStringList shown, const char* operation,
                         const char* next) {
        Row r = rowFor(button);
        r.lime = lime;
        r.shown = shown;
        r.texts = {{"Bulya_operation", operation}};
        r.next = next;
        return r;
    };
    Row buses = rowFor("Bulya_1");
    buses.shown = range("Bulya_busLabel", 1, 4) + range("Bulya_bus", 1, 4);
    buses.texts = {{"Bulya_operation", "Текущая операция"}};
    buses.next = "Bulya_start";
    return {
        buses,
        step("Bulya_start", {"Bulya_f3"}, {"Bulya_W1", "Bulya_invA"}, "X2i", "Bulya_next1"),
        step("Bulya_next1", range("Bulya_f", 1, 3), {"Bulya_W2", "Bulya_and1"}, "X1*X2i", "Bulya_next2"),
        step("Bulya_next2", range("Bulya_f", 5, 7), {"Bulya_W3", "Bulya_W4", "Bulya_and2"}, "X1*X3",
             "Bulya_next3"),
        step("Bulya_next3", range("Bulya_f", 5, 9), {"Bulya_W5", "Bulya_and3"}, "X1*X3*X2i", "Bulya_next4"),
        step("Bulya_next4", range("Bulya_f", 11, 13), {"Bulya_W6", "Bulya_W7", "Bulya_and4"}, "X1*X2",
             "Bulya_next5"),
        step("Bulya_next5", range("Bulya_f", 11, 15), {"Bulya_W8", "Bulya_invB", "Bulya_and5", "Bulya_W9"},
             "X1*X2*X4i", "Bulya_next6"),
        step("Bulya_next6", range("Bulya_f", 1, 9), {"Bulya_W10", "Bulya_or1"}, "X1*X2i+X1*X3*X2i",
             "Bulya_next7"),
        step("Bulya_next7", range("Bulya_f", 1, 15), {"Bulya_W11", "Bulya_or2"}, "X1*X2i+X1*X3*X2i+X1*X2*X4i",
             "Bulya_refresh")};
}

QSet<QString> toSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

// Sorts and joins the set so that QCOMPARE can match sets without regard to order and print
// readable differences.
QString describe(const QSet<QString>& set) {
    QStringList l(set.begin(), set.end());
    l.sort();
    return l.join(", ");
}

} // namespace

// Builds the four lesson tabs afresh for each test, records their initial state, and checks steps,
// resets and layout against the tables above.
class LessonsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void walkThrough_data();
    void walkThrough();
    void karnaughMarksKeepTheirColours();
    void resetInTheMiddle_data();
    void resetInTheMiddle();
    void resetDuringPause_data();
    void resetDuringPause();
    void inputDuringPauseCannotRevealTwice_data();
    void inputDuringPauseCannotRevealTwice();
    void realPauseLastsASecondAndStaysResponsive();
    void spaceWalksTheLessonFromTheKeyboard();
    void labelsDoNotOverlapAndFit_data();
    void labelsDoNotOverlapAndFit();

private:
    QWidget* page(int lesson) const { return m_tabs->widget(lesson); }
    LessonPlayer* player(int lesson) const;
    // A missing name aborts the whole run through qFatal instead of dereferencing null further on.
    template <typename T = QWidget> T* find(int lesson, const QString& name) const {
        T* w = page(lesson)->findChild<T*>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        return w;
    }
    QList<Row> steps(int lesson) const;
    QString commentPane(int lesson) const;
    QSet<QString> shownItems(int lesson) const;
    QStringList shownButtons(int lesson) const;
    QStringList limeLabels(int lesson) const;
    QMap<QString, QString> snapshot(int lesson) const;
    void click(int lesson, const QString& button);
    void playSteps(int lesson, int count);
    bool walk(int lesson);
    void compareSnapshots(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected);

    // Recreated by init for every test function and data row, and destroyed by cleanup.
    std::unique_ptr<QTabWidget> m_tabs;
    LessonTabs* m_lessons = nullptr;
    // The snapshot of each tab as built, taken in init before any step.
    QMap<QString, QString> m_initial[4];
    QMap<QString, int> m_designedRight[4]; // right edge of every label before the first step
};

void LessonsTest::initTestCase() {
    look::registerFonts();
}

// Runs before every test function and every data row, so the 30 ms pause set here also undoes the
// one-second pause of the real-pause test.
void LessonsTest::init() {
    LessonPlayer::setPauseMs(30);
    m_tabs = std::make_unique<QTabWidget>();
    m_tabs->resize(751, 405);
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        m_tabs->addTab(pages[i], QString::number(i));
    }
    m_lessons = new LessonTabs(pages[0], pages[1], pages[2], pages[3], m_tabs.get());
    m_tabs->show();
    // Lets the shown tabs settle before the snapshots and label edges are recorded.
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        m_initial[i] = snapshot(i);
        for (const QLabel* label : page(i)->findChildren<QLabel*>())
            m_designedRight[i].insert(label->objectName(), label->geometry().right());
    }
}

void LessonsTest::cleanup() {
    m_tabs.reset();
}

LessonPlayer* LessonsTest::player(int lesson) const {
    LessonPlayer* players[4] = {m_lessons->karnaugh(), m_lessons->quine(), m_lessons->quineMcCluskey(),
                                m_lessons->boole()};
    return players[lesson];
}

QList<Row> LessonsTest::steps(int lesson) const {
    switch (lesson) {
    case Karnaugh:
        return karnaughSteps();
    case Quine:
        return quineSteps();
    case QuineMcCluskey:
        return quineMcCluskeySteps();
    default:
        return booleSteps();
    }
}

QString LessonsTest::commentPane(int lesson) const {
    // The Boole lesson has no comment pane; the empty string then matches the unchanged comment
    // its rows expect.
    const char* names[4] = {"RichEdit2", "RichEdit1", "RichEdit3", nullptr};
    return names[lesson] ? find<QTextEdit>(lesson, names[lesson])->toPlainText() : QString();
}

// Items whose own Visible is set, the step buttons apart.
QSet<QString> LessonsTest::shownItems(int lesson) const {
    QSet<QString> out;
    for (QWidget* w : page(lesson)->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") &&
            !qobject_cast<QPushButton*>(w) && !w->isHidden())
            out.insert(w->objectName());
    return out;
}

QStringList LessonsTest::shownButtons(int lesson) const {
    QStringList out;
    for (QPushButton* b : page(lesson)->findChildren<QPushButton*>())
        if (!b->isHidden())
            out << b->objectName();
    out.sort();
    return out;
}

QStringList LessonsTest::limeLabels(int lesson) const {
    QStringList out;
    for (QLabel* l : page(lesson)->findChildren<QLabel*>())
        if (look::fontColor(l) == look::clLime())
            out << l->objectName();
    out.sort();
    return out;
}

// Everything a step or a reset may change, per named control.
QMap<QString, QString> LessonsTest::snapshot(int lesson) const {
    QMap<QString, QString> out;
    for (QWidget* w : page(lesson)->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        QString state = QStringLiteral("hidden=%1 enabled=%2 colour=%3")
                            .arg(w->isHidden())
                            .arg(w->isEnabled())
                            .arg(look::fontColor(w).name());
        if (auto* l = qobject_cast<QLabel*>(w))
            state += " text=" + l->text() + QStringLiteral(" at=%1,%2").arg(l->x()).arg(l->y());
        if (auto* t = qobject_cast<QTextEdit*>(w))
            state += " text=" + t->toPlainText();
        out.insert(w->objectName(), state);
    }
    return out;
}

// Lists every expected control whose state differs, a missing one showing as empty, and then
// compares sizes so that extra controls fail too.
void LessonsTest::compareSnapshots(const QMap<QString, QString>& actual,
                                   const QMap<QString, QString>& expected) {
    QStringList differences;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (actual.value(it.key()) != it.value())
            differences << it.key() + ": " + actual.value(it.key()) + " instead of " + it.value();
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    QCOMPARE(actual.size(), expected.size());
}

void LessonsTest::click(int lesson, const QString& button) {
    QTest::mouseClick(find<QPushButton>(lesson, button), Qt::LeftButton);
}

// Each click returns only after its step, pause included, so the next button is already shown when
// it is clicked.
void LessonsTest::playSteps(int lesson, int count) {
    const QList<Row> rows = steps(lesson);
    for (int i = 0; i < count; ++i)
        click(lesson, rows[i].button);
}

// Plays every step of the lesson and checks it against its row; returns false on the first failure.
bool LessonsTest::walk(int lesson) {
    m_tabs->setCurrentIndex(lesson);
    const QList<Row> rows = steps(lesson);
    // QCOMPARE returns from the function it sits in, which a bool function cannot do, so each
    // check group runs in an immediately invoked lambda and failures are read back through
    // currentTestFailed().
    [&] { QCOMPARE(shownButtons(lesson), QStringList{rows.first().button}); }();
    for (const Row& row : rows) {
        const QSet<QString> before = shownItems(lesson);
        const QString commentBefore = commentPane(lesson);
        // Holds what the zero-delay timer sees; it is only filled when the timer fires.
        struct {
            bool paused = false;
            QStringList lime;
            QSet<QString> shown;
            QMap<QString, QString> texts;
        } during;
        // When the step pauses, the timer fires inside the pause; when it does not, it fires in
        // the processEvents call after the click and sees no pause.
        QTimer::singleShot(0, this, [&] {
            during.paused = player(lesson)->pausing();
            during.lime = limeLabels(lesson);
            during.shown = shownItems(lesson);
            for (const auto& [name, text] : row.textsDuring)
                during.texts[name] = find<QLabel>(lesson, name)->text();
        });
        click(lesson, row.button);
        QCoreApplication::processEvents();
        const QByteArray where = row.button.toUtf8();
        [&] {
            // A step pauses exactly when its row lists lime labels.
            QVERIFY2(during.paused == !row.lime.isEmpty(), where);
            if (during.paused) {
                QStringList lime = row.lime;
                lime.sort();
                QCOMPARE(during.lime, lime);
                // During the pause exactly the row's during items have appeared, and nothing shown
                // before has gone.
                QCOMPARE(describe(during.shown - before), describe(toSet(row.during)));
                QVERIFY2((before - during.shown).isEmpty(), where);
                for (const auto& [name, text] : row.textsDuring)
                    QCOMPARE(during.texts[name], text);
            }
            const QSet<QString> after = shownItems(lesson);
            // Both differences are taken against the state before the click, so an item that
            // appeared during the pause and stays counts as shown.
            QCOMPARE(describe(after - before), describe(toSet(row.shown)));
            QCOMPARE(describe(before - after), describe(toSet(row.hidden)));
            QVERIFY2(limeLabels(lesson).isEmpty(), where);
            for (const auto& [name, text] : row.texts)
                QCOMPARE(find<QLabel>(lesson, name)->text(), text);
            for (const QString& name : row.keepRightEdge)
                QCOMPARE(find<QLabel>(lesson, name)->geometry().right(), m_designedRight[lesson].value(name));
            // A row without a comment expects the pane to keep the text it had before the click.
            QCOMPARE(commentPane(lesson), row.comment.value_or(commentBefore));
            // On the last step the clicked button stays visible but disabled, next to the lesson's
            // restart button.
            if (row.next.isEmpty()) {
                const QString restart = player(lesson)->lesson().restartButton;
                QStringList expected{row.button, restart};
                expected.sort();
                QCOMPARE(shownButtons(lesson), expected);
                QVERIFY2(!find(lesson, row.button)->isEnabled(), where);
            } else {
                QCOMPARE(shownButtons(lesson), QStringList{row.next});
                QVERIFY2(find(lesson, row.next)->isEnabled(), where);
            }
        }();
        // Stops at the first failing step so that later steps do not repeat failures caused by it.
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}

void LessonsTest::walkThrough_data() {
    QTest::addColumn<int>("lesson");
    QTest::newRow("Karnaugh map") << int(Karnaugh);
    QTest::newRow("Quine") << int(Quine);
    QTest::newRow("Quine-McCluskey") << int(QuineMcCluskey);
    QTest::newRow("Boole basis") << int(Boole);
}

// A whole run, the restart button, then a second run that must look the same step by step
// (struck-out table entries come back, the result button is enabled again when it appears).
void LessonsTest::walkThrough() {
    QFETCH(int, lesson);
    QVERIFY(walk(lesson));
    const QMap<QString, QString> finished = snapshot(lesson);
    click(lesson, player(lesson)->lesson().restartButton);
    QMap<QString, QString> initial = m_initial[lesson];
    compareSnapshots(snapshot(lesson), initial);
    QVERIFY(walk(lesson));
    compareSnapshots(snapshot(lesson), finished);
}

void LessonsTest::karnaughMarksKeepTheirColours() {
    // Seventeen steps: the sixteen term steps and the covering step, after which all eight cells
    // are shown.
    playSteps(Karnaugh, 17);
    const QMap<QString, QColor> colours = {
        {"Karno_cell21", look::clRed()},    {"Karno_cell31", look::clRed()},
        {"Karno_cell22", look::clRed()},    {"Karno_cell32", look::clRed()},
        {"Karno_cell13", look::clBlue()},   {"Karno_cell23", look::clBlue()},
        {"Karno_cell42", QColor(0xFF00FF)}, {"Karno_cell43", QColor(0xFF00FF)}};
    for (auto it = colours.begin(); it != colours.end(); ++it)
        QCOMPARE(look::fontColor(find(Karnaugh, it.key())), it.value());
    // Exactly the eight cells of the function hold a "1": two, three and three in the first rows.
    int shownCells = 0;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 4; ++r)
            shownCells += !find(Karnaugh, QStringLiteral("Karno_cell%1%2").arg(c).arg(r))->isHidden();
    QCOMPARE(shownCells, 8);
    // The re-run restores the initial state, including the result button hidden.
    m_lessons->rerunKarnaugh();
    compareSnapshots(snapshot(Karnaugh), m_initial[Karnaugh]);
    QVERIFY(find<QPushButton>(Karnaugh, "Karno_rezultat")->isHidden());
}

void LessonsTest::resetInTheMiddle_data() {
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("played");
    QTest::addColumn<int>("shownTab");
    // Each row plays a number of steps and then shows a tab, often another lesson's, before the
    // re-run.
    QTest::newRow("F5 after step 9, Quine tab shown") << int(Karnaugh) << 9 << int(Quine);
    QTest::newRow("F5 after step 19") << int(Karnaugh) << 19 << int(Karnaugh);
    QTest::newRow("F6 with Kvaina_next5 showing") << int(Quine) << 6 << int(Boole);
    QTest::newRow("F6 after the strike-out") << int(Quine) << 12 << int(Quine);
    QTest::newRow("F7 with tablica showing") << int(QuineMcCluskey) << 15 << int(Karnaugh);
    QTest::newRow("F7 with stolbcy showing") << int(QuineMcCluskey) << 16 << int(QuineMcCluskey);
    QTest::newRow("F7 with stolbcy1 showing") << int(QuineMcCluskey) << 17 << int(Boole);
    QTest::newRow("F8 after step 3") << int(Boole) << 4 << int(Quine);
    QTest::newRow("F8 when finished") << int(Boole) << 9 << int(Karnaugh);
}

// The re-run commands bring a lesson back to its start from any step, whichever tab is shown.
void LessonsTest::resetInTheMiddle() {
    QFETCH(int, lesson);
    QFETCH(int, played);
    QFETCH(int, shownTab);
    m_tabs->setCurrentIndex(lesson);
    playSteps(lesson, played);
    m_tabs->setCurrentIndex(shownTab);
    // The re-run calls, indexed by lesson, so that each data row uses its own lesson's command.
    const std::function<void()> rerun[4] = {
        [&] { m_lessons->rerunKarnaugh(); }, [&] { m_lessons->rerunQuine(); },
        [&] { m_lessons->rerunQuineMcCluskey(); }, [&] { m_lessons->rerunBoole(); }};
    rerun[lesson]();
    // A re-run must not change the tab that is shown.
    QCOMPARE(m_tabs->currentIndex(), shownTab);
    compareSnapshots(snapshot(lesson), m_initial[lesson]);
    // A new run starts again from its first step.
    m_tabs->setCurrentIndex(lesson);
    QVERIFY(walk(lesson));
}

void LessonsTest::resetDuringPause_data() {
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("step");     // the pausing step interrupted (0-based)
    QTest::addColumn<bool>("restart"); // start the lesson again while the old pause still runs
    QTest::newRow("Karnaugh step 9") << int(Karnaugh) << 8 << false;
    QTest::newRow("Karnaugh step 1, restarted") << int(Karnaugh) << 0 << true;
    QTest::newRow("Quine step 5") << int(Quine) << 4 << false;
    QTest::newRow("Quine-McCluskey step 13") << int(QuineMcCluskey) << 12 << false;
    QTest::newRow("Quine-McCluskey step 3, restarted") << int(QuineMcCluskey) << 2 << true;
    QTest::newRow("Boole step 7") << int(Boole) << 7 << false;
    QTest::newRow("Boole step 2, restarted") << int(Boole) << 2 << true;
}

// A reset during a pause wins: once the pause is over the tab is as at program start (or, when
// the lesson was started again meanwhile, exactly one step further).
void LessonsTest::resetDuringPause() {
    QFETCH(int, lesson);
    QFETCH(int, step);
    QFETCH(bool, restart);
    m_tabs->setCurrentIndex(lesson);
    const QList<Row> rows = steps(lesson);
    QMap<QString, QString> expected = m_initial[lesson];
    // With restart, the expected state is the one after the first step of a fresh run, captured
    // and then undone by reset before the steps are played.
    if (restart) {
        click(lesson, rows[0].button);
        expected = snapshot(lesson);
        player(lesson)->reset();
    }
    playSteps(lesson, step);
    bool resetInPause = false;
    // Fires inside the pause of rows[step]; it re-runs the lesson and, for restart rows, clicks
    // the first step again while the old pause still runs.
    QTimer::singleShot(0, this, [&] {
        resetInPause = player(lesson)->pausing();
        const std::function<void()> rerun[4] = {
            [&] { m_lessons->rerunKarnaugh(); }, [&] { m_lessons->rerunQuine(); },
            [&] { m_lessons->rerunQuineMcCluskey(); }, [&] { m_lessons->rerunBoole(); }};
        rerun[lesson]();
        if (restart)
            click(lesson, rows[0].button);
    });
    click(lesson, rows[step].button);
    QVERIFY(resetInPause);
    // Neither the old pause nor the one from the restart click may still be running once the click
    // returns.
    QVERIFY(!player(lesson)->pausing());
    compareSnapshots(snapshot(lesson), expected);
}

void LessonsTest::inputDuringPauseCannotRevealTwice_data() {
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("step");
    QTest::newRow("Karnaugh step 2") << int(Karnaugh) << 1;
    QTest::newRow("Quine step 9") << int(Quine) << 8;
    QTest::newRow("Quine-McCluskey step 14") << int(QuineMcCluskey) << 13;
    QTest::newRow("Boole step 8") << int(Boole) << 8;
}

// Clicking the step button again during its pause, by mouse and with Space, and another lesson's
// reset meanwhile, leave exactly the state of one click.
void LessonsTest::inputDuringPauseCannotRevealTwice() {
    QFETCH(int, lesson);
    QFETCH(int, step);
    m_tabs->setCurrentIndex(lesson);
    const QList<Row> rows = steps(lesson);
    // The reference state after one click of the step, then a reset and a replay up to just before
    // it.
    playSteps(lesson, step + 1);
    const QMap<QString, QString> once = snapshot(lesson);
    player(lesson)->reset();
    playSteps(lesson, step);
    int extraClicks = 0;
    QTimer::singleShot(0, this, [&] {
        // A second mouse click and a Space press on the same button during the pause, and a reset
        // of the next lesson in tab order, Boole wrapping round to Karnaugh.
        auto* button = find<QPushButton>(lesson, rows[step].button);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        player((lesson + 1) % 4)->reset();
        // Records 2 only when this lesson is still pausing after those inputs, so the other
        // lesson's reset must not end this pause.
        extraClicks = player(lesson)->pausing() ? 2 : 0;
    });
    click(lesson, rows[step].button);
    QCOMPARE(extraClicks, 2);
    compareSnapshots(snapshot(lesson), once);
}

// The real pause: at least a second long, with the window answering in the middle of it.
void LessonsTest::realPauseLastsASecondAndStaysResponsive() {
    // A one-second pause; init sets 30 ms again for the tests that follow.
    LessonPlayer::setPauseMs(1000);
    m_tabs->setCurrentIndex(Quine);
    bool limeMidway = false, tabChanged = false;
    // Halfway through the pause the first pair of terms must be lime and the glued item not yet
    // shown, and a tab change must go through, which shows that events are handled.
    QTimer::singleShot(500, this, [&] {
        limeMidway = look::fontColor(find(Quine, "Kvaina_term1")) == look::clLime() &&
                     look::fontColor(find(Quine, "Kvaina_term4")) == look::clLime() &&
                     find(Quine, "Kvaina_glued1")->isHidden();
        m_tabs->setCurrentIndex(Boole);
        tabChanged = m_tabs->currentIndex() == Boole;
    });
    QElapsedTimer clock;
    clock.start();
    click(Quine, "Kvaina_start");
    const qint64 elapsed = clock.elapsed();
    QVERIFY(limeMidway);
    QVERIFY(tabChanged);
    QVERIFY2(elapsed >= 1000, qPrintable(QString::number(elapsed)));
    QVERIFY(!find(Quine, "Kvaina_glued1")->isHidden());
    // Once the pause is over the glued item shows and the highlighted term is black again.
    QCOMPARE(look::fontColor(find(Quine, "Kvaina_term1")), look::clBlack());
}

// The focus follows the step buttons, so Space alone leads from "Начать" to the restart button.
void LessonsTest::spaceWalksTheLessonFromTheKeyboard() {
    m_tabs->setCurrentIndex(Boole);
    m_tabs->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tabs.get()));
    // Focus starts on the first step button; each Space goes to whatever has focus, so the focus
    // must move to the next button after each step.
    find(Boole, "Bulya_1")->setFocus();
    // Nine presses, one per Boole row, end on the restart button.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(shownButtons(Boole), QStringList{"Bulya_refresh"});
    QCOMPARE(QApplication::focusWidget(), find(Boole, "Bulya_refresh"));
    QCOMPARE(find<QLabel>(Boole, "Bulya_operation")->text(), QStringLiteral("X1*X2i+X1*X3*X2i+X1*X2*X4i"));
}

void LessonsTest::labelsDoNotOverlapAndFit_data() {
    QTest::addColumn<int>("lesson");
    QTest::addColumn<int>("played");
    // For each lesson: none of the steps, half of them and all of them, for example 0, 10 and 20
    // for the Karnaugh lesson's 20 rows.
    for (int lesson : {Karnaugh, Quine, QuineMcCluskey, Boole}) {
        const int count = int(steps(lesson).size());
        for (int played : {0, count / 2, count})
            QTest::addRow("lesson %d after %d steps", lesson, played) << lesson << played;
    }
    // The Quine-McCluskey tab at its fullest: comparison and mark groups, before the table covers them.
    QTest::addRow("lesson %d after %d steps", int(QuineMcCluskey), 15) << int(QuineMcCluskey) << 15;
}

// Texts that show at the same time never run into each other, and nothing is cut by its panel
// or the tab. The map's area marks are meant to stand on the grid beside the cells.
void LessonsTest::labelsDoNotOverlapAndFit() {
    QFETCH(int, lesson);
    QFETCH(int, played);
    m_tabs->setCurrentIndex(lesson);
    playSteps(lesson, played);
    QWidget* tab = page(lesson);
    const QList<QLabel*> labels = tab->findChildren<QLabel*>();
    // The page area in the page's own coordinates; every visible label must fit inside it.
    const QRect tabArea(0, 0, 743, 377);
    for (QLabel* a : labels) {
        if (!a->isVisibleTo(tab))
            continue;
        const QByteArray name = a->objectName().toUtf8();
        // A label must lie wholly inside its parent, so a panel never cuts it.
        QVERIFY2(QRect(QPoint(), a->parentWidget()->size()).contains(a->geometry()), name);
        QVERIFY2(tabArea.contains(QRect(a->mapTo(tab, QPoint()), a->size())), name);
        const QRegularExpression areaMark("^Karno_L[123]$");
        // Labels with a pixmap and the area marks may overlap others; they are skipped here and as
        // partners below.
        if (!a->pixmap().isNull() || areaMark.match(a->objectName()).hasMatch())
            continue;
        // Only visible text labels that share a parent are compared, since their geometries are in
        // the same coordinates.
        for (QLabel* b : labels)
            if (a != b && b->pixmap().isNull() && b->parentWidget() == a->parentWidget() &&
                b->isVisibleTo(tab) && !areaMark.match(b->objectName()).hasMatch())
                QVERIFY2(!a->geometry().intersects(b->geometry()), name + " and " + b->objectName().toUtf8());
    }
    // When the variable names a folder, each tab is saved as an image named after the lesson and
    // the steps played.
    if (!qEnvironmentVariableIsEmpty("BROVINTA_LESSON_SHOTS"))
        tab->grab().save(QStringLiteral("%1/lesson%2-%3.png")
                             .arg(qEnvironmentVariable("BROVINTA_LESSON_SHOTS"))
                             .arg(lesson)
                             .arg(played));
}

// QTEST_MAIN builds a full application, which these widget tests need.
QTEST_MAIN(LessonsTest)
#include "tst_lessons.moc"
