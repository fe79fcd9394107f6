// Opening the class results of a school's years: records read by the engine alone, and shown in
// the teacher's window from the start of the load to the filled, sorted table; a filter changed on
// the window's thread; a folder of files that are no records.
//
//   build/bench/bench/testing/bench_classresults --benchmark_filter='/100000'
#include "ClassFolder.h"
#include "ClassResults.h"
#include "TestingSession.h"
#include "TickGapMeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

// A folder of `count` records, written once per run of the program.
QString recordFolder(int count) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[count];
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const QDateTime start = QDateTime::currentDateTime().addDays(-200);
    for (int i = 0; i < count; ++i) {
        quiz::ClassRecord r;
        r.id = quiz::newRecordId();
        r.version = QStringLiteral("0.1");
        r.testTitle = QStringLiteral("Тест по дискретной математике %1").arg(i % 12);
        r.testFile = QStringLiteral("Test_%1.tr").arg(i % 12);
        r.testSha256 = quiz::sha256Hex(r.testFile.toUtf8());
        r.student = {QStringLiteral("Фамилия%1").arg(i),   QStringLiteral("Имя"),
                     QStringLiteral("Отчество"),           QStringLiteral("2"),
                     QStringLiteral("ИВТ-%1").arg(i % 25), QStringLiteral("1")};
        r.studentNamed = true;
        r.account = QStringLiteral("s%1").arg(i);
        r.host = QStringLiteral("lab-%1").arg(i % 30);
        r.started = start.addSecs(i * 150);
        r.finished = r.started.addSecs(900);
        for (int q = 0; q < 20; ++q)
            r.answers << quiz::RecordAnswer{(q * 7 + i) % 40, (i + q) % 4, 1 + q % 3};
        r.questionCount = 20;
        r.rightCount = i % 21;
        QFile f(dir->filePath(r.id + QStringLiteral(".json")));
        if (!f.open(QIODevice::WriteOnly) || f.write(quiz::recordToJson(r)) <= 0)
            return {};
    }
    return dir->path();
}

// A folder of `count` files that are not records.
QString junkFolder(int count) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[count];
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    for (int i = 0; i < count; ++i) {
        QFile f(dir->filePath(QStringLiteral("note-%1.txt").arg(i)));
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return {};
    }
    return dir->path();
}

void BM_LoadFolder(benchmark::State& state) {
    const QString folder = recordFolder(int(state.range(0)));
    if (folder.isEmpty()) {
        state.SkipWithError("could not write the records");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(quiz::loadClassFolder(folder).records.size());
}

// From the start of the load to the painted table; the longest the window's thread went without
// serving a 10 ms timer, over all loads.
void openInWindow(benchmark::State& state, const QString& folder) {
    if (folder.isEmpty()) {
        state.SkipWithError("could not write the folder");
        return;
    }
    TClassResults window(quiz::TestingSession::program());
    window.show();
    qint64 longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&window, &TClassResults::loadFinished, &loop, &QEventLoop::quit);
        const TickGapMeter meter;
        window.reload(folder);
        loop.exec();
        QApplication::processEvents(); // the first paint of the table
        longest = std::max(longest, meter.longestGapMs());
    }
    state.counters["longest_block_ms"] = double(longest);
}

void BM_OpenInWindow(benchmark::State& state) {
    openInWindow(state, recordFolder(int(state.range(0))));
}

void BM_OpenUnreadableInWindow(benchmark::State& state) {
    openInWindow(state, junkFolder(int(state.range(0))));
}

// One filter changed and changed back, each change with the repaint it causes, on the window's
// thread; the time is per change.
void BM_FilterInWindow(benchmark::State& state) {
    const QString folder = recordFolder(int(state.range(0)));
    if (folder.isEmpty()) {
        state.SkipWithError("could not write the records");
        return;
    }
    TClassResults window(quiz::TestingSession::program());
    window.show();
    QEventLoop loop;
    QObject::connect(&window, &TClassResults::loadFinished, &loop, &QEventLoop::quit);
    window.reload(folder);
    loop.exec();
    QApplication::processEvents();
    qint64 longest = 0;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        switch (step++ % 6) {
        case 0:
            window.NameFilter->setText(QStringLiteral("фамилия12"));
            break;
        case 1:
            window.NameFilter->clear();
            break;
        case 2:
            window.GroupFilter->setCurrentIndex(3);
            break;
        case 3:
            window.GroupFilter->setCurrentIndex(0);
            break;
        case 4:
            window.TestFilter->setCurrentIndex(2);
            break;
        case 5:
            window.TestFilter->setCurrentIndex(0);
            break;
        }
        QApplication::processEvents();
        const qint64 ms = timer.elapsed();
        longest = std::max(longest, ms);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["longest_change_ms"] = double(longest);
}

} // namespace

BENCHMARK(BM_LoadFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_OpenInWindow)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_OpenUnreadableInWindow)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_FilterInWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
