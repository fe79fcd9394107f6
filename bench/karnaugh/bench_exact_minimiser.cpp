// The trainer's exact minimiser on the fixed eight-variable inputs: one proven minimum, and the
// list of up to 50 minimal covers. The counters carry the literal and product counts of the
// minimum and how many minimal covers there are (51 means "more than 50").
#include "ExactMinimiser.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace karnaugh;

namespace {

// The inputs list minterm indices with variable 1 as the most significant of eight bits; here
// variable 1 is bit 0.
BooleanFunction ReadInput(const QString& name, bool& ok) {
    BooleanFunction f{8, {}};
    QFile file(QStringLiteral(BENCH_INPUTS "/") + name);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return f;
    for (const QByteArray& word : file.readAll().simplified().split(' ')) {
        const unsigned index = word.toUInt();
        unsigned m = 0;
        for (int v = 1; v <= 8; ++v)
            if (index & (0x80u >> (v - 1)))
                m |= 1u << (v - 1);
        f.ones.set(m & 0xFF);
    }
    return f;
}

QString InputName(int64_t k) {
    return k == 0 ? QStringLiteral("min8_parity.txt")
                  : QStringLiteral("min8_r%1.txt").arg(k, 2, 10, QChar('0'));
}

void BM_ExactMinimum(benchmark::State& state) {
    bool ok = false;
    const QString name = InputName(state.range(0));
    const BooleanFunction f = ReadInput(name, ok);
    if (!ok) {
        state.SkipWithError("benchmark input missing");
        return;
    }
    std::vector<Cube> cover;
    for (auto _ : state) {
        cover = MinimumSumOfProducts(f);
        benchmark::DoNotOptimize(cover.data());
    }
    const FormCost cost = CostOf(cover);
    state.SetLabel(name.toStdString());
    state.counters["literals"] = cost.literals;
    state.counters["products"] = cost.products;
    state.counters["primes"] = double(PrimeImplicants(f).size());
}
BENCHMARK(BM_ExactMinimum)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

void BM_AllMinimalCovers(benchmark::State& state) {
    bool ok = false;
    const QString name = InputName(state.range(0));
    const BooleanFunction f = ReadInput(name, ok);
    if (!ok) {
        state.SkipWithError("benchmark input missing");
        return;
    }
    MinimalForms forms;
    for (auto _ : state) {
        forms = AllMinimumSumsOfProducts(f, 50);
        benchmark::DoNotOptimize(forms.covers.data());
    }
    state.SetLabel(name.toStdString());
    state.counters["literals"] = forms.cost.literals;
    state.counters["covers"] = double(forms.covers.size() + (forms.truncated ? 1 : 0));
}
BENCHMARK(BM_AllMinimalCovers)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
