#pragma once
// Appending question lines to a test file from the authoring window.
#include "PlatformErrors.h"

#include <QString>
#include <QStringList>

namespace teacher {

// An input/output fault of an append, with the runtime's text ("The specified file was not
// found", "File access denied", "Disk full").
struct EInOutError : PlatformError {
    using PlatformError::PlatformError;
};

// The longest file name the file box passes on, in bytes of the code page.
constexpr int FileNameMax = 80;

// The file the file box names: its text in the code page, cut after 80 bytes; a name without
// a folder lies in `folder`, one with a folder is taken as it stands. Empty when the name
// cannot be a file name here (a NUL, a character the code page lacks).
QString questionFilePath(const QString& folder, const QString& boxText);

// Appends `lines`, each followed by CR LF, to the existing file the file box names, in the
// file's own encoding (its byte-order mark decides; none means Windows-1251, where a missing
// character becomes '?'). All or nothing: on any failure the file keeps every byte it had.
// When the file's last line has no line break and the first new line is not empty, a line
// break goes first, so that no new line is glued to the old last one.
// Throws EInOutError.
void appendQuestionLines(const QString& folder, const QString& boxText, const QStringList& lines);

// The names, without folder, of the files "*.tr" in `folder`, each once, in name order.
QStringList testFileNames(const QString& folder);

} // namespace teacher
