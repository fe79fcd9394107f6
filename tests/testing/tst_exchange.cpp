// Question banks in and out: Moodle XML, GIFT and Aiken written from our tests and read back,
// hand-written files of each format, and the new test file the import writes.
#include "AnsiString.h"
#include "FifoGuard.h"
#include "PlatformErrors.h"
#include "QuestionExchange.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <map>
#include <thread>

#include <sys/stat.h>

using quiz::ExchangeFormat;
// Registering ExchangeFormat as a metatype lets it be used as a QTest data column and read back
// with QFETCH.
Q_DECLARE_METATYPE(quiz::ExchangeFormat)

namespace {

// The build supplies this folder of sample tests through the macro; the round-trip rows are built
// from the Test_*.tr files found in it.
const QString Shipped = QStringLiteral(BROVINTA_SAMPLE_TESTS_DIR);

// A question as one string: "text|v1|v2|v3|right".
QString flat(const quiz::Question& q) {
    // Only variants 0 to 2 are read, so every question compared this way must hold at least three
    // variants. For example, question("b", "1", "2", "3", 3) flattens to "b|1|2|3|3".
    return QStringList{q.text, q.variants[0], q.variants[1], q.variants[2], QString::number(q.right)}.join(
        u'|');
}

// The output keeps the input order, so comparing two flattened lists also checks that the
// questions come back in the same order.
QStringList flat(const QList<quiz::Question>& qs) {
    QStringList out;
    for (const quiz::Question& q : qs)
        out << flat(q);
    return out;
}

// "number: reason" of each skipped question.
QStringList flat(const QList<quiz::SkippedQuestion>& skipped) {
    QStringList out;
    for (const quiz::SkippedQuestion& s : skipped)
        out << QStringLiteral("%1: %2").arg(s.number).arg(s.reason);
    return out;
}

quiz::Question question(const QString& text, const QString& a, const QString& b, const QString& c,
                        int right) {
    quiz::Question q;
    q.text = text;
    q.variants = {a, b, c};
    // right is stored in one byte. The tests use 1 to 3 for a variant; 0 and 4 stand for a
    // question with no usable right variant (see exportLeavesOutQuestionsWithoutRightVariant).
    q.right = quint8(right);
    return q;
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failing QVERIFY or QCOMPARE here returns only from this helper. The failure is still
    // recorded, but the calling test keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readRaw(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so the comparison that follows fails
    // instead of the test crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void shippedTestsRoundTrip_data();
    void shippedTestsRoundTrip();
    void awkwardTextsRoundTrip_data();
    void awkwardTextsRoundTrip();
    void everyFormatThroughADevice_data();
    void everyFormatThroughADevice();
    void exportLeavesOutQuestionsWithoutRightVariant();
    void moodleXmlCarriesWhatTheImporterNeeds();
    void handWrittenFiles_data();
    void handWrittenFiles();
    void realBanksWithOptionsAndPictures_data();
    void realBanksWithOptionsAndPictures();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void questionFileReaderRefusesNonRegularFiles();
    void newTestTakesFirstFreeNumberAndLoads_data();
    void newTestTakesFirstFreeNumberAndLoads();
    void newTestFailureLeavesNothing();
    void newTestWaitsForAnotherCopysNumbering();
};

void ExchangeTest::shippedTestsRoundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<ExchangeFormat>("format");
    // The files are sorted by name so the rows come in a stable order. Requiring at least four
    // files makes an empty or wrong folder fail, instead of passing with no rows.
    const QStringList files = QDir(Shipped).entryList({QStringLiteral("Test_*.tr")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 4);
    for (const QString& f : files) {
        // Each shipped test gives three rows, one for each exchange format.
        QTest::addRow("%s moodle", qPrintable(f)) << f << ExchangeFormat::MoodleXml;
        QTest::addRow("%s gift", qPrintable(f)) << f << ExchangeFormat::Gift;
        QTest::addRow("%s aiken", qPrintable(f)) << f << ExchangeFormat::Aiken;
    }
}

// Our export read back by our importer gives the same questions, right variants included.
void ExchangeTest::shippedTestsRoundTrip() {
    QFETCH(QString, file);
    QFETCH(ExchangeFormat, format);
    const quiz::TestFile test = quiz::readTest(QDir(Shipped).filePath(file));
    QVERIFY(!test.questions.isEmpty());
    // left starts at -1, so the comparison with 0 proves that exportQuestions both set it and left
    // no question out.
    int left = -1;
    const QByteArray bytes = quiz::exportQuestions(format, test.title, test.questions, &left);
    QCOMPARE(left, 0);
    // The export must not start with a UTF-8 byte order mark.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Decoding to QString replaces any invalid UTF-8 sequence, so the bytes survive re-encoding
    // unchanged only if the export was valid UTF-8.
    QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes); // valid UTF-8
    const quiz::ImportResult back = quiz::importQuestions(format, bytes);
    // The skipped reasons are joined into one string, so a failure prints all of them at once.
    QCOMPARE(flat(back.skipped).join(u'\n'), QString());
    QCOMPARE(flat(back.questions), flat(test.questions));
    // Aiken has no place for a category, so the title is compared only for Moodle XML and GIFT.
    if (format != ExchangeFormat::Aiken)
        QCOMPARE(back.category, test.title);
}

