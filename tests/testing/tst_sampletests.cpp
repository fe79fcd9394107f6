// The sample tests that ship with the program: well-formed Windows-1251 files with CR LF, listed
// without gaps, copied beside the executable, and every computed answer confirmed by our own
// engines (the calculator's minimiser and the formula tools). Each check must hold for the
// variant the file marks right and fail for the other two.
#include "AnsiString.h"
#include "FormulaEngine.h"
#include "KarnaughTestSupport.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using Check = std::function<bool(const QString& variant)>;
// Registering Check as a metatype lets each data row carry its own predicate through
// QTest::addColumn<Check> and QFETCH.
Q_DECLARE_METATYPE(Check)

namespace {

// Both folders come from build definitions. Shipped holds the sample files in the sources, and
// BesideProgram is the executable's folder, where copiedBesideTheProgram expects the copies.
const QString Shipped = QStringLiteral(BROVINTA_SAMPLE_TESTS_DIR);
const QString BesideProgram = QStringLiteral(BROVINTA_PROGRAM_DIR);

// A file that cannot be opened reads as an empty array, so a missing copy shows up as a byte
// mismatch instead of stopping the test.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "X1~.X2+X3" (the calculator's and the lessons' notation) -> "!a&b+c" (the formula language).
QString toFormula(QString text) {
    // Negated variables are replaced first: the plain replacement would turn "X1~" into "a~",
    // which the formula language reads as equivalence. The match is redone from the start after
    // each replacement because replacing shifts the text.
    static const QRegularExpression negated(QStringLiteral("X([1-4])~"));
    for (QRegularExpressionMatch m = negated.match(text); m.hasMatch(); m = negated.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     QString(u'!') + QChar(u'a' + m.captured(1).toInt() - 1));
    for (int v = 1; v <= 4; ++v)
        text.replace(QStringLiteral("X%1").arg(v), QString(QChar(u'a' + v - 1)));
    // Trace: "X1~.X2+X3" becomes "!a.X2+X3" in the first loop, "!a.b+c" in the second, and
    // "!a&b+c" here.
    return text.replace(u'.', u'&');
}

// An empty text counts as not sound without reaching the checker, so an empty variant never passes
// a check built on it.
bool sound(const QString& text) {
    return !text.isEmpty() && formula::CheckFormula(formula::takeFormula(text)).sound();
}

// The value column over a..d, whatever letters the formula uses.
std::vector<quint64> column(const QString& text) {
    // The appended term is always 0, so the value is unchanged while all four letters appear; a
    // formula in "a" and one in "b" then give columns of the same width that == can compare.
    return formula::BuildTruthTable(formula::takeFormula(text + QStringLiteral("+0&(a+b+c+d)")), 1).bits();
}

bool sameFunction(const QString& a, const QString& b) {
    // Both texts must pass the checker first, so an ill-formed variant is never reported as the
    // same function.
    return sound(a) && sound(b) && column(a) == column(b);
}

QString value(const QString& letterFree) {
    // This is meant for formulas without letters. The result is read as Latin-1 so that it
    // compares directly with a variant such as "0" or "1".
    return QString::fromLatin1(formula::EvaluateFormula(formula::takeFormula(letterFree)));
}

// The calculator's result for an expression typed into it.
QString minimised(const QString& expression) {
    // A new calculator in its starting state for every call, so one row's expression cannot affect
    // another's result.
    karnaugh::lesvariables calculator;
    karnaugh_test::FreshCalculator(calculator);
    return karnaugh_test::Compute(calculator, expression);
}

// The minterms of f(X1..Xn) (X1 the most significant digit) as a calculator expression.
QString expressionOf(int n, const QList<int>& ones) {
    // Each minterm m becomes a conjunction in which variable v takes bit n-v of m, with 1 giving
    // "Xv" and 0 giving "Xv~". Trace for n = 3, m = 5 (binary 101): "X1.X2~.X3". An empty list
    // gives an empty expression.
    QStringList terms;
    for (int m : ones) {
        QStringList literals;
        for (int v = 1; v <= n; ++v)
            literals << QStringLiteral("X%1%2").arg(v).arg((m >> (n - v)) & 1 ? "" : "~");
        terms << literals.join(u'.');
    }
    return terms.join(u'+');
}

// Cubes over n variables as code strings ('0', '1', '-'), each with the minterms it covers.
QList<QPair<QString, QSet<int>>> implicants(int n, const QList<int>& ones) {
    QList<QPair<QString, QSet<int>>> found;
    // There are 3^n cubes. c is read in base 3, and digit i (least significant first) gives
    // position i as '0', '1' or '-'. Trace for n = 3, c = 5: digits 2, 1, 0 give "-10", which
    // covers minterms 2 (010) and 6 (110).
    int cubes = 1;
    for (int i = 0; i < n; ++i)
        cubes *= 3;
    for (int c = 0; c < cubes; ++c) {
        QString code;
        for (int i = 0, k = c; i < n; ++i, k /= 3)
            code += QStringLiteral("01-")[k % 3];
        QSet<int> covered;
        for (int m = 0; m < (1 << n); ++m) {
            bool in = true;
            for (int i = 0; i < n; ++i)
                in = in && (code[i] == u'-' || code[i].digitValue() == ((m >> (n - 1 - i)) & 1));
            if (in)
                covered.insert(m);
        }
        // A cube is kept only when every minterm it covers is a one. Every cube covers at least
        // one minterm, so an empty list of ones yields no implicants.
        if (std::all_of(covered.begin(), covered.end(), [&](int m) { return ones.contains(m); }))
            found.append({code, covered});
    }
    return found;
}

// Prime implicants: implicants that no other implicant contains.
QList<QPair<QString, QSet<int>>> primes(int n, const QList<int>& ones) {
    const auto all = implicants(n, ones);
    QList<QPair<QString, QSet<int>>> result;
    for (const auto& a : all)
        if (std::none_of(all.begin(), all.end(), [&](const auto& b) {
                return b.second.size() > a.second.size() && b.second.contains(a.second);
            }))
            result.append(a);
    return result;
}

int smallestCover(int n, const QList<int>& ones) {
    const auto p = primes(n, ones);
    // Sizes are tried from 1 upward, and each mask with that many bits set is a candidate set of
    // primes, so the first hit is a smallest cover. Masks are ints, so this needs fewer than 31
    // primes.
    for (int size = 1; size <= p.size(); ++size)
        for (int mask = 0; mask < (1 << p.size()); ++mask) {
            if (int(qPopulationCount(quint32(mask))) != size)
                continue;
            QSet<int> covered;
            for (int i = 0; i < p.size(); ++i)
                if (mask >> i & 1)
                    covered.unite(p[i].second);
            // Primes cover only ones, so a union as large as the list of ones covers all of them.
            // For CyclicOnes no two pairs cover six minterms, while 00-, -10 and 1-1 do, giving 3.
            // With no primes the loop never runs and 0 is returned.
            if (covered.size() == ones.size())
                return size;
        }
    return 0;
}

// "X1.X2~" -> "10--": the code of a conjunction over X1..X4, as the finder writes codes.
QString codeOf(const QString& conjunction) {
    // Each literal "Xv" or "Xv~" sets position v-1 to '1' or '0', and variables not named stay
    // '-'. Only single-digit variable numbers are read.
    QString code(4, u'-');
    for (const QString& literal : conjunction.split(u'.')) {
        const int v = literal.mid(1, 1).toInt();
        code[v - 1] = literal.endsWith(u'~') ? u'0' : u'1';
    }
    return code;
}

bool yes(const QString& variant) {
    // A yes/no variant counts as yes when its text begins with "да".
    return variant.startsWith(QStringLiteral("да"));
}

// The eight terms are the minterms 3, 4, 5, 7, 9, 11, 12 and 13 listed in LessonOnes, with X1 most
// significant: the first, X1~.X2~.X3.X4, is 0011 = 3. The "primes of the lesson function" row
// checks that the two agree.
const QString LessonFunction = QStringLiteral("X1~.X2~.X3.X4+X1~.X2.X3~.X4~+X1~.X2.X3~.X4+X1~.X2.X3.X4+X1.X2~"
                                              ".X3~.X4+X1.X2~.X3.X4+X1.X2.X3~.X4~+X1.X2.X3~.X4");
const QList<int> LessonOnes{3, 4, 5, 7, 9, 11, 12, 13};
// Every one here has exactly two neighbours among the others, which is why primes and
// smallestCover give 6 and 3 for it.
const QList<int> CyclicOnes{0, 1, 2, 5, 6, 7};

} // namespace

