/*
 * Moves questions between the program's test files and three exchange formats: Moodle XML, GIFT
 * and Aiken. Export keeps only questions with a right variant (exportable), flattens their texts
 * with oneLine and writes the chosen format as bytes. Import decodes the bytes and splits them
 * into questions by format. Each question's answers become Option values that pass through
 * takeOptions, threeVariants and take. These either file the question into ImportResult::questions
 * or record it in skipped with a reason, sometimes adding notes. readQuestionFile bounds what
 * import may read, and writeNewTest saves questions as a new numbered test under the numbering
 * lock.
 */
#include "QuestionExchange.h"

#include "AnsiString.h"
#include "LockFile.h"
#include "TeacherAccess.h"
#include "TestCatalog.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quiz {
namespace {

// Largest file readQuestionFile accepts, 16 MiB. One byte more is read so that a file of exactly
// this size can be told from a larger one.
constexpr qint64 MaxQuestionFileBytes = 16 * 1024 * 1024;
// Characters of a name or text shown in skip and note lists before the ellipsis.
constexpr int NameShown = 40;

// right is a 1-based index into the three variants, so 0 or anything above 3 leaves the question
// without a usable answer.
bool hasRightVariant(const Question& q) {
    return q.right >= 1 && q.right <= 3;
}

// Returns only questions with a right variant, with text and variants flattened. When left is
// given, it receives the number dropped: 10 questions in and 8 out gives 2.
QList<Question> exportable(const QList<Question>& questions, int* left) {
    QList<Question> out;
    for (const Question& q : questions) {
        if (!hasRightVariant(q))
            continue;
        // Control characters have no place in XML 1.0 and none in a line of a test file either.
        Question clean = q;
        clean.text = oneLine(q.text);
        for (QString& v : clean.variants)
            v = oneLine(v);
        out.append(std::move(clean));
    }
    if (left)
        *left = int(questions.size() - out.size());
    return out;
}

// Exported names follow the position in the exported list, so dropped questions leave no gaps in
// the numbering.
QString questionName(int number) {
    return QStringLiteral("Вопрос %1").arg(number);
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Line breaks with the blanks around them become one blank; other whitespace is kept, so that
// our own one-line texts come back exactly as they went out.
QString joinLines(const QString& text) {
    // For example, "a \n\n b" becomes "a b", and oneLine then removes control characters and trims
    // the ends.
    static const QRegularExpression lineBreak(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString out = text;
    out.replace(lineBreak, QStringLiteral(" "));
    return oneLine(out);
}

// Replaces numeric character references and a short list of named entities. Anything else stays
// exactly as written: an unknown name, or a code that is zero, a surrogate or above U+10FFFF. The
// text between matches is copied unchanged.
QString decodeEntities(const QString& text) {
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    QString out;
    qsizetype from = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(u'#')) {
            bool ok = false;
            // "#x41" and "#X41" read the hex digits after the x, and "#65" reads decimal digits
            // after the '#'. Both give 'A'.
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named = {
                {QStringLiteral("amp"), QStringLiteral("&")},
                {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},
                {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},
                {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("laquo"), QStringLiteral("«")},
                {QStringLiteral("raquo"), QStringLiteral("»")},
                {QStringLiteral("mdash"), QStringLiteral("—")},
                {QStringLiteral("ndash"), QStringLiteral("–")},
            };
            // An unknown name falls back to the whole match, so "&foo;" stays in the text.
            replacement = named.value(name, replacement);
        }
        out += replacement;
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The visible text of an HTML fragment, as one line.
QString htmlToText(const QString& html) {
    // Block and break tags become newlines before all other tags are removed, so
    // "<p>a</p><p>b</p>" ends as "a b", not "ab". Entities are decoded only after tags are gone,
    // so "&lt;b&gt;" survives as visible text.
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|p|/div|div|/li|li)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.replace(breaks, QStringLiteral("\n"));
    text.replace(tags, QString());
    return joinLines(decodeEntities(text));
}

// The name is preferred to the text. A 50-character name is cut to its first 40 characters plus an
// ellipsis.
QString shortName(const QString& name, const QString& text) {
    const QString shown = name.isEmpty() ? text : name;
    return shown.size() > NameShown ? shown.left(NameShown) + QStringLiteral("…") : shown;
}

// Checks a question that reached us whole and files it, or lists it as skipped.
void take(ImportResult& result, int number, const QString& name, Question q) {
    // Flattening here too means the separator check below sees the final one-line text, whatever
    // the source.
    q.text = oneLine(q.text);
    for (QString& v : q.variants)
        v = oneLine(v);
    const auto isSeparator = [](const QString& s) { return s == QuestionSeparator; };
    // A text equal to the separator would be read back from the test file as the boundary between
    // two questions.
    if (isSeparator(q.text) || std::any_of(q.variants.begin(), q.variants.end(), isSeparator)) {
        result.skipped.append({number, shortName(name, q.text),
                               QStringLiteral("текст совпадает с разделителем вопросов \"__________\"")});
        return;
    }
    // The capacity check comes after the separator check. Once the test is full, every further
    // question is skipped with the limit as its reason.
    if (result.questions.size() >= MaxQuestions) {
        result.skipped.append({number, shortName(name, q.text),
                               QStringLiteral("в тесте не больше %1 вопросов").arg(MaxQuestions)});
        return;
    }
    result.questions.append(std::move(q));
}

// Unlike take, skip flattens name and text itself, because callers pass them as read from the
// file.
void skip(ImportResult& result, int number, const QString& name, const QString& text, const QString& reason) {
    result.skipped.append({number, shortName(oneLine(name), oneLine(text)), reason});
}

QString optionCountReason(qsizetype count) {
    return QStringLiteral("вариантов ответа %1, а нужно ровно три").arg(count);
}

QString rightCountReason(int rights) {
    return rights == 0 ? QStringLiteral("нет правильного варианта")
                       : QStringLiteral("правильных вариантов %1, а нужен ровно один").arg(rights);
}

// An answer as the file gives it, its markup already gone.
struct Option {
    QString text;
    bool right = false;
};

// Picks the three variants of a question from its options: three with one right as they are,
// four or more with one right cut to the right one and the first two wrong ones when the options
// ask for it. Returns the reason to skip the question, else empty; `shortened` tells of a cut.
QString threeVariants(const QList<Option>& options, const ImportOptions& importOptions, Question& q,
                      bool& shortened) {
    // The count check runs before the right-answer check, so two options with no right one are
    // reported by their count.
    shortened = false;
    const auto rights =
        int(std::count_if(options.begin(), options.end(), [](const Option& o) { return o.right; }));
    // Exactly three options pass, and more pass only with keepThree. For example, four options
    // without keepThree are skipped as four.
    if (options.size() < 3 || (options.size() > 3 && !importOptions.keepThree))
        return optionCountReason(options.size());
    if (rights != 1)
        return rightCountReason(rights);
    // Indexes are taken in file order: the one right option wherever it stands, and the first two
    // wrong ones. For W R W W this gives 0, 1, 2, and for W W W R it gives 0, 1, 3. With one right
    // option and at least three options, there are always exactly three indexes.
    QList<qsizetype> taken;
    int wrong = 0;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].right) {
            taken << i;
        } else if (wrong < 2) {
            taken << i;
            ++wrong;
        }
    }
    for (int v = 0; v < 3; ++v) {
        const Option& o = options[taken[v]];
        // The number reported is the option's 1-based place in the file, not among the three kept.
        if (o.text.trimmed().isEmpty())
            return QStringLiteral("вариант ответа %1 пустой").arg(taken[v] + 1);
        q.variants[v] = o.text;
        // right becomes the place among the three kept, so in W W W R the right option lands third
        // and right is 3.
        if (o.right)
            q.right = quint8(v + 1);
    }
    shortened = options.size() > 3;
    return {};
}