void ExchangeTest::awkwardTextsRoundTrip_data() {
    QTest::addColumn<ExchangeFormat>("format");
    QTest::addRow("moodle") << ExchangeFormat::MoodleXml;
    QTest::addRow("gift") << ExchangeFormat::Gift;
}

// Every character GIFT marks up, HTML's and XML's own, and a backslash before each of them.
void ExchangeTest::awkwardTextsRoundTrip() {
    QFETCH(ExchangeFormat, format);
    // Every text, variant and title below must come back exactly as written. This means each
    // writer must escape the GIFT marks, HTML entities, tags and backslashes, and each reader must
    // undo only that escaping.
    const QList<quiz::Question> qs = {
        question(QStringLiteral("a ~ b = c # d { e } f : g \\ h"), QStringLiteral("=x"), QStringLiteral("~y"),
                 QStringLiteral("#z"), 2),
        question(QStringLiteral("<b>&amp; \"кавычки\" 'апостроф' &lt;</b>"), QStringLiteral("\\="),
                 QStringLiteral("\\n и \\\\"), QStringLiteral("::имя::"), 3),
        question(QStringLiteral("X1~.X2+X3  два пробела"), QStringLiteral("{}"), QStringLiteral("1 -> 2"),
                 QStringLiteral("// не комментарий"), 1),
        // Variants the writer marks as HTML: their own markup is text.
        question(QStringLiteral("Разметка в вариантах"), QStringLiteral("<b>жирный</b> &amp; x"),
                 QStringLiteral("a<b"), QStringLiteral("c > d"), 2),
    };
    const QString title = QStringLiteral("Тест / с косой чертой");
    // No left pointer is passed here; all four questions have a right variant from 1 to 3, so none
    // should be dropped.
    const quiz::ImportResult back = quiz::importQuestions(format, quiz::exportQuestions(format, title, qs));
    QCOMPARE(flat(back.skipped).join(u'\n'), QString());
    QCOMPARE(flat(back.questions), flat(qs));
    QCOMPARE(back.category, title);
}

// Each format's writer into a device and its reader back out of one: the program's own test files
// (read in small pieces, so that every line end and letter falls across a boundary) and the three
// banks. The texts hold what each format must carry: Cyrillic, quotes, the marks GIFT escapes.
void ExchangeTest::everyFormatThroughADevice_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<quiz::Question>>("questions");
    // The string literals convert to QString implicitly; this set holds one question with a
    // Cyrillic text and right variant 2.
    const QList<quiz::Question> one = {question(QStringLiteral("Сколько?"), "1", "2", "3", 2)};
    const QList<quiz::Question> several = {
        question(QStringLiteral("«Кавычки» и \"прямые\""), QStringLiteral("X1.X2"), QStringLiteral("X1+X2"),
                 QStringLiteral("X1~"), 1),
        question(QStringLiteral("Метки = ~ # { } :"), QStringLiteral("ДНФ"), QStringLiteral("КНФ"),
                 QStringLiteral("СДНФ"), 3),
        question(QStringLiteral("Третий вопрос"), QStringLiteral("а"), QStringLiteral("б"),
                 QStringLiteral("в"), 2)};
    // "tr" is the program's own test file format; the other three names are looked up in the banks
    // map of the test function.
    for (const char* format : {"tr", "moodle", "gift", "aiken"}) {
        QTest::addRow("%s, one question", format) << QString::fromLatin1(format) << one;
        QTest::addRow("%s, several", format) << QString::fromLatin1(format) << several;
    }
}

