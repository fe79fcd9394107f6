#include "MenuIcons.h"

#include "Look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void grid(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 13, 13);
    p.drawLine(8, 1, 8, 14);
    p.drawLine(1, 8, 14, 8);
}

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

// A small Karnaugh map with one group ringed: the program's emblem.
QPixmap programEmblem() {
    QPixmap pm(75, 75);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 70, 70);
    for (int i = 1; i < 4; ++i) {
        p.drawLine(2 + i * 70 / 4, 2, 2 + i * 70 / 4, 72);
        p.drawLine(2, 2 + i * 70 / 4, 72, 2 + i * 70 / 4);
    }
    p.setFont(look::tahoma(11, true));
    const char* cells = "0110011000010001";
    for (int i = 0; i < 16; ++i)
        p.drawText(QRectF(2 + (i % 4) * 17.5, 2 + (i / 4) * 17.5, 17.5, 17.5), Qt::AlignCenter,
                   QString(QChar::fromLatin1(cells[i])));
    p.setPen(QPen(QColor(0, 160, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(20, 4, 34, 31), 6, 6);
    return pm;
}

QIcon menuIcon(MenuIcon icon) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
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
    return QIcon(pm);
}
