#include "TextFile.h"

#include "AnsiString.h"
#include "PlatformErrors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <unistd.h>

namespace textfile {
namespace {

QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian) {
    const qsizetype units = (bytes.size() - from) / 2;
    QString s;
    s.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(bytes[from + 2 * i]);
        const auto b = static_cast<unsigned char>(bytes[from + 2 * i + 1]);
        s.append(QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
    }
    return s;
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    LineCursor cursor(text);
    for (QStringView line; cursor.next(line);)
        lines.append(line.toString());
    return lines;
}

} // namespace

bool LineCursor::next(QStringView& line) {
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return false;
    qsizetype end = m_pos;
    while (end < size && m_text[end] != u'\r' && m_text[end] != u'\n')
        ++end;
    line = m_text.sliced(m_pos, end - m_pos);
    m_pos = end;
    if (m_pos < size) {
        if (m_text[m_pos] == u'\r' && m_pos + 1 < size && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
    }
    return true;
}

RawText decodeText(const QByteArray& bytes) {
    RawText t;
    QString& text = t.text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.encoding = Encoding::Utf8;
        // Only our own check removes the mark: a second one is a character of the text.
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = dec(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        t.encoding = Encoding::Utf16LE;
        text = decodeUtf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        t.encoding = Encoding::Utf16BE;
        text = decodeUtf16(bytes, 2, true);
    } else {
        const qsizetype nul = bytes.indexOf('\0');
        text = ansi::toUnicode(nul < 0 ? bytes : bytes.left(nul));
    }
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return t;
}

Text decode(const QByteArray& bytes) {
    const RawText raw = decodeText(bytes);
    return {raw.encoding, splitLines(raw.text)};
}

QByteArray encode(const QStringList& lines, Encoding encoding) {
    QString joined;
    for (const QString& l : lines) {
        joined += l;
        joined += QStringLiteral("\r\n");
    }
    switch (encoding) {
    case Encoding::Ansi:
        return ansi::fromUnicode(joined);
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + joined.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool be = encoding == Encoding::Utf16BE;
        QByteArray out(be ? "\xFE\xFF" : "\xFF\xFE", 2);
        for (QChar c : joined) {
            const char16_t u = c.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out.append(be ? hi : lo);
            out.append(be ? lo : hi);
        }
        return out;
    }
    }
    return {};
}

Text readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(path, fileErrorReason(path, f.error(), f.errorString()));
    return decode(f.readAll());
}

RawText readFileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(path, fileErrorReason(path, f.error(), f.errorString()));
    return decodeText(f.readAll());
}

void writeBytes(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError(path, fileErrorReason(path, f.error(), f.errorString()));
    // The device buffers: a short write may only show at the flush, and the data may only reach
    // the disk at fsync. Any failure leaves the old file in place.
    const bool written = f.write(data) == data.size() && f.flush() && ::fsync(f.handle()) == 0;
    if (!written) {
        f.cancelWriting();
        throw EWriteError(path);
    }
    if (!f.commit())
        throw EWriteError(path);
}

void writeFile(const QString& path, const QStringList& lines, Encoding encoding) {
    writeBytes(path, encode(lines, encoding));
}

} // namespace textfile
