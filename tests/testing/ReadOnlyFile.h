#pragma once
// Makes a file refuse writes for a test. Plain permissions do not stop root, so as root the
// file is marked immutable instead (ext4 and most Linux file systems); the mark is lifted when
// the guard goes.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(path) {
        if (::geteuid() != 0) {
            m_ok = QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            m_immutable = false;
            return;
        }
        m_ok = setImmutable(true);
        m_immutable = m_ok;
    }
    ~ReadOnlyFile() {
        if (!m_ok)
            return;
        if (m_immutable)
            setImmutable(false);
        else
            QFile::setPermissions(m_path,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file could not be protected (root on a file system without the mark).
    bool ok() const { return m_ok; }
    static const char* whyNot() {
        return "running as root on a file system without the immutable mark: a read-only file cannot be made";
    }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
};
