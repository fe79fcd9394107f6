/*
 * Writes questions as Aiken text and reads Aiken text back into an ImportResult. Export gives each
 * question with a right variant one text line, three variants lettered A to C and an ANSWER line.
 * Import gathers a question's text and lettered options line by line until an ANSWER line hands
 * them to takeOptions; a question left without one is listed as skipped.
 */
#include "ExchangeShared.h"

#include <QRegularExpression>

namespace quiz {
using namespace exchange;

namespace {

// An option line, already trimmed: one capital letter, a dot or parenthesis, then at least one
// blank, as in "B) Paris".
const QRegularExpression& aikenOption() {
    static const QRegularExpression option(QStringLiteral("^([A-Z])[.)]\\s+(.*)$"));
    return option;
}

const QRegularExpression& aikenAnswer() {
    static const QRegularExpression answer(QStringLiteral("^ANSWER:\\s*(\\S*)\\s*$"));
    return answer;
}

} // namespace

QByteArray exportAiken(const QList<Question>& all, int* left) {
    const QList<Question> questions = exportable(all, left);
    QString out;
    for (const Question& q : questions) {
        out += oneLine(q.text) + u'\n';
        for (int v = 0; v < 3; ++v)
            out += QStringLiteral("%1. %2\n").arg(QChar(u'A' + v)).arg(oneLine(q.variants[v]));
        // right 1 to 3 becomes A to C; right 2 gives "ANSWER: B".
        out += QStringLiteral("ANSWER: %1\n\n").arg(QChar(u'A' + q.right - 1));
    }
    return out.toUtf8();
}

ImportResult importAiken(const QByteArray& bytes, const ImportOptions& importOptions) {
    ImportResult result;
    const QStringList lines = decodeAny(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    int number = 0;
    QString text;
    QList<QPair<QChar, QString>> options;
    bool picture = false;
    // Closes a question that never got its ANSWER line, still counting it so that numbers follow
    // the file.
    const auto pendingLost = [&] {
        picture = false;
        if (!text.isEmpty() || !options.isEmpty())
            skip(result, ++number, {}, text, QStringLiteral("нет строки \"ANSWER:\""));
        text.clear();
        options.clear();
    };
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (const auto m = aikenAnswer().match(line); m.hasMatch()) {
            ++number;
            const QString letter = m.captured(1);
            int right = 0;
            // With a repeated letter, the last option carrying it is taken as right.
            for (qsizetype i = 0; i < options.size(); ++i)
                if (letter.size() == 1 && options[i].first == letter[0])
                    right = int(i + 1);
            // An unknown letter gets its own reason only when the option count would pass;
            // otherwise takeOptions reports the count.
            const bool countFits = options.size() == 3 || (options.size() > 3 && importOptions.keepThree);
            if (right == 0 && countFits) {
                skip(result, number, {}, text,
                     QStringLiteral("ответ \"%1\" не назван среди вариантов").arg(letter));
            } else {
                QList<Option> found;
                for (qsizetype i = 0; i < options.size(); ++i)
                    found.append({options[i].second, i + 1 == right});
                takeOptions(result, number, {}, text, found, importOptions, picture);
            }
            picture = false;
            text.clear();
            options.clear();
            continue;
        }
        // A lettered line before any question text is read as text, not as an option.
        if (const auto m = aikenOption().match(line); m.hasMatch() && !text.isEmpty()) {
            picture = picture || refersToPicture(line);
            options.append({m.captured(1)[0], oneLine(m.captured(2))});
            continue;
        }
        // Text after options means the earlier question ended without an ANSWER line.
        if (!options.isEmpty())
            pendingLost();
        picture = picture || refersToPicture(line);
        text = text.isEmpty() ? oneLine(line) : text + u' ' + oneLine(line);
    }
    pendingLost();
    noQuestions(result);
    return result;
}

} // namespace quiz