QString shortenedNote(qsizetype options) {
    return QStringLiteral("сокращён до трёх вариантов: правильный и два первых неправильных из %1")
        .arg(options);
}

// A text of the file (markup and all) that shows a picture the test file cannot hold.
bool refersToPicture(QStringView raw) {
    // Checked on the raw text, because the tag is gone once markup is stripped.
    return raw.contains(QLatin1String("<img"), Qt::CaseInsensitive) ||
           raw.contains(QLatin1String("@@PLUGINFILE@@"));
}

const QString& pictureNote() {
    static const QString note =
        QStringLiteral("текст ссылается на рисунок; рисунок не перенесён, вопрос взят без него");
    return note;
}

// Moodle's question types by their Russian names in Moodle itself.
QString moodleTypeName(const QString& type) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("truefalse"), QStringLiteral("верно/неверно")},
        {QStringLiteral("shortanswer"), QStringLiteral("короткий ответ")},
        {QStringLiteral("numerical"), QStringLiteral("числовой ответ")},
        {QStringLiteral("essay"), QStringLiteral("эссе")},
        {QStringLiteral("matching"), QStringLiteral("на соответствие")},
        {QStringLiteral("randomsamatch"), QStringLiteral("случайный вопрос на соответствие")},
        {QStringLiteral("description"), QStringLiteral("описание")},
        {QStringLiteral("cloze"), QStringLiteral("вложенные ответы")},
        {QStringLiteral("multianswer"), QStringLiteral("вложенные ответы")},
        {QStringLiteral("calculated"), QStringLiteral("вычисляемый")},
        {QStringLiteral("calculatedsimple"), QStringLiteral("простой вычисляемый")},
        {QStringLiteral("calculatedmulti"), QStringLiteral("множественный вычисляемый")},
        {QStringLiteral("ddwtos"), QStringLiteral("перетаскивание в текст")},
        {QStringLiteral("gapselect"), QStringLiteral("выбор пропущенных слов")},
        {QStringLiteral("ddimageortext"), QStringLiteral("перетаскивание на изображение")},
        {QStringLiteral("ddmarker"), QStringLiteral("перетаскивание маркеров")},
        {QStringLiteral("ordering"), QStringLiteral("упорядочивание")},
        {QStringLiteral("random"), QStringLiteral("случайный вопрос")},
    };
    // An unknown type gets a generic label. A non-empty type is added in brackets, so the teacher
    // also sees the raw name, for example "эссе (essay)".
    const QString name = names.value(type, QStringLiteral("неизвестный тип"));
    return type.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, type);
}

