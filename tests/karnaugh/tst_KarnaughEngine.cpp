// Map layout, expression notation, map filling and map files of the calculator engine.
#include "AnsiString.h"
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "Expression.h"
#include "KarnaughMap.h"
#include "KarnaughTestSupport.h"
#include "MapFile.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "PlatformErrors.h"
#include "lesvariables.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace karnaugh;
using namespace karnaugh_test;

namespace {

// Lists all 256 data cells column by column, column 1 rows 1 to 16 first, so cell (c, r) sits at
// 16 * (c - 1) + (r - 1), the index cellClick uses.
QStringList DataCells(const lesvariables& lv) {
    QStringList cells;
    for (int c = 1; c <= 16; ++c)
        for (int r = 1; r <= 16; ++r)
            cells << lv.Map.text(c, r);
    return cells;
}

// Everything a damaged map file must leave alone.
struct Snapshot {
    QStringList cells;
    QStringList boxes;
    QString edit9;
    int varCount, rows, cols, colCount, rowCount;
    QByteArray names, result, expression;

    // Names are joined with '|' after each, so an empty name still shows as a separator and a
    // change in any slot changes the string.
    static Snapshot take(const lesvariables& lv) {
        Snapshot s;
        s.cells = DataCells(lv);
        for (int i = 1; i <= 8; ++i)
            s.boxes << lv.Controls.Boxes[i];
        s.edit9 = lv.Controls.Edit9;
        s.varCount = lv.VarCount;
        s.rows = lv.MapRows;
        s.cols = lv.MapCols;
        s.colCount = lv.Map.shape().cols;
        s.rowCount = lv.Map.shape().rows;
        for (const QByteArray& n : lv.VarNames)
            s.names += n + '|';
        s.result = lv.ResultText;
        s.expression = lv.ExpressionText;
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

// Holds a FIFO open for writing with a whole map in it, and lets go when the test is done or after
// two seconds at the latest: a loader that waits for a writer or for more data then reads the map,
// and the test fails instead of hanging.
class FifoWriter {
public:
    // Opening read-write does not wait for a reader on Linux, and the descriptor also counts as a
    // writer; O_NONBLOCK keeps the write from waiting, and an 810-byte map fits in the pipe
    // buffer.
    FifoWriter(const QString& path, const QByteArray& bytes)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK)) {
        if (m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()))
            qWarning("FIFO not filled");
        // The closer waits until the destructor sets m_done or two seconds pass, then closes the
        // descriptor, so a loader still reading sees end of file.
        m_closer = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_done; });
            if (m_fd >= 0)
                ::close(m_fd);
        });
    }
    // m_done is set under the lock before notifying, so the closer cannot miss the wake-up; the
    // join closes the descriptor before the test's temporary directory goes away.
    ~FifoWriter() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_closer.join();
    }

private:
    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_closer;
};

} // namespace

class KarnaughEngineTest : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test slot, so each test starts from FreshCalculator's state in lv.
    void init() { FreshCalculator(lv); }

    void layout_data();
    void layout();
    void variablesFollowPositionSets();
    void shrinkingHidesAndEmptiesBoxes();
    void restoreMarkedCells();
    void cellClick_data();
    void cellClick();

    void tokenize_data();
    void tokenize();
    void tokenizeEndsNameAtFullLength();
    void tokenizeNameLimits();

    void evaluate_data();
    void evaluate();
    void compiledAgreesWithReduction();

    void fillMap();
    void fillMapFailures_data();
    void fillMapFailures();

    void mapFileLoads_data();
    void mapFileLoads();
    void damagedMapFileChangesNothing_data();
    void damagedMapFileChangesNothing();
    void unreadableMapFile_data();
    void unreadableMapFile();
    void mapFileArgument_data();
    void mapFileArgument();

private:
    lesvariables lv;
};

