/*
 * Converts class records to and from JSON and hashes bytes and files with SHA-256. recordToJson
 * writes one compact JSON object followed by a newline. recordFromJson first tries QuickReader, a
 * hand-written parser for exactly that shape, and falls back to recordFromJsonFully, which parses
 * with QJsonDocument and throws RecordError with a Russian reason for the first field it refuses.
 * Both readers apply the same ranges, so the fast path never accepts what the full reader would
 * refuse. The order of kStudentKeys is shared by the writer and both readers.
 */
#include "ClassRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUuid>

namespace quiz {
namespace {

// Slot i of ClassRecord::student is written and read under key i of this list, and QuickReader
// uses i as the key's bit. Reordering it moves values between keys.
const char* const kStudentKeys[6] = {"surname", "givenName", "patronymic", "course", "group", "subgroup"};

// Re-expressing the time at its own offset makes the ISO text carry that offset explicitly, the
// shape QuickReader::time parses without falling back.
QString isoTime(const QDateTime& t) {
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// Every refusal leaves as a RecordError holding the reason. [[noreturn]] lets oneOf end after the
// call without a return.
[[noreturn]] void refuse(const QString& reason) {
    throw RecordError(reason);
}

// A missing key and a value of another type (number, null, object) get the same "нет поля"
// message.
QString text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        refuse(QStringLiteral("нет поля «%1»").arg(QLatin1String(key)));
    return v.toString();
}

// The range is checked before the conversion: a number beyond int would make it undefined.
int number(const QJsonObject& o, const char* key, int low, int high) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing value gives -1 here; isDouble then rejects it. NaN fails both comparisons, so it
    // is refused too.
    const double d = v.toDouble(-1.0);
    // The int round-trip rejects fractions: 2.5 becomes int 2, and 2.0 != 2.5, so it is refused.
    if (!v.isDouble() || !(d >= low && d <= high) || d != double(int(d)))
        refuse(QStringLiteral("поле «%1» не число от %2 до %3").arg(QLatin1String(key)).arg(low).arg(high));
    return int(d);
}

QDateTime time(const QJsonObject& o, const char* key) {
    // A missing or non-string field is refused by text() first, so the message names the absent
    // field rather than a bad date.
    const QDateTime t = QDateTime::fromString(text(o, key), Qt::ISODate);
    if (!t.isValid())
        refuse(QStringLiteral("поле «%1» не дата и время").arg(QLatin1String(key)));
    return t;
}

QJsonObject assignmentToJson(const RecordAssignment& a) {
    QJsonArray tasks;
    for (const RecordTask& t : a.tasks) {
        QJsonArray ones;
        for (int m : t.ones)
            ones.append(m);
        tasks.append(QJsonObject{{QStringLiteral("variables"), t.variables},
                                 {QStringLiteral("form"), t.form},
                                 {QStringLiteral("ones"), ones},
                                 {QStringLiteral("answer"), t.answer},
                                 {QStringLiteral("verdict"), t.verdict}});
    }
    // The seed is stored as a double. Seeds of up to twelve digits are far below 2^53, so the
    // value is exact.
    return QJsonObject{{QStringLiteral("seed"), double(a.seed)},
                       {QStringLiteral("variables"), a.variables},
                       {QStringLiteral("forms"), a.forms},
                       {QStringLiteral("identity"), a.identity},
                       {QStringLiteral("tasks"), tasks}};
}

// The value must equal an allowed word byte for byte; "SOP" is refused where "sop" is taken.
QString oneOf(const QJsonObject& o, const char* key, std::initializer_list<const char*> allowed) {
    const QString value = text(o, key);
    for (const char* a : allowed)
        if (value == QLatin1String(a))
            return value;
    refuse(QStringLiteral("поле «%1» имеет недопустимое значение").arg(QLatin1String(key)));
}

// Bounds as the assignment file has them: 1..20 tasks of 3..8 variables, answers cut at 8,001
// characters, seeds of at most twelve digits.
RecordAssignment assignmentFromJson(const QJsonValue& value) {
    if (!value.isObject())
        refuse(QStringLiteral("поле «assignment» не задание"));
    const QJsonObject o = value.toObject();
    RecordAssignment a;
    const QJsonValue seed = o.value(QStringLiteral("seed"));
    const double s = seed.toDouble(-1.0);
    // The qint64 round-trip refuses fractional seeds, in the same way number() does for int.
    if (!seed.isDouble() || !(s >= 1 && s <= 999'999'999'999.0) || s != double(qint64(s)))
        refuse(QStringLiteral("поле «seed» вне допустимого диапазона"));
    a.seed = qint64(s);
    a.variables = number(o, "variables", 3, 8);
    a.forms = oneOf(o, "forms", {"sop", "pos", "both"});
    a.identity = text(o, "identity");
    const QJsonValue tasks = o.value(QStringLiteral("tasks"));
    if (!tasks.isArray() || tasks.toArray().isEmpty() || tasks.toArray().size() > 20)
        refuse(QStringLiteral("поле «tasks» не список от 1 до 20 задач"));
    for (const QJsonValue& v : tasks.toArray()) {
        // A task that is not an object becomes an empty object, so it is refused at its first
        // field, "variables".
        const QJsonObject t = v.toObject();
        RecordTask task;
        task.variables = number(t, "variables", 3, 8);
        task.form = oneOf(t, "form", {"sop", "pos"});
        const QJsonValue ones = t.value(QStringLiteral("ones"));
        // With 3 variables there are at most 2^3 = 8 entries, each in 0..7. The count is checked
        // before the values are read.
        if (!ones.isArray() || ones.toArray().size() > (1 << task.variables))
            refuse(QStringLiteral("поле «ones» не список единиц"));
        for (const QJsonValue& m : ones.toArray()) {
            const double d = m.toDouble(-1.0);
            if (!m.isDouble() || !(d >= 0 && d < (1 << task.variables)) || d != double(int(d)))
                refuse(QStringLiteral("поле «ones» не список единиц"));
            task.ones << int(d);
        }
        task.answer = text(t, "answer");
        // size() counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
        // as two.
        if (task.answer.size() > 8001)
            refuse(QStringLiteral("ответ в записи длиннее 8001 знака"));
        task.verdict = oneOf(t, "verdict", {"minimal", "notMinimal", "wrong"});
        a.tasks << task;
    }
    return a;
}

// The reader of records as this program writes them: compact JSON, known keys, no escapes, whole
// numbers. It gives up (nullopt) on anything else, and on anything the general reader would
// refuse, so that the general reader decides and words every refusal.
class QuickReader {
public:
    // The pointers refer into json's buffer, so json must outlive the reader. In recordFromJson
    // the temporary lives until read() returns.
    explicit QuickReader(const QByteArray& json) : p(json.constData()), end(p + json.size()) {}

    std::optional<ClassRecord> read() {
        ClassRecord r;
        if (!record(r))
            return std::nullopt;
        // A single trailing newline is allowed, as recordToJson writes. Any other byte left over
        // sends the record to the full reader.
        take('\n');
        if (p != end)
            return std::nullopt;
        return r;
    }

private:
    const char* p;
    const char* end;
    // A Stateless decoder does not carry a cut multi-byte sequence from one string into the next.
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};

    bool take(char c) {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    // A string's bytes between its quotes.
    bool raw(QByteArrayView& out) {
        // Escapes and control bytes are refused rather than decoded. A string that needs
        // unescaping, such as one containing a quote, goes to the full reader. The resulting view
        // points into the input buffer.
        if (!take('"'))
            return false;
        const char* from = p;
        while (p < end && *p != '"') {
            if (uchar(*p) < 0x20 || *p == '\\')
                return false;
            ++p;
        }
        if (p == end)
            return false;
        out = QByteArrayView(from, p - from);
        ++p;
        return true;
    }

    bool string(QString& out) {
        QByteArrayView bytes;
        if (!raw(bytes))
            return false;
        // For bytes below 0x80, Latin-1 and UTF-8 decode identically, so plain ASCII skips the
        // decoder.
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && uchar(c) < 0x80;
        if (ascii) {
            out = QString::fromLatin1(bytes);
            return true;
        }
        // A leading byte order mark is left to the general reader: a decoder may drop it.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return false;
        out = utf8(bytes);
        return !utf8.hasError();
    }

    // A whole number without sign, fraction or exponent, within low..high.
    bool number(int& out, int low, int high) {
        // At most ten digits are read into a qint64, so 9999999999 fits before the range check. A
        // leading '-' leaves p at from and is refused.
        const char* from = p;
        qint64 n = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - from < 10)
            n = n * 10 + (*p++ - '0');
        // Refuses an empty number, a leading zero such as "07" (which JSON forbids) and an
        // eleventh digit. For "123," this gives 123 and leaves p on the comma.
        if (p == from || (*from == '0' && p - from > 1) || (p < end && *p >= '0' && *p <= '9'))
            return false;
        if (n < low || n > high)
            return false;
        out = int(n);
        return true;
    }

    bool digits(QByteArrayView s, qsizetype at, qsizetype count, int& out) {
        out = 0;
        // Bounds are the caller's business: time() calls this only after the size test has passed,
        // through the && chain.
        for (qsizetype i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    }

    // "2026-12-14T09:05:07+03:00" or with "Z"; anything else as the general reader takes it.
    bool time(QDateTime& out) {
        QByteArrayView s;
        if (!raw(s))
            return false;
        int y, mo, d, h, mi, sec, oh = 0, om = 0;
        // Size 20 is the form ending in "Z"; size 25 is the form ending in ±hh:mm. Every separator
        // is checked, and the hour must be below 24.
        const bool plain = (s.size() == 20 || s.size() == 25) && s[4] == '-' && s[7] == '-' && s[10] == 'T' &&
                           s[13] == ':' && s[16] == ':' && digits(s, 0, 4, y) && digits(s, 5, 2, mo) &&
                           digits(s, 8, 2, d) && digits(s, 11, 2, h) && digits(s, 14, 2, mi) &&
                           digits(s, 17, 2, sec) && h < 24;
        const bool zone = s.size() == 20
                              ? s[19] == 'Z'
                              : (s.size() == 25 && (s[19] == '+' || s[19] == '-') && s[22] == ':' &&
                                 digits(s, 20, 2, oh) && digits(s, 23, 2, om) && oh <= 14 && om <= 59);
        if (plain && zone) {
            // QDate rejects impossible days, such as 2026-02-30. The text then takes the ISO path
            // below, which refuses it as well, and the record falls back.
            const QDate date(y, mo, d);
            const QTime clock(h, mi, sec);
            if (date.isValid() && clock.isValid()) {
                if (s.size() == 20)
                    out = QDateTime(date, clock, Qt::UTC);
                else
                    out = QDateTime(date, clock, Qt::OffsetFromUTC,
                                    (s[19] == '-' ? -1 : 1) * (oh * 3600 + om * 60));
                return out.isValid();
            }
        }
        // Non-ASCII time text is left to the full reader instead of being read as Latin-1.
        for (const char c : s)
            if (uchar(c) >= 0x80)
                return false;
        out = QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate);
        return out.isValid();
    }

    // A UUID is a string that QUuid can parse. A null result means the text was not one.
    bool uuid(QString& out) { return string(out) && !QUuid::fromString(out).isNull(); }

    // Calls `field(key)` for each key of an object, which reads the value and gives the key's
    // bit, or -1 when it could not. Gives the bits of the keys read, or -1 (a key twice too).
    template <typename Field> qint64 object(Field field) {
        // Each callback must consume its key's value. An unknown key, a bad value or a repeated
        // key gives -1. Keys "format" and "id", for example, give bits 0 and 2, so seen is 5.
        if (!take('{'))
            return -1;
        qint64 seen = 0;
        // An empty object gives 0, which each caller's mask then refuses.
        if (take('}'))
            return seen;
        do {
            QByteArrayView key;
            if (!raw(key) || !take(':'))
                return -1;
            const int bit = field(key);
            if (bit < 0 || (seen & (qint64(1) << bit)))
                return -1;
            seen |= qint64(1) << bit;
        } while (take(','));
        return take('}') ? seen : -1;
    }

    bool literal(const char* word) {
        // The word is matched byte by byte, and the input only advances over the part that
        // matched.
        for (; *word; ++word)
            if (!take(*word))
                return false;
        return true;
    }

    bool record(ClassRecord& r) {
        // Each key's bit, in the order of this list; the last two are optional.
        const qint64 seen = object([&](QByteArrayView key) -> int {
            // Any key not listed below returns -1, including "assignment". Records with an
            // assignment therefore always go to the full reader.
            if (key == "format") {
                QByteArrayView v;
                return raw(v) && v == "brovinta-result" ? 0 : -1;
            }
            if (key == "formatVersion") {
                int formatVersion = 0;
                return number(formatVersion, 1, ClassRecordFormat) ? 1 : -1;
            }
            if (key == "id")
                return uuid(r.id) ? 2 : -1;
            if (key == "programVersion")
                return string(r.version) ? 3 : -1;
            // The test object must hold exactly title, file and sha256: bits 0 to 2, which make 7.
            if (key == "test")
                return object([&](QByteArrayView k) -> int {
                           if (k == "title")
                               return string(r.testTitle) ? 0 : -1;
                           if (k == "file")
                               return string(r.testFile) ? 1 : -1;
                           if (k == "sha256")
                               return string(r.testSha256) ? 2 : -1;
                           return -1;
                       }) == 7
                           ? 4
                           : -1;
            if (key == "student")
                return student(r) ? 5 : -1;
            if (key == "account")
                return string(r.account) ? 6 : -1;
            if (key == "host")
                return string(r.host) ? 7 : -1;
            if (key == "started")
                return time(r.started) ? 8 : -1;
            if (key == "finished")
                return time(r.finished) ? 9 : -1;
            if (key == "questionCount")
                return number(r.questionCount, 0, 1 << 20) ? 10 : -1;
            if (key == "rightCount")
                return number(r.rightCount, 0, 1 << 20) ? 11 : -1;
            if (key == "answers")
                return answers(r) ? 12 : -1;
            if (key == "delivered")
                return time(r.delivered) ? 13 : -1;
            if (key == "conflictOf")
                return uuid(r.conflictOf) ? 14 : -1;
            return -1;
        });
        // (1 << 13) - 1 = 8191 covers bits 0 to 12. "delivered" (13) and "conflictOf" (14) may be
        // missing, as the writer omits them when unset.
        constexpr qint64 needed = (1 << 13) - 1;
        // These bounds repeat the full reader's checks on rightCount and the answer list, so a
        // record refused there is never accepted here.
        return seen >= 0 && (seen & needed) == needed && r.rightCount <= r.questionCount &&
               r.answers.size() <= r.questionCount;
    }

    // Each of the six fields must be there; "named" may be missing (nobody named).
    bool student(ClassRecord& r) {
        const qint64 seen = object([&](QByteArrayView k) -> int {
            for (int i = 0; i < 6; ++i)
                if (k == kStudentKeys[i])
                    return string(r.student[size_t(i)]) ? i : -1;
            if (k != "named")
                return -1;
            // The first byte chooses which literal to match. Anything other than true or false
            // fails that literal.
            r.studentNamed = p < end && *p == 't';
            return literal(r.studentNamed ? "true" : "false") ? 6 : -1;
        });
        // 63 covers bits 0 to 5, the six names. Bit 6 ("named") is optional.
        return seen >= 0 && (seen & 63) == 63;
    }

    bool answers(ClassRecord& r) {
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            RecordAnswer a;
            const qint64 seen = object([&](QByteArrayView k) -> int {
                if (k == "index")
                    return number(a.index, 0, 1 << 20) ? 0 : -1;
                if (k == "right")
                    return number(a.right, 0, 255) ? 1 : -1;
                if (k != "chosen")
                    return -1;
                // A null chosen is consumed as a literal. As a number, chosen must be 1..3, so a
                // written 0 is refused here and in the full reader alike.
                if (p < end && *p == 'n')
                    return literal("null") ? 2 : -1;
                return number(a.chosen, 1, 3) ? 2 : -1;
            });
            // index, right and chosen are all required: bits 0 to 2, which make 7.
            if (seen != 7)
                return false;
            r.answers << a;
        } while (take(','));
        return take(']');
    }
};

} // namespace