// Takes a question whose options the file gave, cutting or skipping it as threeVariants says, and
// notes what the teacher should know of it.
void takeOptions(ImportResult& result, int number, const QString& name, const QString& text,
                 const QList<Option>& options, const ImportOptions& importOptions, bool picture) {
    Question q;
    q.text = text;
    bool shortened = false;
    if (const QString reason = threeVariants(options, importOptions, q, shortened); !reason.isEmpty()) {
        skip(result, number, name, text, reason);
        return;
    }
    // take can still refuse the question (separator text or a full test). Comparing sizes tells
    // whether it was filed, and notes are added only for filed questions.
    const qsizetype before = result.questions.size();
    take(result, number, name, std::move(q));
    if (result.questions.size() == before)
        return;
    if (shortened)
        result.notes.append({number, shortName(oneLine(name), oneLine(text)), shortenedNote(options.size())});
    if (picture)
        result.notes.append({number, shortName(oneLine(name), oneLine(text)), pictureNote()});
}

// Text of any bytes: the byte-order mark decides; without one, valid UTF-8 is UTF-8 and
// anything else is Windows-1251, as our own test files are.
QString decodeAny(const QByteArray& bytes) {
    // With a mark, textfile::decodeText chooses the decoding. Without one, a stateless UTF-8
    // decode runs, and any invalid sequence sends the whole file to the code page decoder.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return textfile::decodeText(bytes).text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = ansi::toUnicode(bytes);
    return text;
}

// Throws only when nothing was recognised at all. A file whose questions were all skipped still
// returns, so the reasons can be shown.
void noQuestions(const ImportResult& result) {
    if (result.questions.isEmpty() && result.skipped.isEmpty())
        throw ExchangeError(QStringLiteral("В файле не найдено ни одного вопроса."));
}

// ----------------------------------------------------------------------------------------------
// GIFT

constexpr QStringView GiftSpecial = u"~=#{}:";

// A backslash goes before each backslash and each special character, so "a=b" becomes "a\=b".
// GiftText::of undoes exactly this.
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
    // chars and escaped always have the same length, and escaped[i] tells whether chars[i] came
    // from a backslash sequence.
    QString chars;
    std::vector<bool> escaped;

    // A backslash before a special character or another backslash yields that character, marked as
    // escaped. "\n" yields a newline, also marked, so trimmed keeps it. Any other backslash,
    // including one at the end, stays an ordinary character. For example, "a\=b" gives "a=b" with
    // only the '=' escaped.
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
    // An index past the end is never a mark, so callers can probe i + 1 without a bounds check.
    bool isMark(qsizetype i, QChar c) const { return i < size() && chars[i] == c && !escaped[i]; }
    qsizetype find(QChar c, qsizetype from = 0) const {
        for (qsizetype i = from; i < size(); ++i)
            if (isMark(i, c))
                return i;
        return -1;
    }
    // Finds two adjacent unescaped marks, such as "::" or "->", starting at from.
    qsizetype findPair(QChar a, QChar b, qsizetype from = 0) const {
        for (qsizetype i = from; i + 1 < size(); ++i)
            if (isMark(i, a) && isMark(i + 1, b))
                return i;
        return -1;
    }
    // A from at or past the end gives an empty text. A negative n, or one running past the end, is
    // clamped to the rest.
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
    // Only unescaped whitespace is trimmed, so an escaped newline at either end stays.
    GiftText trimmed() const {
        qsizetype a = 0, b = size();
        while (a < b && chars[a].isSpace() && !escaped[a])
            ++a;
        while (b > a && chars[b - 1].isSpace() && !escaped[b - 1])
            --b;
        return mid(a, b - a);
    }
};