void ExchangeTest::everyFormatThroughADevice() {
    QFETCH(QString, format);
    QFETCH(QList<quiz::Question>, questions);
    const QString title = QStringLiteral("Минимизация: тест");
    // The map is used only for the three exchange formats. at() would throw for any other key, but
    // the "tr" rows never reach a lookup.
    const std::map<QString, ExchangeFormat> banks = {{QStringLiteral("moodle"), ExchangeFormat::MoodleXml},
                                                     {QStringLiteral("gift"), ExchangeFormat::Gift},
                                                     {QStringLiteral("aiken"), ExchangeFormat::Aiken}};
    QBuffer written;
    QVERIFY(written.open(QIODevice::WriteOnly));
    // The "tr" rows are encoded with encodeTestFile. Every other row is exported with the format
    // its name maps to.
    const QByteArray bytes = format == QLatin1String("tr")
                                 ? quiz::encodeTestFile(title, questions)
                                 : quiz::exportQuestions(banks.at(format), title, questions);
    // The whole byte array must go into the device in one write.
    QCOMPARE(written.write(bytes), bytes.size());
    written.close();

    // The reading buffer wraps the same QByteArray the writer filled, so the reader sees exactly
    // the bytes that were written. The writer is closed first.
    QBuffer reading(&written.buffer());
    QVERIFY(reading.open(QIODevice::ReadOnly));
    if (format == QLatin1String("tr")) {
        quiz::LoadFault fault;
        // The test file is read back from the device, not from a path, and must load with no
        // fault.
        const quiz::TestFile back = quiz::readTest(reading, fault, nullptr, 3);
        QCOMPARE(fault.kind, quiz::LoadFault::Kind::None);
        QCOMPARE(back.title, title);
        QCOMPARE(flat(back.questions), flat(questions));
        return;
    }
    // The exchange importers take the whole contents of the device as one byte array.
    const quiz::ImportResult back = quiz::importQuestions(banks.at(format), reading.readAll());
    QCOMPARE(flat(back.skipped), QStringList());
    QCOMPARE(flat(back.questions), flat(questions));
    if (format != QLatin1String("aiken")) // Aiken has no place for a title
        QCOMPARE(back.category, title);
}

void ExchangeTest::exportLeavesOutQuestionsWithoutRightVariant() {
    // Rights 0 and 4 name no variant of three, so export leaves out "a" and "c", and left becomes
    // 2. Only "b" with right 3 comes back.
    const QList<quiz::Question> qs = {question("a", "1", "2", "3", 0), question("b", "1", "2", "3", 3),
                                      question("c", "1", "2", "3", 4)};
    for (ExchangeFormat f : {ExchangeFormat::MoodleXml, ExchangeFormat::Gift, ExchangeFormat::Aiken}) {
        int left = -1;
        // Importing the exported bytes shows which questions the writer actually wrote.
        const quiz::ImportResult back = quiz::importQuestions(f, quiz::exportQuestions(f, "t", qs, &left));
        QCOMPARE(left, 2);
        QCOMPARE(flat(back.questions), QStringList{"b|1|2|3|3"});
    }
}

