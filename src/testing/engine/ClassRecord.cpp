/*
 * Converts a test-result record to and from compact JSON, and makes record ids and SHA-256 hashes.
 * recordToJson writes a fixed format tag and a formatVersion: 1 without an assignment,
 * ClassRecordFormat with one. recordFromJson checks the tag and version, then reads each field
 * through helpers that throw RecordError with a reason on a missing, mistyped or out-of-range
 * value, so any record it returns has passed every check. The optional assignment part is read
 * only from format 2 on.
 */
#include "ClassRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace quiz {
namespace {

const char* const kStudentKeys[6] = {"surname", "givenName", "patronymic", "course", "group", "subgroup"};

QString isoTime(const QDateTime& t) {
    // This makes the time an offset-from-UTC value with its own current offset, so the ISO text
    // always carries that offset explicitly.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

[[noreturn]] void refuse(const QString& reason) {
    throw RecordError(reason);
}

QString text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        refuse(QStringLiteral("нет поля «%1»").arg(QLatin1String(key)));
    return v.toString();
}

int number(const QJsonObject& o, const char* key, int low, int high) {
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1.0);
    if (!v.isDouble() || d != double(int(d)) || d < low || d > high)
        refuse(QStringLiteral("поле «%1» не число от %2 до %3").arg(QLatin1String(key)).arg(low).arg(high));
    return int(d);
}

QDateTime time(const QJsonObject& o, const char* key) {
    // A missing or non-string field is refused inside text. Text that ISO parsing cannot read is
    // refused here.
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
    // The reader allows seeds up to 999,999,999,999, well below 2^53, so such seeds stay exact
    // when stored as a double.
    return QJsonObject{{QStringLiteral("seed"), double(a.seed)},
                       {QStringLiteral("variables"), a.variables},
                       {QStringLiteral("forms"), a.forms},
                       {QStringLiteral("identity"), a.identity},
                       {QStringLiteral("tasks"), tasks}};
}

// The value must equal one of the allowed strings exactly. refuse never returns, so no return is
// needed after it.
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
    // The seed must be a whole number from 1 to 999,999,999,999.
    if (!seed.isDouble() || s != double(qint64(s)) || s < 1 || s > 999'999'999'999.0)
        refuse(QStringLiteral("поле «seed» вне допустимого диапазона"));
    a.seed = qint64(s);
    a.variables = number(o, "variables", 3, 8);
    a.forms = oneOf(o, "forms", {"sop", "pos", "both"});
    a.identity = text(o, "identity");
    const QJsonValue tasks = o.value(QStringLiteral("tasks"));
    if (!tasks.isArray() || tasks.toArray().isEmpty() || tasks.toArray().size() > 20)
        refuse(QStringLiteral("поле «tasks» не список от 1 до 20 задач"));
    for (const QJsonValue& v : tasks.toArray()) {
        // A task that is not an object becomes an empty object, whose first lookup, "variables",
        // refuses.
        const QJsonObject t = v.toObject();
        RecordTask task;
        task.variables = number(t, "variables", 3, 8);
        task.form = oneOf(t, "form", {"sop", "pos"});
        const QJsonValue ones = t.value(QStringLiteral("ones"));
        // There may be at most 2^variables minterms, each from 0 to 2^variables − 1; with 3
        // variables, up to 8 entries, each in 0..7.
        if (!ones.isArray() || ones.toArray().size() > (1 << task.variables))
            refuse(QStringLiteral("поле «ones» не список единиц"));
        for (const QJsonValue& m : ones.toArray()) {
            const double d = m.toDouble(-1.0);
            if (!m.isDouble() || d != double(int(d)) || d < 0 || d >= (1 << task.variables))
                refuse(QStringLiteral("поле «ones» не список единиц"));
            task.ones << int(d);
        }
        task.answer = text(t, "answer");
        // size counts UTF-16 code units, not characters as shown.
        if (task.answer.size() > 8001)
            refuse(QStringLiteral("ответ в записи длиннее 8001 знака"));
        task.verdict = oneOf(t, "verdict", {"minimal", "notMinimal", "wrong"});
        a.tasks << task;
    }
    return a;
}

} // namespace