// gridPixels is 33 pixels per column and 17 per row, counting the header column and row, plus 5.
// Example: 4 variables give 33 * 5 + 5 = 170 by 17 * 5 + 5 = 90.
void KarnaughEngineTest::layout_data() {
    QTest::addColumn<int>("vars");
    QTest::addColumn<QStringList>("columnHeaders");
    QTest::addColumn<QStringList>("rowHeaders");
    QTest::addColumn<QSize>("gridPixels");
    // One variable still gets one row, whose header is empty.
    QTest::newRow("1") << 1 << QStringList{"0", "1"} << QStringList{""} << QSize(104, 39);
    QTest::newRow("2") << 2 << QStringList{"0", "1"} << QStringList{"0", "1"} << QSize(104, 56);
    QTest::newRow("3") << 3 << QStringList{"00", "01", "11", "10"} << QStringList{"0", "1"} << QSize(170, 56);
    QTest::newRow("5") << 5 << QStringList{"000", "001", "011", "010", "110", "111", "101", "100"}
                       << QStringList{"00", "01", "11", "10"} << QSize(302, 90);
    const QStringList two{"00", "01", "11", "10"};
    const QStringList three{"000", "001", "011", "010", "110", "111", "101", "100"};
    QTest::newRow("4") << 4 << two << two << QSize(170, 90);
    QTest::newRow("6") << 6 << three << three << QSize(302, 158);
    QStringList four;
    // Seven and eight variables use all sixteen headers from GrayCodeOf.
    for (int p = 1; p <= 16; ++p)
        four << QString::fromLatin1(GrayCodeOf(p));
    QTest::newRow("7") << 7 << four << three << QSize(566, 158);
    QTest::newRow("8") << 8 << four << four << QSize(566, 294);
}

void KarnaughEngineTest::layout() {
    QFETCH(int, vars);
    QFETCH(QStringList, columnHeaders);
    QFETCH(QStringList, rowHeaders);
    QFETCH(QSize, gridPixels);
    lv.VarCount = int16_t(vars);
    LayoutMap(lv);
    QCOMPARE(lv.MapCols, columnHeaders.size());
    QCOMPARE(lv.MapRows, rowHeaders.size());
    // The grid size comes from Map.shape(), checked apart from MapCols and MapRows.
    QCOMPARE(QSize(33 * (lv.Map.shape().cols + 1) + 5, 17 * (lv.Map.shape().rows + 1) + 5), gridPixels);
    QCOMPARE(lv.Map.text(0, 0), QString());
    for (int p = 1; p <= lv.MapCols; ++p)
        QCOMPARE(lv.Map.text(p, 0), columnHeaders[p - 1]);
    for (int p = 1; p <= lv.MapRows; ++p)
        QCOMPARE(lv.Map.text(0, p), rowHeaders[p - 1]);
    // All sixteen headers get as many digits, also beyond the map.
    for (int p = 1; p <= 16; ++p) {
        // Example: with 3 variables every column header is the last two characters of
        // GrayCodeOf(p) and every row header the last one.
        QCOMPARE(lv.Map.text(p, 0), GrayCodeOf(p).right(columnHeaders[0].size()));
        QCOMPARE(lv.Map.text(0, p), GrayCodeOf(p).right(rowHeaders[0].size()));
    }
    // Only boxes up to the variable count are visible.
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(lv.Controls.BoxVisible[i], i == 1 || i <= vars);
}

// Variables go in pairs: v picks set (v - 1) / 2, so 1 and 2 share the first set, 3 and 4 the
// second, and so on.
void KarnaughEngineTest::variablesFollowPositionSets() {
    const QList<QList<int>> ones = {{2, 3, 6, 7, 10, 11, 14, 15},
                                    {3, 4, 5, 6, 11, 12, 13, 14},
                                    {5, 6, 7, 8, 9, 10, 11, 12},
                                    {9, 10, 11, 12, 13, 14, 15, 16}};
    for (int v = 1; v <= 8; ++v)
        for (int p = 1; p <= 16; ++p)
            QVERIFY2(VariableIsOne(v, p) == ones[(v - 1) / 2].contains(p),
                     qPrintable(QString("v%1 p%2").arg(v).arg(p)));
}