// filesAreWellFormed fills m_tests, which computedAnswersAreRight reads. QTest runs private slots
// in declaration order, so the file check must stay first.
class SampleTestsTest : public QObject {
    Q_OBJECT
private slots:
    void filesAreWellFormed();
    void copiedBesideTheProgram();
    void computedAnswersAreRight_data();
    void computedAnswersAreRight();

private:
    // Filled in discovery order, so an index equals the test number (checked against e.number);
    // the data rows' "file" column relies on this.
    QList<quiz::TestFile> m_tests;
};

void SampleTestsTest::filesAreWellFormed() {
    const quiz::Discovery found = quiz::discoverTests(Shipped);
    // Discovery must report no error.
    QCOMPARE(found.error, QString());
    // Between three and five sample files are expected.
    QVERIFY2(found.entries.size() >= 3 && found.entries.size() <= 5, qPrintable(Shipped));
    // The number of all .tr files must equal the discovered count, so no file lies outside the
    // numbered run.
    QCOMPARE(QDir(Shipped).entryList({"*.tr"}, QDir::Files).size(), found.entries.size()); // no gaps
    QSet<QString> titles;
    for (const quiz::TestEntry& e : found.entries) {
        const QString path = quiz::testFilePath(Shipped, e.number);
        const QByteArray bytes = readBytes(path);
        // No UTF-8, UTF-16 LE or UTF-16 BE byte-order mark may begin the file.
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") &&
                     !bytes.startsWith("\xFE\xFF"),
                 qPrintable(path));
        QVERIFY(!bytes.contains('\0'));
        // CR LF only, in the code page: a text re-encoded from its lines gives the same bytes.
        const textfile::Text text = textfile::decode(bytes);
        // Decoding to lines and encoding them back must give the same bytes, which holds only for
        // CR LF endings and text the code page can carry.
        QCOMPARE(textfile::encode(text.lines), bytes);
        // titles gains one element per entry as long as the titles are distinct, so entries must
        // be numbered 0, 1, 2 in order.
        QCOMPARE(e.number, int(titles.size()));
        QVERIFY(!e.title.isEmpty());
        titles.insert(e.title);

        const quiz::TestFile test = quiz::readTest(path);
        QVERIFY2(test.questions.size() >= 8 && test.questions.size() <= 15, qPrintable(path));
        // Each position holds the right variant about a third of the time, so that always
        // picking one position scores no more than chance.
        int at[3] = {};
        // Counts how often the right answer is variant 1, 2 or 3.
        for (const quiz::Question& q : test.questions)
            if (q.right >= 1 && q.right <= 3)
                ++at[q.right - 1];
        for (int count : at)
            QVERIFY2(qAbs(3 * count - int(test.questions.size())) <= 3,
                     qPrintable(QStringLiteral("%1: %2 %3 %4").arg(path).arg(at[0]).arg(at[1]).arg(at[2])));
        for (const quiz::Question& q : test.questions) {
            QVERIFY(!q.text.isEmpty());
            QVERIFY2(q.right >= 1 && q.right <= 3, qPrintable(q.text));
            QSet<QString> variants(q.variants.begin(), q.variants.end());
            // The set has three elements only if the variants are pairwise distinct, and none may
            // be empty.
            QVERIFY2(variants.size() == 3 && !variants.contains(QString()), qPrintable(q.text));
        }
        m_tests << test;
    }
    // Titles must be distinct across files.
    QCOMPARE(titles.size(), found.entries.size());
}

