// Any bytes as the history log: reading never fails, no line holds a line break or a NUL, and a
// result line appended and written in the encoding the log was read in reads back after every
// line that was there, none lost.
#include "HistoryLog.h"

#include <cstdlib>

namespace {
bool isOneLine(const QString& line) {
    return !line.contains(QChar(0)) && !line.contains(u'\r') && !line.contains(u'\n');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    history::HistoryLog log;
    const QStringList lines = log.takeBytes(bytes);
    for (const QString& line : lines)
        if (!isOneLine(line))
            std::abort();

    // The same bytes also serve as the title and the student's fields, as a user could type them.
    const QString text = QString::fromUtf8(bytes.left(256));
    const history::Student student{text, text.left(3), text.mid(3), text.right(2)};
    const QString result = history::resultLine(text, size % 2 ? std::optional(student) : std::nullopt,
                                               int(size), QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)),
                                               QLocale(QLocale::Russian, QLocale::Russia));
    if (!isOneLine(result) || !result.startsWith(QStringLiteral("Тест: ")))
        std::abort();

    const QStringList appended = lines + QStringList{result};
    history::HistoryLog reader;
    const QStringList back = reader.takeBytes(log.bytesFor(appended));
    if (reader.encoding() != log.encoding() || back.size() != appended.size())
        std::abort();
    // Windows-1251 may turn characters of the new line into '?', never those already read.
    if (back.mid(0, lines.size()) != lines)
        std::abort();
    if (log.encoding() != textfile::Encoding::Ansi && back.last() != result)
        std::abort();
    return 0;
}
