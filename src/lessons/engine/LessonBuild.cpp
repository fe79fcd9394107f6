/*
 * Builds lesson items and pictures from a few arguments each, leaving every other field at its
 * default, and adds the pieces that several lessons share. The shared parts take the lesson's
 * name, or a caller's stem, as the prefix of every name they create, so steps can refer to them by
 * string. addImplicantTable, struckOut and wholeTable all derive mark names from kImplicantMarks,
 * and they agree only while it stays their common source.
 */
#include "LessonBuild.h"

namespace lessons {

namespace build {

// Only the top-left corner is stored; the empty size leaves the label autosized.
Item label(const QString& name, const QString& parent, QPoint at, const QString& text, Font font,
           bool visible) {
    Item i;
    i.name = name;
    i.kind = ItemKind::Label;
    i.parent = parent;
    i.box = QRect(at, QSize());
    i.text = text;
    i.font = font;
    i.visible = visible;
    return i;
}

Item panel(const QString& name, const QString& parent, QRect box, Bevel bevel, std::optional<Rgb> background,
           bool visible) {
    Item i;
    i.name = name;
    i.kind = ItemKind::Panel;
    i.parent = parent;
    i.box = box;
    i.bevel = bevel;
    i.background = background;
    i.visible = visible;
    return i;
}

// The box takes its size from the picture, so a caller wanting a different box must set it
// afterwards, as addMap does.
Item picture(const QString& name, const QString& parent, QPoint at, const Picture& picture, bool visible) {
    Item i;
    i.name = name;
    i.kind = ItemKind::Picture;
    i.parent = parent;
    i.box = QRect(at, picture.size);
    i.picture = picture;
    i.visible = visible;
    return i;
}

// A button has no parent, so it lies on the tab itself.
Item button(const QString& name, QRect box, const QString& caption, bool visible) {
    Item i;
    i.name = name;
    i.kind = ItemKind::Button;
    i.box = box;
    i.text = caption;
    i.visible = visible;
    return i;
}

Picture grid(QSize size, int columns, int rows, int headingColumns, int headingRows, int firstColumnWidth) {
    Picture p;
    p.kind = PictureKind::Grid;
    p.size = size;
    p.columns = columns;
    p.rows = rows;
    p.headingColumns = headingColumns;
    p.headingRows = headingRows;
    p.firstColumnWidth = firstColumnWidth;
    return p;
}

Picture verticalLine(QSize size, Rgb colour) {
    Picture p;
    p.kind = PictureKind::VerticalLine;
    p.size = size;
    p.colour = colour;
    return p;
}

// Appends the number in decimal: name("Karno_next", 15) is "Karno_next15".
QString name(const QString& stem, int number) {
    return stem + QString::number(number);
}

// One name per number, in the order given.
QStringList names(const QString& stem, std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << name(stem, n);
    return out;
}

} // namespace build

namespace parts {

// Left edges of the eight term labels and of the seven "+" signs between them on the function
// panel, in panel coordinates.
const int kTermLeft[8] = {92, 172, 256, 337, 413, 493, 570, 652};
const int kPlusLeft[7] = {162, 246, 327, 404, 483, 560, 641};

QStringList exampleTerms() {
    return {QStringLiteral("X1i X2i X3 X4"), QStringLiteral("X1i X2 X3i X4i"),
            QStringLiteral("X1i X2 X3i X4"), QStringLiteral("X1i X2 X3 X4"),
            QStringLiteral("X1 X2i X3i X4"), QStringLiteral("X1 X2i X3 X4"),
            QStringLiteral("X1 X2 X3i X4i"), QStringLiteral("X1 X2 X3i X4")};
}

// Row r (0..5) lists the 1-based term columns its implicant covers; there are fourteen entries in
// all, so the table gets fourteen marks.
const QList<QList<int>> kImplicantMarks = {{1, 4}, {1, 6}, {3, 4}, {5, 6}, {5, 8}, {2, 3, 7, 8}};

void addImplicantTable(Lesson& lesson, const QString& parent, const QString& stem,
                       const ImplicantTableLayout& at, bool visible) {
    using namespace build;
    // The column headings are exampleTerms without spaces, in the same order; the row headings are
    // indexed like kImplicantMarks.
    static const char* const headings[8] = {"X1iX2iX3X4", "X1iX2X3iX4i", "X1iX2X3iX4", "X1iX2X3X4",
                                            "X1X2iX3iX4", "X1X2iX3X4",   "X1X2X3iX4i", "X1X2X3iX4"};
    static const char* const rows[6] = {"X1iX3X4", "X2iX3X4", "X1iX2X4", "X1X2iX4", "X1X3iX4", "X2X3i"};
    // Nine columns and eight rows: one heading column and eight term columns, two heading rows and
    // six implicant rows, with the first column 68 px wide.
    lesson.items << picture(stem + QStringLiteral("grid"), parent, at.grid,
                            grid(QSize(586, 201), 9, 8, 1, 2, 68), visible);
    for (int c = 0; c < 8; ++c)
        lesson.items << label(name(stem + QStringLiteral("colNumber"), c + 1), parent,
                              {at.numberLeft[c], at.numberTop}, QString::number(c + 1), kBold13, visible);
    for (int c = 0; c < 8; ++c) {
        Item h =
            label(name(stem + QStringLiteral("colHeading"), c + 1), parent,
                  {at.headingLeft[c], at.headingTop}, QString::fromLatin1(headings[c]), kSmall9, visible);
        // The hint repeats the heading text, which is set in the small 9 px font.
        h.hint = h.text;
        lesson.items << h;
    }
    for (int r = 0; r < 6; ++r)
        lesson.items << label(name(stem + QStringLiteral("rowHeading"), r + 1), parent,
                              {at.rowLeft, at.rowTop[r]}, QString::fromLatin1(rows[r]), kRegular11, visible);
    // Each mark takes its column number's left edge and its row's markTop; row 6, column 7 gives
    // stem + "mark67". Row and column are single digits, so no two names collide.
    for (int r = 0; r < 6; ++r)
        for (int c : kImplicantMarks[r])
            lesson.items << label(stem + QStringLiteral("mark%1%2").arg(r + 1).arg(c), parent,
                                  {at.numberLeft[c - 1], at.markTop[r]}, QStringLiteral("*"), kBold13,
                                  visible);
}

// Hides row 6's heading and its four marks, the numbers and headings of its columns 2, 3, 7 and 8,
// and the marks that other rows have in those columns: row 3's in column 3 and row 5's in column
// 8. Those two are written out, so they must follow any change to kImplicantMarks.
QStringList struckOut(const QString& stem) {
    using namespace build;
    QStringList out{name(stem + QStringLiteral("rowHeading"), 6)};
    for (int c : kImplicantMarks[5])
        out << stem + QStringLiteral("mark6%1").arg(c) << name(stem + QStringLiteral("colNumber"), c)
            << name(stem + QStringLiteral("colHeading"), c);
    out << stem + QStringLiteral("mark33") << stem + QStringLiteral("mark58");
    return out;
}

// 37 names: the grid, 8 numbers, 8 headings, 6 row headings and 14 marks.
QStringList wholeTable(const QString& stem) {
    using namespace build;
    QStringList out{stem + QStringLiteral("grid")};
    for (int c = 1; c <= 8; ++c)
        out << name(stem + QStringLiteral("colNumber"), c) << name(stem + QStringLiteral("colHeading"), c);
    for (int r = 1; r <= 6; ++r) {
        out << name(stem + QStringLiteral("rowHeading"), r);
        for (int c : kImplicantMarks[r - 1])
            out << stem + QStringLiteral("mark%1%2").arg(r).arg(c);
    }
    return out;
}

void addFunctionPanel(Lesson& lesson) {
    using namespace build;
    // The name depends on lesson.name, so the lesson must be named before this call, and the
    // lesson uses the same string as parent of its term labels.
    const QString p = lesson.name + QStringLiteral("_functionPanel");
    lesson.items << panel(p, {}, QRect(3, 27, 732, 51), Bevel::Lowered, kWhite)
                 << label(lesson.name + QStringLiteral("_functionTitle"), p, {279, 7},
                          QStringLiteral("Минимизируемая функция"), kBold13)
                 << label(lesson.name + QStringLiteral("_functionName"), p, {10, 29},
                          QStringLiteral("F(X1X2X3X4)="), kBold11);
    for (int i = 0; i < 7; ++i)
        lesson.items << label(name(lesson.name + QStringLiteral("_plus"), i + 1), p, {kPlusLeft[i], 29},
                              QStringLiteral("+"), kBold11);
}

void addCommentPanel(Lesson& lesson, QRect panelBox, int stripHeight, QSize pane,
                     std::optional<Rgb> background) {
    using namespace build;
    const QString p = lesson.name + QStringLiteral("_commentPanel");
    const QString strip = lesson.name + QStringLiteral("_commentStrip");
    // One border serves the left, top and bottom: a 285 px panel with a 281 px pane gives 2, which
    // puts the strip at (2, 2), and with height 155 and pane 129 puts the pane top at 155 − 2 −
    // 129 = 24. The caption's top is (22 − 16) / 2 = 3 in a 22 px strip.
    const int border = (panelBox.width() - pane.width()) / 2;
    lesson.items << panel(p, {}, panelBox, Bevel::Soft, background)
                 << panel(strip, p, QRect(border, border, pane.width(), stripHeight), Bevel::None, kWhite)
                 << label(lesson.name + QStringLiteral("_commentCaption"), strip, {6, (stripHeight - 16) / 2},
                          QStringLiteral("Комментарии"), kBold13);
    Item richEdit;
    // The pane takes the lesson's commentPane name, so that must be set first; its parent is the
    // panel, not the strip.
    richEdit.name = lesson.commentPane;
    richEdit.kind = ItemKind::CommentPane;
    richEdit.parent = p;
    richEdit.box = QRect(QPoint(border, panelBox.height() - border - pane.height()), pane);
    richEdit.font = kRegular11;
    lesson.items << richEdit;
}

} // namespace parts
} // namespace lessons
