// The formula language: checker fault positions, intake, value sets, variable lists and the
// grouping the literal reduction gives.
#include "FormulaEngine.h"

#include <QTest>

using namespace formula;

// Registers CheckOutcome with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(formula::CheckOutcome)

class FormulaLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Each _data slot fills a table, and QTest then runs the slot of the same name once per row of
    // it; the slots without a _data partner run once.
    void checkFormula_data();
    void checkFormula();
    void intake_data();
    void intake();
    void intakeNeverCrashes();
    void evaluate_data();
    void evaluate();
    void helpExampleIsAlwaysOne();
    void evaluateRejectsWhatTheCheckerRejects();
    void binaryDigits_data();
    void binaryDigits();
    void collectVariables();
    void substituteValues();
};

// Fault positions are 1-based character indices. "ab" fails at 2 because the second letter may not
// follow the first, and an empty formula fails at 1. Unbalanced and sound rows carry 0 only as
// filler, because checkFormula compares the position for faults alone.
void FormulaLanguageTest::checkFormula_data() {
    QTest::addColumn<QByteArray>("formula");
    QTest::addColumn<CheckOutcome>("outcome");
    QTest::addColumn<int>("position");
    const auto fault = CheckOutcome::Fault;
    const auto unbalanced = CheckOutcome::UnbalancedBrackets;
    const auto sound = CheckOutcome::Sound;
    QTest::newRow("two letters") << QByteArray("ab") << fault << 2;
    QTest::newRow("letter digit") << QByteArray("a1") << fault << 2;
    QTest::newRow("digit letter") << QByteArray("1a") << fault << 2;
    QTest::newRow("ten") << QByteArray("10") << fault << 2;
    QTest::newRow("other digit") << QByteArray("a+2") << fault << 3;
    QTest::newRow("ends with operator") << QByteArray("a+") << fault << 2;
    QTest::newRow("starts with operator") << QByteArray("+a") << fault << 1;
    QTest::newRow("starts with closing") << QByteArray(")a") << fault << 1;
    QTest::newRow("lone opening") << QByteArray("(") << fault << 1;
    // "+" both starts and ends with an operator; the expected 1 shows that the earlier of the two
    // faults is the one reported.
    QTest::newRow("lone operator: first before last") << QByteArray("+") << fault << 1;
    // A negation may not follow a negation directly, yet the next row shows it may precede a group
    // that begins with one.
    QTest::newRow("double negation") << QByteArray("!!a") << fault << 2;
    QTest::newRow("negated negated group") << QByteArray("!(!a)") << sound << 0;
    QTest::newRow("empty group") << QByteArray("()") << fault << 2;
    QTest::newRow("operator before closing") << QByteArray("(a+)") << fault << 4;
    QTest::newRow("letter before group") << QByteArray("a(b)") << fault << 2;
    QTest::newRow("letter after group") << QByteArray("(a)b") << fault << 4;
    QTest::newRow("negation after letter") << QByteArray("a!b") << fault << 2;
    QTest::newRow("blanks") << QByteArray("a + b") << fault << 2;
    // A single non-ASCII byte is rejected at its own position, like any other character outside
    // the alphabet.
    QTest::newRow("cyrillic first") << QByteArray("\xE0+b") << fault << 1;
    QTest::newRow("capital not lowered") << QByteArray("a+B") << fault << 3;
    QTest::newRow("control char") << QByteArray("a+\tb") << fault << 3;
    // The explicit length 4 keeps the zero byte inside the array; without it the constructor stops
    // at the nul and the formula would be just "a+".
    QTest::newRow("nul byte") << QByteArray("a+\0b", 4) << fault << 3;
    QTest::newRow("two operators") << QByteArray("a&|b") << fault << 3;
    // Character faults are reported before bracket balance is judged: "(a+" is also unbalanced,
    // but it yields a Fault at the trailing operator.
    QTest::newRow("fault wins over brackets") << QByteArray("(a+") << fault << 3;
    QTest::newRow("one open too many") << QByteArray("((a)") << unbalanced << 0;
    QTest::newRow("one close too many") << QByteArray("(a))") << unbalanced << 0;
    // Equal bracket counts are not enough: a closing bracket that comes before its opening one
    // still makes the formula unbalanced.
    QTest::newRow("closing before opening") << QByteArray("a)+(b") << unbalanced << 0;
    // Uses every operator sign once, along with both constants inside a group, so each sign is
    // known to be accepted.
    QTest::newRow("all operators") << QByteArray("!a&b|c/d+e-f~g@(1+0)") << sound << 0;
    QTest::newRow("help example") << QByteArray("!((a+j)+1)-p+1") << sound << 0;
    QTest::newRow("constant") << QByteArray("1") << sound << 0;
    QTest::newRow("empty is a fault") << QByteArray() << fault << 1;
}