// One answer of a GIFT block: its leading mark and the text up to the next unescaped '=' or '~'.
struct GiftAnswer {
    QChar mark; // '=' or '~'
    GiftText text;
};

// The question's kind as Moodle's GIFT reader would see it, or empty for multiple choice.
QString giftKind(const GiftText& block, QList<GiftAnswer>& answers) {
    // The order of the tests matters. "{T#good}" is true/false because the part before the first
    // unescaped '#' is "T". "{=a->b}" is matching before any answer is collected.
    const GiftText body = block.trimmed();
    if (body.size() == 0)
        return QStringLiteral("эссе");
    if (body.isMark(0, u'#'))
        return QStringLiteral("числовой ответ");
    // The word is only the part before any feedback '#'. With no '#', the whole body is taken.
    const QString word = body.mid(0, body.find(u'#') < 0 ? -1 : body.find(u'#')).trimmed().chars.toUpper();
    if (word == u"T" || word == u"F" || word == u"TRUE" || word == u"FALSE")
        return QStringLiteral("верно/неверно");
    if (body.findPair(u'-', u'>') >= 0)
        return QStringLiteral("на соответствие");
    bool wrongs = false;
    // Each unescaped '=' or '~' starts an answer that runs up to the next such mark. Text before
    // the first mark is ignored.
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
        // Resumes just before the next mark, so the loop's increment lands on it.
        i = end - 1;
    }
    if (answers.isEmpty())
        return QStringLiteral("нет вариантов ответа");
    // Answers marked only with '=' and none with '~' make a short answer, not multiple choice.
    if (!wrongs)
        return QStringLiteral("короткий ответ");
    return {};
}

void giftQuestion(ImportResult& result, int number, const GiftText& chunk, const ImportOptions& options) {
    GiftText rest = chunk.trimmed();
    QString name;
    // The name lies between a leading "::" and the next "::". With no closing pair, the name stays
    // empty and the text is kept whole.
    if (rest.isMark(0, u':') && rest.isMark(1, u':')) {
        const qsizetype end = rest.findPair(u':', u':', 2);
        if (end >= 0) {
            name = joinLines(rest.mid(2, end - 2).chars).trimmed();
            rest = rest.mid(end + 2).trimmed();
        }
    }
    bool html = false;
    // Only a tag at the very start counts. Just "[html]" sends texts through htmlToText; the
    // others go through joinLines.
    static const QRegularExpression format(QStringLiteral("^\\[(html|plain|moodle|markdown)\\]"));
    if (const auto m = format.match(rest.chars); m.hasMatch()) {
        html = m.captured(1) == u"html";
        rest = rest.mid(m.capturedLength());
    }
    const auto plain = [html](const GiftText& t) { return html ? htmlToText(t.chars) : joinLines(t.chars); };
    // The first unescaped '{' opens the answers and the first unescaped '}' after it closes them.
    // Escaped braces stay part of the text.
    const qsizetype open = rest.find(u'{');
    if (open < 0) {
        skip(result, number, name, plain(rest), QStringLiteral("описание без вариантов ответа"));
        return;
    }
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
    // A general feedback is cut off only at four adjacent unescaped '#' marks, "####". Two lone
    // "##" pairs elsewhere do not count.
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
        // Feedback after an unescaped '#' in an answer is dropped.
        if (const qsizetype fb = a.find(u'#'); fb >= 0)
            a = a.mid(0, fb);
        a = a.trimmed();
        bool right = answers[i].mark == u'=';
        // "%100%" makes an answer right and "%0%" makes it wrong, whatever its mark. Any other
        // weight, or a '%' with no closing one, skips the whole question; "~%50%x" is skipped.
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
    // Pictures are looked for in the whole raw chunk, so a tag in any answer counts.
    takeOptions(result, number, name, text, found, options, refersToPicture(chunk.chars));
}

// ----------------------------------------------------------------------------------------------
// Moodle XML

struct XmlNode {
    // A parsed element: its name, its attributes, all its character data joined, and its child
    // elements in document order.
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<XmlNode> children;