// Going from 6 to 4 variables keeps boxes 1 to 4 and clears the boxes, visibility and VarNames of
// 5 to 8.
void KarnaughEngineTest::shrinkingHidesAndEmptiesBoxes() {
    lv.VarCount = 6;
    for (int i = 1; i <= 8; ++i)
        lv.Controls.Boxes[i] = QStringLiteral("N%1").arg(i);
    LayoutMap(lv);
    lv.VarCount = 4;
    LayoutMap(lv);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(lv.Controls.Boxes[i], QStringLiteral("N%1").arg(i));
    for (int i = 5; i <= 8; ++i) {
        QVERIFY(!lv.Controls.BoxVisible[i]);
        QVERIFY(lv.Controls.Boxes[i].isEmpty());
        QVERIFY(lv.VarNames[i].isEmpty());
    }
    // VarNames is taken from the boxes by LayoutMap.
    QCOMPARE(lv.VarNames[3], QByteArray("N3"));
}

void KarnaughEngineTest::restoreMarkedCells() {
    lv.VarCount = 2;
    LayoutMap(lv);
    for (const auto [c, r] : {std::pair{1, 1}, {2, 2}, {3, 3}}) {
        lv.Map.setOne(c, r, true);
        lv.Map.mark(c, r);
    }
    lv.Map.setOne(1, 2, false);
    lv.Map.mark(1, 2);      // a zero is never marked
    lv.Map.setVariables(2); // cell (3, 3) is outside the grid now, not a data cell
    // Marked ones return to "1", the zero stays "0", and the cell outside the grid keeps its
    // marked text "UN".
    RestoreMarkedCells(lv);
    QCOMPARE(lv.Map.text(1, 1), "1");
    QCOMPARE(lv.Map.text(2, 2), "1");
    QCOMPARE(lv.Map.text(3, 3), "UN");
    QCOMPARE(lv.Map.text(1, 2), "0");
}

void KarnaughEngineTest::cellClick_data() {
    // A click at (x, y) in the grid names cell (x div 33, y div 17); a point on the grid's border,
    // past the last line, names none.
    QTest::addColumn<int>("vars");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QPoint>("cell");
    const QPoint none(-1, -1);
    // Example: (71, 56) gives (71 div 33, 56 div 17) = (2, 3).
    QTest::newRow("inside") << 4 << QPoint(33 * 2 + 5, 17 * 3 + 5) << QPoint(2, 3);
    // 65 = 2 * 33 - 1 and 33 = 2 * 17 - 1, the last pixel of cell (1, 1).
    QTest::newRow("last pixel of the first cell") << 4 << QPoint(65, 33) << QPoint(1, 1);
    QTest::newRow("last cell of 8 variables") << 8 << QPoint(33 * 16 + 32, 17 * 16 + 16) << QPoint(16, 16);
    // x = 33 * 17 = 561 lies past column 16, whose pixels end at 560.
    QTest::newRow("right border at 8 variables") << 8 << QPoint(33 * 17, 17 * 5) << none;
    QTest::newRow("bottom border at 8 variables") << 8 << QPoint(33 * 5, 17 * 17) << none;
    QTest::newRow("bottom border under the last column") << 8 << QPoint(33 * 16 + 5, 17 * 17) << none;
    // (565, 293) is the last pixel of the 566 by 294 grid, on its outer border.
    QTest::newRow("outer corner at 8 variables") << 8 << QPoint(565, 293) << none;
    // With 2 variables there is no column 3.
    QTest::newRow("beyond a 2-variable map") << 2 << QPoint(33 * 3 + 1, 17 + 1) << none;
}

void KarnaughEngineTest::cellClick() {
    QFETCH(int, vars);
    QFETCH(QPoint, mouse);
    QFETCH(QPoint, cell);
    // m % 3 == 0 gives a map of mixed values, so flipping one cell changes its text either way.
    SetMap(lv, vars, [](unsigned m) { return m % 3 == 0; });
    const QByteArray result = lv.ResultText;
    QStringList expected = DataCells(lv);
    // Only a click that names a cell flips it; the index follows the column-major order of
    // DataCells.
    if (cell.x() > 0) {
        QString& text = expected[16 * (cell.x() - 1) + (cell.y() - 1)];
        text = text == "1" ? "0" : "1";
    }
    lv.MouseX = int16_t(mouse.x());
    lv.MouseY = int16_t(mouse.y());
    ToggleCellAtMouse(lv);
    QCOMPARE(DataCells(lv), expected);
    // A miss must also leave the result text as it was.
    if (cell.x() < 0)
        QCOMPARE(lv.ResultText, result);
}

