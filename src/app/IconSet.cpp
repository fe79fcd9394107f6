// Writes the program icon as <dir>/<n>x<n>/apps/brovinta.png for each desktop size, the
// freedesktop hicolor layout the installation copies.
#include "Look.h"
#include "MenuIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Runs during the build, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    look::registerFonts();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const int size : kProgramIconSizes) {
        const QString dir = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!QDir().mkpath(dir) || !programEmblem(size).save(dir + QStringLiteral("/brovinta.png"))) {
            std::fprintf(stderr, "cannot write the %dx%d icon under %s\n", size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