// What Moodle's XML importer reads: a category question, then multichoice questions with a
// name, the text, single, shuffled answers, and fractions 100 and 0.
void ExchangeTest::moodleXmlCarriesWhatTheImporterNeeds() {
    // The Moodle writer is called directly here, with one question whose right variant is 2.
    const QString xml = QString::fromUtf8(quiz::exportMoodleXml(
        QStringLiteral("Карты Карно"), {question(QStringLiteral("Вопрос?"), "a", "b", "c", 2)}));
    QVERIFY(xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    for (const char* part :
         {"<quiz>", "<question type=\"category\">", "<text>$course$/top/Карты Карно</text>",
          "<question type=\"multichoice\">", "<name>", "<questiontext format=\"html\">",
          "<single>true</single>", "<shuffleanswers>true</shuffleanswers>",
          "<answer fraction=\"0\" format=\"html\">", "<answer fraction=\"100\" format=\"html\">"})
        QVERIFY2(xml.contains(QString::fromUtf8(part)), part);
    // The single right answer gets fraction 100 and the other two get 0. Counting them catches an
    // answer that is missing or written twice.
    QCOMPARE(xml.count(QLatin1String("fraction=\"100\"")), 1);
    QCOMPARE(xml.count(QLatin1String("fraction=\"0\"")), 2);
}

void ExchangeTest::handWrittenFiles_data() {
    QTest::addColumn<ExchangeFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QString>("category");

    const ExchangeFormat gift = ExchangeFormat::Gift, aiken = ExchangeFormat::Aiken,
                         xml = ExchangeFormat::MoodleXml;

    // The category line yields "Логика" without its "$course$/top/" prefix. Names, per-answer
    // feedback after "#" and the "####" general feedback are dropped. Backslash escapes are
    // undone, and %100% counts as the right variant, so "Вес" has right 1. The last line ends in
    // CRLF.
    QTest::newRow("gift: names, comments, feedback, escapes, Cyrillic")
        << gift
        << QByteArray("// a comment line, then a category\n"
                      "$CATEGORY: $course$/top/Логика\n\n"
                      "::Q1:: Сколько будет 2+2? {\n"
                      "  ~3 # close\n"
                      "  =4 # right\n"
                      "  ~5\n"
                      "  #### general feedback\n"
                      "}\n\n"
                      "  // indented comment\n"
                      "Escaped \\{braces\\} and \\= and a\\: colon{=x\\~y ~p\\#q ~z}\n\n"
                      "::Частичные::Вес {~%100%да ~%0%нет ~не знаю}\r\n")
        << QStringList{"Сколько будет 2+2?|3|4|5|2", "Escaped {braces} and = and a: colon|x~y|p#q|z|1",
                       "Вес|да|нет|не знаю|1"}
        << QStringList() << "Логика";
    // Questions are numbered by their position in the file, with skipped ones included. "Open" is
    // refused for its missing brace, but it does not swallow "Good", which is still read as number
    // 12. There is no category line, so the category is empty.
    QTest::newRow("gift: other kinds and counts are skipped")
        << gift
        << QByteArray("::TF:: Земля круглая {T}\n\n"
                      "::Short:: Столица? {=Москва =Moscow}\n\n"
                      "::Num:: Число пи {#3.14:0.01}\n\n"
                      "::Match:: Пары {=a -> 1 =b -> 2 =c -> 3}\n\n"
                      "::Essay:: Напишите {}\n\n"
                      "Просто описание без ответов\n\n"
                      "::Four:: Четыре {=a ~b ~c ~d}\n\n"
                      "::Two:: Два {=a ~b}\n\n"
                      "::NoRight:: Нет {~a ~b ~c}\n\n"
                      "::Partial:: Доли {~%50%a ~%50%b ~c}\n\n"
                      "::Open:: Незакрытая {=a ~b ~c\n\n"
                      "::Good:: Хороший {~a =b ~c}\n")
        << QStringList{"Хороший|a|b|c|2"}
        << QStringList{"1: вопрос не с выбором ответа (верно/неверно)",
                       "2: вопрос не с выбором ответа (короткий ответ)",
                       "3: вопрос не с выбором ответа (числовой ответ)",
                       "4: вопрос не с выбором ответа (на соответствие)",
                       "5: вопрос не с выбором ответа (эссе)",
                       "6: описание без вариантов ответа",
                       "7: вариантов ответа 4, а нужно ровно три",
                       "8: вариантов ответа 2, а нужно ровно три",
                       "9: нет правильного варианта",
                       "10: варианты с частичными баллами",
                       "11: нет закрывающей скобки \"}\""}
        << QString();
    // A choice block in mid-sentence becomes "_____" in the text. The lines of a multi-line
    // question are joined with a space. For [html], tags are stripped, "&nbsp;" becomes a space
    // and "&amp;" becomes "&".
    QTest::newRow("gift: missing word, multi-line question, html")
        << gift
        << QByteArray("Карту Карно предложил {~Буль =Карно ~Квайн} в 1953 году.\n\n"
                      "::Многострочный::\n"
                      "Первая строка\n"
                      "вторая строка {\n=a\n~b\n~c\n}\n\n"
                      "[html]<p>Жирный <b>текст</b>&nbsp;&amp; всё</p>{=<i>a</i> ~b ~c}\n")
        << QStringList{"Карту Карно предложил _____ в 1953 году.|Буль|Карно|Квайн|2",
                       "Первая строка вторая строка|a|b|c|1", "Жирный текст & всё|a|b|c|1"}
        << QStringList() << QString();
    QTest::newRow("gift: separator text is skipped, not written as a block")
        << gift << QByteArray("__________ {=a ~b ~c}\n\nВопрос {=__________ ~b ~c}\n") << QStringList()
        << QStringList{"1: текст совпадает с разделителем вопросов \"__________\"",
                       "2: текст совпадает с разделителем вопросов \"__________\""}
        << QString();
    // The later category line wins, and because its last part is the separator it leaves the
    // category empty. It does not fall back to the earlier "Логика".
    QTest::newRow("gift: a category that reads as the separator names nothing")
        << gift
        << QByteArray(
               "$CATEGORY: $course$/top/Логика\n\n$CATEGORY:s{r/__________\n\n::Q:: Вопрос {=a ~b ~c}\n")
        << QStringList{"Вопрос|a|b|c|1"} << QStringList() << QString();
    // These are Windows-1251 bytes with no byte order mark, and the reader must still decode the
    // Cyrillic correctly.
    QTest::newRow("gift: Windows-1251 without a mark")
        << gift << ansi::fromUnicode(QStringLiteral("Вопрос {=да ~нет ~может быть}\r\n"))
        << QStringList{"Вопрос|да|нет|может быть|1"} << QStringList() << QString();
    const QString utf16Text = QStringLiteral("::Имя:: Вопрос {=да ~нет ~может быть}\r\n");
    // Each array starts with its UTF-16 byte order mark: FF FE for little-endian and FE FF for
    // big-endian.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Every character here fits in one UTF-16 unit, which is split into two bytes. For example,
    // "В" (U+0412) becomes 12 04 in LE and 04 12 in BE.
    for (QChar c : utf16Text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("gift: UTF-16LE with a mark")
        << gift << le << QStringList{"Вопрос|да|нет|может быть|1"} << QStringList() << QString();
    QTest::newRow("gift: UTF-16BE with a mark")
        << gift << be << QStringList{"Вопрос|да|нет|может быть|1"} << QStringList() << QString();

    // The file starts with a UTF-8 mark, and both "A." and "B)" are accepted as variant labels.
    // The ANSWER letter maps to a 1-based variant, so B gives 2 and C gives 3. Questions 2 to 5
    // are skipped for the reasons listed below.
    QTest::newRow("aiken: dots, brackets, counts, answers")
        << aiken
        << QByteArray("\xEF\xBB\xBF"
                      "Сколько клеток у карты трёх переменных?\n"
                      "A. 4\nB) 8\nC. 16\nANSWER: B\n\n"
                      "Четыре варианта\nA. a\nB. b\nC. c\nD. d\nANSWER: A\n\n"
                      "Два варианта\nA. a\nB. b\nANSWER: A\n\n"
                      "Ответ не среди вариантов\nA. a\nB. b\nC. c\nANSWER: D\n\n"
                      "Без строки ответа\nA. a\nB. b\nC. c\n\n"
                      "Последний\r\nA. x\r\nB. y\r\nC. z\r\nANSWER: C\r\n")
        << QStringList{"Сколько клеток у карты трёх переменных?|4|8|16|2", "Последний|x|y|z|3"}
        << QStringList{"2: вариантов ответа 4, а нужно ровно три", "3: вариантов ответа 2, а нужно ровно три",
                       "4: ответ \"D\" не назван среди вариантов", "5: нет строки \"ANSWER:\""}
        << QString();

    // The category question takes no number, so "Первый" is 1. The CDATA HTML is stripped, and
    // "&amp;lt;" becomes a literal "<". The fraction "100.0000000" counts as 100. "//" in the
    // category stands for one "/". A <single> of false or 0 means multiple answers. Plain text
    // keeps "<b>" and joins its lines with a space.
    QTest::newRow("moodle: kinds, counts, fractions, names, feedback, html")
        << xml << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<quiz>
  <!-- a comment -->
  <question type="category"><category><text>$course$/top/Раздел//подраздел</text></category></question>
  <question type="multichoice">
    <name><text>Первый</text></name>
    <questiontext format="html"><text><![CDATA[<p>Что такое <b>импликанта</b>?</p>]]></text></questiontext>
    <single>true</single>
    <answer fraction="0" format="html"><text>&amp;lt;ничего&amp;gt;</text><feedback><text>нет</text></feedback></answer>
    <answer fraction="100.0000000"><text>произведение</text></answer>
    <answer fraction="0"><text>сумма</text></answer>
  </question>
  <question type="truefalse"><name><text>TF</text></name><questiontext><text>Да?</text></questiontext>
    <answer fraction="100"><text>true</text></answer><answer fraction="0"><text>false</text></answer></question>
  <question type="multichoice"><name><text>Many</text></name><questiontext><text>Q</text></questiontext>
    <single>false</single>
    <answer fraction="50"><text>a</text></answer><answer fraction="50"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="multichoice"><name><text>Four</text></name><questiontext><text>Q</text></questiontext>
    <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer><answer fraction="0"><text>d</text></answer></question>
  <question type="multichoice"><name><text>Partial</text></name><questiontext><text>Q</text></questiontext>
    <answer fraction="100"><text>a</text></answer><answer fraction="-50"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="multichoice"><name><text>Two right</text></name><questiontext><text>Q</text></questiontext>
    <answer fraction="100"><text>a</text></answer><answer fraction="100"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="multichoice"><name><text>Zero</text></name><questiontext><text>Q</text></questiontext>
    <single>0</single>
    <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="multichoice"><name><text>Plain</text></name>
    <questiontext format="plain_text"><text>Line one
  line two &lt;b&gt;</text></questiontext>
    <answer fraction="0"><text>x</text></answer><answer fraction="0"><text>y</text></answer>
    <answer fraction="100"><text>z</text></answer></question>
</quiz>
)") << QStringList{"Что такое импликанта?|<ничего>|произведение|сумма|2", "Line one line two <b>|x|y|z|3"}
        << QStringList{"2: вопрос не с выбором ответа: верно/неверно (truefalse)",
                       "3: выбор нескольких ответов",
                       "4: вариантов ответа 4, а нужно ровно три",
                       "5: варианты с частичными баллами",
                       "6: правильных вариантов 2, а нужен ровно один",
                       "7: выбор нескольких ответов"}
        << "Раздел/подраздел";
    // As in the GIFT row, a category whose last part is the separator gives an empty category,
    // while its question is still imported.
    QTest::newRow("moodle: a category that reads as the separator names nothing")
        << xml
        << QByteArray(
               "<quiz><question type=\"category\"><category><text>$course$/top/__________</text></category>"
               "</question><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
               "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b</text>"
               "</answer><answer fraction=\"0\"><text>c</text></answer></question></quiz>")
        << QStringList{"Q|a|b|c|1"} << QStringList() << QString();
}

void ExchangeTest::handWrittenFiles() {
    QFETCH(ExchangeFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, skipped);
    QFETCH(QString, category);
    // No ImportOptions are passed, so any question with four or more variants is skipped rather
    // than shortened.
    const quiz::ImportResult result = quiz::importQuestions(format, bytes);
    QCOMPARE(flat(result.questions), questions);
    QCOMPARE(flat(result.skipped), skipped);
    QCOMPARE(result.category, category);
}

// What real banks hold: four or more variants (taken shortened only when asked), pictures the test
// file cannot carry (taken with a note), empty variants (skipped), Moodle types by Russian names.
void ExchangeTest::realBanksWithOptionsAndPictures_data() {
    QTest::addColumn<ExchangeFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepThree");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("notes");
    // %1 is filled with the original number of variants, for example 4 or 5.
    const QString shortened =
        QStringLiteral("сокращён до трёх вариантов: правильный и два первых неправильных из %1");
    const QString picture =
        QStringLiteral("текст ссылается на рисунок; рисунок не перенесён, вопрос взят без него");
    // These bytes are shared by the next two rows, which differ only in keepThree.
    const QByteArray gift("::Four:: Четыре {~a ~b =c ~d}\n\n::Five:: Пять {=v ~w ~x ~y ~z}\n\n"
                          "::Many right:: Два {=a =b ~c ~d}\n\n::Three:: Три {~a =b ~c}\n");
    QTest::newRow("gift, four or more skipped by default")
        << ExchangeFormat::Gift << gift << false << QStringList{"Три|a|b|c|2"}
        << QStringList{"1: вариантов ответа 4, а нужно ровно три", "2: вариантов ответа 5, а нужно ровно три",
                       "3: вариантов ответа 4, а нужно ровно три"}
        << QStringList();
    // Shortening keeps the right variant and the first two wrong ones in file order. "{~a ~b =c
    // ~d}" becomes a, b, c with right 3, and "{=v ~w ~x ~y ~z}" becomes v, w, x with right 1. Two
    // right variants are still refused. Notes carry the same question numbers as the skipped
    // reasons.
    QTest::newRow("gift, four or more kept as the right and two first wrong")
        << ExchangeFormat::Gift << gift << true
        << QStringList{"Четыре|a|b|c|3", "Пять|v|w|x|1", "Три|a|b|c|2"}
        << QStringList{"3: правильных вариантов 2, а нужен ровно один"}
        << QStringList{"1: " + shortened.arg(4), "2: " + shortened.arg(5)};
    // In "Four", d is right and comes after a and b, so the result is "a|b|d|3". The <img> tag is
    // removed from the text and a note is added. "<p> </p>" counts as an empty variant. Each other
    // type is named in Russian, with its raw type name in brackets.
    QTest::newRow("moodle xml, shortened, pictures, empty variant, types in Russian")
        << ExchangeFormat::MoodleXml << QByteArray(R"(<quiz>
  <question type="multichoice"><name><text>Four</text></name><questiontext><text>Q</text></questiontext>
    <answer fraction="0"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer><answer fraction="100"><text>d</text></answer></question>
  <question type="multichoice"><name><text>Pic</text></name>
    <questiontext format="html"><text><![CDATA[<p>Карта <img src="@@PLUGINFILE@@/map.png"></p>]]></text>
    <file name="map.png" encoding="base64">iVBORw0KGgo=</file></questiontext>
    <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="multichoice"><name><text>Empty</text></name><questiontext><text>Q</text></questiontext>
    <answer fraction="100"><text>a</text></answer><answer fraction="0" format="html"><text><![CDATA[<p> </p>]]></text></answer>
    <answer fraction="0"><text>c</text></answer></question>
  <question type="shortanswer"><name><text>S</text></name><questiontext><text>Q</text></questiontext></question>
  <question type="ddmarker"><name><text>D</text></name><questiontext><text>Q</text></questiontext></question>
  <question type="somethingnew"><name><text>N</text></name><questiontext><text>Q</text></questiontext></question>
</quiz>)")
        << true << QStringList{"Q|a|b|d|3", "Карта|a|b|c|1"}
        << QStringList{"3: вариант ответа 2 пустой",
                       "4: вопрос не с выбором ответа: короткий ответ (shortanswer)",
                       "5: вопрос не с выбором ответа: перетаскивание маркеров (ddmarker)",
                       "6: вопрос не с выбором ответа: неизвестный тип (somethingnew)"}
        << QStringList{"1: " + shortened.arg(4), "2: " + picture};
    // An upper-case IMG tag inside [html] text is found too. With keepThree false, the empty
    // second variant gets the question skipped rather than shortened.
    QTest::newRow("gift picture in html, empty variant")
        << ExchangeFormat::Gift
        << QByteArray("[html]Схема <IMG src=\"x.png\"> {=a ~b ~c}\n\nПустой {=a ~ ~c}\n") << false
        << QStringList{"Схема|a|b|c|1"} << QStringList{"2: вариант ответа 2 пустой"}
        << QStringList{"1: " + picture};
    // Aiken is plain text: the tag stays as written, and the note tells the teacher.
    QTest::newRow("aiken, four options and a picture")
        << ExchangeFormat::Aiken
        << QByteArray("Рисунок <img src=\"a.png\">\nA. 1\nB. 2\nC. 3\nD. 4\nANSWER: D\n\n"
                      "Без рисунка\nA. 1\nB. 2\nC. 3\nANSWER: A\n")
        << true << QStringList{"Рисунок <img src=\"a.png\">|1|2|4|3", "Без рисунка|1|2|3|1"} << QStringList()
        << QStringList{"1: " + shortened.arg(4), "1: " + picture};
}

void ExchangeTest::realBanksWithOptionsAndPictures() {
    QFETCH(ExchangeFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepThree);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, notes);
    // Only keepThree is set; every other option keeps its default value.
    quiz::ImportOptions options;
    options.keepThree = keepThree;
    const quiz::ImportResult result = quiz::importQuestions(format, bytes, options);
    QCOMPARE(flat(result.questions), questions);
    QCOMPARE(flat(result.skipped), skipped);
    QCOMPARE(flat(result.notes), notes);
}

