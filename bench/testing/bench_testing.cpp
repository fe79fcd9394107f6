// Speed of the question banks: generating a test of each kind (every answer verified as it is
// made) and a full test of 1001 questions through export and import.
#include "QuestionExchange.h"
#include "QuestionGenerator.h"

#include <benchmark/benchmark.h>

namespace {

// Argument 0 indexes AllGeneratedKinds and argument 1 is the variable count; each iteration
// generates 100 questions with the next seed, hence items processed of iterations times 100.
void BM_Generate(benchmark::State& state) {
    const auto kind = quiz::AllGeneratedKinds[size_t(state.range(0))];
    const int variables = int(state.range(1));
    quint32 seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(quiz::generateQuestions({{kind}, 100, variables, seed++}));
    state.SetLabel(quiz::generatedKindName(kind).toStdString());
    state.SetItemsProcessed(state.iterations() * 100);
}
// Five kind indexes by two variable counts make ten cases, so AllGeneratedKinds must hold at least
// five kinds.
BENCHMARK(BM_Generate)->ArgsProduct({{0, 1, 2, 3, 4}, {3, 5}})->Unit(benchmark::kMillisecond);

// A fixed seed of 7 gives every format the same MaxQuestions questions at five variables, built
// before timing starts.
QList<quiz::Question> fullTest() {
    QList<quiz::Question> qs;
    for (const quiz::GeneratedQuestion& g : quiz::generateQuestions(
             {{quiz::GeneratedKind::MinimalSumOfProducts, quiz::GeneratedKind::EquivalentFormula},
              quiz::MaxQuestions,
              5,
              7}))
        qs.append(g.question);
    return qs;
}

// The exported size is summed per iteration, so the reported bytes per second count file bytes
// through both export and import.
void BM_RoundTrip(benchmark::State& state) {
    const auto format = quiz::ExchangeFormat(state.range(0));
    const QList<quiz::Question> qs = fullTest();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray file = quiz::exportQuestions(format, QStringLiteral("Тест"), qs);
        bytes += file.size();
        benchmark::DoNotOptimize(quiz::importQuestions(format, file));
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RoundTrip)
    ->Arg(int(quiz::ExchangeFormat::MoodleXml))
    ->Arg(int(quiz::ExchangeFormat::Gift))
    ->Arg(int(quiz::ExchangeFormat::Aiken))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