// letterForm has each distinct name replaced by a, b, and so on in first-seen order; everything
// else is kept.
void KarnaughEngineTest::tokenize_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("names");
    QTest::addColumn<QString>("letterForm");
    QTest::addColumn<QStringList>("nameTable");
    QTest::newRow("example") << "X1~.X2.X3.X4+X1.X2.X3.X4" << true << 4 << "a~.b.c.d+a.b.c.d"
                             << QStringList{"X1", "X2", "X3", "X4"};
    // Blanks are dropped, so "X1 X2" becomes the single name X1X2.
    QTest::newRow("blank joins names") << "X1 X2" << true << 1 << "a" << QStringList{"X1X2"};
    QTest::newRow("case matters") << "x+X" << true << 2 << "a+b" << QStringList{"x", "X"};
    QTest::newRow("long names kept") << "Alpha.Beta~" << true << 2 << "a.b~" << QStringList{"Alpha", "Beta"};
    QTest::newRow("constant") << "X1+1" << true << 1 << "a+1" << QStringList{"X1"};
    // Digits after a name belong to it, while the 0 after the dot is a constant.
    QTest::newRow("digits after name") << "X10.0" << true << 1 << "a.0" << QStringList{"X10"};
    // A name may start with a digit: "2X" is a name, and "01" stays digits.
    QTest::newRow("name from 2") << "2X+01" << true << 1 << "a+01" << QStringList{"2X"};
    // Names are compared on their first ten characters at most: two eleven-character names are
    // stored cut to ten and still count as two names.
    QTest::newRow("ten chars match") << "ABCDEFGHIJ+ABCDEFGHIJ" << true << 1 << "a+a"
                                     << QStringList{"ABCDEFGHIJ"};
    QTest::newRow("eleven chars never match")
        << "ABCDEFGHIJK+ABCDEFGHIJK" << true << 2 << "a+b" << QStringList{"ABCDEFGHIJ", "ABCDEFGHIJ"};
    // A character outside the name alphabet ends the name and is copied unchanged.
    QTest::newRow("other char ends name") << "Xя1" << true << 1 << "aя1" << QStringList{"X"};
    // Without any name, tokenizing fails.
    QTest::newRow("only constants") << "1+0.(1)" << false << 0 << "" << QStringList{};
    QTest::newRow("empty") << "" << false << 0 << "" << QStringList{};
    QTest::newRow("blanks") << "   " << false << 0 << "" << QStringList{};
}

void KarnaughEngineTest::tokenize() {
    QFETCH(QString, expression);
    QFETCH(bool, ok);
    QFETCH(int, names);
    QFETCH(QString, letterForm);
    QFETCH(QStringList, nameTable);
    // The tokenizer rewrites text in place into the letter form.
    QByteArray text = ansi::toShortString(expression);
    NameTable table;
    const TokenizeResult result = TokenizeExpression(text, table);
    QCOMPARE(result.ok, ok);
    if (!ok)
        return;
    QCOMPARE(result.nameCount, names);
    QCOMPARE(ansi::toUnicode(text), letterForm);
    for (int i = 0; i < nameTable.size(); ++i)
        QCOMPARE(ansi::toUnicode(table[i]), nameTable[i]);
}

void KarnaughEngineTest::tokenizeEndsNameAtFullLength() {
    // 255 characters: the appended blank is lost, the end of the text still ends the last name.
    QByteArray text = QByteArray("A+").repeated(126) + "BCD";
    QCOMPARE(text.size(), 255);
    NameTable table;
    const TokenizeResult result = TokenizeExpression(text, table);
    QVERIFY(result.ok);
    QCOMPARE(result.nameCount, 2);
    QCOMPARE(table[1], QByteArray("BCD"));
    // BCD, the second name, becomes b.
    QVERIFY(text.endsWith("+b"));
}

void KarnaughEngineTest::tokenizeNameLimits() {
    auto namesText = [](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("V%1").arg(i);
        return ansi::toShortString(names.join(u'+'));
    };
    NameTable table;
    QByteArray text = namesText(24);
    QCOMPARE(TokenizeExpression(text, table).nameCount, 24);
    // V22 and V23, the 23rd and 24th names, become w and x; a 25th name fails below.
    QCOMPARE(text.right(3), QByteArray("w+x"));
    text = namesText(25);
    QVERIFY(!TokenizeExpression(text, table).ok);
}

