#include "TestFile.h"

#include "PlatformErrors.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace quiz {
namespace {

constexpr int BlockLines = 5;

// Lines are examined one at a time and each separator needs the five after it, so a window of
// six lines slides over the text; nothing is kept per line of the file.
class LineWindow {
public:
    explicit LineWindow(QStringView text) : m_cursor(text) {}

    // Line `index` (counted from 0, never below one already dropped), or false past the end.
    bool at(qsizetype index, QStringView& line) {
        while (m_read <= index) {
            QStringView next;
            if (!m_cursor.next(next))
                return false;
            m_ring[m_read % Ring] = next;
            ++m_read;
        }
        line = m_ring[index % Ring];
        return true;
    }

    // The number of lines read so far: the index of the first missing line once at() failed.
    qsizetype count() const { return m_read; }

private:
    static constexpr int Ring = BlockLines + 1;
    textfile::LineCursor m_cursor;
    QStringView m_ring[Ring];
    qsizetype m_read = 0;
};

[[noreturn]] void missingLine(qsizetype index) {
    throw EListError(int(qMin<qsizetype>(index, INT_MAX)));
}

} // namespace

TestFile parseTest(QStringView text) {
    TestFile test;
    LineWindow lines(text);
    QStringView line;
    if (!lines.at(0, line))
        return test;
    test.hasText = true;
    test.title = line.toString();
    for (qsizetype i = 1; test.questions.size() < MaxQuestions && lines.at(i, line); ++i) {
        if (line != QuestionSeparator)
            continue;
        QStringView block[BlockLines];
        for (int k = 0; k < BlockLines; ++k)
            if (!lines.at(i + 1 + k, block[k]))
                missingLine(lines.count());
        Question q;
        q.text = block[0].toString();
        for (int v = 0; v < 3; ++v)
            q.variants[v] = block[1 + v].toString();
        q.right = quint8(strToInt(block[4].toString()) & 0xFF);
        test.questions.append(std::move(q));
    }
    return test;
}

TestFile readTest(const QString& path) {
    const textfile::RawText raw = textfile::readFileText(path);
    return parseTest(raw.text);
}

QString testFilePath(const QString& folder, int number) {
    return QDir(folder).filePath(QStringLiteral("Test_%1.tr").arg(number));
}

Discovery discoverTests(const QString& folder, const std::function<void()>& perFile) {
    Discovery found;
    for (int n = 0; n < INT_MAX; ++n) {
        const QString path = testFilePath(folder, n);
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            break;
        if (perFile)
            perFile();
        try {
            const textfile::RawText raw = textfile::readFileText(path);
            textfile::LineCursor cursor(raw.text);
            QStringView title;
            if (cursor.next(title))
                found.entries.append({n, title.toString()});
        } catch (const PlatformError& e) {
            found.error = e.message();
            break;
        }
    }
    return found;
}

} // namespace quiz
