// The history log at a school's sizes: the end of a run appending its line, and the History
// window reading the log, over generated logs of 100,000 and 1,000,000 lines (about 104 MB).
// Run one benchmark per process (--benchmark_filter) to read its peak memory from "peak_MB".
#include "AnsiString.h"
#include "HistoryLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <map>
#include <sys/resource.h>

namespace {

const QString kLine = QStringLiteral("Тест: Карты Карно (Иванов Иван Иванович ИВТ-21) - "
                                     "правильных ответов: 4 Дата: 14.12.2026 Время: 9:05:07");

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A Windows-1251 log of `lines` lines, written once per size and copied for each use.
QString generated(qint64 lines) {
    static std::map<qint64, QString> made;
    auto& path = made[lines];
    if (path.isEmpty()) {
        path = folder().filePath(QStringLiteral("source-%1.bin").arg(lines));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray line = ansi::fromUnicode(kLine) + "\r\n";
        QByteArray block;
        for (int i = 0; i < 1000; ++i)
            block += line;
        for (qint64 i = 0; i < lines / 1000; ++i)
            f.write(block);
    }
    return path;
}

QString freshLog(qint64 lines) {
    const QString log = folder().filePath(QStringLiteral("history.bin"));
    QFile::remove(log);
    QFile::copy(generated(lines), log);
    return log;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_AppendLine(benchmark::State& state) {
    const QString log = freshLog(state.range(0));
    for (auto _ : state)
        history::appendToLog(log, kLine, textfile::Encoding::Ansi);
    state.counters["peak_MB"] = peakMegabytes();
}

// The other way to keep the old bytes: copy them with the line to a new file, then rename.
void BM_CopyAndRename(benchmark::State& state) {
    const QString log = freshLog(state.range(0));
    for (auto _ : state) {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        textfile::writeBytes(log, history::withLine(f.readAll(), kLine, textfile::Encoding::Ansi));
    }
    state.counters["peak_MB"] = peakMegabytes();
}

// The one-off rewrite when a name the code page lacks turns the log to UTF-8.
void BM_TurnToUtf8(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString log = freshLog(state.range(0));
        state.ResumeTiming();
        history::appendToLog(log, kLine + QStringLiteral(" Zoë"), textfile::Encoding::Ansi);
    }
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_ReadLog(benchmark::State& state) {
    const QString log = freshLog(state.range(0));
    for (auto _ : state) {
        const history::LogText text = history::readLog(log);
        benchmark::DoNotOptimize(text.lines.size());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

// What a view that decodes only its visible lines needs.
void BM_IndexLog(benchmark::State& state) {
    const QString log = freshLog(state.range(0));
    for (auto _ : state) {
        const history::LogIndex index = history::readLogIndex(log);
        benchmark::DoNotOptimize(index.line(index.size() - 1));
    }
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_IndexLog)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_AppendLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndRename)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_TurnToUtf8)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReadLog)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