void FormulaLanguageTest::checkFormula() {
    QFETCH(QByteArray, formula);
    QFETCH(CheckOutcome, outcome);
    QFETCH(int, position);
    const CheckResult r = CheckFormula(formula);
    QCOMPARE(r.outcome, outcome);
    if (outcome == CheckOutcome::Fault)
        QCOMPARE(r.position, position);
}

// Each row pairs typed text with the bytes takeFormula should produce from it and the checker's
// verdict on those bytes.
void FormulaLanguageTest::intake_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("formula");
    QTest::addColumn<CheckOutcome>("outcome");
    QTest::addColumn<int>("position");
    const QString sound255 = QStringLiteral("a") + QStringLiteral("+a").repeated(127); // 255 chars
    QTest::newRow("capitals lowered")
        << QStringLiteral("A+b") << QByteArray("a+b") << CheckOutcome::Sound << 0;
    QTest::newRow("capital second") << QStringLiteral("a+B") << QByteArray("a+b") << CheckOutcome::Sound << 0;
    // The Cyrillic letter becomes one non-ASCII byte, which the checker then rejects at position
    // 1.
    QTest::newRow("cyrillic a") << QStringLiteral("а+b") << QByteArray("\xE0+b") << CheckOutcome::Fault << 1;
    QTest::newRow("cyrillic capital not lowered")
        << QStringLiteral("АВТОР") << QByteArray("\xC0\xC2\xD2\xCE\xD0") << CheckOutcome::Fault << 1;
    // A character with no single-byte form becomes '?', and the checker rejects it at position 3.
    QTest::newRow("outside the code page")
        << QStringLiteral("a+中") << QByteArray("a+?") << CheckOutcome::Fault << 3;
    // sound255 is "a" plus 127 copies of "+a", so 1 + 254 = 255 characters. The extra "+" makes
    // 256, and it is the one cut off, so the kept 255 stay sound.
    QTest::newRow("256 chars, sound in 255")
        << sound255 + QStringLiteral("+") << sound255.toLatin1() << CheckOutcome::Sound << 0;
    // sound254 is 2 + 252 = 254 characters. Appending "+b" gives 256, so truncation keeps the "+"
    // as character 255 and drops "b". The kept formula then ends in an operator and faults at 255.
    const QString sound254 = QStringLiteral("!a") + QStringLiteral("+a").repeated(126);
    QTest::newRow("operator at 255") << sound254 + QStringLiteral("+b")
                                     << (sound254 + QStringLiteral("+")).toLatin1() << CheckOutcome::Fault
                                     << 255;
}

// Here the position is compared for every row, so a sound result must report position 0.
void FormulaLanguageTest::intake() {
    QFETCH(QString, text);
    QFETCH(QByteArray, formula);
    QFETCH(CheckOutcome, outcome);
    QFETCH(int, position);
    const Formula f = takeFormula(text);
    QCOMPARE(f, formula);
    const CheckResult r = CheckFormula(f);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.position, position);
}

void FormulaLanguageTest::intakeNeverCrashes() {
    // Long, control-laden and astral-plane texts all come out as at most 255 checked bytes.
    QString text;
    // i * 7919 % 0xD000 stays below 0xD000, so no generated code unit is a surrogate, yet control
    // characters and many scripts occur. A real surrogate pair is appended after the loop.
    for (int i = 0; i < 10000; ++i)
        text += QChar(char16_t(i * 7919 % 0xD000));
    text += QString::fromUcs4(U"\U0001F600");
    // Three inputs: the mixed text, 10200 characters of repeated "a+b", and 10000 nul characters.
    for (const QString& t : {text, QStringLiteral("a+b").repeated(3400), QString(10000, QChar(0))}) {
        const Formula f = takeFormula(t);
        QVERIFY(f.size() <= FormulaMax);
        const CheckResult r = CheckFormula(f);
        // Whatever the verdict, a fault position must lie inside the bytes that were kept.
        QVERIFY(r.outcome != CheckOutcome::Fault || (r.position >= 1 && r.position <= f.size()));
    }
}