void KarnaughEngineTest::evaluate_data() {
    // truthTable[i] is the value when letter k has the value of bit k of i; "fail" when the
    // letter form cannot be reduced to one character.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("truthTable");
    // Letters are a = A, b = B, c = D. At i = 4 only D is one: (A=B)+D gives 1 as the table says,
    // while A=(B+D) would give 0, so "=" binds tighter than "+".
    QTest::newRow("conjunction over equivalence over disjunction") << "A=B+D"
                                                                   << "10011111";
    QTest::newRow("disjunction over xor") << "A+B*D"
                                          << "01111000";
    QTest::newRow("negated bracket") << "(A+B)~"
                                     << "1000";
    QTest::newRow("double negation") << "X1~~"
                                     << "01";
    QTest::newRow("peirce before disjunction") << "A^B+D"
                                               << "10001111";
    QTest::newRow("peirce after disjunction") << "D+A^B"
                                              << "11010101";
    QTest::newRow("conjunction before equivalence") << "A.B=D"
                                                    << "11100001";
    QTest::newRow("bracketed sheffer") << "(A/B).D"
                                       << "00001110";
    QTest::newRow("xor left to right") << "A*B*D"
                                       << "01101001";
    QTest::newRow("sum of products") << "A.B+C.D"
                                     << "0001000100011111";
    QTest::newRow("disjunction of product") << "A+B.D"
                                            << "01010111";
    QTest::newRow("peirce of bracket") << "A^(B/D)"
                                       << "00000010";
    QTest::newRow("constants") << "X1.1+0"
                               << "01";
    QTest::newRow("peirce chain") << "A^B^D"
                                  << "fail";
    QTest::newRow("conjunction beside peirce") << "A.B^D"
                                               << "fail";
    QTest::newRow("sheffer beside conjunction") << "A/B.D"
                                                << "fail";
    QTest::newRow("constant then name") << "1X"
                                        << "fail";
    QTest::newRow("name then bracket") << "X1(X2)"
                                       << "fail";
    QTest::newRow("dangling operator") << "A+"
                                       << "fail";
    QTest::newRow("open bracket") << "(A"
                                  << "fail";
    QTest::newRow("foreign letter") << "Aя+B"
                                    << "fail";
}

void KarnaughEngineTest::evaluate() {
    QFETCH(QString, expression);
    QFETCH(QString, truthTable);
    QByteArray text = ansi::toShortString(expression);
    NameTable table;
    const TokenizeResult tokens = TokenizeExpression(text, table);
    QVERIFY(tokens.ok);
    // One row for each assignment of the names: 2^nameCount.
    const int rows = 1 << tokens.nameCount;
    for (int i = 0; i < rows; ++i) {
        LetterValues values{};
        for (int k = 0; k < tokens.nameCount; ++k)
            values[k] = (i >> k) & 1;
        // Only the letter values are given, so a malformed form must fail for every assignment.
        const std::optional<char> digit = EvaluateExpression(text, values);
        if (truthTable == "fail") {
            QVERIFY(!digit);
            continue;
        }
        QVERIFY(digit);
        QCOMPARE(QChar(*digit), truthTable[i]);
    }
    // The compiled path must accept exactly the forms the reduction accepts.
    QCOMPARE(CompiledExpression::compile(text).has_value(), truthTable != "fail");
}

void KarnaughEngineTest::compiledAgreesWithReduction() {
    // Random letter forms over a small alphabet, many of them malformed: the map fill's one-pass
    // evaluation must agree with the rule-by-rule reduction on every cell.
    QRandomGenerator rng(20240611);
    const QByteArray alphabet = "abcdefghij01~().=+*^/";
    for (int n = 0; n < 3000; ++n) {
        QByteArray text;
        const int length = 1 + rng.bounded(14);
        for (int i = 0; i < length; ++i)
            text += alphabet[rng.bounded(int(alphabet.size()))];
        if (!text.contains('a') && !text.contains('c'))
            text += 'c'; // a letter form always holds a letter
        const auto compiled = CompiledExpression::compile(text);
        // A rejected form gets empty Cells, which are not read since its digit is empty too.
        const auto cells = compiled ? compiled->evaluate() : CompiledExpression::Cells();
        // A sample of 4 rows (1, 6, 11, 16) by 6 columns (1, 4, ..., 16).
        for (int r = 1; r <= 16; r += 5)
            for (int c = 1; c <= 16; c += 3) {
                LetterValues values{};
                for (int v = 1; v <= 8; ++v)
                    values[v - 1] = VariableIsOne(v, v % 2 ? c : r);
                const auto digit = EvaluateExpression(text, values);
                QCOMPARE(digit.has_value(), compiled.has_value());
                if (digit)
                    QVERIFY2((*digit == '1') == cells.test(CellBit(c, r)), text.constData());
            }
    }
}