QString newRecordId() {
    // The braceless form is what isRecordName parses back from "<id>.json" file names.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Reads in 64 KiB pieces and checks stop before each one. An unopenable file, a read error and a
// stop all return the same empty string.
QString fileSha256Hex(const QString& path, const std::atomic<bool>* stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece(1 << 16, Qt::Uninitialized);
    for (;;) {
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

QByteArray recordToJson(const ClassRecord& r) {
    QJsonObject student;
    // kStudentKeys fixes one key for each of the six positions of r.student, in the order
    // recordFromJson reads them back.
    for (int i = 0; i < 6; ++i)
        student.insert(QLatin1String(kStudentKeys[i]), r.student[size_t(i)]);
    student.insert(QStringLiteral("named"), r.studentNamed);
    QJsonArray answers;
    for (const RecordAnswer& a : r.answers) {
        QJsonObject o{{QStringLiteral("index"), a.index}, {QStringLiteral("right"), a.right}};
        // No answer (0) is written as null, and recordFromJson maps null back to 0.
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
    // The JSON is compact and ends with one newline. QJsonObject keeps its keys sorted, so the key
    // order in the text is not the order listed here.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

ClassRecord recordFromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // fromJson gives a null document on a parse error, and its message becomes the reason.
    if (doc.isNull())
        refuse(QStringLiteral("не JSON: %1").arg(error.errorString()));
    const QJsonObject o = doc.object();
    // A top-level array yields an empty object here, so it fails the format check too.
    if (!doc.isObject() || o.value(QStringLiteral("format")).toString() != QLatin1String("brovinta-result"))
        refuse(QStringLiteral("не запись результата Brovinta"));
    // toInt(0) turns a missing or non-integer version into 0, which is refused. A version newer
    // than ClassRecordFormat is refused rather than partly read.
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
    // A missing "test" or "student" object becomes an empty one, so the first text lookup in it
    // refuses.
    const QJsonObject test = o.value(QStringLiteral("test")).toObject();
    r.testTitle = text(test, "title");
    r.testFile = text(test, "file");
    r.testSha256 = text(test, "sha256");
    const QJsonObject student = o.value(QStringLiteral("student")).toObject();
    for (int i = 0; i < 6; ++i)
        r.student[size_t(i)] = text(student, kStudentKeys[i]);
    // "named" is optional: a missing or non-boolean value reads as false.
    r.studentNamed = student.value(QStringLiteral("named")).toBool();
    r.account = text(o, "account");
    r.host = text(o, "host");
    r.started = time(o, "started");
    r.finished = time(o, "finished");
    // rightCount is bounded by the questionCount just read, and answers may not be longer: with
    // questionCount 10, rightCount lies in 0..10 and there are at most 10 answers.
    r.questionCount = number(o, "questionCount", 0, 1 << 20);
    r.rightCount = number(o, "rightCount", 0, r.questionCount);
    const QJsonValue answers = o.value(QStringLiteral("answers"));
    if (!answers.isArray() || answers.toArray().size() > r.questionCount)
        refuse(QStringLiteral("поле «answers» не список ответов"));
    for (const QJsonValue& v : answers.toArray()) {
        const QJsonObject a = v.toObject();
        RecordAnswer answer;
        answer.index = number(a, "index", 0, 1 << 20);
        answer.right = number(a, "right", 0, 255);
        // Only an explicit null means no choice. A missing key is undefined, not null, so it goes
        // to number, which refuses it.
        answer.chosen = a.value(QStringLiteral("chosen")).isNull() ? 0 : number(a, "chosen", 1, 3);
        r.answers << answer;
    }
    // Optional fields are checked only when present, but a present invalid one refuses the whole
    // record.
    if (o.contains(QStringLiteral("delivered")))
        r.delivered = time(o, "delivered");
    if (o.contains(QStringLiteral("conflictOf"))) {
        r.conflictOf = text(o, "conflictOf");
        if (QUuid::fromString(r.conflictOf).isNull())
            refuse(QStringLiteral("поле «conflictOf» не UUID"));
    }
    // An assignment inside a format-1 record is ignored.
    if (format >= 2 && o.contains(QStringLiteral("assignment")))
        r.assignment = assignmentFromJson(o.value(QStringLiteral("assignment")));
    return r;
}

} // namespace quiz
