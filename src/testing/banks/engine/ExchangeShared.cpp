#include "ExchangeShared.h"

#include "AnsiString.h"
#include "TextFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace quiz::exchange {
namespace {

constexpr int NameShown = 40;

bool hasRightVariant(const Question& q) {
    return q.right >= 1 && q.right <= 3;
}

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
            replacement = named.value(name, replacement);
        }
        out += replacement;
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString shortName(const QString& name, const QString& text) {
    const QString shown = name.isEmpty() ? text : name;
    return shown.size() > NameShown ? shown.left(NameShown) + QStringLiteral("…") : shown;
}

// Checks a question that reached us whole and files it, or lists it as skipped.
void take(ImportResult& result, int number, const QString& name, Question q) {
    q.text = oneLine(q.text);
    for (QString& v : q.variants)
        v = oneLine(v);
    const auto isSeparator = [](const QString& s) { return s == QuestionSeparator; };
    if (isSeparator(q.text) || std::any_of(q.variants.begin(), q.variants.end(), isSeparator)) {
        result.skipped.append({number, shortName(name, q.text),
                               QStringLiteral("текст совпадает с разделителем вопросов \"__________\"")});
        return;
    }
    if (result.questions.size() >= MaxQuestions) {
        result.skipped.append({number, shortName(name, q.text),
                               QStringLiteral("в тесте не больше %1 вопросов").arg(MaxQuestions)});
        return;
    }
    result.questions.append(std::move(q));
}

QString optionCountReason(qsizetype count) {
    return QStringLiteral("вариантов ответа %1, а нужно ровно три").arg(count);
}

QString rightCountReason(int rights) {
    return rights == 0 ? QStringLiteral("нет правильного варианта")
                       : QStringLiteral("правильных вариантов %1, а нужен ровно один").arg(rights);
}

// Picks the three variants of a question from its options: three with one right as they are,
// four or more with one right cut to the right one and the first two wrong ones when the options
// ask for it. Returns the reason to skip the question, else empty; `shortened` tells of a cut.
QString threeVariants(const QList<Option>& options, const ImportOptions& importOptions, Question& q,
                      bool& shortened) {
    shortened = false;
    const auto rights =
        int(std::count_if(options.begin(), options.end(), [](const Option& o) { return o.right; }));
    if (options.size() < 3 || (options.size() > 3 && !importOptions.keepThree))
        return optionCountReason(options.size());
    if (rights != 1)
        return rightCountReason(rights);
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
        if (o.text.trimmed().isEmpty())
            return QStringLiteral("вариант ответа %1 пустой").arg(taken[v] + 1);
        q.variants[v] = o.text;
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

const QString& pictureNote() {
    static const QString note =
        QStringLiteral("текст ссылается на рисунок; рисунок не перенесён, вопрос взят без него");
    return note;
}

} // namespace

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

QString questionName(int number) {
    return QStringLiteral("Вопрос %1").arg(number);
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Line breaks with the blanks around them become one blank; other whitespace is kept, so that
// our own one-line texts come back exactly as they went out.
QString joinLines(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString out = text;
    out.replace(lineBreak, QStringLiteral(" "));
    return oneLine(out);
}

// The visible text of an HTML fragment, as one line.
QString htmlToText(const QString& html) {
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|p|/div|div|/li|li)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.replace(breaks, QStringLiteral("\n"));
    text.replace(tags, QString());
    return joinLines(decodeEntities(text));
}

void skip(ImportResult& result, int number, const QString& name, const QString& text, const QString& reason) {
    result.skipped.append({number, shortName(oneLine(name), oneLine(text)), reason});
}

// A text of the file (markup and all) that shows a picture the test file cannot hold.
bool refersToPicture(QStringView raw) {
    return raw.contains(QLatin1String("<img"), Qt::CaseInsensitive) ||
           raw.contains(QLatin1String("@@PLUGINFILE@@"));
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
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return textfile::decodeText(bytes).text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = ansi::toUnicode(bytes);
    return text;
}

void noQuestions(const ImportResult& result) {
    if (result.questions.isEmpty() && result.skipped.isEmpty())
        throw ExchangeError(QStringLiteral("В файле не найдено ни одного вопроса."));
}

QString lastCategory(const QString& path) {
    // Moodle writes a slash inside a category name as two.
    QString name = path;
    name.replace(QStringLiteral("//"), QString(QChar(0x1)));
    name = name.section(u'/', -1);
    name.replace(QChar(0x1), u'/');
    name = oneLine(name);
    // As a test's title it would be harmless, but a title is also the text of other lines (an
    // export's category, a question's text in a generated test): such a name names nothing, and
    // the test is named as a file without a category is.
    return name == QuestionSeparator ? QString() : name;
}

} // namespace quiz::exchange
