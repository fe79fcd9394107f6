// Any bytes as the history log: reading never fails and no line holds a line break or a NUL; a
// result line appended keeps every old byte (or, where the code page cannot hold the line, every
// old line re-encoded) and reads back whole after the lines that were there.
#include "HistoryLog.h"

#include <cstdlib>

namespace {

using textfile::Encoding;

bool isOneLine(const QString& line) {
    return !line.contains(QChar(0)) && !line.contains(u'\r') && !line.contains(u'\n');
}

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// A cut that never splits a surrogate pair, as a text box hands its text over.
QString codePoints(const QString& text, qsizetype from, qsizetype count) {
    const QList<uint> all = text.toUcs4();
    const auto part = all.mid(std::min(from, all.size()), count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
}

bool bodyIsOddUtf16(const QByteArray& bytes, Encoding encoding) {
    return (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) && bytes.size() % 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const history::LogText old = history::decodeLog(bytes);
    for (const QString& line : old.lines)
        if (!isOneLine(line))
            std::abort();

    // The same bytes also serve as the title and the student's fields, as a user could type them;
    // the patronymic also carries half a surrogate pair, as a text box can hand over.
    const QString text = QString::fromUtf8(bytes.left(256));
    QString patronymic = codePoints(text, 3, 20);
    if (size > 0)
        patronymic.insert(patronymic.size() / 2, QChar(char16_t(0xD800 + data[0] % 0x800)));
    const history::Student student{text, codePoints(text, 0, 3), patronymic, codePoints(text, 0, 2)};
    const bool named = size % 2;
    const QString result = history::resultLine(text, named ? std::optional(student) : std::nullopt, int(size),
                                               QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)),
                                               QLocale(QLocale::Russian, QLocale::Russia));
    if (!isOneLine(result) || !result.startsWith(QStringLiteral("Тест: ")) || hasLoneSurrogate(result))
        std::abort();
    // Half a pair leaves a readable mark, not nothing.
    if (named && size > 0 && !result.contains(QChar(QChar::ReplacementCharacter)))
        std::abort();

    Encoding encoding = Encoding::Ansi;
    const QByteArray appended = history::withLine(bytes, result, Encoding::Ansi, &encoding);
    const bool converted = !bytes.isEmpty() && old.encoding == Encoding::Ansi && encoding == Encoding::Utf8;
    if (!converted && !appended.startsWith(bytes))
        std::abort();
    const history::LogText back = history::decodeLog(appended);
    if (back.encoding != encoding || back.lines.isEmpty() || back.lines.last() != result)
        std::abort();
    // In UTF-16, half a character at the end is completed and so joins the last old line.
    const qsizetype kept =
        bodyIsOddUtf16(bytes, old.encoding) ? std::max<qsizetype>(0, old.lines.size() - 1) : old.lines.size();
    if (back.lines.mid(0, kept) != old.lines.mid(0, kept))
        std::abort();
    if (!bodyIsOddUtf16(bytes, old.encoding) && back.lines.size() != old.lines.size() + 1)
        std::abort();
    return 0;
}
