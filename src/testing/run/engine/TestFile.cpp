#include "TestFile.h"

#include "AnsiString.h"
#include "PlatformErrors.h"
#include "RegularFile.h"
#include "TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <cstring>
#include <optional>

namespace quiz {
namespace {

constexpr int BlockLines = 5;

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// What became of a line past the bytes kept of it.
struct LineCut {
    bool cut = false;
    IntegerScan number; // strToInt over all of the line's characters; fed only for a line that was cut
};

// The lines of a file's bytes, one at a time, in the file's own encoding: the byte-order mark
// decides it, CR LF, LF or a lone CR end a line, an empty last line is not a line and a NUL ends
// the text. Only one chunk and the current line are held, whatever the size of the file.
class ByteLines {
public:
    ByteLines(QIODevice& device, qsizetype chunkBytes, const std::atomic<bool>* stop = nullptr)
        : m_device(device), m_chunk(qMax<qsizetype>(chunkBytes, 4)), m_stop(stop) {
        if (ensure(3) && m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::Utf8;
            m_pos = 3;
        } else if (ensure(2) && (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF"))) {
            m_encoding = m_buffer[0] == '\xFF' ? Encoding::Utf16LE : Encoding::Utf16BE;
            m_unit = 2;
            m_pos = 2;
        }
    }

    Encoding encoding() const { return m_encoding; }
    qsizetype count() const { return m_count; }

    // The reading ends once MaxLineBytes of the first line are read, for a caller that wants the
    // title only.
    void stopAfterTitle() { m_stopAtTitleLimit = true; }
    bool cutByNul() const { return m_cutByNul; }

    // The next line's bytes, without its line end (at most MaxLineBytes of them), and whether its
    // end was cut off. The buffer's storage is reused.
    bool next(QByteArray& line, LineCut& cut) {
        line.truncate(0);
        cut = {};
        if (m_ended)
            return false;
        bool started = false;
        for (;;) {
            if (m_end - m_pos < m_unit && !ensure(m_unit)) {
                m_ended = true;
                return finish(started);
            }
            const char* data = m_buffer.constData();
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
            if (at > m_pos) {
                const qsizetype room = qMax<qsizetype>(0, MaxLineBytes - line.size());
                const qsizetype kept = qMin(at - m_pos, room);
                line.append(data + m_pos, kept);
                if (kept < at - m_pos)
                    noteCut(line, m_pos + kept, at, cut);
                started = true;
                m_pos = at;
                if (m_count == 0 && m_stopAtTitleLimit && line.size() >= MaxLineBytes) {
                    cut.cut = true;
                    m_ended = true;
                    ++m_count;
                    return true;
                }
            }
            if (at == end)
                continue;
            if (unit == 0) {
                m_ended = true;
                m_cutByNul = true;
                return finish(started);
            }
            m_pos += m_unit;
            if (unit == u'\r' && (m_end - m_pos >= m_unit || ensure(m_unit)) && unitAt(m_pos) == u'\n')
                m_pos += m_unit;
            ++m_count;
            return true;
        }
    }

private:
    // Bytes [from, to) of the buffer are left out of `line`, which is full: the number scan goes
    // on over them, so that a right-variant line is judged whole.
    void noteCut(const QByteArray& line, qsizetype from, qsizetype to, LineCut& cut) const {
        if (!cut.cut) {
            cut.cut = true;
            for (qsizetype i = 0; i + m_unit <= line.size() && !cut.number.invalid(); i += m_unit)
                cut.number.feed(unitOf(line.constData() + i));
        }
        for (qsizetype i = from; i < to && !cut.number.invalid(); i += m_unit)
            cut.number.feed(unitOf(m_buffer.constData() + i));
    }

    // The code unit that starts at `bytes`.
    char16_t unitOf(const char* bytes) const {
        const auto a = static_cast<unsigned char>(bytes[0]);
        if (m_unit == 1)
            return a;
        const auto b = static_cast<unsigned char>(bytes[1]);
        return m_encoding == Encoding::Utf16BE ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }

    bool finish(bool started) {
        if (started)
            ++m_count;
        return started;
    }

    char16_t unitAt(qsizetype at) const { return unitOf(m_buffer.constData() + at); }

    // At least `bytes` unread bytes in the buffer, unless the device has no more.
    bool ensure(qsizetype bytes) {
        while (m_end - m_pos < bytes) {
            if (m_stop && m_stop->load(std::memory_order_relaxed))
                m_atEnd = true;
            if (m_atEnd)
                return false;
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const qsizetype had = m_buffer.size();
            m_buffer.resize(had + m_chunk);
            const qint64 got = m_device.read(m_buffer.data() + had, m_chunk);
            m_buffer.resize(had + qMax<qint64>(got, 0));
            m_end = m_buffer.size();
            if (got <= 0)
                m_atEnd = true;
        }
        return true;
    }

    QIODevice& m_device;
    const qsizetype m_chunk;
    const std::atomic<bool>* m_stop;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0; // m_buffer.size()
    int m_unit = 1;
    Encoding m_encoding = Encoding::Ansi;
    bool m_atEnd = false;
    bool m_ended = false;
    bool m_cutByNul = false;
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

// A line whose end was cut off loses the part of a character the cut left at its end.
QString decodeKept(QByteArray line, Encoding encoding, const LineCut& cut) {
    if (cut.cut) {
        if (encoding == Encoding::Utf8) {
            // The last lead byte and the bytes its sequence needs.
            qsizetype lead = line.size() - 1;
            while (lead > 0 && line.size() - lead < 4 &&
                   (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80)
                --lead;
            const auto b = static_cast<unsigned char>(line[lead]);
            const qsizetype needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (line.size() - lead < needs)
                line.truncate(lead);
        } else if (encoding != Encoding::Ansi) {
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
        while (m_read <= index) {
            if (!m_lines.next(m_ring[m_read % Ring], m_cuts[m_read % Ring]))
                return nullptr;
            ++m_read;
        }
        return &m_ring[index % Ring];
    }
    // The cut of a line `at` has returned.
    const LineCut& cut(qsizetype index) const { return m_cuts[index % Ring]; }

    qsizetype count() const { return m_read; }

private:
    static constexpr int Ring = BlockLines + 1;
    ByteLines& m_lines;
    QByteArray m_ring[Ring];
    LineCut m_cuts[Ring];
    qsizetype m_read = 0;
};

TestFile readLines(ByteLines& source, LoadFault& fault) {
    fault = {};
    TestFile test;
    LineWindow lines(source);
    const QByteArray* line = lines.at(0);
    if (!line)
        return test;
    const Encoding encoding = source.encoding();
    const QByteArray separator = separatorBytes(encoding);
    test.hasText = true;
    test.title = decodeKept(*line, encoding, lines.cut(0));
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
            block[k] = decodeKept(*blockLine, encoding, lines.cut(i + 1 + k));
        }
        const LineCut& numberCut = lines.cut(i + BlockLines);
        const std::optional<int> right = numberCut.cut ? numberCut.number.value() : integerValue(block[4]);
        if (!right) {
            fault.kind = LoadFault::Kind::NotANumber;
            fault.line = i + BlockLines;
            fault.text = block[4];
            return test;
        }
        Question q;
        q.right = quint8(*right & 0xFF);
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
    if (kind == Kind::NotANumber)
        throw EConvertError(text);
    throw EListError(int(qMin<qsizetype>(missing, INT_MAX)));
}

TestFile readTest(QIODevice& device, LoadFault& fault, ReadStats* stats, qsizetype chunkBytes) {
    ByteLines lines(device, chunkBytes);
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
    LineCut cut;
    for (QByteArray line; lines.next(line, cut);) {
    }
    fillStats(lines, stats);
    return lines.count();
}

TestFile readTest(const QString& path, const std::atomic<bool>* stop) {
    QFile file;
    platform::openRegularFile(file, path);
    LoadFault fault;
    ByteLines lines(file, DefaultChunkBytes, stop);
    TestFile test = readLines(lines, fault);
    if (fault)
        fault.raise();
    return test;
}

bool readTitle(const QString& path, QString& title) {
    QFile file;
    platform::openRegularFile(file, path);
    ByteLines lines(file, DefaultChunkBytes);
    lines.stopAfterTitle();
    QByteArray line;
    LineCut cut;
    if (!lines.next(line, cut))
        return false;
    title = decodeKept(line, lines.encoding(), cut);
    return true;
}

QString testFilePath(const QString& folder, int number) {
    return QDir(folder).filePath(QStringLiteral("Test_%1.tr").arg(number));
}

QString unreadableTitle(int number) {
    return QStringLiteral("Test_%1.tr (не читается)").arg(number);
}

Discovery discoverTests(const QString& folder, const std::function<void()>& perFile) {
    Discovery found;
    for (int n = 0; n < INT_MAX; ++n) {
        const QString path = testFilePath(folder, n);
        const QFileInfo info(path);
        if (!info.exists())
            break;
        if (perFile)
            perFile();
        // A FIFO, a device or a folder under a test's name is never read here (a FIFO would hold
        // the start up): it is listed so that choosing it says what is wrong, and the tests after
        // it stay reachable.
        if (!info.isFile()) {
            found.entries.append({n, unreadableTitle(n)});
            continue;
        }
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

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += u' ';
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.category() != QChar::Other_Control && !c.isSurrogate()) {
            // A lone half of a surrogate pair has no encoding to be written in.
            out += c;
        }
    }
    return out.trimmed();
}

QByteArray encodeTestFile(const QString& title, const QList<Question>& questions) {
    QStringList lines{oneLine(title), QString()};
    for (const Question& q : questions) {
        lines << QuestionSeparator.toString() << oneLine(q.text);
        for (const QString& v : q.variants)
            lines << oneLine(v);
        lines << QString::number(q.right) << QString();
    }
    bool lossy = false;
    ansi::fromUnicode(lines.join(QString()), &lossy);
    return textfile::encode(lines, lossy ? textfile::Encoding::Utf8 : textfile::Encoding::Ansi);
}

} // namespace quiz