// Each row must make importQuestions throw. The message column is a substring that the error text
// has to contain.
void ExchangeTest::unreadableFilesAreRefused_data() {
    QTest::addColumn<ExchangeFormat>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("xml cut short") << ExchangeFormat::MoodleXml
                                   << QByteArray("<quiz><question type=\"multichoice\">")
                                   << "Файл не является документом Moodle XML";
    QTest::newRow("xml of another kind") << ExchangeFormat::MoodleXml << QByteArray("<html><body/></html>")
                                         << "корневой элемент <html> вместо <quiz>";
    QTest::newRow("xml garbage after the quiz")
        << ExchangeFormat::MoodleXml << QByteArray("<quiz></quiz><quiz>")
        << "Файл не является документом Moodle XML";
    QTest::newRow("not xml") << ExchangeFormat::MoodleXml << QByteArray("::Q:: GIFT {=a ~b ~c}")
                             << "Файл не является документом Moodle XML";
    QTest::newRow("empty gift") << ExchangeFormat::Gift << QByteArray("// only a comment\n\n")
                                << "В файле не найдено ни одного вопроса";
    QTest::newRow("empty aiken") << ExchangeFormat::Aiken << QByteArray("")
                                 << "В файле не найдено ни одного вопроса";
    QTest::newRow("empty quiz") << ExchangeFormat::MoodleXml << QByteArray("<quiz/>")
                                << "В файле не найдено ни одного вопроса";
}

