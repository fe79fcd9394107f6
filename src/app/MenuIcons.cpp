/*
 * Draws the program's emblem and the menu pictures with QPainter at run time instead of loading
 * image files. programEmblem paints a 4 x 4 map on a 75-unit square scaled to the pixel size asked
 * for, and programIcon collects it at each size in kProgramIconSizes. menuIcon paints every
 * MenuIcon into a 1x and a 2x pixmap through paintMenuIcon, which uses the two local helpers for
 * the grid and circled-letter pictures.
 */
#include "MenuIcons.h"

#include "Look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A white 13 x 13 square in colour c, split into four quadrants by lines at 8.
void grid(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.drawLine(8, 1, 8, 14);
    p.drawLine(1, 8, 14, 8);
}

// A filled 14 x 14 disc with the letter in bold white, centred over the whole 16 x 16 square.
void circledLetter(QPainter& p, const QColor& colour, const QString& letter) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(Qt::white);
    p.setFont(look::tahoma(11, true));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
}

} // namespace

// A small Karnaugh map with one group ringed: the program's emblem. Drawn on a 75-unit square
// scaled to the size asked for; below 48 pixels the digits would be specks, so the ones are
// shaded instead.
QPixmap programEmblem(int size, qreal devicePixelRatio) {
    // Physical size is the logical size times the ratio, at least 1. Size 75 at ratio 2 gives 150
    // pixels and a scale of 2; size 16 at ratio 1 gives 16 pixels and a scale of about 0.21.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(pixels, pixels);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / 75.0, pixels / 75.0);
    const bool digits = pixels >= 48;
    const char* cells = "0110011000010001";
    // Below 48 pixels the pen is 75 / pixels units wide (about 4.7 at 16 pixels), so after scaling
    // the lines stay one device pixel wide.
    p.setPen(QPen(Qt::black, digits ? 1.0 : 75.0 / pixels));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 2, 70, 70));
    for (int i = 0; i < 16; ++i) {
        // Cells are 17.5 units, so four of them span the 70-unit square from 2 to 72; each
        // character of cells is one cell, read row by row.
        const QRectF cell(2 + (i % 4) * 17.5, 2 + (i / 4) * 17.5, 17.5, 17.5);
        if (!digits && cells[i] == '1')
            p.fillRect(cell, QColor(150, 230, 150));
    }
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QLineF(2 + i * 17.5, 2, 2 + i * 17.5, 72));
        p.drawLine(QLineF(2, 2 + i * 17.5, 72, 2 + i * 17.5));
    }
    if (digits) {
        p.setFont(look::tahoma(11, true));
        for (int i = 0; i < 16; ++i)
            p.drawText(QRectF(2 + (i % 4) * 17.5, 2 + (i / 4) * 17.5, 17.5, 17.5), Qt::AlignCenter,
                       QString(QChar::fromLatin1(cells[i])));
    }
    p.setPen(QPen(QColor(0, 160, 0), digits ? 2.0 : 4.0));
    p.setBrush(Qt::NoBrush);
    // The ring, 2 units thick with digits and 4 without, covers x 20 to 54 and y 4 to 35, across
    // the middle two columns of the top two rows.
    p.drawRoundedRect(QRectF(20, 4, 34, 31), 6, 6);
    p.end();
    // The ratio is set after painting, so the pixmap reports size logical pixels while holding the
    // sharper physical ones.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon programIcon() {
    QIcon icon;
    // Each size is drawn at ratio 1, giving the icon one pixmap per listed size.
    for (int size : kProgramIconSizes)
        icon.addPixmap(programEmblem(size));
    return icon;
}

namespace {

// Paints one 16 x 16 picture in logical pixels; the painter may be scaled for a sharper copy.
void paintMenuIcon(QPainter& p, MenuIcon icon) {
    // Antialiasing is off so one-pixel lines and rectangles stay crisp; only Rerun and the circled
    // letters turn it on.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor blue(0, 90, 200), green(0, 140, 60), red(200, 30, 30), dark(60, 60, 60);
    switch (icon) {
    case MenuIcon::NewWindow:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 13, 11);
        p.fillRect(2, 4, 12, 3, blue);
        break;
    case MenuIcon::Exit:
        p.setPen(QPen(red, 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case MenuIcon::Account:
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(5, 1, 6, 6);
        p.drawRoundedRect(2, 8, 12, 7, 3, 3);
        break;
    case MenuIcon::Karnaugh:
        grid(p, blue);
        p.fillRect(2, 2, 6, 6, QColor(0, 200, 0));
        break;
    case MenuIcon::QuineMcCluskey:
        p.setPen(dark);
        p.setFont(QFont(QStringLiteral("Tahoma"), 6));
        p.drawText(QRect(0, 0, 16, 8), Qt::AlignCenter, QStringLiteral("01"));
        p.drawText(QRect(0, 8, 16, 8), Qt::AlignCenter, QStringLiteral("*1"));
        break;
    case MenuIcon::Formula:
        p.setPen(QPen(green, 2));
        p.drawLine(3, 4, 13, 4);
        p.drawLine(3, 8, 13, 8);
        p.drawLine(3, 12, 9, 12);
        break;
    case MenuIcon::Rerun: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(green, 2));
        // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and runs 270
        // degrees anticlockwise to three o'clock, leaving the upper-right quarter open for the
        // arrowhead at the top.
        p.drawArc(3, 3, 10, 10, 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 0);
        head.lineTo(12, 3);
        head.lineTo(8, 6);
        head.closeSubpath();
        p.fillPath(head, green);
        break;
    }
    case MenuIcon::Associate:
        p.setPen(dark);
        p.setBrush(QColor(255, 230, 140));
        p.drawRect(2, 5, 12, 9);
        p.drawRect(2, 3, 5, 2);
        break;
    case MenuIcon::OnTop:
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(1, 6, 9, 8);
        p.setBrush(blue);
        p.drawRect(5, 2, 9, 8);
        break;
    case MenuIcon::Scheme:
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(1, 1, 7, 7);
        p.setBrush(green);
        p.drawRect(8, 1, 7, 7);
        p.setBrush(blue);
        p.drawRect(1, 8, 7, 7);
        p.setBrush(QColor(255, 200, 0));
        p.drawRect(8, 8, 7, 7);
        break;
    case MenuIcon::Help:
        circledLetter(p, blue, QStringLiteral("?"));
        break;
    case MenuIcon::About:
        circledLetter(p, green, QStringLiteral("i"));
        break;
    }
}

} // namespace

// Each picture is drawn at 1x and at 2x, so that a doubled screen gets a sharp copy rather than
// an enlarged one.
QIcon menuIcon(MenuIcon icon) {
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        // The ratio is set before the painter is made, so paintMenuIcon draws in the same 16
        // logical units at both sizes while the 2x copy holds 32 x 32 pixels.
        QPixmap pm(qRound(16 * ratio), qRound(16 * ratio));
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintMenuIcon(p, icon);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}
