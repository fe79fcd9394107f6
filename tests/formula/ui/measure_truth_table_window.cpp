// Builds the truth table of a formula file in the real window and reports how long it takes until
// the grid can be scrolled, how much resident memory it adds, and how long scrolling paints take.
// Usage: formula_window_measure [formula file]   (default: the 26-variable benchmark formula)
#include "Additionally.h"
#include "Look.h"
#include "LongTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cstdio>

namespace {

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    look::registerFonts();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("/work/shared/bench-inputs/tt_n26.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QString text = QString::fromLatin1(file.readAll().trimmed());

    TAdditionally window;
    window.showWithTab(TAdditionally::TruthTableTab);
    QApplication::processEvents();
    window.findChild<QLineEdit*>(QStringLiteral("formula"))->setText(text);
    auto* grid = window.findChild<LongTableView*>(QStringLiteral("StringGrid1"));
    grid->grab();

    const long before = residentKilobytes();
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    QApplication::processEvents();
    grid->grab(); // the first screen of the new table is painted
    const double ready = timer.nsecsElapsed() / 1e6;
    const long after = residentKilobytes();

    QScrollBar* bar = grid->verticalScrollBar();
    timer.restart();
    const int steps = 200;
    for (int i = 1; i <= steps; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * i / steps));
        grid->grab();
    }
    const double perScroll = timer.nsecsElapsed() / 1e6 / steps;

    std::printf("rows %d, columns %d\n", grid->model()->rowCount(), grid->model()->columnCount());
    std::printf("ready to scroll: %.1f ms\n", ready);
    std::printf("resident memory added: %.1f MB\n", (after - before) / 1024.0);
    std::printf("scroll and repaint: %.2f ms per jump\n", perScroll);
    return 0;
}
