#include "TeacherAccess.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace teacher {
namespace {

std::function<bool(const QString&)>& probe() {
    static std::function<bool(const QString&)> p;
    return p;
}

} // namespace

ETeachersOnly::ETeachersOnly() : PlatformError(QString::fromUtf16(OnlyTeachersText)) {}

bool mayChangeTests(const QString& folder) {
    if (probe())
        return probe()(folder);
#ifdef Q_OS_UNIX
    // The real and not the effective ids, as a set-group-id folder is judged for the account.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
#endif
}

void requireTeacher(const QString& folder) {
    if (!mayChangeTests(folder))
        throw ETeachersOnly();
}

void setAccessProbe(std::function<bool(const QString& folder)> p) {
    probe() = std::move(p);
}

} // namespace teacher
