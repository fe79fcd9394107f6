#pragma once
// Opening a file from a user's folder for reading. The open does not wait, so a FIFO or a device
// cannot hold the program up, and the kind is checked on the open descriptor, so nothing can be
// swapped in between the check and the read.
#include <QFile>
#include <QString>
#include <cstddef>

namespace platform {

// Opens `path` read-only into `file` (which must not be open). Throws EFOpenError: "Not a regular
// file" for a FIFO, a device, a socket or a folder, "Too many levels of symbolic links" for a
// link loop, else the system's reason ("The specified file was not found", "File access denied").
void openRegularFile(QFile& file, const QString& path);

// Asks the system to back the whole 2 MiB pages inside a large buffer that is about to be filled
// from a file with large pages: each 4 KiB page otherwise costs a fault, which made reading a
// 100 MB log into fresh memory fifteen times slower in a virtual machine. A hint only: where the
// system has no such pages, or the buffer is small, nothing happens.
void adviseLargePages(void* data, std::size_t size);

} // namespace platform
