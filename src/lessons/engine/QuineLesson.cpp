// The Quine lesson: pairs of terms are glued into terms of rank 3, those into the prime
// implicants, which are set against the terms in a table to find the minimal form.
#include "LessonBuild.h"
#include "Lessons.h"

namespace lessons {
namespace {
using namespace build;

// Names of the two panels that other items give as their parent; the result step shows
// kResultPanel by this same string, so every use must spell it alike.
const QString kGluedPanel = QStringLiteral("Kvaina_gluedPanel");
const QString kResultPanel = QStringLiteral("Kvaina_resultPanel");

// Adds the function panel and eight term labels numbered 1 to 8, which are the numbers
// addGluingSteps highlights. exampleTerms() must hold at least eight terms, since terms[t] is read
// for t up to 7; each label's left edge comes from parts::kTermLeft[t].
void addFunction(Lesson& l) {
    parts::addFunctionPanel(l);
    const QStringList terms = parts::exampleTerms();
    for (int t = 0; t < 8; ++t)
        l.items << label(name(QStringLiteral("Kvaina_term"), t + 1), QStringLiteral("Kvaina_functionPanel"),
                         {parts::kTermLeft[t], 29}, terms[t], kBold11);
}

// Entry k of glued is what step k's pair in addGluingSteps gives: pair {1, 4} gives "X1i X3 X4".
// The six primes are glued entries 1, 2, 5, 7 and 8, which glue with no other entry, plus X2 X3i,
// which both 3 with 9 and 4 with 6 give.
void addGluedList(Lesson& l) {
    static const char* const glued[9] = {"X1i X3 X4", "X2i X3 X4", "X1i X2 X3i", "X2 X3i X4i", "X1i X2 X4",
                                         "X2 X3i X4", "X1 X2i X4", "X1 X3i X4",  "X1 X2 X3i"};
    static const char* const primes[6] = {"X1i X3 X4", "X2i X3 X4", "X1i X2 X4",
                                          "X1 X2i X4", "X1 X3i X4", "X2 X3i"};
    l.items << panel(kGluedPanel, {}, QRect(3, 96, 142, 201), Bevel::Soft, kWhite)
            << label(QStringLiteral("Kvaina_gluedTitle"), kGluedPanel, {6, 8},
                     QStringLiteral("Простые импликанты"), kBold11);
    // Rows are 19 pixels apart from y 27, so the ninth glued entry sits at 27 + 19 * 8 = 179, and
    // the 165-pixel separator runs beside them.
    for (int i = 0; i < 9; ++i)
        l.items << label(name(QStringLiteral("Kvaina_glued"), i + 1), kGluedPanel, {6, 27 + 19 * i},
                         QString::fromLatin1(glued[i]), kBold11, false);
    // The separator and the prime labels appear only in the primes step, which lists them in its
    // show.
    l.items << picture(QStringLiteral("Kvaina_separator"), kGluedPanel, {66, 27},
                       verticalLine(QSize(4, 165), 0x808080));
    for (int i = 0; i < 6; ++i)
        l.items << label(name(QStringLiteral("Kvaina_prime"), i + 1), kGluedPanel, {76, 27 + 19 * i},
                         QString::fromLatin1(primes[i]), kBold11, false);
}

// The layout holds lists of eight numbers, one per term, and lists of six, one per prime
// implicant. The "Kvaina_" prefix given here must match the prefix passed to parts::wholeTable and
// parts::struckOut in addTableSteps, because those calls name the same items.
void addTable(Lesson& l) {
    const parts::ImplicantTableLayout at{{149, 96},
                                         {245, 308, 374, 439, 502, 569, 632, 698},
                                         102,
                                         {225, 288, 355, 419, 486, 552, 616, 681},
                                         127,
                                         165,
                                         {152, 178, 203, 228, 254, 277},
                                         {153, 178, 203, 228, 254, 279}};
    parts::addImplicantTable(l, {}, QStringLiteral("Kvaina_"), at, false);
}

// The result label's hint holds the same formula as its text; the panel appears when the result
// step lists kResultPanel in its show.
void addResult(Lesson& l) {
    const QString form = QStringLiteral("F(X1X2X3X4)=X1iX3X4+X1X2iX4+X2X3i");
    Item result = label(QStringLiteral("Kvaina_result"), kResultPanel, {6, 22}, form, kRegular11);
    result.hint = form;
    l.items << panel(kResultPanel, {}, QRect(3, 303, 206, 44), Bevel::Soft, std::nullopt, false)
            << label(QStringLiteral("Kvaina_resultTitle"), kResultPanel, {66, 3}, QStringLiteral("Результат"),
                     kBold11)
            << result;
}

// Maps a gluing step to its button: step 1 uses Kvaina_start and step k uses next button k-1, so
// step 9 uses next8, the last of the eight that addButtons makes.
QString stepButton(int step) {
    return step == 1 ? QStringLiteral("Kvaina_start") : name(QStringLiteral("Kvaina_next"), step - 1);
}

// All step buttons share the origin (3, 353), and only the refresh button sits apart at x 84. Each
// name must match a Step's button or next exactly, because steps are chained by these strings.
void addButtons(Lesson& l) {
    const QPoint at(3, 353);
    l.items << button(QStringLiteral("Kvaina_start"), QRect(at, QSize(75, 25)), QStringLiteral("Начать"),
                      true);
    // Eight next buttons, for gluing steps 2 to 9.
    for (int i = 1; i <= 8; ++i)
        l.items << button(name(QStringLiteral("Kvaina_next"), i), QRect(at, QSize(75, 25)),
                          QStringLiteral("Далее"));
    Item strike =
        button(QStringLiteral("Kvaina_vichrknut_stolbcy"), QRect(at, QSize(75, 25)), QStringLiteral("Далее"));
    strike.hint = QStringLiteral("Вычеркнуть строку соответствующей существенной импликанте");
    // Kvaina_rezultat starts disabled; noEqualColumns, the step that names it as next, sets
    // enableNext.
    l.items << button(QStringLiteral("Kvaina_prostie_implikanti"), QRect(at, QSize(190, 25)),
                      QStringLiteral("Сравнить простые импликанты"))
            << button(QStringLiteral("Kvaina_table_prostyh_implikant"), QRect(at, QSize(190, 25)),
                      QStringLiteral("Таблица простых импликант"))
            << strike
            << button(QStringLiteral("Kvaina_vichrknut_lishnie_stolbcy"), QRect(at, QSize(190, 25)),
                      QStringLiteral("Вычеркнуть лишние столбцы"))
            << disabled(button(QStringLiteral("Kvaina_rezultat"), QRect(at, QSize(75, 25)),
                               QStringLiteral("Результат")))
            << button(QStringLiteral("Kvaina_refresh"), QRect(84, 353, 115, 25),
                      QStringLiteral("Начать с начала"));
}

// Steps 1 to 9: two terms that differ in one variable only are glued into their common part.
void addGluingSteps(Lesson& l) {
    // The 1-based term numbers of the pair glued in each step: step 1 highlights terms 1 and 4 and
    // shows Kvaina_glued1.
    const int pairs[9][2] = {{1, 4}, {1, 6}, {2, 3}, {2, 7}, {3, 4}, {3, 8}, {5, 6}, {5, 8}, {7, 8}};
    for (int k = 1; k <= 9; ++k) {
        Step s;
        s.button = stepButton(k);
        s.highlight = names(QStringLiteral("Kvaina_term"), {pairs[k - 1][0], pairs[k - 1][1]});
        s.show = {name(QStringLiteral("Kvaina_glued"), k)};
        // Only the first step states the gluing rule; the other steps leave comment at its
        // default.
        if (k == 1)
            s.comment = QStringLiteral(
                "Опредение простых импликант по следующему правилу X1i X2 X3 X4 + X1 X2 X3 X4 = X2 X3 X4");
        // Step 9 hands on to Kvaina_prostie_implikanti, the button of the first step that
        // addTableSteps builds.
        s.next = k < 9 ? stepButton(k + 1) : QStringLiteral("Kvaina_prostie_implikanti");
        l.steps << s;
    }
}

// Builds five steps, each naming the next one's button: primes, table, strike, noEqualColumns and
// result, with the last marked as the end.
void addTableSteps(Lesson& l) {
    const QString afterStrike = QStringLiteral(
        "После вычеркивания строки, соответствующей существенной импликанте, и столбцов, в которых имеются "
        "метки в "
        "этой строке (столбцы 2,3,7 и 8), получим следующую таблицу для дальнейшего рассмотрения.");
    Step primes;
    primes.button = QStringLiteral("Kvaina_prostie_implikanti");
    primes.show = names(QStringLiteral("Kvaina_prime"), {1, 2, 3, 4, 5, 6})
                  << QStringLiteral("Kvaina_separator");
    primes.comment =
        QStringLiteral("Сравнивая минитермы 3-го ранга получаем, что склеивание происходит только в "
                       "результате сравнения 3-9 и 4-6, что дает минитерм 2-го ранга X2 X3i");
    primes.next = QStringLiteral("Kvaina_table_prostyh_implikant");

    Step table;
    table.button = QStringLiteral("Kvaina_table_prostyh_implikant");
    table.show = parts::wholeTable(QStringLiteral("Kvaina_"));
    table.comment =
        QStringLiteral("Существенной импликантой является импликанта X2X3i, так как только она поглощает "
                       "2 и 7 конъюнкции 4-го ранга.");
    table.next = QStringLiteral("Kvaina_vichrknut_stolbcy");

    Step strike;
    strike.button = QStringLiteral("Kvaina_vichrknut_stolbcy");
    // Striking out hides the items that parts::struckOut names for the table's prefix; this step
    // shows nothing new.
    strike.hide = parts::struckOut(QStringLiteral("Kvaina_"));
    strike.comment = afterStrike;
    strike.next = QStringLiteral("Kvaina_vichrknut_lishnie_stolbcy");

    Step noEqualColumns;
    noEqualColumns.button = QStringLiteral("Kvaina_vichrknut_lishnie_stolbcy");
    noEqualColumns.comment =
        QStringLiteral("Исследование полученной таблицы оказывает, что одинаковых столбцов нет. "
                       "Поэтому переходим к последнему этапу.");
    noEqualColumns.next = QStringLiteral("Kvaina_rezultat");
    // Goes with the disabled Kvaina_rezultat button made in addButtons, which is this step's next.
    noEqualColumns.enableNext = true;

    Step result;
    result.button = QStringLiteral("Kvaina_rezultat");
    result.show = {kResultPanel};
    result.comment =
        QStringLiteral("Из полученной таблицы видно, что простые импликанты в первой и четвертой строках "
                       "покрывают все минитермы ДСНФ. Поэтому минимальная ДСНФ имеет следующий вид: "
                       "X1iX3X4 + X1X2iX4 + X2X3i.");
    // The chain ends here, so no next is set.
    result.last = true;

    l.steps << primes << table << strike << noEqualColumns << result;
}

} // namespace

// The start, restart and result buttons named here are all created by addButtons. Items are
// appended in build order, and the gluing steps go into l.steps before the table steps.
Lesson quineLesson() {
    Lesson l;
    l.name = QStringLiteral("Kvaina");
    l.startButton = QStringLiteral("Kvaina_start");
    l.restartButton = QStringLiteral("Kvaina_refresh");
    l.resultButton = QStringLiteral("Kvaina_rezultat");
    l.commentPane = QStringLiteral("RichEdit1");
    l.items << label(QStringLiteral("Kvaina_title"), {}, {194, 3},
                     QStringLiteral("Минимизация булевой функции методом Квайна"), kBold15);
    addFunction(l);
    addGluedList(l);
    addTable(l);
    parts::addCommentPanel(l, QRect(215, 303, 522, 75), 25, QSize(518, 46), std::nullopt);
    addResult(l);
    addButtons(l);
    addGluingSteps(l);
    addTableSteps(l);
    return l;
}

} // namespace lessons
