/*
 * Writes questions as GIFT text and reads GIFT text back into an ImportResult. Import splits the
 * file into chunks parted by blank lines, takes a $CATEGORY line as the category, and turns each
 * other chunk into a GiftText, which undoes backslash escapes but remembers which characters were
 * escaped, so that markup is found only among unescaped ones. giftQuestion then peels off the
 * optional ::name:: and [format], finds the braced answer block, lets giftKind reject every kind
 * but multiple choice, reads weights and feedback, and hands the options to takeOptions. Export
 * writes one chunk per question in that same shape.
 */
#include "ExchangeShared.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace quiz {
using namespace exchange;

namespace {

// The characters GIFT treats as markup; a backslash before one of them, or before another
// backslash, makes it literal.
constexpr QStringView GiftSpecial = u"~=#{}:";

QString giftEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || GiftSpecial.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

// A GIFT text with its escapes taken out: each character knows whether it was escaped, so
// that an escaped '=' or '}' is never taken for markup.
struct GiftText {
    QString chars;
    std::vector<bool> escaped;

    // Only an escaped backslash, an escaped special character and \n are escapes; any other
    // backslash, and a trailing one, stays as a plain unescaped character. Example: "a\=b" gives
    // chars "a=b" with only the '=' marked escaped.
    static GiftText of(QStringView raw) {
        GiftText t;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            QChar c = raw[i];
            bool esc = false;
            if (c == u'\\' && i + 1 < raw.size()) {
                const QChar next = raw[i + 1];
                if (next == u'\\' || GiftSpecial.contains(next)) {
                    c = next;
                    esc = true;
                    ++i;
                } else if (next == u'n') {
                    c = u'\n';
                    esc = true;
                    ++i;
                }
            }
            t.chars += c;
            t.escaped.push_back(esc);
        }
        return t;
    }
    qsizetype size() const { return chars.size(); }
    // Bounds-checked, so callers may probe past the end, as findPair and the "::" test in
    // giftQuestion do.
    bool isMark(qsizetype i, QChar c) const { return i < size() && chars[i] == c && !escaped[i]; }
    qsizetype find(QChar c, qsizetype from = 0) const {
        for (qsizetype i = from; i < size(); ++i)
            if (isMark(i, c))
                return i;
        return -1;
    }
    qsizetype findPair(QChar a, QChar b, qsizetype from = 0) const {
        for (qsizetype i = from; i + 1 < size(); ++i)
            if (isMark(i, a) && isMark(i + 1, b))
                return i;
        return -1;
    }
    // Clamps the range to the text: a negative n means up to the end, and a start at or past the
    // end gives an empty text.
    GiftText mid(qsizetype from, qsizetype n = -1) const {
        GiftText t;
        if (from >= size())
            return t;
        if (n < 0 || from + n > size())
            n = size() - from;
        t.chars = chars.mid(from, n);
        t.escaped.assign(escaped.begin() + from, escaped.begin() + from + n);
        return t;
    }
    // Only unescaped whitespace is trimmed, so an escaped \n at either end stays.
    GiftText trimmed() const {
        qsizetype a = 0, b = size();
        while (a < b && chars[a].isSpace() && !escaped[a])
            ++a;
        while (b > a && chars[b - 1].isSpace() && !escaped[b - 1])
            --b;
        return mid(a, b - a);
    }
};

struct GiftAnswer {
    QChar mark; // '=' or '~'
    GiftText text;
};