void ExchangeTest::unreadableFilesAreRefused() {
    QFETCH(ExchangeFormat, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Returning from importQuestions reaches QFAIL. An exception of another type is not caught
    // here and fails the test.
    try {
        quiz::importQuestions(format, bytes);
        QFAIL("no error");
    } catch (const quiz::ExchangeError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void ExchangeTest::questionFileReaderRefusesNonRegularFiles() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.gift");
    // FifoGuard makes a named pipe at this path, and made() has to report that it was created
    // before the pipe is used.
    const FifoGuard pipe(fifo);
    QVERIFY(pipe.made());
    // A named pipe, a directory and a path that does not exist must each throw, with a message
    // that begins by quoting the path.
    for (const QString& path : {fifo, dir.path(), dir.filePath("missing.gift")}) {
        try {
            quiz::readQuestionFile(path);
            QFAIL("no error");
        } catch (const quiz::ExchangeError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(path)),
                     qPrintable(e.message()));
        }
    }
    QCOMPARE(pipe.released(), 0);
    // The system's reason in Russian, as the rest of the message.
    const QString loop = dir.filePath("loop.gift");
    // The link points to itself, so opening it fails with the system's "too many levels of
    // symbolic links". The message must give that reason in Russian after the path.
    QVERIFY(QFile::link(loop, loop));
    try {
        quiz::readQuestionFile(loop);
        QFAIL("no error");
    } catch (const quiz::ExchangeError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("Не удалось прочитать файл \"%1\": слишком много уровней символических ссылок")
                .arg(loop));
    }
    // A plain regular file is read and its bytes are returned unchanged.
    writeRaw(dir.filePath("ok.txt"), "x");
    QCOMPARE(quiz::readQuestionFile(dir.filePath("ok.txt")), QByteArray("x"));
}