    // Returns the first child with that name, or nullptr.
    const XmlNode* child(QStringView n) const {
        for (const XmlNode& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    // The text of <n><text>...</text></n>, as plain text by the element's format.
    QString textOf(QStringView n) const {
        const XmlNode* c = child(n);
        if (!c)
            return {};
        const XmlNode* t = c->child(u"text");
        const QString raw = t ? t->text : QString();
        // The format attribute is read from the outer element, not from <text>.
        return c->attributes.value(QStringLiteral("format")) == u"html" ? htmlToText(raw) : joinLines(raw);
    }
};

constexpr int MaxXmlDepth = 64;

[[noreturn]] void xmlFailure(const QXmlStreamReader& reader) {
    throw ExchangeError(QStringLiteral("Файл не является документом Moodle XML: %1 (строка %2).")
                            .arg(reader.errorString())
                            .arg(reader.lineNumber()));
}

// Reads the element the reader stands on, with everything inside it.
XmlNode readElement(QXmlStreamReader& reader, int depth) {
    // The recursion depth is bounded, so a deeply nested file throws instead of exhausting the
    // stack.
    if (depth > MaxXmlDepth)
        throw ExchangeError(
            QStringLiteral("Файл не является документом Moodle XML: слишком глубокая вложенность."));
    XmlNode node;
    node.name = reader.name().toString();
    node.attributes = reader.attributes();
    // Reads until the matching end element. Character data from before, between and after child
    // elements is concatenated into text. Running out of input first is a failure.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            node.children.append(readElement(reader, depth + 1));
        else if (reader.isCharacters())
            node.text += reader.text();
        else if (reader.isEndElement())
            return node;
    }
    xmlFailure(reader);
}

QString lastCategory(const QString& path) {
    // Moodle writes a slash inside a category name as two.
    QString name = path;
    // With "$course$/top/a/b//c", the doubled slash is hidden behind U+0001 while the path is
    // split, so the last part is "b\x01c", which is restored to "b/c".
    name.replace(QStringLiteral("//"), QString(QChar(0x1)));
    name = name.section(u'/', -1);
    name.replace(QChar(0x1), u'/');
    name = oneLine(name);
    // As a test's title it would be harmless, but a title is also the text of other lines (an
    // export's category, a question's text in a generated test): such a name names nothing, and
    // the test is named as a file without a category is.
    return name == QuestionSeparator ? QString() : name;
}

// Moodle keeps a picture as a <file> element beside the text that refers to it.
bool xmlRefersToPicture(const XmlNode& node) {
    // Searches the whole subtree, so a picture in any answer or its feedback counts.
    if (node.name == u"file" || refersToPicture(node.text))
        return true;
    return std::any_of(node.children.begin(), node.children.end(), xmlRefersToPicture);
}

void xmlQuestion(ImportResult& result, int number, const XmlNode& node, const ImportOptions& options) {
    const QString type = node.attributes.value(QStringLiteral("type")).toString();
    const QString name = node.textOf(u"name");
    const QString text = node.textOf(u"questiontext");
    if (type != u"multichoice") {
        skip(result, number, name, text,
             QStringLiteral("вопрос не с выбором ответа: %1").arg(moodleTypeName(type)));
        return;
    }
    const XmlNode* single = node.child(u"single");
    // Only "false" or "0" mean several answers. A missing <single> is taken as one answer.
    if (single && (single->text.trimmed() == u"false" || single->text.trimmed() == u"0")) {
        skip(result, number, name, text, QStringLiteral("выбор нескольких ответов"));
        return;
    }
    QList<Option> found;
    for (const XmlNode& a : node.children) {
        if (a.name != u"answer")
            continue;
        bool ok = false;
        const double fraction = a.attributes.value(QStringLiteral("fraction")).toDouble(&ok);
        if (!ok || (fraction != 0 && fraction != 100)) {
            skip(result, number, name, text, QStringLiteral("варианты с частичными баллами"));
            return;
        }
        const XmlNode* t = a.child(u"text");
        const QString raw = t ? t->text : QString();
        // Each answer's own format attribute decides how its text is read.
        const QString shown =
            a.attributes.value(QStringLiteral("format")) == u"html" ? htmlToText(raw) : joinLines(raw);
        found.append({shown, fraction == 100});
    }
    takeOptions(result, number, name, text, found, options, xmlRefersToPicture(node));
}

// ----------------------------------------------------------------------------------------------
// Aiken

const QRegularExpression& aikenOption() {
    // A capital letter, then '.' or ')', whitespace and the text, as in "B) Paris". The letter is
    // kept to match the ANSWER line.
    static const QRegularExpression option(QStringLiteral("^([A-Z])[.)]\\s+(.*)$"));
    return option;
}

const QRegularExpression& aikenAnswer() {
    // The ANSWER line may name any non-blank token, but only a single letter can match an option.
    static const QRegularExpression answer(QStringLiteral("^ANSWER:\\s*(\\S*)\\s*$"));
    return answer;
}

} // namespace

