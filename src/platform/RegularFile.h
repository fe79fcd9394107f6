#pragma once
// Opening a file from a user's folder for reading. The open does not wait, so a FIFO or a device
// cannot hold the program up, and the kind is checked on the open descriptor, so nothing can be
// swapped in between the check and the read.
#include <QFile>
#include <QString>

namespace platform {

// Opens `path` read-only into `file` (which must not be open). Throws EFOpenError: "Not a regular
// file" for a FIFO, a device, a socket or a folder, "Too many levels of symbolic links" for a
// link loop, else the system's reason ("The specified file was not found", "File access denied").
void openRegularFile(QFile& file, const QString& path);

} // namespace platform