void KarnaughEngineTest::fillMap() {
    lv.Controls.Edit9 = "X1~.X2.X3.X4+X1.X2.X3.X4";
    FillMapFromExpression(lv);
    QCOMPARE(lv.VarCount, 4);
    QCOMPARE(lv.ExpressionText, QByteArray("a~.b.c.d+a.b.c.d"));
    QStringList ones;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            if (lv.Map.text(c, r) == "1")
                ones << lv.Map.text(0, r) + "/" + lv.Map.text(c, 0);
    // The two terms differ only in X1, which is read from the column, so their ones share the row
    // with header 11 and lie in two columns.
    QCOMPARE(ones, (QStringList{"11/11", "11/10"}));
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(lv.Controls.Boxes[i], QStringLiteral("X%1").arg(i));

    lv.Controls.Edit9 = "X1+1";
    FillMapFromExpression(lv);
    QCOMPARE(lv.Map.text(1, 1), "1");
    QCOMPARE(lv.Map.text(2, 1), "1");
    QCOMPARE(lv.Map.text(3, 3), "1"); // outside the new size: kept from the four-variable map
    QCOMPARE(lv.Map.text(1, 2), "0");

    lv.Controls.Edit9 = "Alpha.Beta~";
    FillMapFromExpression(lv);
    // Boxes keep at most three characters of a name.
    QCOMPARE(lv.Controls.Boxes[1], "Alp");
    QCOMPARE(lv.Controls.Boxes[2], "Bet");
    // Box 3 is cleared because the map now has two variables.
    QVERIFY(lv.Controls.Boxes[3].isEmpty());
}

void KarnaughEngineTest::fillMapFailures_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("label");
    // Nine names are more than the eight variables a map holds.
    QTest::newRow("nine names") << "A+B+C+D+E+F+G+H+I"
                                << "Переменные от 1 до 8";
    // Twenty-five names already fail in tokenizing, which sets no label.
    QTest::newRow("25 names") << "a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y"
                              << "";
    QTest::newRow("no names") << "1+0"
                              << "";
    QTest::newRow("open bracket") << "a+(b"
                                  << "Ошибка в выражении";
    QTest::newRow("peirce chain") << "A^B^D"
                                  << "Ошибка в выражении";
    QTest::newRow("conjunction beside peirce") << "A.B^D"
                                               << "Ошибка в выражении";
    QTest::newRow("constant then name") << "1X"
                                        << "Ошибка в выражении";
    QTest::newRow("name then bracket") << "X1(X2)"
                                       << "Ошибка в выражении";
    // One name, but the form does not reduce.
    QTest::newRow("one name, malformed") << "Q~Q"
                                         << "Ошибка в выражении";
}

void KarnaughEngineTest::fillMapFailures() {
    // "Вычислить" with an expression that cannot fill the map leaves the map, the count, the
    // names and the result as they were; the recompute that follows finds the same result.
    QFETCH(QString, expression);
    QFETCH(QString, label);
    // Result of the start expression; each failing Compute must return it unchanged.
    const QString result = QStringLiteral("X2.X3~+X1.X2~.X4+X1~.X3.X4");
    QCOMPARE(Compute(lv, QString::fromUtf16(StartExpression)), result);
    const QStringList cells = DataCells(lv);
    const auto names = lv.VarNames;
    // Cleared so the label checked below can only come from this Compute.
    lv.Controls.Label1.clear();
    QCOMPARE(Compute(lv, expression), result);
    QCOMPARE(lv.Controls.Label1, label);
    QCOMPARE(DataCells(lv), cells);
    QCOMPARE(int(lv.VarCount), 4);
    QCOMPARE(int(lv.MapCols), 4);
    QCOMPARE(lv.Map.shape().cols, 4);
    QVERIFY(lv.VarNames == names);
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(lv.Controls.Boxes[i], i <= 4 ? QStringLiteral("X%1").arg(i) : QString());
}

