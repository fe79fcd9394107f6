#pragma once
// Short constructors for the lesson tables, so that each lesson reads like its layout, and the
// pieces the lessons share.
#include "LessonContent.h"

namespace lessons::build {

inline constexpr Font kBold11{11, true};
inline constexpr Font kRegular11{11, false};
inline constexpr Font kBold12{12, true};
inline constexpr Font kRegular12{12, false};
inline constexpr Font kBold13{13, true};
inline constexpr Font kBold15{15, true};
inline constexpr Font kSmall9{9, false};

Item label(const QString& name, const QString& parent, QPoint at, const QString& text, Font font,
           bool visible = true);
Item panel(const QString& name, const QString& parent, QRect box, Bevel bevel, std::optional<Rgb> background,
           bool visible = true);
Item picture(const QString& name, const QString& parent, QPoint at, const Picture& picture,
             bool visible = false);
Item button(const QString& name, QRect box, const QString& caption, bool visible = false);
// A result button that the step showing it enables; a reset leaves it disabled, as at start.
inline Item disabled(Item button) {
    button.enabled = false;
    return button;
}

Picture grid(QSize size, int columns, int rows, int headingColumns, int headingRows,
             int firstColumnWidth = 0);
Picture verticalLine(QSize size, Rgb colour);

// Numbered object names: name("Kvaina_glued", 3) is "Kvaina_glued3".
QString name(const QString& stem, int number);
QStringList names(const QString& stem, std::initializer_list<int> numbers);

} // namespace lessons::build

namespace lessons {

// Shared pieces of the first three lessons.
namespace parts {
// The white function panel with its title and "F(X1X2X3X4)="; labels are added by the lesson.
void addFunctionPanel(Lesson& lesson);
// The panel of explanations: a white strip titled "Комментарии" over the pane.
void addCommentPanel(Lesson& lesson, QRect panel, int stripHeight, QSize pane, std::optional<Rgb> background);
// The eight terms of the example, with the "+" labels between them.
QStringList exampleTerms();
// The table of prime implicants against the eight terms: grid, column numbers and headings, row
// headings and the fourteen marks, named <stem>grid, <stem>colNumber1, <stem>colHeading1,
// <stem>rowHeading1 and <stem>mark<row><column>.
struct ImplicantTableLayout {
    QPoint grid;
    int numberLeft[8];
    int numberTop;
    int headingLeft[8];
    int headingTop;
    int rowLeft;
    int rowTop[6];
    int markTop[6];
};
void addImplicantTable(Lesson& lesson, const QString& parent, const QString& stem,
                       const ImplicantTableLayout& at, bool visible);
// What striking out the essential implicant's row and its columns hides.
QStringList struckOut(const QString& stem);
// Everything of the table, as one list to show.
QStringList wholeTable(const QString& stem);
// The marks of the table: for each row (prime implicant), the columns (terms) it covers.
extern const QList<QList<int>> kImplicantMarks;
extern const int kTermLeft[8];
extern const int kPlusLeft[7];
} // namespace parts

} // namespace lessons
