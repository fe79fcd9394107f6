// The Boole-basis lesson: a circuit of inverters, AND and OR elements is built term by term for
// F = X1*X2i + X1*X3*X2i + X1*X2*X4i.
#include "LessonBuild.h"
#include "Lessons.h"

namespace lessons {
namespace {
using namespace build;

// Prefixes each object name with "Bulya_", so that it stays apart from the other lessons' names.
QString n(const char* suffix) {
    return QStringLiteral("Bulya_") + QString::fromLatin1(suffix);
}
// Numbered form: n("f", 3) gives "Bulya_f3".
QString n(const char* stem, int number) {
    return name(n(stem), number);
}

// Lays out the function F as fifteen separate labels inside a white panel, so that each step can
// colour and join just its own part of the formula.
void addFunction(Lesson& l) {
    const QString p = n("functionPanel");
    const struct {
        const char* text;
        int left;
    } factors[15] = {{"X1", 6},   {"*", 22},  {"X2i", 31}, {"+", 52},    {"X1", 64},
                     {"*", 80},   {"X3", 89}, {"*", 106},  {"X2i", 116}, {"+", 136},
                     {"X1", 147}, {"*", 162}, {"X2", 170}, {"*", 186},   {"X4i", 194}};
    l.items << panel(p, {}, QRect(4, 27, 732, 41), Bevel::Lowered, kWhite)
            << label(n("functionTitle"), p, {91, 0}, QStringLiteral("Функция"), kBold13);
    for (int i = 0; i < 15; ++i) {
        const QString text = QString::fromLatin1(factors[i].text);
        // The multiplication signs are set one size larger than the variable names.
        l.items << label(n("f", i + 1), p, {factors[i].left, 20}, text,
                         text == QLatin1String("*") ? kBold13 : kBold12);
    }
    // The operation label starts as placeholder text, and each build step overwrites it with that
    // step's joined factors.
    l.items << label(n("operationCaption"), p, {508, 0}, QStringLiteral("Выполняемая операция"), kBold13)
            << label(n("operation"), p, {508, 22}, QStringLiteral("Текущая операция"), kRegular11);
}

// The four input buses X1–X4, each a hidden label above a hidden three-pixel vertical line; only
// the first step reveals them.
void addBuses(Lesson& l) {
    const int labelLeft[4] = {10, 28, 48, 66};
    // Each line's middle pixel, lineLeft + 1, is the bus centre that addWires connects to: x = 15,
    // 35, 53, 71.
    const int lineLeft[4] = {14, 34, 52, 70};
    for (int i = 0; i < 4; ++i)
        l.items << label(n("busLabel", i + 1), {}, {labelLeft[i], 74}, QStringLiteral("X%1").arg(i + 1),
                         kRegular12, false);
    for (int i = 0; i < 4; ++i)
        l.items << picture(n("bus", i + 1), {}, {lineLeft[i], i == 0 ? 95 : 94},
                           verticalLine(QSize(3, 280), kBlack));
}

// Each circuit element is drawn in a 94 × 57 pixmap; drawElement places the leads and body inside
// it.
Picture element(PictureKind kind) {
    Picture p;
    p.kind = kind;
    p.size = QSize(94, 57);
    return p;
}

void addElements(Lesson& l) {
    // Each element says what it makes of what, so the circuit is read without its wires.
    const struct {
        const char* name;
        PictureKind kind;
        QPoint at;
        const char16_t* alt;
    } elements[9] = {{"invA", PictureKind::Inverter, {97, 128}, u"Инвертор: X2i из X2"},
                     {"and1", PictureKind::AndGate, {211, 94}, u"Элемент И: X1*X2i из X1 и X2i"},
                     {"and2", PictureKind::AndGate, {211, 183}, u"Элемент И: X1*X3 из X1 и X3"},
                     {"and4", PictureKind::AndGate, {211, 256}, u"Элемент И: X1*X2 из X1 и X2"},
                     {"invB", PictureKind::Inverter, {211, 319}, u"Инвертор: X4i из X4"},
                     {"and3", PictureKind::AndGate, {336, 191}, u"Элемент И: X1*X3*X2i из X1*X3 и X2i"},
                     {"and5", PictureKind::AndGate, {336, 288}, u"Элемент И: X1*X2*X4i из X1*X2 и X4i"},
                     {"or1", PictureKind::OrGate, {472, 112}, u"Элемент ИЛИ: X1*X2i + X1*X3*X2i"},
                     {"or2",
                      PictureKind::OrGate,
                      {600, 208},
                      u"Элемент ИЛИ, выход схемы: F = X1*X2i + X1*X3*X2i + X1*X2*X4i"}};
    // The element's own alt text replaces pictureText's generic "Элемент И" or "Инвертор", so that
    // a screen reader also hears its inputs and output.
    for (const auto& e : elements) {
        Item gate = picture(n(e.name), {}, e.at, element(e.kind));
        gate.alt = QString::fromUtf16(e.alt);
        l.items << gate;
    }
}

// The paths are polylines, and each dot marks where a wire leaves a bus.
Picture wire(QSize size, QList<QList<QPoint>> paths, QList<QPoint> dots = {}) {
    Picture p;
    p.kind = PictureKind::Wire;
    p.size = size;
    p.paths = std::move(paths);
    p.dots = std::move(dots);
    return p;
}

// The wires in tab coordinates. Bus centres are x = 15, 35, 53, 71; an element's inputs lie at
// its Top + 17 and + 41 (inverters + 28), its output at Top + 29 (inverters + 28), its right edge
// at Left + 94. Each path starts on a bus or an output lead and ends inside an input lead.
void addWires(Lesson& l) {
    // Each wire's picture is placed at `at`, and its paths, given in tab coordinates, are shifted
    // back by it. W1 at (32, 153) draws (35, 156)–(100, 156) as (3, 3)–(68, 3), and its dot at bus
    // 2's centre x = 35 fits the 8-pixel height.
    const struct {
        int number;
        QPoint at;
        Picture picture;
    } wires[11] = {
        {1, {32, 153}, wire({69, 8}, {{{35, 156}, {100, 156}}}, {{35, 156}})},
        {2,
         {12, 108},
         wire({204, 50}, {{{15, 111}, {215, 111}}, {{190, 156}, {206, 156}, {206, 135}, {215, 135}}},
              {{15, 111}})},
        {3, {12, 196}, wire({203, 8}, {{{15, 200}, {214, 200}}}, {{15, 200}})},
        {4, {48, 220}, wire({167, 8}, {{{53, 224}, {214, 224}}}, {{53, 224}})},
        {5,
         {203, 155},
         wire({141, 93}, {{{304, 212}, {328, 212}, {328, 208}, {340, 208}},
                          {{203, 156}, {316, 156}, {316, 232}, {340, 232}}})},
        {6, {12, 268}, wire({205, 10}, {{{15, 273}, {215, 273}}}, {{15, 273}})},
        {7, {30, 292}, wire({185, 10}, {{{35, 297}, {214, 297}}}, {{35, 297}})},
        {8, {68, 341}, wire({148, 10}, {{{71, 347}, {215, 347}}}, {{71, 347}})},
        {9,
         {302, 283},
         wire({38, 66}, {{{304, 285}, {318, 285}, {318, 305}, {339, 305}},
                         {{304, 347}, {324, 347}, {324, 329}, {339, 329}}})},
        {10,
         {302, 121},
         wire({173, 100}, {{{304, 123}, {450, 123}, {450, 129}, {474, 129}},
                           {{429, 220}, {458, 220}, {458, 153}, {474, 153}}})},
        {11,
         {426, 139},
         wire({177, 179}, {{{565, 141}, {584, 141}, {584, 225}, {602, 225}},
                           {{429, 317}, {590, 317}, {590, 249}, {602, 249}}})},
    };
    for (const auto& w : wires)
        l.items << picture(n("W", w.number), {}, w.at, w.picture);
}

// The start and next1–next7 buttons lie almost on top of one another, because each step hides its
// own button and shows the next, so only one is seen at a time.
void addButtons(Lesson& l) {
    l.items << button(n("start"), QRect(662, 351, 75, 25), QStringLiteral("Далее"));
    for (int i = 1; i <= 7; ++i) {
        const QPoint at = i == 3 || i == 5 ? QPoint(662, 352) : i == 7 ? QPoint(663, 351) : QPoint(662, 351);
        l.items << button(n("next", i), QRect(at, QSize(75, 25)), QStringLiteral("Далее"));
    }
    // Only the "1" button is visible at start; reset restores that, since it restores each item's
    // visible flag.
    l.items << button(n("refresh"), QRect(614, 352, 124, 25), QStringLiteral("Начать с начала"))
            << button(n("1"), QRect(662, 352, 75, 25), QStringLiteral("Начать"), true);
}

// Names of factor labels from..to inclusive; factors(5, 9) gives f5 to f9, the second term.
QStringList factors(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << n("f", i);
    return out;
}

// Each step highlights the part of the function it realises and writes it, joined, as the
// current operation.
Step buildStep(const QString& button, QStringList highlight, QStringList show, const QString& next) {
    Step s;
    s.button = button;
    s.highlight = highlight;
    s.show = std::move(show);
    // The empty separator joins the highlighted labels' texts directly: factors(1, 3) writes
    // "X1*X2i" as the current operation, and factors(1, 9) also takes in the "+" label f4.
    s.join = TextJoin{n("operation"), highlight, QString()};
    s.next = next;
    return s;
}

// The chain runs 1 → start → next1 … next7 → refresh. The first step only shows the buses; each
// later one adds the wires and elements for one part of the function, ending with the output OR.
void addSteps(Lesson& l) {
    Step buses;
    buses.button = n("1");
    buses.show = names(n("busLabel"), {1, 2, 3, 4}) + names(n("bus"), {1, 2, 3, 4});
    buses.next = n("start");
    const QStringList and2 = {n("W3"), n("W4"), n("and2")};
    // and2 and and4 are listed again in the steps that follow them, so those steps also show the
    // partial products they build on.
    const QStringList and4 = {n("W6"), n("W7"), n("and4")};
    l.steps << buses << buildStep(n("start"), {n("f3")}, {n("W1"), n("invA")}, n("next1"))
            << buildStep(n("next1"), factors(1, 3), {n("W2"), n("and1")}, n("next2"))
            << buildStep(n("next2"), factors(5, 7), and2, n("next3"))
            << buildStep(n("next3"), factors(5, 9), and2 + QStringList{n("W5"), n("and3")}, n("next4"))
            << buildStep(n("next4"), factors(11, 13), and4, n("next5"))
            << buildStep(n("next5"), factors(11, 15),
                         and4 + QStringList{n("W8"), n("invB"), n("and5"), n("W9")}, n("next6"))
            << buildStep(n("next6"), factors(1, 9), {n("W10"), n("or1")}, n("next7"))
            << buildStep(n("next7"), factors(1, 15), {n("W11"), n("or2")}, n("refresh"));
}

} // namespace

// The builders run in layout order: items are created in list order, so the function panel comes
// before its labels.
Lesson booleLesson() {
    Lesson l;
    l.name = QStringLiteral("Bulya");
    l.startButton = n("1");
    l.restartButton = n("refresh");
    l.items << label(n("title"), {}, {264, 3}, QStringLiteral("Построение Базиса Буля "), kBold15);
    addFunction(l);
    addBuses(l);
    addElements(l);
    addWires(l);
    addButtons(l);
    addSteps(l);
    return l;
}

} // namespace lessons
