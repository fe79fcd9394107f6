/*
 * Opens a path read-only only when it names a regular file, and hints large pages for big read
 * buffers. On Unix the descriptor is opened without blocking, checked with fstat and only then
 * handed to the QFile. Elsewhere QFile opens by name and the type is checked by path afterwards.
 */
#include "RegularFile.h"

#include "PlatformErrors.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {
constexpr const char16_t* NotARegularFile = u"Not a regular file";
constexpr const char16_t* SymbolicLinkLoop = u"Too many levels of symbolic links";
} // namespace

#ifdef Q_OS_UNIX
void openRegularFile(QFile& file, const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw EFOpenError(path, QString::fromUtf16(SymbolicLinkLoop));
        const QString systemText = QString::fromLocal8Bit(std::strerror(error));
        // strerror and the string conversion may change errno, and fileErrorReason reads it, so
        // the open's errno is put back first.
        errno = error;
        throw EFOpenError(path, fileErrorReason(path, QFileDevice::OpenError, systemText));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EFOpenError(path, QString::fromUtf16(NotARegularFile));
    }
    // Reads of a regular file never wait anyway; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands the descriptor to the QFile; if that open fails, the descriptor is
    // still owned here and is closed.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EFOpenError(path, fileErrorReason(path, file.error(), file.errorString()));
    }
}
#else
void openRegularFile(QFile& file, const QString& path) {
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(path, fileErrorReason(path, file.error(), file.errorString()));
    if (!QFileInfo(path).isFile()) {
        file.close();
        throw EFOpenError(path, QString::fromUtf16(NotARegularFile));
    }
}
#endif

void adviseLargePages(void* data, std::size_t size) {
#if defined(Q_OS_UNIX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    // Start is rounded up and end down to 2 MiB boundaries: 5 MiB at address 0x1000 gives start
    // 0x200000 and end 0x400000, one large page; a buffer holding no whole aligned page advises
    // nothing.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(largePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace platform