// ----------------------------------------------------------------------------------------------

QString freeTitle(const QString& title, const QStringList& used) {
    // Appends " (2)", " (3)" and so on to the original title until the name is unused. With "T"
    // and "T (2)" taken, the result is "T (3)".
    QString candidate = title;
    for (int n = 2; used.contains(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(title).arg(n);
    return candidate;
}

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Line and paragraph separators and tabs become blanks. Valid surrogate pairs are copied
        // whole. Other control characters and lone surrogates are dropped, and the result is
        // trimmed.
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

QByteArray exportMoodleXml(const QString& title, const QList<Question>& all, int* left) {
    const QList<Question> questions = exportable(all, left);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    const auto textElement = [&xml](const QString& element, const QString& text, bool html) {
        xml.writeStartElement(element);
        if (html)
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        // In html elements the text is HTML-escaped first, so a '<' reaches Moodle as text. The
        // writer escapes again for XML, and on import the reader and htmlToText undo both.
        xml.writeTextElement(QStringLiteral("text"), html ? htmlEscaped(text) : text);
        xml.writeEndElement();
    };

    // A category pseudo-question comes first, so an import by importMoodleXml gets the title back
    // through lastCategory.
    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
    QString category = title;
    // Slashes in the title are doubled so the path keeps it as one name. replace changes only the
    // local copy.
    textElement(QStringLiteral("category"),
                QStringLiteral("$course$/top/") + category.replace(u'/', QStringLiteral("//")), false);
    xml.writeEndElement();

    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        textElement(QStringLiteral("name"), questionName(int(i + 1)), false);
        textElement(QStringLiteral("questiontext"), q.text, true);
        textElement(QStringLiteral("generalfeedback"), QString(), true);
        xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1.0000000"));
        xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
        xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
        // Exactly one answer gets fraction 100: the one whose 1-based place equals right.
        for (int v = 0; v < 3; ++v) {
            xml.writeStartElement(QStringLiteral("answer"));
            xml.writeAttribute(QStringLiteral("fraction"),
                               v + 1 == q.right ? QStringLiteral("100") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
            xml.writeTextElement(QStringLiteral("text"), htmlEscaped(q.variants[v]));
            textElement(QStringLiteral("feedback"), QString(), true);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray exportGift(const QString& title, const QList<Question>& all, int* left) {
    const QList<Question> questions = exportable(all, left);
    QString out;
    // A comment line must not run into the next line, whatever the title holds.
    out += QStringLiteral("// %1\n\n").arg(oneLine(title));
    QString category = oneLine(title);
    // The title is flattened and its slashes doubled, as in the XML export, so lastCategory reads
    // it back.
    out += QStringLiteral("$CATEGORY: $course$/top/%1\n\n").arg(category.replace(u'/', QStringLiteral("//")));
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // "->" in an answer would make Moodle read a matching question, and GIFT has no escape
        // for it: such a question goes out as HTML, where '>' is an entity.
        const bool html = q.text.contains(QLatin1String("->")) ||
                          std::any_of(q.variants.begin(), q.variants.end(),
                                      [](const QString& v) { return v.contains(QLatin1String("->")); });
        // In HTML questions each text is HTML-escaped before GIFT escaping, so "->" goes out as
        // "-&gt;".
        const auto text = [html](const QString& t) { return giftEscaped(html ? t.toHtmlEscaped() : t); };
        out += QStringLiteral("::%1::%2%3 {\n")
                   .arg(giftEscaped(questionName(int(i + 1))), html ? QStringLiteral("[html]") : QString(),
                        text(q.text));
        for (int v = 0; v < 3; ++v)
            out += QStringLiteral("\t%1%2\n")
                       .arg(QChar(v + 1 == q.right ? u'=' : u'~'))
                       .arg(text(q.variants[v]));
        out += QStringLiteral("}\n\n");
    }
    return out.toUtf8();
}

QByteArray exportAiken(const QList<Question>& all, int* left) {
    const QList<Question> questions = exportable(all, left);
    QString out;
    for (const Question& q : questions) {
        // Aiken needs each part on one line, so text and variants are flattened again.
        out += oneLine(q.text) + u'\n';
        for (int v = 0; v < 3; ++v)
            out += QStringLiteral("%1. %2\n").arg(QChar(u'A' + v)).arg(oneLine(q.variants[v]));
        // right 1 to 3 maps to the letters A to C, and exportable has already removed every
        // question outside that range.
        out += QStringLiteral("ANSWER: %1\n\n").arg(QChar(u'A' + q.right - 1));
    }
    return out.toUtf8();
}

QByteArray exportQuestions(ExchangeFormat format, const QString& title, const QList<Question>& questions,
                           int* left) {
    // Aiken is also what any value outside the named formats produces.
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return exportMoodleXml(title, questions, left);
    case ExchangeFormat::Gift:
        return exportGift(title, questions, left);
    case ExchangeFormat::Aiken:
        break;
    }
    return exportAiken(questions, left);
}

// File suffix for a saved export, matching what exchangeFormatOf maps back.
QString exchangeExtension(ExchangeFormat format) {
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return QStringLiteral("xml");
    case ExchangeFormat::Gift:
        return QStringLiteral("gift");
    case ExchangeFormat::Aiken:
        break;
    }
    return QStringLiteral("txt");
}

ImportResult importMoodleXml(const QByteArray& bytes, const ImportOptions& options) {
    ImportResult result;
    QXmlStreamReader reader(bytes);
    // A document without a single element is refused, with the parser's error if it has one.
    if (!reader.readNextStartElement()) {
        if (reader.hasError())
            xmlFailure(reader);
        throw ExchangeError(QStringLiteral("Файл не является документом Moodle XML: в нём нет элементов."));
    }
    if (reader.name() != u"quiz")
        throw ExchangeError(
            QStringLiteral("Файл не является документом Moodle XML: корневой элемент <%1> вместо <quiz>.")
                .arg(reader.name().toString()));
    // The whole quiz element is read into memory, then the rest of the document is consumed, so a
    // syntax error after </quiz> still fails the import.
    const XmlNode quiz = readElement(reader, 0);
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        xmlFailure(reader);
    int number = 0;
    for (const XmlNode& node : quiz.children) {
        if (node.name != u"question")
            continue;
        // Category pseudo-questions set the category, and when there are several the last one
        // wins. They do not take a number.
        if (node.attributes.value(QStringLiteral("type")) == u"category") {
            if (const XmlNode* c = node.child(u"category"); c && c->child(u"text"))
                result.category = lastCategory(c->child(u"text")->text);
            continue;
        }
        // Only real questions are numbered, so skip and note numbers count question elements other
        // than categories.
        xmlQuestion(result, ++number, node, options);
    }
    noQuestions(result);
    return result;
}

ImportResult importGift(const QByteArray& bytes, const ImportOptions& options) {
    ImportResult result;
    // Splits on CR LF, CR or LF alike, so files from any platform give the same lines.
    QStringList lines = decodeAny(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    // Blank lines part the questions; a comment line is not part of anything.
    QList<QStringList> chunks{{}};
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        // A comment line is dropped without ending a chunk, so it cannot split a question in two.
        if (t.startsWith(QLatin1String("//")))
            continue;
        if (t.isEmpty()) {
            // A run of blank lines makes only one break, and leading blanks make none.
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
        if (chunk.first().trimmed().startsWith(QLatin1String("$CATEGORY:"))) {
            // Cuts off the 10 characters of "$CATEGORY:". A chunk holding only the category line
            // adds no question.
            result.category = lastCategory(chunk.first().trimmed().mid(10).trimmed());
            chunk.removeFirst();
            if (chunk.isEmpty())
                continue;
        }
        // Lines are joined with newlines, which joinLines or htmlToText later fold into blanks.
        giftQuestion(result, ++number, GiftText::of(chunk.join(u'\n')), options);
    }
    noQuestions(result);
    return result;
}

ImportResult importAiken(const QByteArray& bytes, const ImportOptions& importOptions) {
    ImportResult result;
    const QStringList lines = decodeAny(bytes).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    int number = 0;
    QString text;
    QList<QPair<QChar, QString>> options;
    bool picture = false;
    // Runs when options are followed by a non-option line, and once at the end. A gathered
    // question with no ANSWER line is skipped under the next number.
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
            // A letter that several options share selects the last of them.
            for (qsizetype i = 0; i < options.size(); ++i)
                if (letter.size() == 1 && options[i].first == letter[0])
                    right = int(i + 1);
            // A right value of 0 with an acceptable count is reported as an unknown letter. Every
            // other case goes to takeOptions, which reports the wrong count or the missing right
            // option. For example, two options with "ANSWER: Z" are reported as two options.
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
        // A line counts as an option only after some question text, so an option-like first line
        // starts the question text instead.
        if (const auto m = aikenOption().match(line); m.hasMatch() && !text.isEmpty()) {
            picture = picture || refersToPicture(line);
            options.append({m.captured(1)[0], oneLine(m.captured(2))});
            continue;
        }
        // A text line after options means the previous question had no ANSWER line, so it is
        // flushed and this line starts a new question.
        if (!options.isEmpty())
            pendingLost();
        picture = picture || refersToPicture(line);
        // A question text spread over several lines is joined with single blanks.
        text = text.isEmpty() ? oneLine(line) : text + u' ' + oneLine(line);
    }
    // Flushes a last question that the file ended before its ANSWER line.
    pendingLost();
    noQuestions(result);
    return result;
}

ImportResult importQuestions(ExchangeFormat format, const QByteArray& bytes, const ImportOptions& options) {
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return importMoodleXml(bytes, options);
    case ExchangeFormat::Gift:
        return importGift(bytes, options);
    case ExchangeFormat::Aiken:
        break;
    }
    return importAiken(bytes, options);
}

ExchangeFormat exchangeFormatOf(const QString& path) {
    // The suffix is compared case-insensitively. Anything other than xml or gift is read as Aiken.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xml")
        return ExchangeFormat::MoodleXml;
    if (suffix == u"gift")
        return ExchangeFormat::Gift;
    return ExchangeFormat::Aiken;
}

QByteArray readQuestionFile(const QString& path) {
    const auto fail = [&path](const QString& reason) {
        return ExchangeError(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(path, reason));
    };
#ifdef Q_OS_UNIX
    // Opened without waiting and checked on the open descriptor: a FIFO or a device named by
    // the teacher must not hold the window up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw fail(russianSystemReason(errno));
    struct stat status {};
    // Only regular files are read. The check is made on the descriptor already opened, so it
    // describes the very file that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw fail(QStringLiteral("это не обычный файл"));
    }
    QFile f;
    // Once the open succeeds, f owns the descriptor and closes it. On failure it is closed by
    // hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fail(russianSystemReason(EIO));
    }
