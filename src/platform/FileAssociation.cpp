#include "FileAssociation.h"

#include "PlatformErrors.h"
#include "TextFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace platform {
namespace {

const QString kProgId = QStringLiteral("Brovinta.tr");

// Exec arguments are quoted the way the desktop-entry format asks (backslash escapes are
// applied twice there), so a path with blanks, quotes or dollars stays one literal argument.
QString execQuoted(const QString& path) {
    QString s = path;
    s.replace(u'\\', QStringLiteral("\\\\\\\\"))
        .replace(u'"', QStringLiteral("\\\\\""))
        .replace(u'`', QStringLiteral("\\\\`"))
        .replace(u'$', QStringLiteral("\\\\$"))
        .replace(u'%', QStringLiteral("%%"));
    return u'"' + s + u'"';
}

// Other values are strings of the format, where a backslash starts an escape and leading
// blanks are dropped; spell both so the path is read back as written.
QString stringEscaped(const QString& path) {
    QString s = path;
    s.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t"));
    if (s.startsWith(u' '))
        s.replace(0, 1, QStringLiteral("\\s"));
    return s;
}

void refresh(const QString& program, const QStringList& args) {
    if (!QStandardPaths::findExecutable(program).isEmpty())
        QProcess::execute(program, args);
}

} // namespace

AssociationPaths associateTestFiles(const QString& executable, const QByteArray& iconPng, QString dataHome) {
    if (dataHome.isEmpty())
        dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A line break in the path would start a new line of the desktop entry.
    if (executable.contains(u'\n') || executable.contains(u'\r'))
        throw EPropertyError(kProgId);
    const QDir home(dataHome);
    AssociationPaths paths{home.filePath(QStringLiteral("mime/packages/brovinta-tr.xml")),
                           home.filePath(QStringLiteral("applications/brovinta-tr.desktop")),
                           home.filePath(QStringLiteral("icons/hicolor/256x256/apps/brovinta-tr.png"))};

    const QByteArray mime =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"application/x-brovinta-test\">\n"
                          "    <comment>Brovinta test</comment>\n"
                          "    <glob pattern=\"*.tr\"/>\n"
                          "  </mime-type>\n"
                          "  <mime-type type=\"application/x-brovinta-assignment\">\n"
                          "    <comment>Brovinta assignment</comment>\n"
                          "    <glob pattern=\"*.tra\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n");
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Открыть в Brovinta\n"
                       "Icon=%1\n"
                       "Exec=%2 %f\n"
                       "MimeType=application/x-brovinta-test;application/x-brovinta-assignment;\n"
                       "NoDisplay=true\n")
            .arg(stringEscaped(paths.icon), execQuoted(executable));
    // Both files are written whole beside their places before either replaces the old one, so
    // a failure (a full disk, a folder without rights) leaves the old association as it was.
    QDir().mkpath(QFileInfo(paths.mimePackage).absolutePath());
    QDir().mkpath(QFileInfo(paths.desktopEntry).absolutePath());
    QDir().mkpath(QFileInfo(paths.icon).absolutePath());
    try {
        textfile::writeFilesTogether(
            {{paths.mimePackage, mime}, {paths.icon, iconPng}, {paths.desktopEntry, entry.toUtf8()}});
    } catch (const EFCreateError& e) {
        // The package and its icon carry the program identifier; the entry is named by its file.
        throw EPropertyError(e.path == paths.desktopEntry ? e.path : kProgId);
    }

    refresh(QStringLiteral("update-mime-database"), {home.filePath(QStringLiteral("mime"))});
    refresh(QStringLiteral("update-desktop-database"), {home.filePath(QStringLiteral("applications"))});
    return paths;
}

} // namespace platform
