// The Quine-McCluskey lesson: the terms are numbered, written as sets of 0, 1 and * and grouped
// by their number of ones; neighbouring groups are glued, the results glued again, and the prime
// implicants set against the terms in a table.
#include "LessonBuild.h"
#include "Lessons.h"

namespace lessons {
namespace {
using namespace build;

// Every item name in this lesson starts with "Kvaina_Makklasski_". n("") gives the bare prefix,
// which addTable and addTableSteps pass as the table's prefix so that parts::addImplicantTable and
// parts::struckOut name the same items.
QString n(const char* suffix) {
    return QStringLiteral("Kvaina_Makklasski_") + QString::fromLatin1(suffix);
}
// The numbered form, built with name() on the prefixed stem, as in n("term", 3).
QString n(const char* stem, int number) {
    return name(n(stem), number);
}

// Eight term labels numbered 1 to 8, placed as in the Quine lesson but under this lesson's prefix;
// exampleTerms() must hold at least eight terms.
void addFunction(Lesson& l) {
    parts::addFunctionPanel(l);
    const QStringList terms = parts::exampleTerms();
    for (int t = 0; t < 8; ++t)
        l.items << label(n("term", t + 1), n("functionPanel"), {parts::kTermLeft[t], 29}, terms[t], kBold11);
}

// Entry i reads "i) " followed by term i. Each entry stays out of sight until its numbering step
// lists it in showBefore.
void addNumberedList(Lesson& l) {
    const QStringList terms = parts::exampleTerms();
    l.items << panel(n("listPanel"), {}, QRect(3, 95, 142, 203), Bevel::Soft, kWhite)
            << label(n("listTitle"), n("listPanel"), {26, 5}, QStringLiteral("Конъюнкции"), kBold13);
    for (int i = 0; i < 8; ++i)
        l.items << label(n("entry", i + 1), n("listPanel"), {8, 27 + 19 * i},
                         QStringLiteral("%1) %2").arg(i + 1).arg(terms[i]), kBold11, false);
}

// The sets of the terms, in the index table's columns i=1, i=2, i=3; named by term number.
struct IndexedSet {
    // The term number, used both as the label's number and as the number shown in brackets.
    int term;
    // The term as a string of four bits, X1 first: "0100" is X1i X2 X3i X4i.
    const char* set;
    // column is the number of ones minus one, so 0100 goes to column 0 (i=1) and 0111 to column 2
    // (i=3); row is the set's place within its column.
    int column, row;
};
// Ordered by column: one set with a single one, four with two ones and three with three. For
// example, {5, "1001", 1, 2} is drawn at x setLeft[1] = 228 and y 130 + 25 * 2 = 180 as "1001
// (5)".
const IndexedSet kIndexed[8] = {{2, "0100", 0, 0}, {1, "0011", 1, 0}, {3, "0101", 1, 1}, {5, "1001", 1, 2},
                                {7, "1100", 1, 3}, {4, "0111", 2, 0}, {6, "1011", 2, 1}, {8, "1101", 2, 2}};

// Names everything addIndexTable creates: the grid, the three headings and the eight sets, found
// by term number. The group step shows this list and the table step hides it, so the list must
// change whenever addIndexTable does.
QStringList indexTable() {
    QStringList out{n("indexGrid")};
    for (int i = 1; i <= 3; ++i)
        out << n("index", i);
    for (int t = 1; t <= 8; ++t)
        out << n("set", t);
    return out;
}

void addIndexTable(Lesson& l) {
    const int headingLeft[3] = {179, 244, 310};
    const int setLeft[3] = {165, 228, 293};
    l.items << picture(n("indexGrid"), {}, {155, 99}, grid(QSize(196, 126), 3, 5, 0, 1));
    for (int i = 0; i < 3; ++i)
        l.items << label(n("index", i + 1), {}, {headingLeft[i], 105}, QStringLiteral("i=%1").arg(i + 1),
                         kBold11, false);
    for (const IndexedSet& s : kIndexed)
        l.items << label(n("set", s.term), {}, {setLeft[s.column], 130 + 25 * s.row},
                         QStringLiteral("%1 (%2)").arg(QString::fromLatin1(s.set)).arg(s.term), kBold11,
                         false);
}

// The first two results glue the single i=1 set, 0100 (term 2), with 0101 (term 3) and with 1100
// (term 7). The other seven glue i=2 sets with i=3 sets. Each text gives the set with * in the
// glued place, followed by the term numbers, as 0011 and 0111 give "0*11 (1-4)".
void addComparison(Lesson& l) {
    const QString p = n("comparePanel");
    static const char* const second[7] = {"0*11 (1-4)", "*011 (1-6)", "01*1 (3-4)", "*101 (3-8)",
                                          "10*1 (5-6)", "1*01 (5-8)", "110* (7-8)"};
    l.items << panel(p, {}, QRect(362, 99, 376, 126), Bevel::Soft, std::nullopt, false)
            << label(n("compareCaption1"), p, {8, 5}, QStringLiteral("Результат сравнения групп i=1 и i=2"),
                     kBold11, false)
            << label(n("compare1"), p, {8, 24}, QStringLiteral("010* (2-3)"), kRegular11, false)
            << label(n("compare2"), p, {8, 43}, QStringLiteral("*100 (2-7)"), kRegular11, false)
            << label(n("compareCaption2"), p, {8, 62}, QStringLiteral("Результат сравнения групп i=2 и i=3"),
                     kBold11, false);
    // The seven results fill two rows, with columns 72 pixels apart: i = 6 (compare9) lands at x 8
    // + 72 * 3 = 224 and y 81.
    for (int i = 0; i < 7; ++i)
        l.items << label(n("compare", i + 3), p, {8 + 72 * (i / 2), 81 + 19 * (i % 2)},
                         QString::fromLatin1(second[i]), kRegular11, false);
}

// Sorts the nine glued sets by the place of *: group 1 has it fourth, group 2 third, group 3
// second and group 4 first. Only sets in the same group glue again, and both 010* with 110* and
// *100 with *101 give *10*.
void addMarkGroups(Lesson& l) {
    const QString p = n("groupPanel");
    const int captionLeft[4] = {4, 56, 109, 163};
    const int setLeft[4] = {20, 72, 125, 179};
    static const QList<QStringList> groups = {
        {QStringLiteral("010*"), QStringLiteral("110*")},
        {QStringLiteral("01*1"), QStringLiteral("10*1")},
        {QStringLiteral("0*11"), QStringLiteral("1*01")},
        {QStringLiteral("*100"), QStringLiteral("*011"), QStringLiteral("*101")}};
    l.items << panel(p, {}, QRect(155, 231, 583, 67), Bevel::Soft, std::nullopt, false);
    for (int g = 0; g < 4; ++g) {
        l.items << label(n("groupCaption", g + 1), p, {captionLeft[g], 8}, QStringLiteral("%1)").arg(g + 1),
                         kBold11, false);
        // These names carry two numbers, so they are formatted whole rather than through n(stem,
        // number); addGluingSteps builds the same strings.
        for (int s = 0; s < groups[g].size(); ++s)
            l.items << label(QStringLiteral("Kvaina_Makklasski_group%1Set%2").arg(g + 1).arg(s + 1), p,
                             {setLeft[g], 8 + 19 * s}, groups[g][s], kRegular11, false);
    }
    // The six primes are the five rank-3 sets that glue with no other set, plus *10*, each written
    // with its term, in three columns of two.
    const struct {
        const char* text;
        QPoint at;
    } primes[6] = {{"01*1 = X1i X2 X4", {259, 27}}, {"10*1 = X1 X2i X4", {259, 46}},
                   {"0*11 = X1i X3 X4", {364, 27}}, {"1*01 = X1 X3i X4", {364, 46}},
                   {"*011 = X2i X3 X4", {472, 27}}, {"*10* = X2 X3i", {472, 46}}};
    // Both glued labels hold *10*: glued1 comes from group 1 and glued2 from group 4.
    l.items << picture(n("separator1"), p, {209, 1}, verticalLine(QSize(2, 60), 0x808080))
            << label(n("glued1"), p, {217, 8}, QStringLiteral("*10*"), kRegular11, false)
            << label(n("glued2"), p, {217, 27}, QStringLiteral("*10*"), kRegular11, false)
            << picture(n("separator2"), p, {251, 1}, verticalLine(QSize(2, 60), 0x808080))
            << label(n("primeCaption"), p, {368, 8}, QStringLiteral("Простые импликанты"), kBold11, false);
    for (int i = 0; i < 6; ++i)
        l.items << label(n("prime", i + 1), p, primes[i].at, QString::fromLatin1(primes[i].text), kRegular11,
                         false);
}

// The table panel covers the area of the index grid, which the table step hides as it shows this
// panel. The table's items take this panel as their parent and the bare prefix n("").
void addTable(Lesson& l) {
    const QString p = n("tablePanel");
    l.items << panel(p, {}, QRect(146, 84, 607, 216), Bevel::None, std::nullopt, false);
    const parts::ImplicantTableLayout at{{2, 11},
                                         {98, 161, 227, 292, 355, 422, 489, 553},
                                         17,
                                         {81, 144, 211, 275, 342, 404, 468, 530},
                                         45,
                                         16,
                                         {69, 92, 118, 143, 170, 193},
                                         {69, 92, 118, 143, 170, 193}};
    parts::addImplicantTable(l, p, n(""), at, true);
}

// The result panel; only the last step shows it.
void addResult(Lesson& l) {
    const QString p = n("resultPanel");
    l.items << panel(p, {}, QRect(498, 304, 233, 43), Bevel::Soft, std::nullopt, false)
            << label(n("resultTitle"), p, {88, 6}, QStringLiteral("Результат"), kBold11)
            << label(n("result"), p, {8, 23}, QStringLiteral("F(X1X2X3X4)=X1iX3X4+X1X2iX4+X2X3i"),
                     kRegular11);
}

// The lambda places a button at x 498 with height 25, leaving the top and width to the caller. All
// step buttons share that spot, while the refresh button sits apart at (579, 350).
void addButtons(Lesson& l) {
    const auto at = [](int top, int width) { return QRect(498, top, width, 25); };
    l.items << button(n("start"), at(352, 177), QStringLiteral("Пронумеровать конъюнкции"), true);
    // Seven next buttons, for numbering steps 2 to 8.
    for (int i = 1; i <= 7; ++i)
        l.items << button(n("next", i), at(352, 75), QStringLiteral("Далее"));
    Item strike = button(n("stolbcy"), at(352, 177), QStringLiteral("Вычеркнуть лишние столбцы"));
    strike.hint = QStringLiteral("Вычеркнуть строку соответствующей существенной импликанте");
    l.items << button(n("group"), at(352, 177), QStringLiteral("Сгруппировать по индексам"))
            << button(n("sravnit_i1i2"), at(352, 234),
                      QStringLiteral("Сравнить наборы по индексам i=1 и i=2"))
            << button(n("sravnit_i2i3"), at(352, 234),
                      QStringLiteral("Сравнить наборы по индексам i=2 и i=3"))
            << button(n("razlozhit"), at(352, 233), QStringLiteral("Разложить наборы в зависимости от метки"))
            << button(n("sravnit_poslednie_nabory"), at(352, 233),
                      QStringLiteral("Сравнить наборы внутри каждой группы"))
            << button(n("sravnit_poslednie_nabory1"), at(352, 75), QStringLiteral("Далее"))
            << button(n("prostie_implikanty"), at(351, 183), QStringLiteral("Получить простые импликанты"))
            << button(n("tablica"), at(351, 222), QStringLiteral("Составить таблицу простых импликант"))
            << strike << button(n("stolbcy1"), at(351, 75), QStringLiteral("Далее"))
            << button(n("rezultat"), at(351, 75), QStringLiteral("Результат"))
            << button(n("refresh"), QRect(579, 350, 117, 26), QStringLiteral("Начать с начала"));
}

// Step 1 uses the start button and step k uses next button k-1, so step 8 uses next7.
QString stepButton(int step) {
    return step == 1 ? n("start") : n("next", step - 1);
}

// Steps 1 to 8: each term gets its number; the entry appears at once, during the highlight.
void addNumberingSteps(Lesson& l) {
    // Step 8 hands on to the group button, which starts the steps that addGluingSteps builds.
    for (int k = 1; k <= 8; ++k) {
        Step s;
        s.button = stepButton(k);
        s.highlight = {n("term", k)};
        s.showBefore = {n("entry", k)};
        if (k == 1)
            s.comment = QStringLiteral("Нумерация конъюнкций, для дальнейшей группировки по индексам.");
        s.next = k < 8 ? stepButton(k + 1) : n("group");
        l.steps << s;
    }
}

// Builds seven steps chained by button name, from group to prostie_implikanty, whose next,
// tablica, opens the steps of addTableSteps.
void addGluingSteps(Lesson& l) {
    Step group;
    group.button = n("group");
    group.show = indexTable();
    group.comment =
        QStringLiteral("Наборы 4-го ранга сгруппированные по индексам. Индекс i в таблице показывает "
                       "позицию переменной. т.е. с индексом i=1, только одна конъюнкция 0100 = "
                       "X1iX2X3iX4i.");
    group.next = n("sravnit_i1i2");

    Step first;
    first.button = n("sravnit_i1i2");
    // The first comparison shows the panel itself along with its first caption and two results;
    // the second comparison shows only the rest, since the panel is already on screen.
    first.show = {n("comparePanel"), n("compareCaption1"), n("compare1"), n("compare2")};
    first.comment =
        QStringLiteral("При сравнении склеиваются получим наборы (n-1)-го ранга, в которых вместо "
                       "склеенного разряда поставим метку \"*\".");
    first.next = n("sravnit_i2i3");

    Step second;
    second.button = n("sravnit_i2i3");
    second.show = {n("compareCaption2")};
    for (int i = 3; i <= 9; ++i)
        second.show << n("compare", i);
    second.next = n("razlozhit");

    Step sort;
    sort.button = n("razlozhit");
    sort.show = {n("groupPanel")};
    // The inner bound mirrors the group sizes in addMarkGroups: two sets each in groups 1 to 3 and
    // three in group 4.
    for (int g = 1; g <= 4; ++g) {
        sort.show << n("groupCaption", g);
        for (int s = 1; s <= (g == 4 ? 3 : 2); ++s)
            sort.show << QStringLiteral("Kvaina_Makklasski_group%1Set%2").arg(g).arg(s);
    }
    sort.comment =
        QStringLiteral("Разобьем полученные наборы n-i=3 ранга на группы в зависимости от метки \"*\".");
    sort.next = n("sravnit_poslednie_nabory");

    Step firstGroup;
    firstGroup.button = n("sravnit_poslednie_nabory");
    // separator1 appears as the step starts, ahead of glued1.
    firstGroup.showBefore = {n("separator1")};
    firstGroup.highlight = {n("group1Set1"), n("group1Set2")};
    firstGroup.show = {n("glued1")};
    firstGroup.comment = QStringLiteral("В результате сравнения наборов первой группы получим набор *10*.");
    firstGroup.next = n("sravnit_poslednie_nabory1");

    Step fourthGroup;
    fourthGroup.button = n("sravnit_poslednie_nabory1");
    // Sets 1 and 3 of group 4, *100 and *101, glue; *011 differs from each of them in two places.
    fourthGroup.highlight = {n("group4Set1"), n("group4Set3")};
    fourthGroup.show = {n("glued2")};
    fourthGroup.comment =
        QStringLiteral("Также склеиваются 1-й и 3-й наборы 4-ой группы с таким же результатом *10*. "
                       "Наборы групп 2 и 3 не склеиваются, т.к. отличаются в двух разрядах.");
    fourthGroup.next = n("prostie_implikanty");

    Step primes;
    primes.button = n("prostie_implikanty");
    primes.show = {n("separator2"), n("primeCaption")};
    for (int i = 1; i <= 6; ++i)
        primes.show << n("prime", i);
    primes.comment =
        QStringLiteral("Таким образом получим 5 наборов 3-го ранга и 1 набор 2-го ранга, которые являютя "
                       "простыми импликантами.");
    primes.next = n("tablica");

    l.steps << group << first << second << sort << firstGroup << fourthGroup << primes;
}

// Builds four steps chained by button name; the table step hides the index table as it shows the
// table panel that lies over it.
void addTableSteps(Lesson& l) {
    Step table;
    table.button = n("tablica");
    table.hide = indexTable();
    table.show = {n("tablePanel")};
    table.comment =
        QStringLiteral("Существенной импликантой является импликанта X2X3i, так как только она поглощает "
                       "2 и 7 конъюнкции 4-го ранга.");
    table.next = n("stolbcy");

    Step strike;
    strike.button = n("stolbcy");
    // Hides the items that parts::struckOut names for the bare prefix, the same prefix addTable
    // gave the table.
    strike.hide = parts::struckOut(n(""));
    strike.comment = QStringLiteral(
        "После вычеркивания строки, соответствующей существенной импликанте, и столбцов, в которых имеются "
        "метки в "
        "этой строке (столбцы 2,3,7 и 8), получим следующую таблицу для дальнейшего рассмотрения.");
    strike.next = n("stolbcy1");

    Step noEqualColumns;
    noEqualColumns.button = n("stolbcy1");
    noEqualColumns.comment =
        QStringLiteral("Исследование полученной таблицы оказывает, что одинаковых столбцов нет. "
                       "Поэтому переходим к последнему этапу.");
    noEqualColumns.next = n("rezultat");

    Step result;
    result.button = n("rezultat");
    result.show = {n("resultPanel")};
    // Marks the end of the chain; no next is set.
    result.last = true;

    l.steps << table << strike << noEqualColumns << result;
}

} // namespace

// Sets the name, the start, restart and result buttons and the comment pane, then appends items in
// build order and steps in running order: numbering, gluing, table.
Lesson quineMcCluskeyLesson() {
    Lesson l;
    l.name = QStringLiteral("Kvaina_Makklasski");
    l.startButton = n("start");
    l.restartButton = n("refresh");
    l.resultButton = n("rezultat");
    l.commentPane = QStringLiteral("RichEdit3");
    l.items << label(n("title"), {}, {138, 3},
                     QStringLiteral("Минимизация булевой функции методом Квайна Мак-Класски"), kBold15);
    addFunction(l);
    addNumberedList(l);
    addIndexTable(l);
    addComparison(l);
    addMarkGroups(l);
    addTable(l);
    parts::addCommentPanel(l, QRect(3, 303, 489, 73), 25, QSize(485, 44), k3DLight);
    addResult(l);
    addButtons(l);
    addNumberingSteps(l);
    addGluingSteps(l);
    addTableSteps(l);
    return l;
}

} // namespace lessons