void KarnaughEngineTest::mapFileLoads_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QString>("result");
    QTest::newRow("one-character names")
        << QList<QByteArray>{"", "P", "Q", "R", "S"} << "P.Q~.R~+P~.Q~.R+P~.Q.R~+P.Q.R";
    QTest::newRow("three-character names") << QList<QByteArray>{"", "Pab", "Q_1", "R99", "Sxy"}
                                           << "Pab.Q_1~.R99~+Pab~.Q_1~.R99+Pab~.Q_1.R99~+Pab.Q_1.R99";
    // names[i] is variable i and slot 0 is unused; an empty name for variable 1 leaves only "."
    // and "~" of its literals in the result.
    QTest::newRow("names of every length")
        << QList<QByteArray>{"", "", "Q", "Rr"} << ".Q~.Rr~+~.Q~.Rr+~.Q.Rr~+.Q.Rr";
}

void KarnaughEngineTest::mapFileLoads() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, result);
    QTemporaryDir dir;
    const QString path = dir.filePath("parity3.KAW");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three-variable odd parity; the cells beyond the map are ones.
    f.write(MapFileBytes(
        3,
        [](int c, int r) {
            // Odd parity of the three low minterm bits inside the 4 by 2 map, ones elsewhere; (5,
            // 5) below shows that cells beyond the map are loaded too.
            return c <= 4 && r <= 2 ? (std::popcount(MintermOf(c, r) & 7u) % 2 ? '1' : '0') : '1';
        },
        names, "a*b*c"));
    f.close();
    lv.MapFileName = path;
    LoadMapFile(lv);
    QCOMPARE(lv.VarCount, 3);
    QCOMPARE(lv.Map.shape().cols, 4);
    QCOMPARE(lv.Map.shape().rows, 2);
    // The expression box and the expression text both take the file's expression.
    QCOMPARE(lv.Controls.Edit9, "a*b*c");
    QCOMPARE(lv.ExpressionText, QByteArray("a*b*c"));
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(lv.Controls.Boxes[i], QString::fromLatin1(names[i]));
        QCOMPARE(lv.VarNames[i], names[i]);
    }
    QVERIFY(lv.Controls.Boxes[4].isEmpty()); // hidden by the layout
    QCOMPARE(lv.Map.text(5, 5), "1");
    QCOMPARE(ansi::toUnicode(lv.ResultText), result);
}

void KarnaughEngineTest::damagedMapFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const auto zeros = [](int, int) { return '1'; };
    const QByteArray good = MapFileBytes(2, zeros, {"", "A", "B"}, "a+b");
    // One byte short of 810.
    QTest::newRow("short") << good.left(809) << "Файл карты \"bad.kaw\" повреждён: 809 байт вместо 810";
    QTest::newRow("empty") << QByteArray() << "Файл карты \"bad.kaw\" повреждён: 0 байт вместо 810";
    QTest::newRow("count 0") << MapFileBytes(0, zeros, {}, "")
                             << "Файл карты \"bad.kaw\" повреждён: число переменных 0 вне пределов от 1 до 8";
    QTest::newRow("count 9") << MapFileBytes(9, zeros, {}, "")
                             << "Файл карты \"bad.kaw\" повреждён: число переменных 9 вне пределов от 1 до 8";
    QTest::newRow("count -1")
        << MapFileBytes(-1, zeros, {}, "")
        << "Файл карты \"bad.kaw\" повреждён: число переменных -1 вне пределов от 1 до 8";
    QByteArray longName = good;
    // The length byte of name slot 8 (byte 262 + 32 = 294) is set to 200.
    longName[262 + 4 * 8] = char(200);
    QTest::newRow("name length")
        << longName << "Файл карты \"bad.kaw\" повреждён: длина имени переменной 8 больше трёх символов";
    // Cell (c, r) is the byte at 6 + 16 * (c - 1) + (r - 1); only "0" and "1" are cell texts.
    const auto badCell = [&good](int c, int r, char byte) {
        QByteArray bytes = good;
        bytes[6 + 16 * (c - 1) + (r - 1)] = byte;
        return bytes;
    };
    QTest::newRow("NUL cell")
        << badCell(1, 1, '\0')
        << "Файл карты \"bad.kaw\" повреждён: в ячейке (1, 1) байт 0x00 вместо \"0\" или \"1\"";
    QTest::newRow("control character")
        << badCell(1, 2, '\x1f')
        << "Файл карты \"bad.kaw\" повреждён: в ячейке (1, 2) байт 0x1F вместо \"0\" или \"1\"";
    QTest::newRow("marked cell")
        << badCell(2, 1, 'U')
        << "Файл карты \"bad.kaw\" повреждён: в ячейке (2, 1) байт 0x55 вместо \"0\" или \"1\"";
    // Cells beyond the map are checked too.
    QTest::newRow("beyond the map")
        << badCell(16, 16, '2')
        << "Файл карты \"bad.kaw\" повреждён: в ячейке (16, 16) байт 0x32 вместо \"0\" или \"1\"";
    QTest::newRow("high byte")
        << badCell(5, 9, char(0xB1))
        << "Файл карты \"bad.kaw\" повреждён: в ячейке (5, 9) байт 0xB1 вместо \"0\" или \"1\"";
}

