// Any bytes through one of the question-bank importers (chosen at build time): no crash, no
// error but the importer's own, and every question taken in fits a test file: one line per text,
// no text our reader would take for a separator, a right variant of 1 to 3, and written as a
// test file it reads back as the same questions.
#include "QuestionExchange.h"
#include "TestFile.h"
#include "TextFile.h"

#include <cstdlib>

namespace {

bool fitsOneLine(const QString& s) {
    return !s.contains(QChar(0)) && !s.contains(u'\r') && !s.contains(u'\n') && s != quiz::QuestionSeparator;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    quiz::ImportResult result;
    try {
        result = quiz::importQuestions(quiz::ExchangeFormat::BROVINTA_EXCHANGE_FORMAT, bytes);
    } catch (const quiz::ExchangeError&) {
        return 0;
    }
    if (result.questions.size() > quiz::MaxQuestions || !fitsOneLine(result.category))
        std::abort();
    for (const quiz::Question& q : result.questions) {
        if (q.right < 1 || q.right > 3 || !fitsOneLine(q.text))
            std::abort();
        for (const QString& v : q.variants)
            if (!fitsOneLine(v))
                std::abort();
    }
    for (const quiz::SkippedQuestion& s : result.skipped)
        if (s.number < 1 || s.reason.isEmpty())
            std::abort();
    if (result.questions.isEmpty())
        return 0;
    const QByteArray file = quiz::encodeTestFile(QStringLiteral("t"), result.questions);
    quiz::LoadFault fault;
    const quiz::TestFile back = quiz::parseTest(file, fault);
    if (fault)
        std::abort();
    if (back.questions.size() != result.questions.size())
        std::abort();
    for (qsizetype i = 0; i < back.questions.size(); ++i) {
        const quiz::Question& a = back.questions[i];
        const quiz::Question& b = result.questions[i];
        if (a.text != b.text || a.variants != b.variants || a.right != b.right)
            std::abort();
    }
    return 0;
}