void FormulaLanguageTest::evaluate_data() {
    QTest::addColumn<QByteArray>("formula");
    QTest::addColumn<QByteArray>("value");
    // Grouping within a level runs left to right whatever the operators are.
    QTest::newRow("a-b-c, all 0") << QByteArray("0-0-0") << QByteArray("0");
    // (0&0)|0 = 0|0, and the Sheffer stroke of two zeros is 1. The next row gives (0|0)&0 = 1&0 =
    // 0, so & and | share one level.
    QTest::newRow("a&b|c, all 0") << QByteArray("0&0|0") << QByteArray("1");
    QTest::newRow("a|b&c, all 0") << QByteArray("0|0&0") << QByteArray("0");
    // The result 1 shows & is applied before +: 0&0 = 0, then 1+0 = 1. Running left to right
    // across both would give (1+0)&0 = 0.
    QTest::newRow("a+b&c, a=1") << QByteArray("1+0&0") << QByteArray("1");
    QTest::newRow("a~b@c") << QByteArray("0~1@1") << QByteArray("1");
    QTest::newRow("a@b~c") << QByteArray("1@1~0") << QByteArray("1");
    QTest::newRow("imp below or") << QByteArray("1-0+0") << QByteArray("0");
    // Traced: !1 = 0 first, then 0&0 = 0, then 1+0 = 1, and finally 1-0 = 0.
    QTest::newRow("passes in order") << QByteArray("1+0&!1-0") << QByteArray("0");
    QTest::newRow("sheffer 11") << QByteArray("1|1") << QByteArray("0");
    QTest::newRow("sheffer 01") << QByteArray("0|1") << QByteArray("1");
    QTest::newRow("peirce 00") << QByteArray("0/0") << QByteArray("1");
    QTest::newRow("peirce 10") << QByteArray("1/0") << QByteArray("0");
    QTest::newRow("xor 11") << QByteArray("1@1") << QByteArray("0");
    QTest::newRow("eqv 00") << QByteArray("0~0") << QByteArray("1");
    QTest::newRow("imp 10") << QByteArray("1-0") << QByteArray("0");
    QTest::newRow("imp 00") << QByteArray("0-0") << QByteArray("1");
    QTest::newRow("nested group") << QByteArray("((1))") << QByteArray("1");
    QTest::newRow("negated group") << QByteArray("!(0)") << QByteArray("1");
    QTest::newRow("negated sum") << QByteArray("!(1+0)&1") << QByteArray("0");
    QTest::newRow("negated negation") << QByteArray("!(!0)") << QByteArray("0");
}

// The evaluator only works on sound formulas of constants, so each row is first confirmed sound.
void FormulaLanguageTest::evaluate() {
    QFETCH(QByteArray, formula);
    QFETCH(QByteArray, value);
    QVERIFY(CheckFormula(formula).sound());
    QCOMPARE(EvaluateFormula(formula), value);
}

// !((a+j)+1) is !1 = 0 for any a and j. Whichever way the remaining "-p+1" groups, both (0-p)+1
// and 0-(p+1) give 1, so every assignment yields 1.
void FormulaLanguageTest::helpExampleIsAlwaysOne() {
    const Formula f = "!((a+j)+1)-p+1";
    const QByteArray vars = CollectVariables(f);
    QCOMPARE(vars, QByteArray("ajp"));
    // k from 0 to 7 covers all 2^3 assignments, with one digit per variable of "ajp" in that
    // order.
    for (quint32 k = 0; k < 8; ++k)
        QCOMPARE(EvaluateFormula(SubstituteValues(f, vars, BinaryDigits(k, 3))), QByteArray("1"));
}

void FormulaLanguageTest::evaluateRejectsWhatTheCheckerRejects() {
    // Callers never pass these; the evaluator still refuses them cleanly instead of misreading memory.
    for (const char* bad : {"", "(", ")", "1+", "a", "1)(", "!", "11"})
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EvaluateFormula(bad));
}

// BinaryDigits writes k as n digits, most significant first and zero-padded; n = 0 still yields
// the single digit "0".
void FormulaLanguageTest::binaryDigits_data() {
    QTest::addColumn<quint32>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("zero padded") << 0u << 3 << QByteArray("000");
    QTest::newRow("five") << 5u << 3 << QByteArray("101");
    QTest::newRow("one of one") << 1u << 1 << QByteArray("1");
    QTest::newRow("zero of zero") << 0u << 0 << QByteArray("0");
    // (1 << 26) - 1 is 26 one-bits, the last row for 26 letters.
    QTest::newRow("last of 26") << (1u << 26) - 1 << 26 << QByteArray(26, '1');
    // k = 1 sets only the final digit, so the first variable takes the highest bit.
    QTest::newRow("first variable most significant") << 1u << 26 << QByteArray(25, '0') + "1";
}

void FormulaLanguageTest::binaryDigits() {
    QFETCH(quint32, k);
    QFETCH(int, n);
    QFETCH(QByteArray, digits);
    QCOMPARE(BinaryDigits(k, quint8(n)), digits);
}

// Letters come out sorted and without repeats; constants contribute nothing, and a non-ASCII byte
// is skipped.
void FormulaLanguageTest::collectVariables() {
    QCOMPARE(CollectVariables("(b+a)&!b-z"), QByteArray("abz"));
    QCOMPARE(CollectVariables("1+0"), QByteArray());
    QCOMPARE(CollectVariables("\xE0+b"), QByteArray("b"));
}

void FormulaLanguageTest::substituteValues() {
    // Each letter is replaced by the digit at its index in vars (a→0, b→1, z→1), and every other
    // character is copied unchanged.
    QCOMPARE(SubstituteValues("(b+a)&!b-z", "abz", "011"), QByteArray("(1+0)&!1-1"));
}

QTEST_GUILESS_MAIN(FormulaLanguageTest)
#include "tst_FormulaLanguage.moc"