void ExchangeTest::newTestTakesFirstFreeNumberAndLoads_data() {
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("start");
    // This is the expected start of a new test file: the title, a blank line and the
    // ten-underscore separator, all ending in CRLF and encoded in Windows-1251.
    const QByteArray cp = ansi::fromUnicode(QStringLiteral("Заголовок\r\n\r\n__________\r\n"));
    // In an empty folder, the new test gets number 0.
    QTest::newRow("empty folder, Cyrillic fits Windows-1251") << QList<int>{} << "Вопрос" << 0 << cp;
    QTest::newRow("after two") << QList<int>{0, 1} << "Вопрос" << 2 << cp;
    // With 0 and 2 already taken, the first free number is 1, not 3.
    QTest::newRow("fills the gap the list stops at") << QList<int>{0, 2} << "Вопрос" << 1 << cp;
    // "≠" and "∅" have no Windows-1251 codes, so the whole file is written as UTF-8 with a mark.
    // Only the title line is checked.
    QTest::newRow("a character beyond the code page: UTF-8 with a mark")
        << QList<int>{0} << "Вопрос ≠ ∅" << 1
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Заголовок\r\n").toUtf8();
}

void ExchangeTest::newTestTakesFirstFreeNumberAndLoads() {
    QFETCH(QList<int>, existing);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    for (int n : existing)
        writeRaw(quiz::testFilePath(dir.path(), n), "old\r\n");
    const QList<quiz::Question> qs = {question(text, "a", "b", "c", 3), question("Второй", "x", "y", "z", 1)};
    // writeNewTest returns the number it chose, and that must be the first free one.
    QCOMPARE(quiz::writeNewTest(dir.path(), QStringLiteral("Заголовок"), qs), number);
    const QByteArray bytes = readRaw(quiz::testFilePath(dir.path(), number));
    QVERIFY(bytes.startsWith(start));
    const quiz::TestFile back = quiz::readTest(quiz::testFilePath(dir.path(), number));
    QCOMPARE(back.title, QStringLiteral("Заголовок"));
    QCOMPARE(flat(back.questions), flat(qs));
    for (int n : existing)
        QCOMPARE(readRaw(quiz::testFilePath(dir.path(), n)), QByteArray("old\r\n"));
}

