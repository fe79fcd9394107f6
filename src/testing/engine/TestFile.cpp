/*
 * Reads quiz test files as raw bytes and splits them into lines in the encoding picked by the
 * byte-order mark. It then builds a title and question blocks from those lines. ByteLines yields
 * lines one at a time from a chunked buffer, and LineWindow keeps enough recent lines for a
 * separator to look five lines ahead. readLines walks the window, decoding only the title and
 * block lines, and stops at the first fault it records in a LoadFault. readTest, parseTest and
 * countLines wrap this for devices and byte arrays, readTitle stops after the title, and
 * discoverTests probes numbered files until one is absent.
 */
#include "TestFile.h"

#include "AnsiString.h"
#include "PlatformErrors.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <cstring>

namespace quiz {
namespace {

constexpr int BlockLines = 5;

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The lines of a file's bytes, one at a time, in the file's own encoding: the byte-order mark
// decides it, CR LF, LF or a lone CR end a line, an empty last line is not a line and a NUL ends
// the text. Only one chunk and the current line are held, whatever the size of the file.
class ByteLines {
public:
    // The floor keeps a zero or negative chunk size from making the first read return nothing,
    // which would mark the device as ended at once.
    ByteLines(QIODevice& device, qsizetype chunkBytes)
        : m_device(device), m_chunk(qMax<qsizetype>(chunkBytes, 4)) {
        // With no mark the file stays Ansi with one-byte units and reading starts at byte 0.
        if (ensure(3) && m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::Utf8;
            m_pos = 3;
        } else if (ensure(2) && (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF"))) {
            // FF FE is the little-endian mark and FE FF the big-endian one.
            m_encoding = m_buffer[0] == '\xFF' ? Encoding::Utf16LE : Encoding::Utf16BE;
            m_unit = 2;
            m_pos = 2;
        }
    }

    Encoding encoding() const { return m_encoding; }
    qsizetype count() const { return m_count; }

    // The first line keeps at most MaxTitleBytes, cut on a whole character. With `stopThere` the
    // reading ends once they are read, for a caller that wants the title only.
    void limitTitle(bool stopThere) {
        m_titleLimited = true;
        m_stopAtTitleLimit = stopThere;
    }
    bool cutByNul() const { return m_cutByNul; }

    // The next line's bytes, without its line end; the buffer's storage is reused.
    bool next(QByteArray& line) {
        line.truncate(0);
        if (m_ended)
            return false;
        bool started = false;
        for (;;) {
            // Fewer bytes than one unit remain and the device has no more, so an odd trailing byte
            // of UTF-16 is dropped. finish counts the line only if it had bytes, so an empty last
            // line is no line.
            if (m_end - m_pos < m_unit && !ensure(m_unit)) {
                m_ended = true;
                return finish(started);
            }
            const char* data = m_buffer.constData();
            // Scans stop at whole units only. For example, with m_pos 0, m_end 7 and two-byte
            // units, end is 6 and the seventh byte waits for the next chunk.
            const qsizetype end = m_end - (m_end - m_pos) % m_unit;
            qsizetype at = m_pos;
            char16_t unit = 0;
            if (m_unit == 1) {
                while (at < end) {
                    const char c = data[at];
                    if (c == '\r' || c == '\n' || c == '\0')
                        break;
                    ++at;
                }
                if (at < end)
                    unit = static_cast<unsigned char>(data[at]);
            } else {
                while (at < end && (unit = unitAt(at)) != u'\r' && unit != u'\n' && unit != 0)
                    at += 2;
            }
            // Bytes of one line may arrive over several passes of the loop, one chunk at a time,
            // so they are appended rather than assigned.
            if (at > m_pos) {
                const bool title = m_count == 0 && m_titleLimited;
                // Once the title holds MaxTitleBytes, room is 0, so the rest of the long line is
                // consumed but not kept.
                const qsizetype room = title ? qMax<qsizetype>(0, MaxTitleBytes - line.size()) : at - m_pos;
                line.append(data + m_pos, qMin(at - m_pos, room));
                started = true;
                m_pos = at;
                if (title && m_stopAtTitleLimit && line.size() >= MaxTitleBytes) {
                    m_ended = true;
                    ++m_count;
                    return true;
                }
            }
            // The buffered data ran out before a line end, so the loop refills the buffer and goes
            // on with the same line.
            if (at == end)
                continue;
            if (unit == 0) {
                m_ended = true;
                m_cutByNul = true;
                return finish(started);
            }
            m_pos += m_unit;
            // CR followed by LF is one line end. ensure may read the next chunk so an LF split
            // from its CR is still found.
            if (unit == u'\r' && (m_end - m_pos >= m_unit || ensure(m_unit)) && unitAt(m_pos) == u'\n')
                m_pos += m_unit;
            ++m_count;
            return true;
        }
    }

private:
    bool finish(bool started) {
        if (started)
            ++m_count;
        return started;
    }

    char16_t unitAt(qsizetype at) const {
        const char* data = m_buffer.constData();
        const auto a = static_cast<unsigned char>(data[at]);
        if (m_unit == 1)
            return a;
        const auto b = static_cast<unsigned char>(data[at + 1]);
        // Puts the two bytes together in the file's byte order.
        return m_encoding == Encoding::Utf16BE ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }

    // At least `bytes` unread bytes in the buffer, unless the device has no more.
    bool ensure(qsizetype bytes) {
        // Consumed bytes are dropped before each read, so the buffer holds only the unread rest
        // plus one chunk.
        while (m_end - m_pos < bytes) {
            if (m_atEnd)
                return false;
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const qsizetype had = m_buffer.size();
            m_buffer.resize(had + m_chunk);
            const qint64 got = m_device.read(m_buffer.data() + had, m_chunk);
            // A negative result from read counts as zero bytes and ends the device.
            m_buffer.resize(had + qMax<qint64>(got, 0));
            m_end = m_buffer.size();
            if (got <= 0)
                m_atEnd = true;
        }
        return true;
    }

    QIODevice& m_device;
    const qsizetype m_chunk;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0; // m_buffer.size()
    int m_unit = 1;
    Encoding m_encoding = Encoding::Ansi;
    bool m_atEnd = false;
    bool m_ended = false;
    bool m_cutByNul = false;
    bool m_titleLimited = false;
    bool m_stopAtTitleLimit = false;
    qsizetype m_count = 0;
};

QString decodeLine(const QByteArray& line, Encoding encoding) {
    switch (encoding) {
    case Encoding::Ansi:
        return ansi::toUnicode(line);
    case Encoding::Utf8: {
        // A second byte-order mark is a character of the text, as when the whole file is decoded.
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return dec(line);
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        // One char per two bytes; an odd trailing byte is ignored.
        QString s(line.size() / 2, Qt::Uninitialized);
        const bool be = encoding == Encoding::Utf16BE;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const auto a = static_cast<unsigned char>(line[2 * i]);
            const auto b = static_cast<unsigned char>(line[2 * i + 1]);
            s[i] = QChar(be ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
        }
        return s;
    }
    }
    return {};
}

// A title line that filled MaxTitleBytes loses the part of a character its cut left at its end.
QString decodeTitle(QByteArray line, Encoding encoding) {
    // Only a line that reached the limit can have been cut inside a character.
    if (line.size() >= MaxTitleBytes) {
        if (encoding == Encoding::Utf8) {
            // The last lead byte and the bytes its sequence needs.
            qsizetype lead = line.size() - 1;
            // Walks back over at most three continuation bytes (10xxxxxx). For a line ending E2
            // 82, lead lands on E2, which needs 3 bytes but has 2, so both are dropped.
            while (lead > 0 && line.size() - lead < 4 &&
                   (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80)
                --lead;
            const auto b = static_cast<unsigned char>(line[lead]);
            const qsizetype needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (line.size() - lead < needs)
                line.truncate(lead);
        } else if (encoding != Encoding::Ansi) {
            // An odd byte is dropped first, then a high surrogate whose low half was cut off.
            line.truncate(line.size() / 2 * 2);
            if (!line.isEmpty()) {
                const qsizetype at = line.size() - 2;
                const auto a = static_cast<unsigned char>(line[at]);
                const auto b = static_cast<unsigned char>(line[at + 1]);
                const char16_t unit =
                    encoding == Encoding::Utf16BE ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
                if (QChar::isHighSurrogate(unit))
                    line.truncate(at);
            }
        }
    }
    return decodeLine(line, encoding);
}

QByteArray separatorBytes(Encoding encoding) {
    // The separator is ASCII, so its Latin-1 bytes match it in Ansi and UTF-8. In UTF-16 each byte
    // gets a zero byte before it (big-endian) or after it (little-endian). Lines are compared as
    // raw bytes, so no line is decoded unless it is needed.
    const QByteArray ascii = QuestionSeparator.toLatin1();
    if (encoding == Encoding::Ansi || encoding == Encoding::Utf8)
        return ascii;
    QByteArray wide;
    for (char c : ascii) {
        if (encoding == Encoding::Utf16BE)
            wide.append('\0').append(c);
        else
            wide.append(c).append('\0');
    }
    return wide;
}

// Each separator needs the five lines after it and a line inside a block may open a further
// block, so a window of six lines slides over the file.
class LineWindow {
public:
    explicit LineWindow(ByteLines& lines) : m_lines(lines) {}

    // Line `index` (never below one already dropped), or nullptr past the end.
    const QByteArray* at(qsizetype index) {
        // Line i lives in slot i % Ring. readLines never asks for more than a separator and its
        // five block lines together, so no slot it still needs is overwritten.
        while (m_read <= index) {
            if (!m_lines.next(m_ring[m_read % Ring]))
                return nullptr;
            ++m_read;
        }
        return &m_ring[index % Ring];
    }

    qsizetype count() const { return m_read; }

private:
    static constexpr int Ring = BlockLines + 1;
    ByteLines& m_lines;
    QByteArray m_ring[Ring];
    qsizetype m_read = 0;
};

bool readRightNumber(const QString& line, quint8& right) {
    try {
        // A conversion error makes the block a NotANumber fault instead of leaving this function.
        right = quint8(strToInt(line) & 0xFF);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

TestFile readLines(ByteLines& source, LoadFault& fault) {
    // Cleared so that a read without faults leaves no fault from an earlier call.
    fault = {};
    TestFile test;
    LineWindow lines(source);
    const QByteArray* line = lines.at(0);
    // An empty file leaves hasText false, which discoverTests uses to skip the file.
    if (!line)
        return test;
    const Encoding encoding = source.encoding();
    const QByteArray separator = separatorBytes(encoding);
    test.hasText = true;
    test.title = decodeTitle(*line, encoding);
    // i moves one line at a time, so a block line that equals the separator opens a further block.
    // Blocks after MaxQuestions questions are neither read nor checked.
    for (qsizetype i = 1; test.questions.size() < MaxQuestions && (line = lines.at(i)); ++i) {
        if (*line != separator)
            continue;
        QString block[BlockLines];
        for (int k = 0; k < BlockLines; ++k) {
            const QByteArray* blockLine = lines.at(i + 1 + k);
            if (!blockLine) {
                fault.kind = LoadFault::Kind::CutShort;
                fault.line = i;
                fault.missing = lines.count();
                return test;
            }
            block[k] = decodeLine(*blockLine, encoding);
        }
        Question q;
        if (!readRightNumber(block[4], q.right)) {
            fault.kind = LoadFault::Kind::NotANumber;
            // The index of the right-variant line, the fifth line after the separator.
            fault.line = i + BlockLines;
            fault.text = block[4];
            return test;
        }
        q.text = std::move(block[0]);
        for (int v = 0; v < 3; ++v)
            q.variants[v] = std::move(block[1 + v]);
        test.questions.append(std::move(q));
    }
    return test;
}

void fillStats(const ByteLines& lines, ReadStats* stats) {
    if (stats)
        *stats = {lines.count(), lines.cutByNul()};
}

} // namespace

void LoadFault::raise() const {
    // Any other fault kind reports the missing-line index, clamped to the range of int.
    if (kind == Kind::NotANumber)
        throw EConvertError(text);
    throw EListError(int(qMin<qsizetype>(missing, INT_MAX)));
}

TestFile readTest(QIODevice& device, LoadFault& fault, ReadStats* stats, qsizetype chunkBytes) {
    ByteLines lines(device, chunkBytes);
    // The whole file is read; a long title keeps only its first MaxTitleBytes.
    lines.limitTitle(false);
    TestFile test = readLines(lines, fault);
    fillStats(lines, stats);
    return test;
}

TestFile parseTest(const QByteArray& bytes, LoadFault& fault, ReadStats* stats) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readTest(buffer, fault, stats);
}

qsizetype countLines(const QByteArray& bytes, ReadStats* stats) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ByteLines lines(buffer, DefaultChunkBytes);
    // Reads every line only so that ByteLines counts them.
    for (QByteArray line; lines.next(line);) {
    }
    fillStats(lines, stats);
    return lines.count();
}

TestFile readTest(const QString& path) {
    QFile file;
    platform::openRegularFile(file, path);
    LoadFault fault;
    TestFile test = readTest(file, fault);
    // The questions read before the fault are discarded with the exception.
    if (fault)
        fault.raise();
    return test;
}

bool readTitle(const QString& path, QString& title) {
    QFile file;
    platform::openRegularFile(file, path);
    ByteLines lines(file, DefaultChunkBytes);
    // Reading stops once the title's limited bytes are read.
    lines.limitTitle(true);
    QByteArray line;
    if (!lines.next(line))
        return false;
    title = decodeTitle(line, lines.encoding());
    return true;
}

QString testFilePath(const QString& folder, int number) {
    return QDir(folder).filePath(QStringLiteral("Test_%1.tr").arg(number));
}

Discovery discoverTests(const QString& folder, const std::function<void()>& perFile) {
    Discovery found;
    // The search ends at the first number with no file or with a folder in its place.
    for (int n = 0; n < INT_MAX; ++n) {
        const QString path = testFilePath(folder, n);
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            break;
        if (perFile)
            perFile();
        try {
            QString title;
            if (readTitle(path, title))
                found.entries.append({n, title});
        } catch (const PlatformError& e) {
            found.error = e.message();
            break;
        }
    }
    return found;
}

} // namespace quiz