QString newRecordId() {
    // The braceless form is the one written into records; both readers check it with
    // QUuid::fromString.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Returns an empty string if the file cannot be opened, a read fails or stop is set; callers
// cannot tell these cases apart. The file is read in 64 KiB pieces.
QString fileSha256Hex(const QString& path, const std::atomic<bool>* stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
        // Checked before each piece, so a set flag ends the hash within one piece. A relaxed load
        // is enough because only the flag itself is read.
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// QJsonObject keeps its keys sorted, so the output order differs from the order below. QuickReader
// does not depend on key order.
QByteArray recordToJson(const ClassRecord& r) {
    QJsonObject student;
    for (int i = 0; i < 6; ++i)
        student.insert(QLatin1String(kStudentKeys[i]), r.student[size_t(i)]);
    student.insert(QStringLiteral("named"), r.studentNamed);
    QJsonArray answers;
    for (const RecordAnswer& a : r.answers) {
        QJsonObject o{{QStringLiteral("index"), a.index}, {QStringLiteral("right"), a.right}};
        o.insert(QStringLiteral("chosen"),
                 a.chosen == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(a.chosen));
        answers.append(o);
    }
    QJsonObject o{
        {QStringLiteral("format"), QStringLiteral("brovinta-result")},
        {QStringLiteral("formatVersion"), r.assignment ? ClassRecordFormat : 1},
        {QStringLiteral("id"), r.id},
        {QStringLiteral("programVersion"), r.version},
        {QStringLiteral("test"), QJsonObject{{QStringLiteral("title"), r.testTitle},
                                             {QStringLiteral("file"), r.testFile},
                                             {QStringLiteral("sha256"), r.testSha256}}},
        {QStringLiteral("student"), student},
        {QStringLiteral("account"), r.account},
        {QStringLiteral("host"), r.host},
        {QStringLiteral("started"), isoTime(r.started)},
        {QStringLiteral("finished"), isoTime(r.finished)},
        {QStringLiteral("questionCount"), r.questionCount},
        {QStringLiteral("rightCount"), r.rightCount},
        {QStringLiteral("answers"), answers},
    };
    if (r.delivered.isValid())
        o.insert(QStringLiteral("delivered"), isoTime(r.delivered));
    if (!r.conflictOf.isEmpty())
        o.insert(QStringLiteral("conflictOf"), r.conflictOf);
    if (r.assignment)
        o.insert(QStringLiteral("assignment"), assignmentToJson(*r.assignment));
    // QJsonDocument escapes quotes and control characters with backslashes, so records holding
    // them are read by the full reader.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

ClassRecord recordFromJson(const QByteArray& json) {
    // QuickReader never throws. Anything it cannot take is parsed again from the start, so the
    // full reader words every refusal.
    if (std::optional<ClassRecord> quick = QuickReader(json).read())
        return std::move(*quick);
    return recordFromJsonFully(json);
}

ClassRecord recordFromJsonFully(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // fromJson gives a null document on a syntax error, and the parser's message becomes part of
    // the reason.
    if (doc.isNull())
        refuse(QStringLiteral("не JSON: %1").arg(error.errorString()));
    const QJsonObject o = doc.object();
    // A top-level array gives an empty object, so it is refused here as not a result record.
    if (!doc.isObject() || o.value(QStringLiteral("format")).toString() != QLatin1String("brovinta-result"))
        refuse(QStringLiteral("не запись результата Brovinta"));
    // toInt(0) gives 0 for a missing or fractional version, which is reported as having no
    // version.
    const int format = o.value(QStringLiteral("formatVersion")).toInt(0);
    if (format < 1)
        refuse(QStringLiteral("нет версии формата"));
    if (format > ClassRecordFormat)
        refuse(QStringLiteral("запись более новой версии программы (формат %1)").arg(format));

    ClassRecord r;
    r.id = text(o, "id");
    if (QUuid::fromString(r.id).isNull())
        refuse(QStringLiteral("поле «id» не UUID"));
    r.version = text(o, "programVersion");
    // A missing "test" becomes an empty object, so the refusal names "title".
    const QJsonObject test = o.value(QStringLiteral("test")).toObject();
    r.testTitle = text(test, "title");
    r.testFile = text(test, "file");
    r.testSha256 = text(test, "sha256");
    const QJsonObject student = o.value(QStringLiteral("student")).toObject();
    for (int i = 0; i < 6; ++i)
        r.student[size_t(i)] = text(student, kStudentKeys[i]);
    // A missing or non-boolean "named" counts as false.
    r.studentNamed = student.value(QStringLiteral("named")).toBool();
    r.account = text(o, "account");
    r.host = text(o, "host");
    r.started = time(o, "started");
    r.finished = time(o, "finished");
    r.questionCount = number(o, "questionCount", 0, 1 << 20);
    // The upper bound is the questionCount just read: with 10 questions, rightCount may be 0..10.
    r.rightCount = number(o, "rightCount", 0, r.questionCount);
    const QJsonValue answers = o.value(QStringLiteral("answers"));
    if (!answers.isArray() || answers.toArray().size() > r.questionCount)
        refuse(QStringLiteral("поле «answers» не список ответов"));
    for (const QJsonValue& v : answers.toArray()) {
        const QJsonObject a = v.toObject();
        RecordAnswer answer;
        answer.index = number(a, "index", 0, 1 << 20);
        answer.right = number(a, "right", 0, 255);
        // A missing "chosen" is not null, so it is refused by number().
        answer.chosen = a.value(QStringLiteral("chosen")).isNull() ? 0 : number(a, "chosen", 1, 3);
        r.answers << answer;
    }
    if (o.contains(QStringLiteral("delivered")))
        r.delivered = time(o, "delivered");
    if (o.contains(QStringLiteral("conflictOf"))) {
        r.conflictOf = text(o, "conflictOf");
        if (QUuid::fromString(r.conflictOf).isNull())
            refuse(QStringLiteral("поле «conflictOf» не UUID"));
    }
    // An "assignment" key in a format-1 record is ignored.
    if (format >= 2 && o.contains(QStringLiteral("assignment")))
        r.assignment = assignmentFromJson(o.value(QStringLiteral("assignment")));
    return r;
}

} // namespace quiz
