// Any bytes through the test-file reader: no crash, only the two loading errors, and the same
// table as a plain reading over the whole list of lines (the reader itself streams the file and
// keeps only a window of lines), whatever the size of the pieces it reads, with no line break or
// NUL inside any text.
#include "PlatformErrors.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QBuffer>

#include <cstdlib>

namespace {

// Table or error text, by the book: every line after the title examined, five lines after a
// separator, the first missing line's index when a block runs past the end.
QString reference(const QByteArray& bytes, quiz::TestFile& out) {
    const QStringList lines = textfile::decode(bytes).lines;
    if (lines.isEmpty())
        return {};
    out.hasText = true;
    out.title = lines[0];
    for (qsizetype i = 1; i < lines.size() && out.questions.size() < quiz::MaxQuestions; ++i) {
        if (lines[i] != quiz::QuestionSeparator)
            continue;
        if (i + 5 >= lines.size())
            return EListError(int(lines.size())).message();
        quiz::Question q;
        q.text = lines[i + 1];
        for (int v = 0; v < 3; ++v)
            q.variants[v] = lines[i + 2 + v];
        try {
            q.right = quint8(strToInt(lines[i + 5]) & 0xFF);
        } catch (const PlatformError& e) {
            return e.message();
        }
        out.questions.append(q);
    }
    return {};
}

bool clean(const QString& s) {
    return !s.contains(QChar(0)) && !s.contains(u'\r') && !s.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Pieces as small as one byte put every line end and every character across a boundary.
    const qsizetype chunk = size == 0 ? 1 : qsizetype(data[0] % 7 + 1);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    quiz::LoadFault fault;
    quiz::TestFile test = quiz::readTest(buffer, fault, nullptr, chunk);
    QString error;
    try {
        if (fault)
            fault.raise();
    } catch (const PlatformError& e) {
        error = e.message();
    }
    quiz::LoadFault wholeFault;
    const quiz::TestFile whole = quiz::parseTest(bytes, wholeFault);
    if (wholeFault.kind != fault.kind || whole.questions.size() != test.questions.size())
        std::abort();
    quiz::TestFile expected;
    const QString expectedError = reference(bytes, expected);
    if (error != expectedError)
        std::abort();
    if (!error.isEmpty())
        return 0;
    if (test.hasText != expected.hasText || test.title != expected.title ||
        test.questions.size() != expected.questions.size() || test.questions.size() > quiz::MaxQuestions)
        std::abort();
    for (qsizetype i = 0; i < test.questions.size(); ++i) {
        const quiz::Question& a = test.questions[i];
        const quiz::Question& b = expected.questions[i];
        if (a.text != b.text || a.variants != b.variants || a.right != b.right)
            std::abort();
        if (!clean(a.text) || !clean(a.variants[0]) || !clean(a.variants[1]) || !clean(a.variants[2]))
            std::abort();
    }
    if (!clean(test.title))
        std::abort();
    return 0;
}
