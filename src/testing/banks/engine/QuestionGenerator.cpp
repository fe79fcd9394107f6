#include "QuestionGenerator.h"

#include "ExactMinimiser.h"
#include "FormulaEngine.h"
#include "PlatformErrors.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

namespace quiz {
namespace {

using karnaugh::BooleanFunction;
using karnaugh::Cube;
using Cover = std::vector<Cube>;

// Tries per question before the generator gives up on finding a fresh one.
constexpr int Attempts = 400;
// Tries for a question not asked yet in this test.
constexpr int FreshAttempts = 40;
// Longest variant handed out: longer forms are hard to compare by eye.
constexpr int MaxVariantLength = 60;

// The standard fixes mt19937's output, and the bounded draw below is ours, so a seed gives the
// same test on every system.
class Draw {
public:
    explicit Draw(quint32 seed) : m_engine(seed) {}
    // Evenly from 0..n-1.
    int below(int n) {
        const quint32 limit = quint32(0x100000000ull - 0x100000000ull % quint64(n)) - 1;
        quint32 x;
        do
            x = quint32(m_engine());
        while (x > limit && limit != 0xFFFFFFFFu);
        return int(x % quint32(n));
    }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_engine;
};

[[noreturn]] void verificationFailed(const char* what) {
    throw PlatformError(
        QStringLiteral("Вопрос не прошёл проверку (%1); тест не записан.").arg(QLatin1String(what)));
}

// Set number k (X1 the most significant digit) as the exact minimiser's minterm (X1 = bit 0).
unsigned toMinterm(int k, int n) {
    unsigned m = 0;
    for (int v = 0; v < n; ++v)
        if (k & (1 << (n - 1 - v)))
            m |= 1u << v;
    return m;
}

BooleanFunction functionOf(const QList<int>& ones, int n) {
    BooleanFunction f;
    f.variables = n;
    for (int k : ones)
        f.ones.set(toMinterm(k, n));
    return f;
}

QList<int> onesOf(const std::vector<quint64>& bits, int n) {
    QList<int> ones;
    for (int k = 0; k < (1 << n); ++k)
        if ((bits[size_t(k >> 6)] >> (k & 63)) & 1)
            ones.append(k);
    return ones;
}

QString listOf(const QList<int>& ones) {
    QStringList parts;
    for (int k : ones)
        parts << QString::number(k);
    return parts.join(QStringLiteral(", "));
}

QByteArray letters(int n) {
    return QByteArray("abcdefgh").left(n);
}

// Every question names variables by the formula language's letters, so that one notation (with
// "!" for NOT) serves the functions, the forms and the formulas alike.
QString functionName(int n) {
    QStringList names;
    for (char c : letters(n))
        names << QString(QChar(c));
    return QStringLiteral("f(%1)").arg(names.join(QStringLiteral(", ")));
}

QString functionText(const QList<int>& ones, int n) {
    return QStringLiteral(
               "%1, которая равна 1 только на наборах с номерами %2 (номер набора — двоичное число %3)")
        .arg(functionName(n), listOf(ones), QString::fromLatin1(letters(n)));
}

// One line naming the operators of the formula language that a question uses, for those whose
// signs are not common knowledge (@ - | /); empty when it uses none of them.
QString legendFor(const QStringList& texts) {
    static const std::pair<char16_t, const char16_t*> meanings[] = {{u'!', u"! — НЕ"},
                                                                    {u'&', u"& — И"},
                                                                    {u'+', u"+ — ИЛИ"},
                                                                    {u'~', u"~ — эквивалентность"},
                                                                    {u'@', u"@ — сложение по модулю 2"},
                                                                    {u'-', u"- — импликация"},
                                                                    {u'|', u"| — штрих Шеффера"},
                                                                    {u'/', u"/ — стрелка Пирса"}};
    const QString all = texts.join(u' ');
    if (!all.contains(u'@') && !all.contains(u'-') && !all.contains(u'|') && !all.contains(u'/'))
        return {};
    QStringList used;
    for (const auto& [sign, meaning] : meanings)
        if (all.contains(QChar(sign)))
            used << QString::fromUtf16(meaning);
    return QStringLiteral(" (Обозначения: %1.)").arg(used.join(QStringLiteral(", ")));
}

// The value column of a formula over the first n letters, by the compiled evaluator.
std::vector<quint64> columnOf(const QString& formulaText, int n) {
    const formula::Formula f = formulaText.toLatin1();
    if (f.size() > formula::FormulaMax || !formula::CheckFormula(f).sound())
        return {};
    const formula::CompiledFormula compiled(f, letters(n));
    std::vector<quint64> words(size_t(compiled.wordCount()));
    compiled.evaluateWords(0, compiled.wordCount(), words.data());
    return words;
}

std::vector<quint64> columnOf(const BooleanFunction& f) {
    std::vector<quint64> words(size_t(((1 << f.variables) + 63) / 64), 0);
    for (int k = 0; k < (1 << f.variables); ++k)
        if (f.ones.test(toMinterm(k, f.variables)))
            words[size_t(k >> 6)] |= quint64(1) << (k & 63);
    return words;
}

QString literal(int v, bool plain) {
    return (plain ? QString() : QStringLiteral("!")) + QChar(u'a' + v);
}

QString sumOfProductsFormula(const Cover& cover) {
    QStringList products;
    for (const Cube& c : cover) {
        QStringList lits;
        for (int v = 0; v < karnaugh::kMaxFunctionVars; ++v)
            if (c.mask & (1u << v))
                lits << literal(v, c.value & (1u << v));
        products << (lits.isEmpty() ? QStringLiteral("1") : lits.join(u'&'));
    }
    return products.isEmpty() ? QStringLiteral("0") : products.join(u'+');
}

// Sums of the complement's cubes, as the exact minimiser gives them: the cube X1 = 1 stands for
// the sum !a.
QString productOfSumsFormula(const Cover& zeroCubes) {
    QStringList sums;
    for (const Cube& c : zeroCubes) {
        QStringList lits;
        for (int v = 0; v < karnaugh::kMaxFunctionVars; ++v)
            if (c.mask & (1u << v))
                lits << literal(v, !(c.value & (1u << v)));
        if (lits.isEmpty())
            sums << QStringLiteral("0");
        else
            sums << (lits.size() == 1 || zeroCubes.size() == 1 ? lits.join(u'+')
                                                               : QStringLiteral("(%1)").arg(lits.join(u'+')));
    }
    return sums.isEmpty() ? QStringLiteral("1") : sums.join(u'&');
}

Cover normalised(Cover c) {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
}

// A cover changed in one small way: a literal dropped or flipped, or a product left out.
Cover mutated(const Cover& cover, Draw& draw) {
    Cover out = cover;
    const int way = draw.below(3);
    if (way == 2 && out.size() >= 2) {
        out.erase(out.begin() + draw.below(int(out.size())));
        return normalised(out);
    }
    Cube& c = out[size_t(draw.below(int(out.size())))];
    std::vector<int> present;
    for (int v = 0; v < karnaugh::kMaxFunctionVars; ++v)
        if (c.mask & (1u << v))
            present.push_back(v);
    if (present.empty())
        return out;
    const int v = present[size_t(draw.below(int(present.size())))];
    if (way == 0 && present.size() >= 2) {
        c.mask &= uint8_t(~(1u << v));
        c.value &= uint8_t(~(1u << v));
    } else {
        c.value ^= uint8_t(1u << v);
    }
    return normalised(out);
}

// A cover grown in one small way: a literal added to a product, or a product added.
Cover grown(const Cover& cover, int n, Draw& draw) {
    Cover out = cover;
    Cube& c = out[size_t(draw.below(int(out.size())))];
    std::vector<int> absent;
    for (int v = 0; v < n; ++v)
        if (!(c.mask & (1u << v)))
            absent.push_back(v);
    if (!absent.empty() && draw.chance(50)) {
        const int v = absent[size_t(draw.below(int(absent.size())))];
        c.mask |= uint8_t(1u << v);
        if (draw.chance(50))
            c.value |= uint8_t(1u << v);
        return normalised(out);
    }
    Cube extra;
    const int literals = std::max(1, n - 1 - draw.below(2));
    while (extra.literals() < literals) {
        const int v = draw.below(n);
        extra.mask |= uint8_t(1u << v);
        if (draw.chance(50))
            extra.value |= uint8_t(1u << v);
    }
    out.push_back(extra);
    return normalised(out);
}

// Two wrong variants from `candidates` such that, by length, the right one is the shortest, the
// middle or the longest of the three with equal chance: a student who picks by length alone
// guesses no better than by chance. `preferred` is taken as one of them when its length fits.
bool pickByLength(const QString& right, const QStringList& candidates, Draw& draw, QString& a, QString& b,
                  const QString& preferred = {}) {
    QStringList shorter, longer;
    for (const QString& c : candidates) {
        if (c == right || c.size() > MaxVariantLength || shorter.contains(c) || longer.contains(c))
            continue;
        if (c.size() < right.size())
            shorter << c;
        else if (c.size() > right.size())
            longer << c;
    }
    const auto take = [&draw](QStringList& from, const QString& wanted) {
        if (!wanted.isEmpty() && from.contains(wanted)) {
            from.removeAll(wanted);
            return wanted;
        }
        return from.takeAt(draw.below(int(from.size())));
    };
    switch (draw.below(3)) {
    case 0: // the right one shortest
        if (longer.size() < 2)
            return false;
        a = take(longer, preferred);
        b = take(longer, {});
        return true;
    case 1:
        if (shorter.isEmpty() || longer.isEmpty())
            return false;
        a = take(longer, preferred);
        b = take(shorter, {});
        return true;
    default: // the right one longest
        if (shorter.size() < 2)
            return false;
        a = take(shorter, {});
        b = take(shorter, {});
        return true;
    }
}

// An equivalent sum of products that costs more than the minimum: a product split in two
// on a variable it lacks, or a prime the minimum does not need added.
bool costlier(const Cover& minimum, const Cover& primes, int n, Draw& draw, Cover& out) {
    std::vector<size_t> splittable;
    for (size_t i = 0; i < minimum.size(); ++i)
        if (minimum[i].literals() < n)
            splittable.push_back(i);
    Cover spare;
    for (const Cube& p : primes)
        if (std::find(minimum.begin(), minimum.end(), p) == minimum.end())
            spare.push_back(p);
    if (splittable.empty() && spare.empty())
        return false;
    out = minimum;
    if (!splittable.empty() && (spare.empty() || draw.chance(50))) {
        const size_t i = splittable[size_t(draw.below(int(splittable.size())))];
        std::vector<int> absent;
        for (int v = 0; v < n; ++v)
            if (!(minimum[i].mask & (1u << v)))
                absent.push_back(v);
        const int v = absent[size_t(draw.below(int(absent.size())))];
        Cube a = minimum[i], b = minimum[i];
        a.mask |= uint8_t(1u << v);
        b.mask |= uint8_t(1u << v);
        b.value |= uint8_t(1u << v);
        out[i] = a;
        out.insert(out.begin() + qsizetype(i) + 1, b);
    } else {
        out.push_back(spare[size_t(draw.below(int(spare.size())))]);
    }
    return true;
}

// A function of n variables with some ones and some zeros.
QList<int> randomOnes(int n, Draw& draw) {
    for (;;) {
        const int percent = 30 + draw.below(41);
        QList<int> ones;
        for (int k = 0; k < (1 << n); ++k)
            if (draw.chance(percent))
                ones.append(k);
        if (!ones.isEmpty() && ones.size() < (1 << n))
            return ones;
    }
}

// Puts the right variant at an evenly drawn position and the wrong ones in the other two.
Question placed(const QString& text, const QString& right, QString wrongA, QString wrongB, Draw& draw) {
    if (draw.chance(50))
        std::swap(wrongA, wrongB);
    Question q;
    q.text = text;
    const int at = draw.below(3);
    q.right = quint8(at + 1);
    q.variants[size_t(at)] = right;
    q.variants[size_t((at + 1) % 3)] = wrongA;
    q.variants[size_t((at + 2) % 3)] = wrongB;
    return q;
}

// Two wrong counts within three of the right one, not below `least`, such that the right one is
// the smallest, the middle or the largest with equal chance; none when the drawn order cannot be
// had (a count at its floor), and the question is drawn again.
std::optional<std::pair<int, int>> nearCounts(int right, int least, Draw& draw) {
    QList<int> below, above;
    for (int d = 1; d <= 3; ++d) {
        if (right - d >= least)
            below << right - d;
        above << right + d;
    }
    switch (draw.below(3)) {
    case 0: {
        const int a = above.takeAt(draw.below(int(above.size())));
        return std::pair{a, above.takeAt(draw.below(int(above.size())))};
    }
    case 1:
        if (below.isEmpty())
            return std::nullopt;
        return std::pair{below[draw.below(int(below.size()))], above[draw.below(int(above.size()))]};
    default:
        if (below.size() < 2)
            return std::nullopt;
        const int a = below.takeAt(draw.below(int(below.size())));
        return std::pair{a, below.takeAt(draw.below(int(below.size())))};
    }
}

// ----------------------------------------------------------------------------------------------

bool minimalSumQuestion(int n, Draw& draw, GeneratedQuestion& out) {
    const QList<int> ones = randomOnes(n, draw);
    const BooleanFunction f = functionOf(ones, n);
    const Cover minimum = normalised(karnaugh::MinimumSumOfProducts(f));
    const Cover primes = karnaugh::PrimeImplicants(f);
    const QString right = sumOfProductsFormula(minimum);
    Cover longer;
    if (minimum.size() < 2 || right.size() > MaxVariantLength || !costlier(minimum, primes, n, draw, longer))
        return false;
    const std::vector<quint64> column = columnOf(f);
    const QString wrongLonger = sumOfProductsFormula(longer);
    // Near misses, shorter and longer: a change that happened to keep the function is none.
    QStringList candidates{wrongLonger};
    for (int i = 0; i < 12; ++i) {
        const QString miss = sumOfProductsFormula(i % 2 ? grown(minimum, n, draw) : mutated(minimum, draw));
        const std::vector<quint64> missColumn = columnOf(miss, n);
        if (!missColumn.empty() && missColumn != column)
            candidates << miss;
    }
    QString a, b;
    if (!pickByLength(right, candidates, draw, a, b, wrongLonger))
        return false;
    // The second path: what the student reads, evaluated.
    if (columnOf(right, n) != column || columnOf(wrongLonger, n) != column)
        verificationFailed("the forms do not give the function");
    if (!(karnaugh::CostOf(longer) > karnaugh::CostOf(minimum)))
        verificationFailed("the longer form is not longer");
    out.ones = ones;
    out.question =
        placed(QStringLiteral("Какая запись — минимальная ДНФ функции %1?").arg(functionText(ones, n)), right,
               a, b, draw);
    return true;
}

// Every implicant of f that loses the property when any literal goes: the prime implicants
// found by evaluation over all 3^n products, apart from the minimiser's own search.
Cover primesByEvaluation(const BooleanFunction& f) {
    const int n = f.variables;
    Cover found;
    const auto implicant = [&](const Cube& c) {
        for (unsigned m = 0; m < unsigned(1 << n); ++m)
            if (c.contains(m) && !f.ones.test(m))
                return false;
        return true;
    };
    for (unsigned mask = 0; mask < unsigned(1 << n); ++mask)
        for (unsigned value = mask;; value = (value - 1) & mask) {
            const Cube c{uint8_t(mask), uint8_t(value)};
            bool prime = implicant(c);
            for (int v = 0; prime && v < n; ++v)
                if (mask & (1u << v))
                    prime = !implicant(Cube{uint8_t(mask & ~(1u << v)), uint8_t(value & ~(1u << v))});
            if (prime)
                found.push_back(c);
            if (value == 0)
                break;
        }
    return normalised(found);
}

int essentialCount(const Cover& primes, const BooleanFunction& f) {
    int count = 0;
    for (size_t i = 0; i < primes.size(); ++i) {
        bool essential = false;
        for (unsigned m = 0; !essential && m < unsigned(f.minterms()); ++m) {
            if (!f.ones.test(m) || !primes[i].contains(m))
                continue;
            essential = std::none_of(primes.begin(), primes.end(),
                                     [&](const Cube& p) { return &p != &primes[i] && p.contains(m); });
        }
        count += essential;
    }
    return count;
}

bool primeCountQuestion(int n, bool essential, Draw& draw, GeneratedQuestion& out) {
    const QList<int> ones = randomOnes(n, draw);
    const BooleanFunction f = functionOf(ones, n);
    const Cover primes = normalised(karnaugh::PrimeImplicants(f));
    if (primes != primesByEvaluation(f))
        verificationFailed("the prime implicants differ");
    const int right = essential ? essentialCount(primes, f) : int(primes.size());
    const auto wrong = nearCounts(right, essential ? 0 : 1, draw);
    if (!wrong)
        return false;
    const QString what =
        essential ? QStringLiteral("существенных простых импликант") : QStringLiteral("простых импликант");
    out.ones = ones;
    out.question =
        placed(QStringLiteral("Сколько %1 у функции %2?").arg(what, functionText(ones, n)),
               QString::number(right), QString::number(wrong->first), QString::number(wrong->second), draw);
    return true;
}

// A formula over the first n letters in which every letter occurs and matters.
QString randomFormula(int n, Draw& draw) {
    static const char ops[] = {'&', '+', '-', '~', '@', '|', '/'};
    std::function<QString(int, bool)> build = [&](int depth, bool top) -> QString {
        // One draw per statement: the order of a call's arguments is not fixed by the language,
        // and the same seed must give the same formula with every compiler.
        if (depth == 0 || (depth < 3 && draw.chance(25))) {
            const int v = draw.below(n);
            return literal(v, !draw.chance(30));
        }
        QString s = build(depth - 1, false);
        s += QChar(ops[draw.below(7)]);
        // "b|!b" teaches nothing: two leaves of one letter are drawn again a few times.
        QString right = build(depth - 1, false);
        for (int i = 0; i < 5 && s.size() <= 3 && right.size() <= 2 && s[s.size() - 2] == right.back(); ++i)
            right = build(depth - 1, false);
        s += right;
        if (!top && draw.chance(15))
            return QStringLiteral("!(%1)").arg(s);
        return top ? s : QStringLiteral("(%1)").arg(s);
    };
    for (;;) {
        const QString text = build(n <= 3 ? 2 + draw.below(2) : 3, true);
        const std::vector<quint64> column = columnOf(text, n);
        if (column.empty())
            continue;
        const QList<int> ones = onesOf(column, n);
        if (ones.isEmpty() || ones.size() == (1 << n))
            continue;
        bool allMatter = true;
        for (int v = 0; allMatter && v < n; ++v) {
            bool matters = false;
            const int bit = 1 << (n - 1 - v);
            for (int k = 0; !matters && k < (1 << n); ++k)
                matters = ones.contains(k) != ones.contains(k ^ bit);
            allMatter = matters;
        }
        if (allMatter)
            return text;
    }
}

formula::Equivalence equivalence(const QString& a, const QString& b) {
    return formula::CheckEquivalence(a.toLatin1(), b.toLatin1(), 1);
}

bool equivalentFormulaQuestion(int n, Draw& draw, GeneratedQuestion& out) {
    const QString given = randomFormula(n, draw);
    const QList<int> ones = onesOf(columnOf(given, n), n);
    const BooleanFunction f = functionOf(ones, n);
    const bool sums = draw.chance(50);
    const Cover form =
        normalised(sums ? karnaugh::MinimumSumOfProducts(f) : karnaugh::MinimumProductOfSums(f));
    const auto text = [sums](const Cover& c) {
        return sums ? sumOfProductsFormula(c) : productOfSumsFormula(c);
    };
    const QString right = text(form);
    if (right.size() > MaxVariantLength)
        return false;
    // Same letters, different function: the student must compare values, not letters.
    QStringList candidates;
    for (int i = 0; i < 12; ++i) {
        const QString candidate = text(i % 2 ? grown(form, n, draw) : mutated(form, draw));
        if (candidate != right && candidate.size() <= MaxVariantLength &&
            equivalence(given, candidate) == formula::Equivalence::NotEquivalent)
            candidates << candidate;
    }
    QString a, b;
    if (!pickByLength(right, candidates, draw, a, b))
        return false;
    if (equivalence(given, right) != formula::Equivalence::Equivalent)
        verificationFailed("the equivalent formula is not equivalent");
    out.ones = ones;
    out.formula = given;
    out.question = placed(QStringLiteral("Какая формула равносильна формуле %1?").arg(given) +
                              legendFor({given, right, a, b}),
                          right, a, b, draw);
    return true;
}

bool perfectFormQuestion(int n, Draw& draw, GeneratedQuestion& out) {
    const QString given = randomFormula(n, draw);
    const std::vector<quint64> column = columnOf(given, n);
    const QList<int> ones = onesOf(column, n);
    const bool conjunctive = draw.chance(50);
    const int right = conjunctive ? (1 << n) - int(ones.size()) : int(ones.size());
    // The second path: the literal evaluator, row by row.
    const formula::Formula f = given.toLatin1();
    const QByteArray vars = formula::CollectVariables(f);
    int literalCount = 0;
    for (quint32 k = 0; k < (1u << n); ++k) {
        const QByteArray value =
            formula::EvaluateFormula(formula::SubstituteValues(f, vars, formula::BinaryDigits(k, quint8(n))));
        literalCount += (value == "1") != conjunctive;
    }
    if (vars != letters(n) || literalCount != right)
        verificationFailed("the perfect form's count differs");
    const auto wrong = nearCounts(right, 1, draw);
    if (!wrong)
        return false;
    out.ones = ones;
    out.formula = given;
    out.conjunctive = conjunctive;
    const QString what = conjunctive ? QStringLiteral("элементарных дизъюнкций в СКНФ")
                                     : QStringLiteral("элементарных конъюнкций в СДНФ");
    out.question =
        placed(QStringLiteral("Сколько %1 формулы %2?").arg(what, given) + legendFor({given}),
               QString::number(right), QString::number(wrong->first), QString::number(wrong->second), draw);
    return true;
}

bool generateOne(GeneratedKind kind, int n, Draw& draw, GeneratedQuestion& out) {
    out = GeneratedQuestion{};
    out.kind = kind;
    out.variables = n;
    switch (kind) {
    case GeneratedKind::MinimalSumOfProducts:
        return minimalSumQuestion(n, draw, out);
    case GeneratedKind::PrimeImplicantCount:
        return primeCountQuestion(n, false, draw, out);
    case GeneratedKind::EssentialPrimeImplicantCount:
        return primeCountQuestion(n, true, draw, out);
    case GeneratedKind::EquivalentFormula:
        return equivalentFormulaQuestion(n, draw, out);
    case GeneratedKind::PerfectFormTerms:
        return perfectFormQuestion(n, draw, out);
    }
    return false;
}

} // namespace

QString generatedKindName(GeneratedKind kind) {
    switch (kind) {
    case GeneratedKind::MinimalSumOfProducts:
        return QStringLiteral("Минимальная ДНФ функции");
    case GeneratedKind::PrimeImplicantCount:
        return QStringLiteral("Число простых импликант");
    case GeneratedKind::EssentialPrimeImplicantCount:
        return QStringLiteral("Число существенных простых импликант");
    case GeneratedKind::EquivalentFormula:
        return QStringLiteral("Равносильная формула");
    case GeneratedKind::PerfectFormTerms:
        return QStringLiteral("Число членов СДНФ или СКНФ");
    }
    return {};
}

QString calculatorToFormula(const QString& sumOfProducts) {
    static const QRegularExpression name(QStringLiteral("X([1-8])(~?)"));
    QString out;
    qsizetype from = 0;
    for (auto it = name.globalMatch(sumOfProducts); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(sumOfProducts).mid(from, m.capturedStart() - from);
        out += literal(m.captured(1).toInt() - 1, m.captured(2).isEmpty());
        from = m.capturedEnd();
    }
    out += QStringView(sumOfProducts).mid(from);
    return out.replace(u'.', u'&');
}

QList<GeneratedQuestion> generateQuestions(const GeneratorSettings& settings) {
    if (settings.kinds.isEmpty())
        throw PlatformError(QStringLiteral("Не выбран ни один вид вопросов."));
    if (settings.questions < 1 || settings.questions > MaxQuestions)
        throw PlatformError(QStringLiteral("Число вопросов должно быть от 1 до %1.").arg(MaxQuestions));
    if (settings.variables < MinGeneratedVariables || settings.variables > MaxGeneratedVariables)
        throw PlatformError(QStringLiteral("Число переменных должно быть от %1 до %2.")
                                .arg(MinGeneratedVariables)
                                .arg(MaxGeneratedVariables));
    Draw draw(settings.seed);
    QList<GeneratedQuestion> out;
    QSet<QString> asked;
    QSet<int> exhausted; // kinds whose fresh questions ran out: repeats come at once
    for (int i = 0; i < settings.questions; ++i) {
        if (settings.cancelled && settings.cancelled())
            throw PlatformError(QStringLiteral("Генерация прервана."));
        const GeneratedKind kind = settings.kinds[i % settings.kinds.size()];
        GeneratedQuestion q;
        bool made = false;
        // A question asked already is drawn again while fresh ones can be found; a small space
        // (few functions of three variables) runs out, and from then on the kind may repeat.
        for (int attempt = 0; attempt < Attempts && !made; ++attempt) {
            if (!generateOne(kind, settings.variables, draw, q))
                continue;
            made =
                !asked.contains(q.question.text) || exhausted.contains(int(kind)) || attempt >= FreshAttempts;
            if (made && attempt >= FreshAttempts)
                exhausted.insert(int(kind));
        }
        if (!made)
            throw PlatformError(
                QStringLiteral("Не удалось составить вопрос вида «%1».").arg(generatedKindName(kind)));
        asked.insert(q.question.text);
        out.append(std::move(q));
    }
    return out;
}

} // namespace quiz
