/*
 * Reads and writes question banks in Moodle XML. Export writes one category question named after
 * the title, then one single-answer multichoice question with three answers for each exportable
 * question. Import parses the whole <quiz> element into an XmlNode tree first, then walks its
 * <question> children in order. Each non-category question gets a number from 1 and goes through
 * xmlQuestion, which either skips it with a reason or hands its answers to takeOptions.
 */
#include "ExchangeShared.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace quiz {
using namespace exchange;

namespace {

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
    const QString name = names.value(type, QStringLiteral("неизвестный тип"));
    // An unknown type still shows its own name, e.g. "foo" gives "неизвестный тип (foo)"; an empty
    // type attribute gives the fallback name alone.
    return type.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, type);
}

struct XmlNode {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<XmlNode> children;

    // Returns the first child with that name, or null; the pointer points into `children` and is
    // valid only while this node lives unchanged.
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
        // A missing element or a missing <text> inside it gives an empty string; the element's own
        // format attribute picks the conversion, so only "html" goes through htmlToText.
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
    // Bounds the recursion of readElement, so a deeply nested file is refused instead of
    // exhausting the stack.
    if (depth > MaxXmlDepth)
        throw ExchangeError(
            QStringLiteral("Файл не является документом Moodle XML: слишком глубокая вложенность."));
    XmlNode node;
    node.name = reader.name().toString();
    node.attributes = reader.attributes();
    // Children's end elements are consumed by their own recursive calls, so the first end element
    // seen here closes this node. Text is gathered only from character data directly inside this
    // element; other tokens are ignored.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            node.children.append(readElement(reader, depth + 1));
        else if (reader.isCharacters())
            node.text += reader.text();
        else if (reader.isEndElement())
            return node;
    }
    // Reaching the end without this element's end tag means the document is cut short or
    // malformed; the reader's error and line go into the message.
    xmlFailure(reader);
}

// Moodle keeps a picture as a <file> element beside the text that refers to it.
bool xmlRefersToPicture(const XmlNode& node) {
    if (node.name == u"file" || refersToPicture(node.text))
        return true;
    return std::any_of(node.children.begin(), node.children.end(), xmlRefersToPicture);
}

// Checks run in order: type, then the single flag, then each answer's fraction. The first failing
// check skips the whole question with its reason, and takeOptions is reached only when all pass.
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
    // A missing <single> counts as single-answer; only "false" or "0", blanks trimmed, mean
    // multiple answers.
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
        // Only exactly 0 or 100 passes: "100" marks the right answer and "0" a wrong one. A
        // missing or non-numeric fraction fails the parse and is skipped like partial credit, e.g.
        // "50".
        if (!ok || (fraction != 0 && fraction != 100)) {
            skip(result, number, name, text, QStringLiteral("варианты с частичными баллами"));
            return;
        }
        const XmlNode* t = a.child(u"text");
        // Unlike textOf, an answer holds its <text> directly, and the format attribute sits on
        // <answer> itself.
        const QString raw = t ? t->text : QString();
        const QString shown =
            a.attributes.value(QStringLiteral("format")) == u"html" ? htmlToText(raw) : joinLines(raw);
        found.append({shown, fraction == 100});
    }
    takeOptions(result, number, name, text, found, options, xmlRefersToPicture(node));
}

} // namespace

QByteArray exportMoodleXml(const QString& title, const QList<Question>& all, int* left) {
    // exportable drops questions without a right variant 1 to 3 and reports their count through
    // `left`.
    const QList<Question> questions = exportable(all, left);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    // With html set, the text is HTML-escaped for the format="html" reading, and the writer then
    // escapes it again as XML.
    const auto textElement = [&xml](const QString& element, const QString& text, bool html) {
        xml.writeStartElement(element);
        if (html)
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        xml.writeTextElement(QStringLiteral("text"), html ? htmlEscaped(text) : text);
        xml.writeEndElement();
    };

    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
    // Copied because replace works in place. A slash is doubled so it stays inside the title
    // instead of starting a nested level of the path, e.g. "A/B" becomes "$course$/top/A//B".
    QString category = title;
    textElement(QStringLiteral("category"),
                QStringLiteral("$course$/top/") + category.replace(u'/', QStringLiteral("//")), false);
    xml.writeEndElement();

    for (qsizetype i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        // Names number the exported questions from 1 by position after filtering, not by their
        // place in `all`.
        textElement(QStringLiteral("name"), questionName(int(i + 1)), false);
        textElement(QStringLiteral("questiontext"), q.text, true);
        textElement(QStringLiteral("generalfeedback"), QString(), true);
        xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1.0000000"));
        xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
        xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
        // Exactly three answers. The answer whose 1-based position equals q.right gets fraction
        // 100, e.g. right = 2 marks the second answer and the other two get 0.
        for (int v = 0; v < 3; ++v) {
            xml.writeStartElement(QStringLiteral("answer"));
            xml.writeAttribute(QStringLiteral("fraction"),
                               v + 1 == q.right ? QStringLiteral("100") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
            // Written as import reads it back: <text> directly under <answer>, with the format on
            // the answer.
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

ImportResult importMoodleXml(const QByteArray& bytes, const ImportOptions& options) {
    ImportResult result;
    QXmlStreamReader reader(bytes);
    // False here means either a parse error before any element or a document with no elements at
    // all, and each case gets its own message.
    if (!reader.readNextStartElement()) {
        if (reader.hasError())
            xmlFailure(reader);
        throw ExchangeError(QStringLiteral("Файл не является документом Moodle XML: в нём нет элементов."));
    }
    if (reader.name() != u"quiz")
        throw ExchangeError(
            QStringLiteral("Файл не является документом Moodle XML: корневой элемент <%1> вместо <quiz>.")
                .arg(reader.name().toString()));
    const XmlNode quiz = readElement(reader, 0);
    // Reads past </quiz> to the end so that malformed content after the root is still reported as
    // an error.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        xmlFailure(reader);
    // Counts every non-category question, skipped ones included, so SkippedQuestion numbers match
    // positions in the file.
    int number = 0;
    for (const XmlNode& node : quiz.children) {
        if (node.name != u"question")
            continue;
        if (node.attributes.value(QStringLiteral("type")) == u"category") {
            // A category question without <category><text> is ignored; a later category question
            // replaces an earlier one's value.
            if (const XmlNode* c = node.child(u"category"); c && c->child(u"text"))
                result.category = lastCategory(c->child(u"text")->text);
            continue;
        }
        xmlQuestion(result, ++number, node, options);
    }
    noQuestions(result);
    return result;
}

} // namespace quiz
