// Speed of a cell click (RecomputeFromGrid) and of "Вычислить" at eight variables.
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "Expression.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "lesvariables.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <bit>
#include <random>

using namespace karnaugh;

namespace {

// The one calculator of this harness.
lesvariables lv;

// Minterm m has variable v in bit v - 1.
void LayOutEightVariables(const std::function<bool(unsigned)>& f) {
    // Resets the single shared calculator before preparing it, so no grid or result from an
    // earlier benchmark is carried over. The variable count and box names must be set before
    // LayoutMap.
    lv = lesvariables{};
    PrepareCalculator(lv);
    lv.VarCount = 8;
    for (int i = 1; i <= 8; ++i)
        lv.Controls.Boxes[i] = QStringLiteral("X%1").arg(i);
    LayoutMap(lv);
    // Odd variables are read from the column number and even ones from the row number. Variable 1
    // uses c and variable 2 uses r, and each sets bit v - 1 of the minterm.
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c <= 16; ++c) {
            unsigned m = 0;
            for (int v = 1; v <= 8; ++v)
                if (VariableIsOne(v, v % 2 ? c : r))
                    m |= 1u << (v - 1);
            lv.Map.setOne(c, r, f(m));
        }
}

// Times RecomputeFromGrid only, on whatever grid was laid out last. The counter comes from the
// final recompute.
void RunRecompute(benchmark::State& state) {
    for (auto _ : state) {
        RecomputeFromGrid(lv);
        benchmark::DoNotOptimize(lv.ResultText.data());
    }
    state.counters["implicants"] = lv.ImplicantCount;
}

void BM_RecomputeRandom(benchmark::State& state) {
    // Seeds 1001 to 1005 give five fixed random functions, each cell 1 with probability one half.
    std::mt19937 rng(unsigned(1000 + state.range(0)));
    std::bernoulli_distribution one(0.5);
    std::array<bool, 256> truth{};
    for (bool& t : truth)
        t = one(rng);
    LayOutEightVariables([&truth](unsigned m) { return truth[m]; });
    RunRecompute(state);
}
BENCHMARK(BM_RecomputeRandom)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

void BM_RecomputeParity(benchmark::State& state) {
    // A minterm is 1 when it has an odd number of ones; m = 0b101 has two, so it is 0.
    LayOutEightVariables([](unsigned m) { return std::popcount(m) % 2 == 1; });
    RunRecompute(state);
}
BENCHMARK(BM_RecomputeParity)->Unit(benchmark::kMicrosecond);

// The fixed inputs: minterm indices with variable 1 as the most significant of eight bits.
void BM_RecomputeFixedInput(benchmark::State& state) {
    // Argument 3 names "min8_r03.txt"; argument 0 names the parity input.
    const QString name = state.range(0) == 0
                             ? QStringLiteral("min8_parity.txt")
                             : QStringLiteral("min8_r%1.txt").arg(state.range(0), 2, 10, QChar('0'));
    QFile f(QStringLiteral(BENCH_INPUTS "/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("benchmark input missing");
        return;
    }
    std::array<bool, 256> truth{};
    // Reverses the bit order: index 0x80 (variable 1 only) becomes m = 1.
    for (const QByteArray& word : f.readAll().simplified().split(' ')) {
        const unsigned index = word.toUInt();
        unsigned m = 0;
        for (int v = 1; v <= 8; ++v)
            if (index & (0x80u >> (v - 1)))
                m |= 1u << (v - 1);
        truth[m & 0xFF] = true;
    }
    LayOutEightVariables([&truth](unsigned m) { return truth[m]; });
    state.SetLabel(name.toStdString());
    RunRecompute(state);
}
BENCHMARK(BM_RecomputeFixedInput)->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

// "Вычислить" on a 255-character eight-variable expression: filling and minimising.
void BM_ComputeLongExpression(benchmark::State& state) {
    lv = lesvariables{};
    PrepareCalculator(lv);
    QString e = QStringLiteral("(A*B*C*D*E*F*G*H)");
    // Grows by 18-character chunks while they fit. Starting from 17 characters, it stops after 13
    // chunks at 251.
    while (e.size() + 18 <= 255)
        e += QStringLiteral("+(A.B~=C)^(D/E)+F~");
    lv.Controls.Edit9 = e.left(255);
    // Both filling the map and minimising are inside the timed loop.
    for (auto _ : state) {
        FillMapFromExpression(lv);
        RecomputeFromGrid(lv);
        benchmark::DoNotOptimize(lv.ResultText.data());
    }
}
BENCHMARK(BM_ComputeLongExpression)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
