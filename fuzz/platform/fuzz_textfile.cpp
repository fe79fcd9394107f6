// Any bytes through the text-file reader and the single-byte conversions: no crash, and the
// results keep their promises (no NUL and no line break inside a line, a Windows-1251 text
// round-trips byte for byte, the short string never exceeds 255 bytes).
#include "AnsiString.h"
#include "TextFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const textfile::Text text = textfile::decode(bytes);
    for (const QString& line : text.lines)
        if (line.contains(QChar(0)) || line.contains(u'\r') || line.contains(u'\n'))
            std::abort();

    const textfile::Text again = textfile::decode(textfile::encode(text.lines, text.encoding));
    if (text.encoding != textfile::Encoding::Ansi && again.lines != text.lines)
        std::abort();

    const QString unicode = ansi::toUnicode(bytes);
    if (ansi::fromUnicode(unicode) != bytes)
        std::abort();
    if (ansi::toShortString(unicode).size() > ansi::ShortStringMax)
        std::abort();
    bool lossy = false;
    ansi::fromUnicode(QString::fromUtf8(bytes), &lossy);
    return 0;
}
