#pragma once
// Short constructors for the lesson tables, so that each lesson reads like its layout.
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
