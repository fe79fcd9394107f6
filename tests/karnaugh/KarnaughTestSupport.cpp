/*
 * Builds calculator states for the engine tests: a fresh lesvariables, a map laid out and filled
 * cell by cell from a Boolean function of the minterm, the result of computing a typed expression,
 * and raw map-file bytes with chosen cells, names and expression. MintermOf defines the numbering
 * that SetMap and EvaluateResult share, bit v - 1 for variable v, so a test can fill a map from f
 * and then check the minimised result against f at every minterm.
 */
#include "KarnaughTestSupport.h"

#include "AnsiString.h"
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "Expression.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "lesvariables.h"

using namespace karnaugh;

namespace karnaugh_test {

// Assigning a default lesvariables first drops whatever the previous test left before the start-up
// preparation runs.
void FreshCalculator(lesvariables& lv) {
    lv = lesvariables{};
    PrepareCalculator(lv);
}

unsigned MintermOf(int column, int row) {
    unsigned m = 0;
    // Odd variables are read at the column position and even ones at the row position, so one cell
    // sets bits from both. Example: by the sets in variablesFollowPositionSets, only variable 1 is
    // one at column 2 and row 1, so MintermOf(2, 1) is 1.
    for (int v = 1; v <= MaxVars; ++v)
        if (VariableIsOne(v, v % 2 ? column : row))
            m |= 1u << (v - 1);
    return m;
}

void SetMap(lesvariables& lv, int vars, const std::function<bool(unsigned)>& f, const QStringList& names) {
    lv.VarCount = int16_t(vars);
    // Every box up to MaxVars is written, so boxes past the given names get "X" and their number.
    for (int i = 1; i <= MaxVars; ++i)
        lv.Controls.Boxes[i] = i - 1 < names.size() ? names[i - 1] : QStringLiteral("X%1").arg(i);
    // LayoutMap runs first because the fill loop below takes MapRows and MapCols from it.
    LayoutMap(lv);
    for (int r = 1; r <= lv.MapRows; ++r)
        for (int c = 1; c <= lv.MapCols; ++c)
            lv.Map.setOne(c, r, f(MintermOf(c, r) & ((1u << vars) - 1)));
    RecomputeFromGrid(lv);
}

QString Compute(lesvariables& lv, const QString& expression) {
    lv.Controls.Edit9 = expression;
    FillMapFromExpression(lv);
    // With no variables there is no grid to recompute from, and the result text is returned as the
    // fill left it.
    if (lv.VarCount > 0)
        RecomputeFromGrid(lv);
    return ansi::toUnicode(lv.ResultText);
}

bool EvaluateResult(const QString& result, const QStringList& names, unsigned m) {
    // The result is read as a sum of products: "+" splits terms, "." splits literals and a
    // trailing "~" negates; the first true term makes it true. Example: "X2.X3~" at m = 2 with
    // names X1, X2, X3 is true.
    for (const QString& term : result.split(u'+')) {
        bool value = true;
        for (QString literal : term.split(u'.')) {
            const bool negated = literal.endsWith(u'~');
            if (negated)
                literal.chop(1);
            // names[0] is variable 1, so the index found is also the bit of m to test.
            const int v = int(names.indexOf(literal));
            if (v < 0)
                return false; // an unknown name cannot be evaluated
            value = value && (bool((m >> v) & 1u) != negated);
        }
        if (value)
            return true;
    }
    return false;
}

// Layout written: three 16-bit little-endian counts at 0, 2 and 4; the 16 by 16 grid column by
// column from byte 6; nine 4-byte name slots, each a length byte and up to three characters, from
// 262; a length byte and "stale" at 298; the expression's length byte at 554 and its characters
// from 555.
QByteArray MapFileBytes(int varCount, const std::function<char(int, int)>& cell,
                        const QList<QByteArray>& names, const QByteArray& expression) {
    QByteArray bytes(810, '\0');
    auto put16 = [&bytes](int at, int value) {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char((value >> 8) & 0xFF);
    };
    put16(0, varCount);
    put16(2, 17); // grid counts of another size: the loader must not use them
    put16(4, 17);
    for (int c = 1; c <= 16; ++c)
        for (int r = 1; r <= 16; ++r)
            bytes[6 + 16 * (c - 1) + (r - 1)] = cell(c, r);
    // The length byte holds the name's full size while at most three characters are copied, so a
    // longer name leaves a length larger than the characters written.
    for (int i = 0; i < names.size() && i < 9; ++i) {
        bytes[262 + 4 * i] = char(names[i].size());
        for (int k = 0; k < names[i].size() && k < 3; ++k)
            bytes[262 + 4 * i + 1 + k] = names[i][k];
    }
    const QByteArray stale = "stale";
    bytes[298] = char(stale.size());
    bytes.replace(299, stale.size(), stale);
    bytes[554] = char(expression.size());
    bytes.replace(555, expression.size(), expression);
    return bytes;
}

} // namespace karnaugh_test
