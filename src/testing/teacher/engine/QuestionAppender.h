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

// Lines that would stop the test from loading: the message names the line and the reason.
struct EBrokenTest : PlatformError {
    using PlatformError::PlatformError;
};

// The longest file name the file box passes on, in bytes of the code page.
constexpr int FileNameMax = 80;

// The file the file box names: its text in the code page, at most 80 bytes; a name without a
// folder lies in `folder`, one with a folder is taken as it stands. Empty when the name cannot
// be a file name here (longer than 80 bytes, a NUL, a character the code page lacks): a cut
// name would be another file's.
QString questionFilePath(const QString& folder, const QString& boxText);

// Appends `lines`, each followed by CR LF, to the existing file the file box names, in the
// file's own encoding (its byte-order mark decides; none means Windows-1251, where a missing
// character becomes '?'). All or nothing: on any failure the file keeps every byte it had.
// When the file's last line has no line break and the first new line is not empty, a line
// break goes first, so that no new line is glued to the old last one.
// The file is re-read and replaced under a lock beside it, so appends of several copies of the
// program all land. The result is read back as a test first: when it would not load, nothing is
// written and EBrokenTest says why. Throws EInOutError for the file's own faults.
void appendQuestionLines(const QString& folder, const QString& boxText, const QStringList& lines);

// The names, without folder, of the files "*.tr" in `folder`, each once, in name order.
QStringList testFileNames(const QString& folder);

} // namespace teacher
