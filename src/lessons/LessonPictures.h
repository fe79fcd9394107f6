#pragma once
// Draws every picture of the lesson tabs (map and table grids, headings with overbars,
// separators, buses, circuit elements and wires) at its stored size.
#include "LessonContent.h"

#include <QColor>
#include <QPixmap>

namespace lessons {

// The shade of the heading cells, shared by the grids and the map's heading pictures.
QColor headingShade();

// What a picture shows, in words for a screen reader; empty for one that only decorates.
QString pictureText(const Picture& picture);

// `place` is where the picture stands on its tab; wires are described in tab coordinates.
QPixmap drawPicture(const Picture& picture, QPoint place);

} // namespace lessons