// The question's kind as Moodle's GIFT reader would see it, or empty for multiple choice.
QString giftKind(const GiftText& block, QList<GiftAnswer>& answers) {
    const GiftText body = block.trimmed();
    if (body.size() == 0)
        return QStringLiteral("эссе");
    if (body.isMark(0, u'#'))
        return QStringLiteral("числовой ответ");
    // The text before any '#' decides true/false: "T", "F", "TRUE" or "FALSE" in any letter case.
    const QString word = body.mid(0, body.find(u'#') < 0 ? -1 : body.find(u'#')).trimmed().chars.toUpper();
    if (word == u"T" || word == u"F" || word == u"TRUE" || word == u"FALSE")
        return QStringLiteral("верно/неверно");
    // '-' and '>' have no escape here, so any "->" in the block marks a matching question.
    if (body.findPair(u'-', u'>') >= 0)
        return QStringLiteral("на соответствие");
    bool wrongs = false;
    // Each unescaped '=' or '~' starts an answer that runs up to the next such mark; text before
    // the first mark is dropped. A block without any '~' has only '=' answers and is taken as
    // short answer.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (!body.isMark(i, u'=') && !body.isMark(i, u'~'))
            continue;
        if (body.isMark(i, u'~'))
            wrongs = true;
        answers.append({body.chars[i], {}});
        qsizetype end = i + 1;
        while (end < body.size() && !body.isMark(end, u'=') && !body.isMark(end, u'~'))
            ++end;
        answers.back().text = body.mid(i + 1, end - i - 1);
        i = end - 1;
    }
    if (answers.isEmpty())
        return QStringLiteral("нет вариантов ответа");
    if (!wrongs)
        return QStringLiteral("короткий ответ");
    return {};
}

void giftQuestion(ImportResult& result, int number, const GiftText& chunk, const ImportOptions& options) {
    GiftText rest = chunk.trimmed();
    QString name;
    // Without a closing "::" the name stays empty and the opening colons remain part of the text.
    if (rest.isMark(0, u':') && rest.isMark(1, u':')) {
        const qsizetype end = rest.findPair(u':', u':', 2);
        if (end >= 0) {
            name = joinLines(rest.mid(2, end - 2).chars).trimmed();
            rest = rest.mid(end + 2).trimmed();
        }
    }
    bool html = false;
    // Only [html] changes how texts are read; the other format tags are simply removed.
    static const QRegularExpression format(QStringLiteral("^\\[(html|plain|moodle|markdown)\\]"));
    if (const auto m = format.match(rest.chars); m.hasMatch()) {
        html = m.captured(1) == u"html";
        rest = rest.mid(m.capturedLength());
    }
    const auto plain = [html](const GiftText& t) { return html ? htmlToText(t.chars) : joinLines(t.chars); };
    const qsizetype open = rest.find(u'{');
    if (open < 0) {
        skip(result, number, name, plain(rest), QStringLiteral("описание без вариантов ответа"));
        return;
    }
    // The first unescaped '}' ends the block, so a brace inside an answer must be escaped.
    const qsizetype close = rest.find(u'}', open + 1);
    if (close < 0) {
        skip(result, number, name, plain(rest.mid(0, open)), QStringLiteral("нет закрывающей скобки \"}\""));
        return;
    }
    QString text = plain(rest.mid(0, open));
    const QString after = plain(rest.mid(close + 1));
    if (!after.isEmpty()) // the missing-word form: the blank stands where the answers were
        text = (text + QStringLiteral(" _____ ") + after).trimmed();
    GiftText block = rest.mid(open + 1, close - open - 1);
    // Four unescaped '#' in a row start the general feedback, which is cut off before the answers
    // are read.
    if (const qsizetype general = block.findPair(u'#', u'#');
        general >= 0 && block.findPair(u'#', u'#', general + 2) == general + 2)
        block = block.mid(0, general);
    QList<GiftAnswer> answers;
    if (const QString kind = giftKind(block, answers); !kind.isEmpty()) {
        skip(result, number, name, text, QStringLiteral("вопрос не с выбором ответа (%1)").arg(kind));
        return;
    }
    QList<Option> found;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        GiftText a = answers[i].text;
        // Feedback after an answer's first unescaped '#' is dropped.
        if (const qsizetype fb = a.find(u'#'); fb >= 0)
            a = a.mid(0, fb);
        a = a.trimmed();
        bool right = answers[i].mark == u'=';
        // A weight overrides the mark: %100% makes the answer right and %0% wrong, so
        // "~%100%Paris" gives a right "Paris". Any other weight, an unreadable one or a missing
        // closing '%' skips the whole question.
        if (a.isMark(0, u'%')) {
            const qsizetype end = a.find(u'%', 1);
            bool ok = false;
            const double weight = end > 0 ? a.mid(1, end - 1).chars.toDouble(&ok) : 0;
            if (!ok || (weight != 0 && weight != 100)) {
                skip(result, number, name, text, QStringLiteral("варианты с частичными баллами"));
                return;
            }
            right = weight == 100;
            a = a.mid(end + 1).trimmed();
        }
        found.append({plain(a), right});
    }
    // The picture test looks at the whole unescaped chunk, name and answers included.
    takeOptions(result, number, name, text, found, options, refersToPicture(chunk.chars));
}

} // namespace

