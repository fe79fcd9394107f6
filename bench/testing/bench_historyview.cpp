// The History window over logs of a school's sizes (100,000 and 1,000,000 lines, about 10 and
// 104 MB): how long the window's thread stops while the window opens and loads the log, and while
// a finished run adds its line, measured as the longest gap between ticks of a 10 ms timer, with
// the time until the list is complete; then the same for putting the whole log out for a search.
// Run one benchmark per process (--benchmark_filter) to read its peak memory from "peak_MB".
#include "History.h"
#include "TestingSession.h"
#include "TickGapMeter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QByteArray kLine = QStringLiteral("Тест: Карты Карно (Иванов Иван Иванович ИВТ-21) - "
                                        "правильных ответов: 4 Дата: 14.12.2026 Время: 9:05:07\r\n")
                             .toUtf8();

quiz::TestingSession& session() {
    return quiz::TestingSession::program();
}

// A UTF-8 log of `lines` lines in a fresh working folder.
void writeLog(qint64 lines) {
    QFile f(QStringLiteral("history.bin"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block("\xEF\xBB\xBF");
    for (int i = 0; i < 1000; ++i)
        block += kLine;
    f.write(block);
    block.remove(0, 3);
    for (qint64 i = 1; i < lines / 1000; ++i)
        f.write(block);
    // On the disk, as a log of years is: the finish's own sync then costs its one line.
    f.flush();
    ::fsync(f.handle());
}

void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Folder {
    QTemporaryDir dir;
    QString old = QDir::currentPath();
    Folder() { QDir::setCurrent(dir.path()); }
    ~Folder() {
        session().waitForHistoryWork();
        QDir::setCurrent(old);
    }
};

// The link "История" over a log nobody has read yet, then a finished run with the window open.
void BM_OpenThenFinish(benchmark::State& state) {
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        Folder folder;
        // Forgets the list of the run before.
        session().clearHistory();
        session().waitForHistoryWork();
        writeLog(lines);
        THistory window(session());
        TickGapMeter opening;
        window.showHistory();
        waitUntil([] { return !session().historyLoading(); });
        state.counters["open_gap_ms"] = double(opening.longestGapMs());
        state.counters["open_ms"] = double(opening.elapsedMs());
        if (window.itemCount() != lines)
            state.SkipWithError("lines lost while loading");

        TickGapMeter finishing;
        session().logResult(QStringLiteral("Карты Карно"), 4);
        waitUntil([&] { return window.itemCount() == lines + 1; });
        state.counters["finish_gap_ms"] = double(finishing.longestGapMs());
        state.counters["finish_ms"] = double(finishing.elapsedMs());

        // "Вывести данные для поиска": the whole log into the search box, "Найти" when it is there.
        TickGapMeter puttingOut;
        window.N3Click();
        waitUntil([&] { return !window.puttingOut(); });
        state.counters["putout_gap_ms"] = double(puttingOut.longestGapMs());
        state.counters["putout_ms"] = double(puttingOut.elapsedMs());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

// A finished run while the log has not been read since the program started: the list is made
// in the background.
void BM_FinishUnread(benchmark::State& state) {
    const qint64 lines = state.range(0);
    for (auto _ : state) {
        Folder folder;
        session().clearHistory();
        session().waitForHistoryWork();
        writeLog(lines);
        THistory window(session());
        TickGapMeter finishing;
        session().logResult(QStringLiteral("Карты Карно"), 4);
        waitUntil([&] { return window.itemCount() == lines + 1; });
        state.counters["finish_gap_ms"] = double(finishing.longestGapMs());
        state.counters["finish_ms"] = double(finishing.elapsedMs());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_OpenThenFinish)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishUnread)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