void ExchangeTest::newTestFailureLeavesNothing() {
    QTemporaryDir dir;
    // The next write step fails with ENOSPC. The fault is cleared in both branches, before QFAIL
    // or QVERIFY can return, so it cannot leak into later tests.
    textfile::setWriteFault(textfile::WriteFault{textfile::WriteStep::Write, ENOSPC});
    try {
        quiz::writeNewTest(dir.path(), "t", {question("q", "a", "b", "c", 1)});
        textfile::setWriteFault(std::nullopt);
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        textfile::setWriteFault(std::nullopt);
        QVERIFY2(e.message().contains(QStringLiteral("Disk full")), qPrintable(e.message()));
    }
    // No Test_* file may remain. The pattern also matches the folder's Test_new.lock, so the lock
    // has to be gone as well.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Test_*")}, QDir::Files), QStringList());
}

// Another copy numbering a test of its own holds the folder's lock: a new test waits for it, and
// past the limit says so and writes nothing, so that two copies never take one number.
void ExchangeTest::newTestWaitsForAnotherCopysNumbering() {
    QTemporaryDir dir;
    // The test takes the same lock file that writeNewTest uses to guard the numbering in this
    // folder.
    const QString lockPath = QDir(dir.path()).filePath("Test_new.lock");
    // The thread locks the file, reports through the promise, and sleeps for ms. The lock is
    // released when the QLockFile is destroyed at thread exit. lockPath is captured by reference,
    // which works because each thread is joined before the function returns.
    const auto holdFor = [&lockPath](int ms, std::promise<void>& held) {
        return std::thread([&lockPath, &held, ms] {
            QLockFile other(lockPath);
            other.tryLock(5000);
            held.set_value();
            QThread::msleep(ms);
        });
    };
    const QList<quiz::Question> qs = {question("q", "a", "b", "c", 1)};

    std::promise<void> held;
    std::thread briefly = holdFor(400, held);
    // The timer starts only once the other thread really holds the lock, so the measured time is
    // time spent waiting for it.
    held.get_future().wait();
    QElapsedTimer waited;
    waited.start();
    int number = -1;
    QString message;
    try {
        number = quiz::writeNewTest(dir.path(), "t", qs);
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    const qint64 waitedMs = waited.elapsed();
    briefly.join();
    QCOMPARE(message, QString());
    QCOMPARE(number, 0);
    // The other thread holds the lock for 400 ms. A lower bound of 300 ms leaves slack for
    // scheduling and still shows that writeNewTest waited.
    QVERIFY2(waitedMs >= 300, qPrintable(QString::number(waitedMs)));

    std::promise<void> heldLong;
    std::thread long_ = holdFor(1000, heldLong);
    heldLong.get_future().wait();
    try {
        // The last argument is a limit far below the 1000 ms the other thread holds the lock, so
        // this call has to give up.
        quiz::writeNewTest(dir.path(), "t", qs, 200);
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    long_.join();
    // message was checked to be empty above, so a match here proves that this second call threw.
    QVERIFY2(message.contains("Another copy of the program is adding a test"), qPrintable(message));
    // Only the first call's Test_0.tr exists; the call that gave up wrote no file.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Test_*.tr")}, QDir::Files),
             QStringList{"Test_0.tr"});
}

// No window is created in this file, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
