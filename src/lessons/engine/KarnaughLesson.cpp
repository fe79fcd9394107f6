// The Karnaugh-map lesson: each term is entered into the map half by half, the ones are covered
// by three rectangles and their conjunctions joined into the result.
#include "LessonBuild.h"
#include "Lessons.h"

namespace lessons {
namespace {
using namespace build;

const QString kMapPanel = QStringLiteral("Karno_mapPanel");
const QString kSelectedPanel = QStringLiteral("Karno_selectedPanel");
const QString kResultPanel = QStringLiteral("Karno_resultPanel");

struct TermHalves {
    const char* x1x2;
    int leftA;
    const char* x3x4;
    int leftB;
    int column, row; // 1..4 in the Gray order 00, 01, 11, 10 of the headings
};

const TermHalves kTerms[8] = {
    {"X1i X2i", 92, "X3 X4", 132, 1, 3},  {"X1i X2", 172, "X3i X4i", 209, 2, 1},
    {"X1i X2", 256, "X3i X4", 293, 2, 2}, {"X1i X2", 337, "X3 X4", 374, 2, 3},
    {"X1 X2i", 413, "X3i X4", 450, 4, 2}, {"X1 X2i", 493, "X3 X4", 530, 4, 3},
    {"X1 X2", 570, "X3i X4i", 604, 3, 1}, {"X1 X2", 652, "X3i X4", 686, 3, 2},
};

const int kCellLeft[4] = {62, 102, 143, 182};
const int kCellTop[4] = {48, 73, 99, 121};
// Negation of the two variables of each heading, in the Gray order.
const bool kGrayNegated[4][2] = {{true, true}, {true, false}, {false, false}, {false, true}};

const QString kLineDesign[3] = {
    QStringLiteral("Xi1X2 X3i X4i + X1 X2 X3i X4i + X1i X2 X3i X4 + X1 X2 X3i X4"),
    QStringLiteral("X1i X2i X3 X4 + X1i X2 X3 X4"),
    QStringLiteral("X1 X2i X3i X4 + X1 X2i X3 X4"),
};

QString cell(int column, int row) {
    return QStringLiteral("Karno_cell%1%2").arg(column).arg(row);
}

Picture heading(int firstVariable, int gray, bool lime) {
    Picture p;
    p.kind = PictureKind::MapHeading;
    p.size = QSize(40, 24);
    p.firstVariable = firstVariable;
    p.firstNegated = kGrayNegated[gray][0];
    p.secondNegated = kGrayNegated[gray][1];
    p.lime = lime;
    return p;
}

void addFunction(Lesson& l) {
    parts::addFunctionPanel(l);
    const QString p = QStringLiteral("Karno_functionPanel");
    for (int t = 0; t < 8; ++t) {
        l.items << label(QStringLiteral("Karno_term%1a").arg(t + 1), p, {kTerms[t].leftA, 29},
                         QString::fromLatin1(kTerms[t].x1x2), kBold11)
                << label(QStringLiteral("Karno_term%1b").arg(t + 1), p, {kTerms[t].leftB, 29},
                         QString::fromLatin1(kTerms[t].x3x4), kBold11);
    }
}

void addMap(Lesson& l) {
    l.items << panel(kMapPanel, {}, QRect(3, 96, 219, 155), Bevel::Soft, std::nullopt)
            << label(QStringLiteral("Karno_mapTitle"), kMapPanel, {68, 0}, QStringLiteral("Карта Карно"),
                     kBold13);
    Item map =
        picture(QStringLiteral("Karno_map"), kMapPanel, {4, 18}, grid(QSize(206, 126), 5, 5, 1, 1), true);
    map.box.setSize(QSize(209, 129));
    Picture corner;
    corner.kind = PictureKind::MapCorner;
    corner.size = QSize(40, 24);
    l.items << map << picture(QStringLiteral("Karno_corner"), kMapPanel, {5, 19}, corner, true);
    for (int i = 0; i < 4; ++i)
        l.items << picture(name(QStringLiteral("Karno_col"), i + 1), kMapPanel, {46 + 41 * i, 19},
                           heading(1, i, false), true);
    for (int i = 0; i < 4; ++i)
        l.items << picture(name(QStringLiteral("Karno_row"), i + 1), kMapPanel, {5, 44 + 25 * i},
                           heading(3, i, false), true);
    for (int i = 0; i < 4; ++i)
        l.items << picture(QStringLiteral("Karno_col%1Lime").arg(i + 1), kMapPanel, {46 + 41 * i, 19},
                           heading(1, i, true));
    for (int i = 0; i < 4; ++i)
        l.items << picture(QStringLiteral("Karno_row%1Lime").arg(i + 1), kMapPanel, {5, 44 + 25 * i},
                           heading(3, i, true));
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 4; ++r)
            l.items << label(cell(c, r), kMapPanel, {kCellLeft[c - 1], kCellTop[r - 1]}, QStringLiteral("1"),
                             kBold13, false);
    const struct {
        const char* text;
        QPoint at;
        Rgb colour;
    } marks[3] = {{"L1", {122, 59}, kRed}, {"L2", {81, 99}, kBlue}, {"L3", {175, 87}, kFuchsia}};
    for (const auto& m : marks) {
        Item mark = label(QStringLiteral("Karno_") + QString::fromLatin1(m.text), kMapPanel, m.at,
                          QString::fromLatin1(m.text), kBold13, false);
        mark.colour = m.colour;
        // The marks stand on the grid lines between cells; a white ground keeps them legible.
        mark.background = kWhite;
        l.items << mark;
    }
}

void addSelectedConjunction(Lesson& l) {
    l.items << panel(kSelectedPanel, {}, QRect(233, 96, 192, 155), Bevel::Flat, kWhite)
            << label(QStringLiteral("Karno_selectedTitle"), kSelectedPanel, {6, 8},
                     QStringLiteral("Выбираемая конъюнкция"), kBold13)
            << label(QStringLiteral("Karno_firstCaption"), kSelectedPanel, {6, 40},
                     QStringLiteral("Первая часть"), kBold11)
            << label(QStringLiteral("Karno_secondCaption"), kSelectedPanel, {104, 40},
                     QStringLiteral("Вторая часть"), kBold11)
            << label(QStringLiteral("Karno_firstPart"), kSelectedPanel, {9, 70}, QStringLiteral("X1X2"),
                     kBold13);
    Item second =
        label(QStringLiteral("Karno_secondPart"), kSelectedPanel, {147, 70}, QStringLiteral("X3X4"), kBold13);
    second.rightAligned = true;
    l.items << second;
}

void addResult(Lesson& l) {
    l.items << panel(kResultPanel, {}, QRect(3, 260, 422, 116), Bevel::Soft, kWhite)
            << label(QStringLiteral("Karno_resultTitle"), kResultPanel, {148, 8},
                     QStringLiteral("Вывод результата"), kBold13);
    for (int i = 0; i < 3; ++i)
        l.items << label(QStringLiteral("Karno_line%1Caption").arg(i + 1), kResultPanel, {8, 30 + 19 * i},
                         QStringLiteral("L%1 =").arg(i + 1), kBold11, false)
                << label(name(QStringLiteral("Karno_line"), i + 1), kResultPanel, {39, 30 + 19 * i},
                         kLineDesign[i], kBold11, false);
    l.items << label(QStringLiteral("Karno_resultCaption"), kResultPanel, {8, 87},
                     QStringLiteral("Результат:"), kBold13, false)
            << label(QStringLiteral("Karno_result"), kResultPanel, {88, 87}, QString(), kBold13, false);
}

void addButtons(Lesson& l) {
    const QPoint at(452, 257);
    l.items << button(QStringLiteral("Karno_start"), QRect(at, QSize(81, 25)), QStringLiteral("Начать"),
                      true);
    for (int i = 1; i <= 15; ++i)
        l.items << button(name(QStringLiteral("Karno_next"), i), QRect(at, QSize(81, 25)),
                          QStringLiteral("Далее"));
    l.items << button(QStringLiteral("Karno_pokritie"), QRect(at, QSize(165, 25)),
                      QStringLiteral("Выбрать области покрытия"))
            << button(QStringLiteral("Karno_diz"), QRect(at, QSize(86, 25)), QStringLiteral("Дизъюнкции"))
            << button(QStringLiteral("Karno_soedinenie"), QRect(at, QSize(216, 25)),
                      QStringLiteral("Получить эелементарные конъюнкции"))
            << disabled(button(QStringLiteral("Karno_rezultat"), QRect(at, QSize(86, 25)),
                               QStringLiteral("Результат")))
            << button(QStringLiteral("Karno_refresh"), QRect(544, 257, 124, 25),
                      QStringLiteral("Начать с начала"));
}

QString stepButton(int step) {
    return step == 1 ? QStringLiteral("Karno_start") : name(QStringLiteral("Karno_next"), step - 1);
}

// Steps 1 to 16: the X1X2 half of a term picks a column, its X3X4 half a row, and the cell
// where they meet gets its "1".
void addEntrySteps(Lesson& l) {
    for (int k = 1; k <= 16; ++k) {
        const TermHalves& t = kTerms[(k - 1) / 2];
        const bool firstHalf = k % 2 == 1;
        const QString term = QStringLiteral("Karno_term%1%2").arg((k + 1) / 2).arg(firstHalf ? 'a' : 'b');
        Step s;
        s.button = stepButton(k);
        s.highlight = {term};
        s.overlays = {firstHalf ? QStringLiteral("Karno_col%1Lime").arg(t.column)
                                : QStringLiteral("Karno_row%1Lime").arg(t.row)};
        s.copyBefore = {
            {term, firstHalf ? QStringLiteral("Karno_firstPart") : QStringLiteral("Karno_secondPart")}};
        if (!firstHalf)
            s.show = {cell(t.column, t.row)};
        if (k == 1)
            s.comment =
                QStringLiteral("Построение карты Карно, представляющей определенным образом построенную "
                               "прямоугольную таблицу.");
        s.next = k < 16 ? stepButton(k + 1) : QStringLiteral("Karno_pokritie");
        l.steps << s;
    }
}

void addClosingSteps(Lesson& l) {
    Step cover;
    cover.button = QStringLiteral("Karno_pokritie");
    for (int c : {2, 3})
        for (int r : {1, 2})
            cover.recolour << Recolour{cell(c, r), kRed};
    cover.recolour << Recolour{cell(1, 3), kBlue} << Recolour{cell(2, 3), kBlue};
    cover.recolour << Recolour{cell(4, 2), kFuchsia} << Recolour{cell(4, 3), kFuchsia};
    cover.hide = {QStringLiteral("Karno_firstPart"), QStringLiteral("Karno_secondPart")};
    cover.show = {QStringLiteral("Karno_L1"), QStringLiteral("Karno_L2"), QStringLiteral("Karno_L3")};
    cover.comment =
        QStringLiteral("Накрытие совокупности всех единичных клеток карты минимальным количеством "
                       "правильных прямоугольников. На карте единичными называются квадраты, в которых "
                       "поставлены единицы, а остальные - нулевые.");
    cover.next = QStringLiteral("Karno_diz");

    Step disjunctions;
    disjunctions.button = QStringLiteral("Karno_diz");
    for (int i = 1; i <= 3; ++i)
        disjunctions.show << QStringLiteral("Karno_line%1Caption").arg(i)
                          << name(QStringLiteral("Karno_line"), i);
    disjunctions.comment =
        QStringLiteral("Написание элементарных конъюнкций, соответствующих каждому из полученных правильных "
                       "прямоугольников. Это осуществляется по следующму правилу: в элементарную конъюнкцию "
                       "включаются только, те переменные, которые внутри него имеют только прямые или только "
                       "инверсные обозначения.");
    disjunctions.next = QStringLiteral("Karno_soedinenie");

    Step conjunctions;
    conjunctions.button = QStringLiteral("Karno_soedinenie");
    conjunctions.texts = {{QStringLiteral("Karno_line1"), QStringLiteral("X2 X3i")},
                          {QStringLiteral("Karno_line2"), QStringLiteral("X1i X3 X4")},
                          {QStringLiteral("Karno_line3"), QStringLiteral("X1 X2i X4")}};
    conjunctions.comment = QStringLiteral("Выполнив процедуру заполнения карты и накрытия множества единиц "
                                          "правильного прямоугольника, получим элементарные конъюнкции.");
    conjunctions.next = QStringLiteral("Karno_rezultat");
    conjunctions.enableNext = true;

    Step result;
    result.button = QStringLiteral("Karno_rezultat");
    result.show = {QStringLiteral("Karno_resultCaption"), QStringLiteral("Karno_result")};
    result.join = TextJoin{
        QStringLiteral("Karno_result"),
        {QStringLiteral("Karno_line1"), QStringLiteral("Karno_line2"), QStringLiteral("Karno_line3")},
        QStringLiteral("+ ")};
    result.comment = QStringLiteral("Конечный результат!");
    result.last = true;

    l.steps << cover << disjunctions << conjunctions << result;
}

} // namespace

Lesson karnaughLesson() {
    Lesson l;
    l.name = QStringLiteral("Karno");
    l.startButton = QStringLiteral("Karno_start");
    l.restartButton = QStringLiteral("Karno_refresh");
    l.resultButton = QStringLiteral("Karno_rezultat");
    l.commentPane = QStringLiteral("RichEdit2");
    l.items << label(QStringLiteral("Karno_title"), {}, {194, 3},
                     QStringLiteral("Минимизация булевой функции методом Карт Карно"), kBold15);
    addFunction(l);
    addMap(l);
    addSelectedConjunction(l);
    parts::addCommentPanel(l, QRect(452, 96, 285, 155), 22, QSize(281, 129), std::nullopt);
    addResult(l);
    addButtons(l);
    addEntrySteps(l);
    addClosingSteps(l);
    return l;
}

} // namespace lessons