#else
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw fail(QStringLiteral("это не обычный файл"));
    if (!f.open(QIODevice::ReadOnly))
        throw fail(fileErrorReason(path, f.error(), f.errorString()));
#endif
    // Reads at most one byte beyond the limit, so a larger file is never loaded whole.
    QByteArray bytes = f.read(MaxQuestionFileBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw fail(russianSystemReason(EIO));
    // A file of 16 MiB plus one byte is refused, and the message gives the limit as 16 MB.
    if (bytes.size() > MaxQuestionFileBytes)
        throw fail(QStringLiteral("файл больше %1 МБ").arg(MaxQuestionFileBytes / (1024 * 1024)));
    return bytes;
}

QByteArray encodeTestFile(const QString& title, const QList<Question>& questions) {
    // Layout: the title, a blank line, then for each question the separator, the text, the three
    // variants, the right number and a blank line.
    QStringList lines{oneLine(title), QString()};
    for (const Question& q : questions) {
        lines << QuestionSeparator.toString() << oneLine(q.text);
        for (const QString& v : q.variants)
            lines << oneLine(v);
        lines << QString::number(q.right) << QString();
    }
    bool lossy = false;
    // The whole content is tried in the code page. If any character is missing there, the file is
    // encoded as UTF-8 instead, so nothing turns into '?'.
    ansi::fromUnicode(lines.join(QString()), &lossy);
    return textfile::encode(lines, lossy ? textfile::Encoding::Utf8 : textfile::Encoding::Ansi);
}