void SampleTestsTest::copiedBesideTheProgram() {
    // The build puts them where the program looks: the folder of its executable.
    int n = 0;
    // Walks the numbers from 0 until a shipped file is missing, comparing each copy byte for byte.
    for (; QFile::exists(quiz::testFilePath(Shipped, n)); ++n)
        QCOMPARE(readBytes(quiz::testFilePath(BesideProgram, n)), readBytes(quiz::testFilePath(Shipped, n)));
    QVERIFY(n > 0);
    // No copy numbered past the shipped set may exist beside the program.
    QVERIFY(!QFile::exists(quiz::testFilePath(BesideProgram, n)));
}

void SampleTestsTest::computedAnswersAreRight_data() {
    // Each row names the file index, the question's leading text and a predicate that must hold
    // for the right variant only.
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("question");
    QTest::addColumn<Check>("holds");

    // Karnaugh maps: what the calculator gives, and that it is the same function.
    auto minimisesTo = [](const QString& expression) {
        // The variant must match the calculator's text exactly and also be the same function as
        // the expression, so a wrong calculator result fails too.
        return Check([expression](const QString& v) {
            return v == minimised(expression) && sameFunction(toFormula(v), toFormula(expression));
        });
    };
    QTest::newRow("two cells") << 0 << "Какова минимальная ДНФ функции X1.X2+X1.X2~ ?"
                               << minimisesTo(QStringLiteral("X1.X2+X1.X2~"));
    QTest::newRow("odd sets") << 0 << "Функция f(X1,X2,X3) равна 1 на наборах с номерами 1, 3, 5, 7"
                              << minimisesTo(expressionOf(3, {1, 3, 5, 7}));
    QTest::newRow("lesson function") << 0 << "Какой результат даст минимизация функции"
                                     << minimisesTo(LessonFunction);
    QTest::newRow("implicant count") << 0
                                     << "Сколько импликант в минимальной ДНФ функции X1.X2.X3+X1.X2.X3~+X3.X4"
                                     << Check([](const QString& v) {
                                            const QString r =
                                                minimised(QStringLiteral("X1.X2.X3+X1.X2.X3~+X3.X4"));
                                            // The number of conjunctions is the count of '+' in
                                            // the calculator's result plus one.
                                            return v == QString::number(r.count(u'+') + 1);
                                        });

    // Quine and Quine-McCluskey: gluing with the finder's pass, primes and covers by enumeration.
    QTest::newRow("gluing conjunctions")
        << 1 << "Что получится при склеивании конъюнкций X1.X2.X3 и X1.X2.X3~" << Check([](const QString& v) {
               // codeOf turns the two conjunctions into "111-" and "110-". The right variant's
               // code must equal what GlueOnce puts first.
               return formula::GlueOnce({codeOf("X1.X2.X3"), codeOf("X1.X2.X3~")}).first() == codeOf(v);
           });
    QTest::newRow("which can be glued")
        << 1 << "Какие конъюнкции можно склеить?" << Check([](const QString& v) {
               const QStringList pair = v.split(QStringLiteral(" и "));
               // The variant names two conjunctions joined by " и ". It is right when their codes
               // differ in exactly one position.
               return formula::CountDifferences(codeOf(pair[0]), codeOf(pair[1])) == 1;
           });
    QTest::newRow("gluing codes") << 1 << "Что даёт склеивание кодов 0101 и 0111"
                                  << Check([](const QString& v) {
                                         // The right variant is the code GlueOnce returns for each
                                         // of the two inputs.
                                         return formula::GlueOnce({"0101", "0111"}) == QStringList{v, v};
                                     });
    QTest::newRow("codes that differ twice")
        << 1 << "Можно ли склеить коды 0011 и 0101?" << Check([](const QString& v) {
               const QStringList glued = formula::GlueOnce({"0011", "0101"});
               // These codes differ in two positions. A "yes" variant is right only if GlueOnce
               // changed the first code and the variant ends with that result. A "no" variant is
               // right only if the first code comes back unchanged.
               return yes(v) ? glued.first() != "0011" && v.endsWith(glued.first()) : glued.first() == "0011";
           });
    QTest::newRow("absorption") << 1 << "Что даёт поглощение в выражении X1+X1.X2"
                                << Check([](const QString& v) {
                                       // The right variant must be the same function as X1+X1.X2.
                                       return sameFunction(toFormula(v), toFormula("X1+X1.X2"));
                                   });
    QTest::newRow("primes of the cyclic function")
        << 1 << "Сколько простых импликант у функции f(X1,X2,X3), равной 1 на наборах 0, 1, 2, 5, 6, 7"
        << Check([](const QString& v) { return v == QString::number(primes(3, CyclicOnes).size()); });
    QTest::newRow("cover of the cyclic function")
        << 1 << "Сколько простых импликант входит в минимальное покрытие"
        << Check([](const QString& v) { return v == QString::number(smallestCover(3, CyclicOnes)); });
    QTest::newRow("primes of the lesson function")
        << 1 << "Сколько простых импликант у функции X1~.X2~.X3.X4" << Check([](const QString& v) {
               // Also checks that LessonOnes and LessonFunction describe the same function.
               return v == QString::number(primes(4, LessonOnes).size()) &&
                      sameFunction(toFormula(LessonFunction), toFormula(expressionOf(4, LessonOnes)));
           });

    // The formula language: values, the checker, the perfect forms, equivalence.
    auto valueOf = [](const QString& letterFree) {
        return Check([letterFree](const QString& v) {
            // If the checker rejects the letter-free formula, the right variant is the program's
            // message for an ill-formed formula; otherwise it is the engine's value.
            return sound(letterFree) ? v == value(letterFree)
                                     : v == QStringLiteral("формула записана неверно");
        });
    };
    // Each question's letters are checked with the constants given to valueOf, for example a|b as
    // 1|1.
    QTest::newRow("Sheffer") << 2 << "Чему равно a|b" << valueOf("1|1");
    QTest::newRow("Peirce") << 2 << "Чему равно a/b" << valueOf("0/0");
    QTest::newRow("sum mod 2") << 2 << "Чему равно a@b" << valueOf("1@1");
    QTest::newRow("equivalence") << 2 << "Чему равно a~b" << valueOf("0~0");
    QTest::newRow("precedence") << 2 << "Чему равна формула 1+0&0" << valueOf("1+0&0");
    QTest::newRow("left to right") << 2 << "Чему равна формула 1-0-0" << valueOf("1-0-0");
    QTest::newRow("implication is 0") << 2 << "Когда импликация a-b равна 0?" << Check([](const QString& v) {
        // A variant naming one set "a = x, b = y" must give 0 there. Any other variant is taken as
        // "при a = b" and holds only if both 0-0 and 1-1 give 0.
        static const QRegularExpression set(QStringLiteral("a = ([01]), b = ([01])"));
        const QRegularExpressionMatch m = set.match(v);
        if (m.hasMatch())
            return value(m.captured(1) + "-" + m.captured(2)) == "0";
        return value("0-0") == "0" && value("1-1") == "0"; // "при a = b"
    });
    // Only a variant the formula checker accepts may be right.
    QTest::newRow("allowed notation") << 2 << "Какая запись допустима" << Check(sound);
    QTest::newRow("perfect DNF") << 2 << "Какая формула является СДНФ функции a@b"
                                 << Check([](const QString& v) {
                                        // The variant's Latin-1 bytes must match the perfect DNF
                                        // the engine builds; the flags ask for the disjunctive
                                        // form only.
                                        return v.toLatin1() ==
                                               formula::BuildPerfectForms("a@b", true, false).disjunctive;
                                    });
    QTest::newRow("perfect CNF") << 2 << "Какая формула является СКНФ функции a-b"
                                 << Check([](const QString& v) {
                                        return v.toLatin1() ==
                                               formula::BuildPerfectForms("a-b", false, true).conjunctive;
                                    });
    QTest::newRow("terms of a perfect DNF")
        << 2 << "Сколько конъюнкций в СДНФ функции a@b@c" << Check([](const QString& v) {
               // Conjunctions are counted as the '+' signs in the built perfect DNF plus one.
               return v == QString::number(
                               formula::BuildPerfectForms("a@b@c", true, false).disjunctive.count('+') + 1);
           });
    QTest::newRow("De Morgan") << 2 << "Эквивалентны ли формулы !(a&b) и !a+!b"
                               << Check([](const QString& v) {
                                      // "Yes" is right exactly when the engine reports the two
                                      // formulas equivalent.
                                      return yes(v) == (formula::CheckEquivalence("!(a&b)", "!a+!b") ==
                                                        formula::Equivalence::Equivalent);
                                  });
    QTest::newRow("tautology") << 2 << "Какая формула тождественно истинна"
                               << Check([](const QString& v) { return sound(v) && sameFunction(v, "1"); });

    // Circuits in the Boole basis.
    QTest::newRow("inverters") << 3 << "Сколько инверторов нужно схеме функции X1~.X2+X1.X2~"
                               << Check([](const QString& v) {
                                      // Counts the distinct negated variables in the expression:
                                      // X1~ and X2~ give 2.
                                      static const QRegularExpression negated(QStringLiteral("X\\d~"));
                                      QSet<QString> distinct;
                                      for (const QRegularExpressionMatch& m :
                                           negated.globalMatch("X1~.X2+X1.X2~"))
                                          distinct.insert(m.captured());
                                      return v == QString::number(distinct.size());
                                  });
    QTest::newRow("circuit output") << 3 << "Чему равен выход схемы X1.X2+X3"
                                    << Check([](const QString& v) { return v == value("1&0+0"); });
    // Each row is named by its function, and the right variant is the Boole-basis formula with the
    // same value column.
    const struct {
        const char* function;
        const char16_t* question;
    } equivalents[] = {{"a-b", u"Какая формула базиса Буля равносильна импликации a-b"},
                       {"a@b", u"Какая формула базиса Буля равносильна a@b"},
                       {"a|b", u"Какая формула базиса Буля равносильна штриху Шеффера a|b"}};
    for (const auto& e : equivalents)
        QTest::newRow(e.function) << 3 << QString::fromUtf16(e.question)
                                  << Check([f = e.function](const QString& v) {
                                         return sameFunction(v, QString::fromLatin1(f));
                                     });
}

void SampleTestsTest::computedAnswersAreRight() {
    QFETCH(int, file);
    QFETCH(QString, question);
    QFETCH(Check, holds);
    // Guards the index when the file check failed before loading that file.
    QVERIFY2(file < m_tests.size(), "the files did not load");
    int checked = 0;
    for (const quiz::Question& q : m_tests[file].questions) {
        if (!q.text.startsWith(question))
            continue;
        // Variant v (counted from 0) must pass the check exactly when v + 1 is the 1-based right
        // position.
        for (int v = 0; v < 3; ++v)
            QVERIFY2(holds(q.variants[v]) == (v + 1 == q.right),
                     qPrintable(QStringLiteral("%1 / %2").arg(q.text, q.variants[v])));
        ++checked;
    }
    // Exactly one question in the file may start with the row's text, so a prefix that matches
    // none or several fails.
    QCOMPARE(checked, 1);
}

QTEST_GUILESS_MAIN(SampleTestsTest)
#include "tst_sampletests.moc"
