// One teacher password check, which reads the settings file and hashes the entered password at
// the stored cost: at the cost written now, and at the cost earlier versions wrote (the greatest a
// stored hash may ask for).
#include "PasswordStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void checkAtCost(benchmark::State& state, teacher::HashCost cost) {
    QTemporaryDir dir;
    teacher::setHashCost(cost);
    const auto password = teacher::Secret::fromText(QStringLiteral("пароль учителя"));
    const auto defaultPassword = teacher::Secret::fromText(QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
    if (teacher::changePassword(dir.path(), defaultPassword, password) != teacher::ChangeOutcome::Changed) {
        state.SkipWithError("could not store the password");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(teacher::checkPassword(dir.path(), password));
}

void BM_CheckWrittenCost(benchmark::State& state) {
    checkAtCost(state, teacher::writtenHashCost());
}
void BM_CheckEarlierCost(benchmark::State& state) {
    checkAtCost(state, {2, std::size_t(64) << 20});
}
// The other end of what a stored hash may ask for: the least memory, the most passes.
void BM_CheckMostPasses(benchmark::State& state) {
    checkAtCost(state, {16384, std::size_t(8) << 10});
}

} // namespace

BENCHMARK(BM_CheckWrittenCost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckEarlierCost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckMostPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