int writeNewTest(const QString& folder, const QString& title, const QList<Question>& questions,
                 int lockWaitMs) {
    teacher::requireTeacher(folder);
    const QByteArray bytes = encodeTestFile(title, questions);
    // The lock keeps program copies from choosing the same number. Within lockWaitMs the wait may
    // fail, with a permission error reported as access denied.
    QLockFile lock(numberingLockPath(folder));
    if (!platform::lockWithin(lock, lockWaitMs))
        throw EFCreateError(numberingLockPath(folder),
                            lock.error() == QLockFile::PermissionError
                                ? QString::fromUtf16(platformtext::AccessDenied)
                                : QStringLiteral("Another copy of the program is adding a test"));
    // A renumbering a killed copy left would make the first free number a wrong one.
    finishRenumbering(folder);
    int n = 0;
    // Takes the first n from 0 upward whose file does not exist. With tests 0, 1 and 3 present, n
    // is 2.
    while (QFileInfo::exists(testFilePath(folder, n)))
        ++n;
    textfile::writeBytes(testFilePath(folder, n), bytes);
    // Every teacher edits it, everyone reads it, whatever this account's mask.
    QFile::setPermissions(testFilePath(folder, n), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                       QFileDevice::ReadOther);
    // Returns the number the new test was written under.
    return n;
}

} // namespace quiz