QByteArray exportGift(const QString& title, const QList<Question>& all, int* left) {
    const QList<Question> questions = exportable(all, left);
    QString out;
    // A comment line must not run into the next line, whatever the title holds.
    out += QStringLiteral("// %1\n\n").arg(oneLine(title));
    QString category = oneLine(title);
    // Doubling each '/' keeps a slash in the title from being read as another level of the
    // category path.
    out += QStringLiteral("$CATEGORY: $course$/top/%1\n\n").arg(category.replace(u'/', QStringLiteral("//")));
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // "->" in an answer would make Moodle read a matching question, and GIFT has no escape
        // for it: such a question goes out as HTML, where '>' is an entity.
        const bool html = q.text.contains(QLatin1String("->")) ||
                          std::any_of(q.variants.begin(), q.variants.end(),
                                      [](const QString& v) { return v.contains(QLatin1String("->")); });
        // In HTML mode toHtmlEscaped first turns '>' into an entity, removing the "->", and GIFT
        // escaping is applied after it.
        const auto text = [html](const QString& t) { return giftEscaped(html ? t.toHtmlEscaped() : t); };
        // Questions are named by their position in the exported list, counted from 1, not by their
        // place in `all`.
        out += QStringLiteral("::%1::%2%3 {\n")
                   .arg(giftEscaped(questionName(int(i + 1))), html ? QStringLiteral("[html]") : QString(),
                        text(q.text));
        for (int v = 0; v < 3; ++v)
            out += QStringLiteral("\t%1%2\n")
                       .arg(QChar(v + 1 == q.right ? u'=' : u'~'))
                       .arg(text(q.variants[v]));
        // The blank line after '}' is what import relies on to part one question from the next.
        out += QStringLiteral("}\n\n");
    }
    return out.toUtf8();
}

ImportResult importGift(const QByteArray& bytes, const ImportOptions& options) {
    ImportResult result;
    QStringList lines = decodeAny(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    // Blank lines part the questions; a comment line is not part of anything.
    QList<QStringList> chunks{{}};
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        // Any line beginning with "//" is dropped, even one inside a question.
        if (t.startsWith(QLatin1String("//")))
            continue;
        if (t.isEmpty()) {
            if (!chunks.back().isEmpty())
                chunks.append(QStringList());
            continue;
        }
        chunks.back().append(line);
    }
    int number = 0;
    for (QStringList& chunk : chunks) {
        if (chunk.isEmpty())
            continue;
        // "$CATEGORY:" is ten characters long; a later category line replaces an earlier one, and
        // a chunk holding only a category uses no question number.
        if (chunk.first().trimmed().startsWith(QLatin1String("$CATEGORY:"))) {
            result.category = lastCategory(chunk.first().trimmed().mid(10).trimmed());
            chunk.removeFirst();
            if (chunk.isEmpty())
                continue;
        }
        giftQuestion(result, ++number, GiftText::of(chunk.join(u'\n')), options);
    }
    noQuestions(result);
    return result;
}

} // namespace quiz