void KarnaughEngineTest::damagedMapFileChangesNothing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.kaw");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Recomputing first gives the snapshot a complete state, result text included.
    RecomputeFromGrid(lv);
    const Snapshot before = Snapshot::take(lv);
    lv.MapFileName = path;
    // Damage must be reported as a PlatformError before any state changes, which the snapshot
    // comparison checks.
    try {
        LoadMapFile(lv);
        QFAIL("a damaged file was accepted");
    } catch (const PlatformError& e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(Snapshot::take(lv) == before);
}

void KarnaughEngineTest::unreadableMapFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "The specified file was not found";
    QTest::newRow("folder") << "folder"
                            << "Not a regular file";
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
    QTest::newRow("symbolic link loop") << "loop"
                                        << "Too many levels of symbolic links";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "Not a regular file";
}

void KarnaughEngineTest::unreadableMapFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.kaw");
    const QString fifo = dir.filePath("pipe.kaw");
    // The FIFO is made for every row; only the fifo and link rows make x.kaw reach it.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The FIFO holds a valid map, so a loader that opened and read it would succeed, and the QFAIL
    // below would catch that.
    const FifoWriter writer(fifo, MapFileBytes(
                                      2, [](int, int) { return '1'; }, {"", "A", "B"}, "a+b"));
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("x.kaw"));
    else if (kind == "fifo")
        QVERIFY(QFile::rename(fifo, path));
    else if (kind == "loop")
        QVERIFY(QFile::link(dir.filePath("y.kaw"), path) && QFile::link(path, dir.filePath("y.kaw")));
    else if (kind == "link to fifo")
        QVERIFY(QFile::link(fifo, path));
    RecomputeFromGrid(lv);
    const Snapshot before = Snapshot::take(lv);
    lv.MapFileName = path;
    try {
        LoadMapFile(lv);
        QFAIL("the file was read");
    } catch (const EFOpenError& e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    }
    QVERIFY(Snapshot::take(lv) == before);
}

// Only a single argument after the program name that ends in .kaw, in any case, names the map
// file; another extension or a second argument gives none.
void KarnaughEngineTest::mapFileArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{"brovinta"} << "";
    QTest::newRow("map") << QStringList{"brovinta", "/x/map.kaw"} << "/x/map.kaw";
    QTest::newRow("upper case") << QStringList{"brovinta", "MAP.KaW"} << "MAP.KaW";
    QTest::newRow("test file") << QStringList{"brovinta", "/x/Test_0.tr"} << "";
    QTest::newRow("second argument") << QStringList{"brovinta", "a.tr", "b.kaw"} << "";
}

void KarnaughEngineTest::mapFileArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(MapFileFromArguments(arguments), file);
}

// The GUI-less main is enough, since these tests create no widgets.
QTEST_GUILESS_MAIN(KarnaughEngineTest)
#include "tst_KarnaughEngine.moc"
