// The trainer's exact minimiser on the fixed eight-variable inputs: one proven minimum, and the
// list of up to 50 minimal covers. The counters carry the literal and product counts of the
// minimum and how many minimal covers there are (51 means "more than 50").
//
// The family benchmarks take every function of bench/inputs once per iteration (all 510
// non-constant symmetric functions, 1,000 seeded random ones) and report the worst and the
// median time of one function in milliseconds, as wall time and as the thread's processor time
// (which a machine busy with other work does not inflate).
#include "ExactMinimiser.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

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

struct Named {
    QString name;
    BooleanFunction f;
};

// Lines of a name and a 64-digit hex truth table (bit k for minterm k, variable 1 the most
// significant bit of k).
std::vector<Named> ReadFamily(const QString& file) {
    std::vector<Named> family;
    QFile in(QStringLiteral(PROJECT_BENCH_INPUTS "/") + file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return family;
    while (!in.atEnd()) {
        const QList<QByteArray> words = in.readLine().simplified().split(' ');
        if (words.size() != 2 || words[1].size() != 64)
            continue;
        Named item{QString::fromLatin1(words[0]), {8, {}}};
        for (unsigned k = 0; k < 256; ++k) {
            const int digit = QByteArray(1, words[1][63 - int(k / 4)]).toInt(nullptr, 16);
            if ((digit >> (k % 4)) & 1) {
                unsigned m = 0;
                for (int v = 1; v <= 8; ++v)
                    if (k & (0x80u >> (v - 1)))
                        m |= 1u << (v - 1);
                item.f.ones.set(m);
            }
        }
        family.push_back(item);
    }
    return family;
}

const char* FamilyFile(int64_t k) {
    return k == 0 ? "min8_symmetric.txt" : "min8_random.txt";
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class Work> void TimeFamily(benchmark::State& state, Work work) {
    const std::vector<Named> family = ReadFamily(QString::fromLatin1(FamilyFile(state.range(0))));
    if (family.empty()) {
        state.SkipWithError("benchmark inputs missing");
        return;
    }
    std::vector<double> ms, cpu;
    QString slowest;
    for (auto _ : state) {
        ms.clear();
        cpu.clear();
        double worst = -1;
        for (const Named& item : family) {
            const auto start = SearchClock::now();
            const double cpuStart = ThreadCpuMs();
            work(item.f);
            cpu.push_back(ThreadCpuMs() - cpuStart);
            ms.push_back(std::chrono::duration<double, std::milli>(SearchClock::now() - start).count());
            if (ms.back() > worst) {
                worst = ms.back();
                slowest = item.name;
            }
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    state.SetLabel(std::string(FamilyFile(state.range(0))) + ", slowest " + slowest.toStdString());
    state.counters["functions"] = double(ms.size());
    state.counters["worst_ms"] = ms.back();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_cpu_ms"] = cpu.back();
    state.counters["median_cpu_ms"] = cpu[cpu.size() / 2];
}

void BM_ExactMinimumFamily(benchmark::State& state) {
    TimeFamily(state, [](const BooleanFunction& f) {
        const std::vector<Cube> cover = MinimumSumOfProducts(f);
        benchmark::DoNotOptimize(cover.data());
    });
}
BENCHMARK(BM_ExactMinimumFamily)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The trainer's list: up to 50 minimal forms within 2 s; `stopped` counts the lists cut by the
// time limit.
void BM_MinimalFormsFamily(benchmark::State& state) {
    int stopped = 0;
    TimeFamily(state, [&](const BooleanFunction& f) {
        SearchControl control;
        control.listUntil = SearchClock::now() + std::chrono::seconds(2);
        const MinimalForms forms = AllMinimumSumsOfProducts(f, 50, control);
        stopped += forms.stopped ? 1 : 0;
        benchmark::DoNotOptimize(forms.covers.data());
    });
    state.counters["stopped"] = stopped;
}
BENCHMARK(BM_MinimalFormsFamily)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
