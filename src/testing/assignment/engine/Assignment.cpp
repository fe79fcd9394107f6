/*
 * Reads and writes assignment files as small JSON objects, checking every field against the
 * header's ranges and turning each failure into an AssignmentError with a Russian sentence. Tasks
 * are drawn rather than stored: a SHA-256 of a text key seeds a SplitMix64 generator, and drawTask
 * keeps redrawing until the exact minimiser proves the function's minimum has the size sizeClass
 * chose. grade parses a typed answer and compares it with the task's ones and proven cost.
 * makeRecord stores the tasks and answers in a class record, and regrade redraws each task from
 * the record's seed and identity to grade it again and list disagreements.
 */
#include "Assignment.h"

#include "ExactMinimiser.h"
#include "PlatformErrors.h"
#include "RegularFile.h"
#include "TrainerTask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <optional>

namespace assignment {
namespace {

// Every failure here goes through this one throw, so callers catch only AssignmentError; being
// noreturn lets functions such as writeNewFile end on it without a return.
[[noreturn]] void refuse(const QString& reason) {
    throw AssignmentError(reason);
}

// These keys are written to the file, into every draw key and into records, so changing one
// changes every student's tasks and makes existing files unreadable; Both falls out of the switch
// so each value yields a key.
const char* formsKey(Forms f) {
    switch (f) {
    case Forms::SumOfProducts:
        return "sop";
    case Forms::ProductOfSums:
        return "pos";
    case Forms::Both:
        break;
    }
    return "both";
}

// Tries each of the three values in turn; any other text, including the empty string a missing
// field gives, yields nothing.
std::optional<Forms> formsFromKey(const QString& key) {
    for (Forms f : {Forms::SumOfProducts, Forms::ProductOfSums, Forms::Both})
        if (key == QLatin1String(formsKey(f)))
            return f;
    return std::nullopt;
}

// A whole number from a JSON field, or nothing when it is missing, fractional or out of range.
std::optional<qint64> wholeNumber(const QJsonObject& o, const char* key, qint64 low, qint64 high) {
    // isDouble is false for a missing field as well as for a string, so both end up as nothing.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is checked before the cast, so qint64(d) only sees values that fit; the round trip
    // rejects fractions, as 2.5 becomes 2 and 2.0 differs from 2.5.
    if (d < double(low) || d > double(high) || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

// The message names the field and its range, so a damaged file tells the user which value is
// wrong.
qint64 requireNumber(const QJsonObject& o, const char* key, qint64 low, qint64 high) {
    const std::optional<qint64> n = wholeNumber(o, key, low, high);
    if (!n)
        refuse(QStringLiteral("Файл задания повреждён: поле «%1» не целое число от %2 до %3.")
                   .arg(QLatin1String(key))
                   .arg(low)
                   .arg(high));
    return *n;
}

// SplitMix64: tiny, fixed by its definition, and good enough to pick cubes.
class Draw {
public:
    // The state is the first eight bytes of the key's SHA-256, read big-endian, so the same key
    // starts the same sequence on any byte order.
    explicit Draw(const QByteArray& key) {
        const QByteArray h = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        m_state = qFromBigEndian<quint64>(h.constData());
    }
    // Each call advances the state by a fixed step and mixes it; the whole sequence depends only
    // on the key.
    quint64 next() {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0..n-1; the bias of a modulo of 64 bits is far below anything a student could notice.
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state = 0;
};

// The purpose separates the size-class draw from the task draw, and the class draw passes no
// identity, so it is the same for every student. The title is not part of the key, so renaming an
// assignment keeps its tasks, while any change to this text or its order changes every task drawn
// from existing files.
QByteArray drawKey(const Assignment& a, const char* purpose, int index, const QString& identity = {}) {
    return QByteArray("brovinta-assignment-1|") + purpose + '|' + QByteArray::number(a.seed) + '|' +
           QByteArray::number(a.variables) + '|' + formsKey(a.forms) + '|' + QByteArray::number(index) + '|' +
           identity.toUtf8();
}

karnaugh::BooleanFunction asFunction(const Task& t) {
    return {t.variables, t.ones};
}

// The primes of a union of cubes by iterated consensus: with a handful of cubes this is far
// quicker than listing the primes from the minterms.
std::vector<karnaugh::Cube> PrimesOfCubes(std::vector<karnaugh::Cube> cubes) {
    // a absorbs b when every variable a fixes is fixed by b to the same value, so each minterm of
    // b lies in a: X1 absorbs X1X2.
    const auto absorbs = [](const karnaugh::Cube& a, const karnaugh::Cube& b) {
        return (a.mask & ~b.mask) == 0 && ((a.value ^ b.value) & a.mask) == 0;
    };
    // Skips c when a kept cube already covers it; otherwise it drops the cubes c covers and
    // appends it. The result tells whether the list changed, which drives the loop below.
    const auto add = [&](const karnaugh::Cube& c) {
        for (const karnaugh::Cube& d : cubes)
            if (absorbs(d, c))
                return false;
        std::erase_if(cubes, [&](const karnaugh::Cube& d) { return absorbs(c, d); });
        cubes.push_back(c);
        return true;
    };
    // The drawn cubes are moved out and fed back through add, so duplicates and cubes covered by
    // others are gone before consensus starts.
    std::vector<karnaugh::Cube> start;
    std::swap(start, cubes);
    for (const karnaugh::Cube& c : start)
        add(c);
    // The scan restarts after each addition, because add may erase cubes and shift indices; it
    // ends when a full pass adds nothing, and the cubes left are then the primes of their union.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < cubes.size() && !grew; ++i)
            for (size_t j = i + 1; j < cubes.size() && !grew; ++j) {
                const karnaugh::Cube a = cubes[i], b = cubes[j];
                // A consensus exists only when the cubes fix exactly one shared variable to
                // opposite values. For X1X2 (mask 011, value 011) and X1'X3 (mask 101, value 100),
                // opposed is 001; the new mask is 110 and the value is 111 & 110 = 110, giving
                // X2X3.
                const unsigned opposed = unsigned(a.mask & b.mask & (a.value ^ b.value));
                if (std::popcount(opposed) != 1)
                    continue;
                const uint8_t mask = uint8_t((a.mask | b.mask) & ~opposed);
                grew = add({mask, uint8_t((a.value | b.value) & mask)});
            }
    }
    return cubes;
}

// Whether the essential primes alone leave ones uncovered, so that a cover has to be chosen.
bool needsChoice(const std::vector<karnaugh::Cube>& drawn, const karnaugh::BooleanFunction& g) {
    // The primes of the drawn cubes are those of g, since g is exactly their union.
    const std::vector<karnaugh::Cube> primes = PrimesOfCubes(drawn);
    karnaugh::MintermSet essential;
    // A one covered by a single prime makes that prime essential, and all of its minterms are
    // added; the answer is true when some one lies outside every essential prime.
    for (unsigned m = 0; m < unsigned(g.minterms()); ++m) {
        if (!g.ones.test(m))
            continue;
        int covering = 0;
        const karnaugh::Cube* only = nullptr;
        for (const karnaugh::Cube& p : primes)
            if (p.contains(m)) {
                ++covering;
                only = &p;
            }
        if (covering == 1)
            essential |= only->minterms(g.variables);
    }
    return (g.ones & ~essential).any();
}

karnaugh::FormKind kindOf(Form f) {
    return f == Form::SumOfProducts ? karnaugh::FormKind::SumOfProducts : karnaugh::FormKind::ProductOfSums;
}

// These keys are stored in records and compared by regrade with the recorded ones, so they must
// not change.
QString verdictKey(Verdict v) {
    switch (v) {
    case Verdict::Minimal:
        return QStringLiteral("minimal");
    case Verdict::NotMinimal:
        return QStringLiteral("notMinimal");
    case Verdict::Wrong:
        break;
    }
    return QStringLiteral("wrong");
}

// By the rule the list of students without a run uses, so that the two views never disagree on
// who is listed.
bool onClassList(const QList<quiz::RosterStudent>& classList, const quiz::ClassRecord& record) {
    // The list is checked against this one record, which the lambda returns for any index; the
    // student is listed when fewer students than the whole list are missing, as 29 of 30 missing.
    const auto self = [&record](qsizetype) -> const quiz::ClassRecord& { return record; };
    return quiz::missingStudents(classList, 1, self).size() < classList.size();
}

// simplified drops the blanks left by empty name fields; the group follows a comma only when it is
// present.
QString studentName(const quiz::ClassRecord& r) {
    const QString name =
        QStringList{r.student[quiz::Surname], r.student[quiz::GivenName], r.student[quiz::Patronymic]}
            .join(u' ')
            .simplified();
    const QString group = r.student[quiz::Group].simplified();
    return group.isEmpty() ? name : name + QStringLiteral(", ") + group;
}

} // namespace

// The checks run in this order and throw on the first failure, so only one problem is reported; an
// empty title passes.
void validate(const Assignment& a) {
    if (a.title.size() > MaxTitleLength)
        refuse(QStringLiteral("Название задания длиннее %1 знаков.").arg(MaxTitleLength));
    if (a.seed < MinSeed || a.seed > MaxSeed)
        refuse(QStringLiteral("Номер варианта (зерно) должен быть от %1 до %2.").arg(MinSeed).arg(MaxSeed));
    if (a.taskCount < MinTasks || a.taskCount > MaxTasks)
        refuse(QStringLiteral("Число задач должно быть от %1 до %2.").arg(MinTasks).arg(MaxTasks));
    if (a.variables < MinVariables || a.variables > MaxVariables)
        refuse(
            QStringLiteral("Число переменных должно быть от %1 до %2.").arg(MinVariables).arg(MaxVariables));
}

// The seed is stored as a double; MaxSeed is below 2^53, so it survives the round trip exactly.
// These are the fields fromBytes requires.
QByteArray toBytes(const Assignment& a) {
    validate(a);
    const QJsonObject o{{QStringLiteral("format"), QStringLiteral("brovinta-assignment")},
                        {QStringLiteral("formatVersion"), FileFormat},
                        {QStringLiteral("title"), a.title},
                        {QStringLiteral("seed"), double(a.seed)},
                        {QStringLiteral("tasks"), a.taskCount},
                        {QStringLiteral("variables"), a.variables},
                        {QStringLiteral("forms"), QLatin1String(formsKey(a.forms))}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Size is checked before parsing, so an oversized file is never handed to the JSON parser.
Assignment fromBytes(const QByteArray& bytes) {
    if (bytes.size() > MaxFileBytes)
        refuse(QStringLiteral("Файл слишком велик для задания (больше %1 КБ): это не задание Brovinta.")
                   .arg(MaxFileBytes / 1024));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull() || !doc.isObject())
        refuse(QStringLiteral("Файл повреждён или не является заданием Brovinta."));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != QLatin1String("brovinta-assignment"))
        refuse(QStringLiteral("Файл не является заданием Brovinta."));
    // The version must be a whole number of at least one; a higher version than this code's
    // FileFormat is refused with a request to update, a lower one is read.
    const QJsonValue version = o.value(QStringLiteral("formatVersion"));
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != double(int(version.toDouble())))
        refuse(QStringLiteral("Файл задания повреждён: нет версии формата."));
    if (version.toDouble() > FileFormat)
        refuse(QStringLiteral("Задание создано более новой версией программы (формат %1). Обновите Brovinta, "
                              "чтобы его открыть.")
                   .arg(version.toDouble()));
    Assignment a;
    const QJsonValue title = o.value(QStringLiteral("title"));
    // The title must be present as a string, though it may be empty.
    if (!title.isString() || title.toString().size() > MaxTitleLength)
        refuse(QStringLiteral("Файл задания повреждён: нет названия или оно длиннее %1 знаков.")
                   .arg(MaxTitleLength));
    a.title = title.toString();
    a.seed = requireNumber(o, "seed", MinSeed, MaxSeed);
    a.taskCount = int(requireNumber(o, "tasks", MinTasks, MaxTasks));
    a.variables = int(requireNumber(o, "variables", MinVariables, MaxVariables));
    // A missing or unknown forms value gives an empty or foreign key, which formsFromKey turns
    // into nothing and the check into a refusal.
    const std::optional<Forms> forms = formsFromKey(o.value(QStringLiteral("forms")).toString());
    if (!forms)
        refuse(QStringLiteral("Файл задания повреждён: неизвестная форма ответа."));
    a.forms = *forms;
    return a;
}

// Errors from opening are rethrown as AssignmentError naming the path in the platform's
// separators.
Assignment readFile(const QString& path, QByteArray* bytes) {
    QFile file;
    try {
        platform::openRegularFile(file, path);
    } catch (const PlatformError& e) {
        refuse(QStringLiteral("Не удалось открыть задание «%1»: %2")
                   .arg(QDir::toNativeSeparators(path), e.message()));
    }
    // Reading one byte past the limit lets fromBytes see an oversized file: a file of exactly
    // MaxFileBytes passes, one byte longer yields MaxFileBytes + 1 bytes and is refused.
    const QByteArray read = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        refuse(QStringLiteral("Не удалось прочитать задание «%1»: %2")
                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The caller receives the very bytes that were parsed, so their hash matches the one
    // makeRecord stores.
    if (bytes)
        *bytes = read;
    return fromBytes(read);
}

// The bytes are built before any file is created, so an invalid assignment throws without leaving
// a file behind.
QString writeNewFile(const QString& folder, const Assignment& a) {
    const QByteArray bytes = toBytes(a);
    // NewOnly fails on an existing name, so the loop moves to the next number: with Задание_1 and
    // Задание_3 present it writes Задание_2.
    for (int n = 1; n <= 9999; ++n) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("Задание_%1%2").arg(n).arg(QLatin1String(FileSuffix)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            refuse(QStringLiteral("Не удалось создать файл «%1»: %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        // On a short write or failed flush the partial file is closed and removed, so no truncated
        // assignment is left, and the reason is taken before close can change it.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            refuse(QStringLiteral("Не удалось записать файл «%1»: %2")
                       .arg(QDir::toNativeSeparators(path), reason));
        }
        return path;
    }
    refuse(QStringLiteral("В папке «%1» уже 9999 заданий.").arg(QDir::toNativeSeparators(folder)));
}

// bounded(n) yields 0..n-1, so the result spans MinSeed..MaxSeed inclusive.
qint64 randomSeed() {
    return MinSeed + qint64(QRandomGenerator::system()->bounded(quint64(MaxSeed - MinSeed + 1)));
}

// Each field is a copy, so the caller's array is unchanged; replacing "|" first keeps the
// separator unambiguous. "  Пётр  Иванов " becomes "петр иванов".
QString normalisedIdentity(const std::array<QString, 6>& fields) {
    QStringList parts;
    bool any = false;
    for (QString f : fields) {
        f.replace(u'|', u' ').replace(u'ё', u'е').replace(u'Ё', u'Е');
        f = f.toLower().simplified();
        any = any || !f.isEmpty();
        parts << f;
    }
    // When every field is empty the result is empty rather than five separators; makeRecord relies
    // on this to mark unnamed students.
    return any ? parts.join(u'|') : QString();
}

// Counts outside the range take the nearest row, and the default row serves eight variables. For
// four variables a minimum has three or four terms, each of two or three literals.
Difficulty difficultyFor(int variables) {
    switch (std::clamp(variables, MinVariables, MaxVariables)) {
    case 3:
        return {2, 3, 1, 2};
    case 4:
        return {3, 4, 2, 3};
    case 5:
        return {3, 5, 2, 4};
    case 6:
        return {4, 6, 3, 5};
    case 7:
        return {4, 7, 3, 6};
    default:
        return {5, 8, 4, 7};
    }
}

// The key carries no identity, so every student gets the same size; with five variables this is 3
// plus 0, 1 or 2.
int sizeClass(const Assignment& a, int index) {
    const Difficulty d = difficultyFor(a.variables);
    Draw draw(drawKey(a, "class", index));
    return d.minProducts + draw.below(d.maxProducts - d.minProducts + 1);
}

// With Both, even indices ask for a sum and odd ones for a product, so task 0 is a sum.
Form formOf(const Assignment& a, int index) {
    if (a.forms == Forms::Both)
        return index % 2 == 0 ? Form::SumOfProducts : Form::ProductOfSums;
    return a.forms == Forms::SumOfProducts ? Form::SumOfProducts : Form::ProductOfSums;
}

// The size class comes from its own draw, while the task's cubes come from a draw keyed with the
// identity, so two students share sizes but not functions.
Task drawTask(const Assignment& a, const QString& identity, int index) {
    const Difficulty d = difficultyFor(a.variables);
    const int products = sizeClass(a, index);
    Draw draw(drawKey(a, "task", index, identity));
    Task t;
    t.variables = a.variables;
    t.form = formOf(a, index);
    const karnaugh::MintermSet domain = karnaugh::BooleanFunction{a.variables, {}}.domain();
    // Drawn as the union of `products` random terms, kept when its proven minimum has exactly
    // that many terms of the allowed sizes; the terms a student must find are then of the class's
    // size, whoever he is.
    for (;;) {
        // The loop has no bound and ends only when a draw passes every check; since the draw is
        // deterministic, the same inputs always take the same tries and return the same task.
        karnaugh::MintermSet covered;
        std::vector<karnaugh::Cube> drawn;
        // Each cube draws its literal count, then picks random variables and polarities until it
        // has that many literals.
        for (int p = 0; p < products; ++p) {
            const int literals = d.minLiterals + draw.below(d.maxLiterals - d.minLiterals + 1);
            karnaugh::Cube cube;
            while (cube.literals() < literals) {
                const int v = draw.below(a.variables);
                cube.mask |= uint8_t(1u << v);
                if (draw.below(2))
                    cube.value |= uint8_t(1u << v);
            }
            covered |= cube.minterms(a.variables);
            drawn.push_back(cube);
        }
        const karnaugh::BooleanFunction g{a.variables, covered};
        // A constant function has nothing to minimise and is drawn again.
        if (g.isConstant())
            continue;
        // The check for a choice only lists primes: cheaper than the proof of a minimum.
        if (a.variables >= 4 && !needsChoice(drawn, g))
            continue;
        const std::vector<karnaugh::Cube> minimum = karnaugh::MinimumSumOfProducts(g);
        // Only a minimum with exactly the class's number of terms is kept, so the size class holds
        // for every student.
        if (int(minimum.size()) != products)
            continue;
        if (!std::all_of(minimum.begin(), minimum.end(), [&](const karnaugh::Cube& c) {
                return c.literals() >= d.minLiterals && c.literals() <= d.maxLiterals;
            }))
            continue;
        // For a product of sums the covered minterms become the zeros: with three variables,
        // covered {0, 1} gives ones {2..7}. The sum minimum of the zeros then gives the cost and,
        // negated, the product form.
        t.ones = t.form == Form::SumOfProducts ? covered : (domain & ~covered);
        const karnaugh::FormCost cost = karnaugh::CostOf(minimum);
        t.minimumLiterals = cost.literals;
        t.minimumProducts = cost.products;
        // The minimum of the zeros, negated, is the minimum product of sums.
        t.minimumForm = t.form == Form::SumOfProducts ? karnaugh::FormatSumOfProducts(minimum)
                                                      : karnaugh::FormatProductOfSums(minimum);
        return t;
    }
}

// Tasks are drawn in index order, so the list's position i is task i.
QList<Task> drawTasks(const Assignment& a, const QString& identity) {
    QList<Task> tasks;
    for (int i = 0; i < a.taskCount; ++i)
        tasks << drawTask(a, identity, i);
    return tasks;
}

// Minterms are listed in ascending order, which is also the order records store.
QList<int> onesList(const Task& task) {
    QList<int> ones;
    for (int m = 0; m < (1 << task.variables); ++m)
        if (task.ones.test(size_t(m)))
            ones << m;
    return ones;
}

QString onesText(const Task& task) {
    QStringList parts;
    for (int m : onesList(task))
        parts << QString::number(m);
    return parts.join(QStringLiteral(", "));
}

QString verdictText(Verdict v) {
    switch (v) {
    case Verdict::Minimal:
        return QStringLiteral("верно и минимально");
    case Verdict::NotMinimal:
        return QStringLiteral("верно, но не минимально");
    case Verdict::Wrong:
        break;
    }
    return QStringLiteral("неверно");
}

// Bits beyond 2^variables are cleared, and the minimiser is chosen by form directly instead of
// through the complement as in drawTask.
Task makeTask(int variables, Form form, const Ones& ones) {
    Task t{variables, form, ones & karnaugh::BooleanFunction{variables, {}}.domain(), 0, 0, {}};
    const karnaugh::BooleanFunction f = asFunction(t);
    const std::vector<karnaugh::Cube> minimum =
        form == Form::SumOfProducts ? karnaugh::MinimumSumOfProducts(f) : karnaugh::MinimumProductOfSums(f);
    const karnaugh::FormCost cost = karnaugh::CostOf(minimum);
    t.minimumLiterals = cost.literals;
    t.minimumProducts = cost.products;
    t.minimumForm = form == Form::SumOfProducts ? karnaugh::FormatSumOfProducts(minimum)
                                                : karnaugh::FormatProductOfSums(minimum);
    return t;
}

Grade grade(const Task& task, const QString& answer) {
    Grade g;
    // A blank answer is wrong without reaching the parser.
    if (answer.trimmed().isEmpty()) {
        g.text = verdictText(Verdict::Wrong) + QStringLiteral(": ответа нет");
        return g;
    }
    const karnaugh::ParsedAnswer parsed = karnaugh::ParseAnswer(answer, task.variables, kindOf(task.form));
    // The parser's fault position and message are shown, so the student can find the mistake.
    if (!parsed.ok) {
        g.text =
            verdictText(Verdict::Wrong) +
            QStringLiteral(": ошибка в ответе (позиция %1): %2").arg(parsed.faultPosition).arg(parsed.fault);
        return g;
    }
    const Ones domain = karnaugh::BooleanFunction{task.variables, {}}.domain();
    // Only minterms inside the domain are compared; the lowest differing one is shown as variable
    // values, so with three variables m = 5 reads X1 = 1, X2 = 0, X3 = 1, with the task's value
    // and its opposite as the answer's.
    const Ones differ = (parsed.function.ones ^ task.ones) & domain;
    if (differ.any()) {
        const unsigned m = unsigned(differ._Find_first());
        QStringList values;
        for (int v = 1; v <= task.variables; ++v)
            values << QStringLiteral("X%1 = %2").arg(v).arg((m >> (v - 1)) & 1);
        g.text = verdictText(Verdict::Wrong) + QStringLiteral(": при %1 функция равна %2, а ваш ответ — %3")
                                                   .arg(values.join(QStringLiteral(", ")))
                                                   .arg(int(task.ones.test(m)))
                                                   .arg(int(!task.ones.test(m)));
        return g;
    }
    // The task carries the cost of its proven minimum: equal cost is minimal, as in the trainer.
    g.minimumLiterals = task.minimumLiterals;
    g.minimumProducts = task.minimumProducts;
    // An answer is minimal when its literals and terms both equal those of the proven minimum,
    // even if its terms differ.
    if (parsed.cost == karnaugh::FormCost{task.minimumLiterals, task.minimumProducts}) {
        g.verdict = Verdict::Minimal;
        g.text = verdictText(Verdict::Minimal);
        return g;
    }
    // A correct but larger answer states the size of the minimum without revealing the minimum
    // itself.
    g.verdict = Verdict::NotMinimal;
    g.text = verdictText(Verdict::NotMinimal) +
             QStringLiteral(": в минимальной форме %1 и %2")
                 .arg(karnaugh::CountProducts(g.minimumProducts, kindOf(task.form)),
                      karnaugh::CountLiterals(g.minimumLiterals));
    return g;
}

// Only minimal answers count, rounded half up: 2 of 3 gives (200 + 1) / 3 = 67; an empty list
// gives 0.
int markPercent(const QList<Verdict>& verdicts) {
    if (verdicts.isEmpty())
        return 0;
    const auto right = std::count(verdicts.begin(), verdicts.end(), Verdict::Minimal);
    return int((right * 100 + verdicts.size() / 2) / verdicts.size());
}

quiz::ClassRecord makeRecord(const Assignment& a, const QByteArray& fileBytes, const QString& fileName,
                             const std::array<QString, 6>& student, const QList<Task>& tasks,
                             const QStringList& answers, const QList<Grade>& grades) {
    quiz::ClassRecord r;
    r.id = quiz::newRecordId();
    r.testTitle = a.title;
    r.testFile = fileName;
    // The hash of the file's bytes is what assignmentFilesIn keys files by, which lets regrade
    // find the file again.
    r.testSha256 = quiz::sha256Hex(fileBytes);
    r.student = student;
    r.studentNamed = !normalisedIdentity(student).isEmpty();
    r.questionCount = int(tasks.size());
    quiz::RecordAssignment ra;
    ra.seed = a.seed;
    ra.variables = a.variables;
    ra.forms = QLatin1String(formsKey(a.forms));
    ra.identity = normalisedIdentity(student);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        quiz::RecordTask t;
        t.variables = tasks[i].variables;
        t.form = tasks[i].form == Form::SumOfProducts ? QStringLiteral("sop") : QStringLiteral("pos");
        t.ones = onesList(tasks[i]);
        // A missing answer is taken as empty and a missing grade as wrong, so the lists may be
        // shorter than the tasks.
        t.answer = answers.value(i).left(MaxRecordedAnswer);
        const Verdict v = i < grades.size() ? grades[i].verdict : Verdict::Wrong;
        t.verdict = verdictKey(v);
        // Adds one for each minimal verdict; regrade compares its own count with this total.
        r.rightCount += v == Verdict::Minimal;
        ra.tasks << t;
    }
    r.assignment = ra;
    return r;
}

// Files are read in name order and keyed by hash, so files with identical bytes share one entry;
// files that fail to read are left out.
AssignmentFiles assignmentFilesIn(const QString& folder) {
    AssignmentFiles files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*") + QLatin1String(FileSuffix)}, QDir::Files, QDir::Name)) {
        try {
            QByteArray bytes;
            const Assignment a = readFile(dir.filePath(name), &bytes);
            files.insert(quiz::sha256Hex(bytes), a);
        } catch (const AssignmentError&) {
            // Not an assignment this program can read: no record can be of it.
        }
    }
    return files;
}

Regrade regrade(const quiz::ClassRecord& record, const std::atomic_bool* stop, const AssignmentFiles* files) {
    Regrade result;
    // A record that is not an assignment gets a single remark and no tasks.
    if (!record.assignment) {
        result.remarks << QStringLiteral("запись не задания");
        return result;
    }
    const quiz::RecordAssignment& ra = *record.assignment;
    Assignment a;
    a.seed = ra.seed;
    a.variables = ra.variables;
    a.taskCount = int(ra.tasks.size());
    // An unknown forms key falls back to sums, so its tasks then differ from the recorded ones and
    // draw remarks.
    a.forms = formsFromKey(ra.forms).value_or(Forms::SumOfProducts);
    if (files) {
        const auto file = files->constFind(record.testSha256);
        if (file == files->constEnd())
            result.remarks << QStringLiteral("файла задания с такой контрольной суммой нет в папке тестов");
        else if (file->seed != a.seed || file->variables != a.variables || file->forms != a.forms ||
                 file->taskCount != a.taskCount)
            result.remarks << QStringLiteral("зерно или число и вид задач не те, что в файле задания");
    }
    // The tasks are redrawn from the recorded identity, so a mismatch with the record's student is
    // only reported, not corrected.
    if (ra.identity != normalisedIdentity(record.student))
        result.remarks << QStringLiteral("задачи выданы для «%1», а не для студента записи").arg(ra.identity);
    if (record.questionCount != ra.tasks.size())
        result.remarks << QStringLiteral("число задач записи не совпадает со списком задач");
    int minimal = 0;
    for (qsizetype i = 0; i < ra.tasks.size(); ++i) {
        // Checked before each task, so a stop returns the tasks graded so far together with the
        // remark.
        if (stop && stop->load(std::memory_order_relaxed)) {
            result.remarks << QStringLiteral("проверка прервана");
            return result;
        }
        const quiz::RecordTask& rt = ra.tasks[i];
        const int n = int(i) + 1;
        const Task expected = drawTask(a, ra.identity, int(i));
        // Starting from a copy of the expected task, only variables, form and ones are compared.
        Task recorded = expected;
        recorded.variables = rt.variables;
        recorded.form = rt.form == QLatin1String("pos") ? Form::ProductOfSums : Form::SumOfProducts;
        recorded.ones.reset();
        for (int m : rt.ones)
            recorded.ones.set(size_t(m));
        if (recorded.variables != expected.variables || recorded.form != expected.form ||
            recorded.ones != expected.ones)
            result.remarks << QStringLiteral("задача %1: функция не та, что выдана этому студенту").arg(n);
        // The answer is graded against the task the student should have had.
        const Grade g = grade(expected, rt.answer);
        TaskRegrade tr;
        tr.answer = rt.answer;
        tr.recordedVerdict = rt.verdict;
        tr.verdict = verdictKey(g.verdict);
        tr.minimumForm = expected.minimumForm;
        tr.minimumLiterals = expected.minimumLiterals;
        tr.minimumProducts = expected.minimumProducts;
        // A recorded key other than the two known ones is shown as wrong.
        if (tr.verdict != tr.recordedVerdict)
            result.remarks << QStringLiteral("задача %1: в записи «%2», проверка даёт «%3»")
                                  .arg(n)
                                  .arg(verdictText(rt.verdict == QLatin1String("minimal") ? Verdict::Minimal
                                                   : rt.verdict == QLatin1String("notMinimal")
                                                       ? Verdict::NotMinimal
                                                       : Verdict::Wrong),
                                       verdictText(g.verdict));
        minimal += g.verdict == Verdict::Minimal;
        result.tasks << tr;
    }
    if (minimal != record.rightCount)
        result.remarks << QStringLiteral("в записи %1 верных и минимальных ответов, проверка даёт %2")
                              .arg(record.rightCount)
                              .arg(minimal);
    return result;
}

// Records are taken in list order, so an account's first identity is the one met first; records of
// accounts X, X, Y under one account give the third a remark.
QHash<QString, QStringList> identityRemarks(const QList<quiz::ClassRecord>& records,
                                            const QList<quiz::RosterStudent>& classList) {
    QHash<QString, QStringList> remarks;
    QHash<QString, QString> firstIdentity; // account → identity it used first
    for (const quiz::ClassRecord& r : records) {
        if (!r.assignment)
            continue;
        const QString& identity = r.assignment->identity;
        if (!classList.isEmpty() && !onClassList(classList, r))
            remarks[r.id] << QStringLiteral("студента «%1» нет в списке группы").arg(studentName(r));
        // A record without an account still gets the class-list check above, but no account check.
        if (r.account.isEmpty())
            continue;
        const auto known = firstIdentity.constFind(r.account);
        if (known == firstIdentity.constEnd())
            firstIdentity.insert(r.account, identity);
        else if (*known != identity)
            remarks[r.id] << QStringLiteral("учётная запись «%1» раньше сдавала задания как «%2»")
                                 .arg(r.account, *known);
    }
    return remarks;
}

} // namespace assignment
