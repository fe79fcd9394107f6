/*
 * Paints the lesson pictures into transparent pixmaps and describes them for screen readers.
 * drawPicture picks a painter by the picture's kind. Grids are split into columns and rows with
 * shaded heading cells. Map headings and the corner print variable names, with overbars over
 * negated ones. Circuit elements draw their leads, a body and a symbol, and wires are drawn from
 * paths given in tab coordinates, shifted by the picture's place. pictureText gives the spoken
 * form of headings and elements, and an empty string for kinds that only decorate.
 */
#include "LessonPictures.h"

#include "Look.h"

#include <QPainter>
#include <QPainterPath>

namespace lessons {
namespace {

// Colour of every grid line and of the corner's dividing line.
const QColor kGridLine(0x80, 0x80, 0x80);

// Returns parts + 1 line positions from 0 to length - 1. Without a first width the span is split
// evenly: length 100 and parts 4 give 0, 24, 49, 74, 99. With one, the first column keeps that
// width and the other parts - 1 columns share the rest: first 30 gives 0, 30, 53, 76, 99.
QList<int> divisions(int length, int parts, int first) {
    QList<int> at{0};
    // The last line lands on length - 1, so it stays inside the pixmap.
    const int last = length - 1;
    if (first > 0) {
        at << first;
        for (int i = 1; i < parts; ++i)
            at << first + (last - first) * i / (parts - 1);
    } else {
        for (int i = 1; i <= parts; ++i)
            at << last * i / parts;
    }
    return at;
}

void drawGrid(QPainter& p, const Picture& pic) {
    const QList<int> xs = divisions(pic.size.width(), pic.columns, pic.firstColumnWidth);
    const QList<int> ys = divisions(pic.size.height(), pic.rows, 0);
    // The white ground is filled first, then the heading shade, and the lines last, so the lines
    // stay on top of both fills; ys[headingRows] and xs[headingColumns] need the heading counts to
    // be at most rows and columns.
    p.fillRect(QRect(0, 0, xs.last(), ys.last()), Qt::white);
    if (pic.headingRows > 0)
        p.fillRect(QRect(0, 0, xs.last(), ys[pic.headingRows]), headingShade());
    if (pic.headingColumns > 0)
        p.fillRect(QRect(0, 0, xs[pic.headingColumns], ys.last()), headingShade());
    p.setPen(QPen(kGridLine, 1));
    for (int x : xs)
        p.drawLine(x, 0, x, ys.last());
    for (int y : ys)
        p.drawLine(0, y, xs.last(), y);
}

// Draws "X<a>X<b>" centred in `box`, with an overbar over each negated variable.
void drawVariables(QPainter& p, QRect box, int first, bool firstNegated, bool secondNegated) {
    const QFontMetrics fm(p.font());
    const QString a = QStringLiteral("X%1").arg(first);
    const QString b = QStringLiteral("X%1").arg(first + 1);
    const int wa = fm.horizontalAdvance(a);
    const int width = wa + fm.horizontalAdvance(b);
    const int x = box.left() + (box.width() - width) / 2;
    // Centres the capital letters vertically: half the leftover height goes above the cap height,
    // plus one pixel.
    const int baseline = box.top() + (box.height() + fm.capHeight()) / 2 + 1;
    p.drawText(x, baseline, a + b);
    // The overbars sit three pixels above the caps and are inset by a pixel at each end, so two
    // negated names get two separate bars rather than one long one.
    const int barY = baseline - fm.capHeight() - 3;
    const auto bar = [&](int from, int length) { p.drawLine(from + 1, barY, from + length - 1, barY); };
    if (firstNegated)
        bar(x, wa);
    if (secondNegated)
        bar(x + wa, fm.horizontalAdvance(b));
}

void drawHeading(QPainter& p, const Picture& pic) {
    // pic.lime swaps the usual heading shade for lime.
    p.fillRect(QRect(QPoint(), pic.size), pic.lime ? QColor(look::clLime()) : headingShade());
    p.setFont(look::tahoma(12, true));
    p.setPen(QPen(Qt::black, 1));
    drawVariables(p, QRect(QPoint(), pic.size), pic.firstVariable, pic.firstNegated, pic.secondNegated);
}

void drawCorner(QPainter& p, const Picture& pic) {
    p.fillRect(QRect(QPoint(), pic.size), headingShade());
    p.setFont(look::tahoma(9, true));
    p.setPen(Qt::black);
    // The corner is split at half its height: the column variables X1X2 are right-aligned above
    // the line, and the row variables X3X4 are left-aligned below it.
    const int w = pic.size.width(), mid = pic.size.height() / 2;
    p.drawText(QRect(0, 0, w - 2, mid), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("X1X2"));
    p.drawText(QRect(2, mid + 1, w, mid), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("X3X4"));
    p.setPen(QPen(kGridLine, 1));
    p.drawLine(1, mid, w - 2, mid);
}

void drawElement(QPainter& p, const Picture& pic) {
    const Leads leads = elementLeads(pic.kind);
    const bool inverter = pic.kind == PictureKind::Inverter;
    // The lead positions come from elementLeads. An inverter's body ends at x = 64, leaving room
    // for its output dot, while a gate's body runs up to its output lead.
    const int bodyRight = inverter ? 64 : leads.outputStart;
    const QRect body = inverter ? QRect(leads.inputEnd, 8, bodyRight - leads.inputEnd, 40)
                                : QRect(leads.inputEnd, 3, bodyRight - leads.inputEnd, 51);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (int y : leads.inputs)
        p.drawLine(0, y, leads.inputEnd, y);
    p.drawLine(leads.outputStart, leads.output, pic.size.width(), leads.output);
    p.setBrush(Qt::white);
    p.drawRect(body);
    if (inverter) {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(bodyRight + 5, leads.output), 4.5, 4.5);
    }
    p.setFont(look::tahoma(16, true));
    // The AND gate shows "&"; the OR gate and the inverter both show "1".
    p.drawText(body, Qt::AlignCenter,
               pic.kind == PictureKind::AndGate ? QStringLiteral("&") : QStringLiteral("1"));
}

void drawWire(QPainter& p, const Picture& pic, QPoint place) {
    // Paths and dots are in tab coordinates; shifting by -place maps them into this pixmap.
    p.translate(-place);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    for (const QList<QPoint>& path : pic.paths)
        p.drawPolyline(path.data(), int(path.size()));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A bus line is three pixels wide; the dot sits on its middle one.
    for (const QPoint& dot : pic.dots)
        p.drawEllipse(QPointF(dot.x() + 0.5, dot.y()), 3.5, 3.5);
}

} // namespace

QColor headingShade() {
    return QColor(0xD9, 0xE1, 0xEC);
}

QPixmap drawPicture(const Picture& picture, QPoint place) {
    QPixmap pixmap(picture.size);
    // Transparent, so any pixel not painted shows the tab behind it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Only wires and inverters, which carry round dots, are antialiased; grids and rectangles keep
    // crisp one-pixel lines.
    p.setRenderHint(QPainter::Antialiasing,
                    picture.kind == PictureKind::Wire || picture.kind == PictureKind::Inverter);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (picture.kind) {
    case PictureKind::Grid:
        drawGrid(p, picture);
        break;
    case PictureKind::MapCorner:
        drawCorner(p, picture);
        break;
    case PictureKind::MapHeading:
        drawHeading(p, picture);
        break;
    case PictureKind::VerticalLine:
        p.fillRect(QRect(QPoint(), picture.size), QColor::fromRgb(picture.colour));
        break;
    case PictureKind::Inverter:
    case PictureKind::AndGate:
    case PictureKind::OrGate:
        drawElement(p, picture);
        break;
    case PictureKind::Wire:
        drawWire(p, picture, place);
        break;
    case PictureKind::None:
        break;
    }
    return pixmap;
}

QString pictureText(const Picture& picture) {
    const auto variable = [](int v, bool negated) {
        return (negated ? QStringLiteral("не X%1") : QStringLiteral("X%1")).arg(v);
    };
    switch (picture.kind) {
    case PictureKind::MapCorner:
        return QStringLiteral("Столбцы: X1 X2; строки: X3 X4");
    case PictureKind::MapHeading:
        // For example, firstVariable 3 with only firstNegated set gives "не X3, X4".
        return variable(picture.firstVariable, picture.firstNegated) + QStringLiteral(", ") +
               variable(picture.firstVariable + 1, picture.secondNegated);
    case PictureKind::Inverter:
        return QStringLiteral("Инвертор");
    case PictureKind::AndGate:
        return QStringLiteral("Элемент И");
    case PictureKind::OrGate:
        return QStringLiteral("Элемент ИЛИ");
    // Grids, separators and wires get an empty text, which marks them as decoration.
    case PictureKind::None:
    case PictureKind::Grid:
    case PictureKind::VerticalLine:
    case PictureKind::Wire:
        break;
    }
    return {};
}

} // namespace lessons
