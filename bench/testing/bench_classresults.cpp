// Opening the class results of a school year: 10,000 records read by the engine alone, and shown
// in the teacher's window from the start of the load to the filled, sorted table.
#include "ClassFolder.h"
#include "ClassResults.h"
#include "TickGapMeter.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;

QString folder() {
    static QTemporaryDir dir;
    static const bool filled = [] {
        const QDateTime start = QDateTime::currentDateTime().addDays(-200);
        for (int i = 0; i < kRecords; ++i) {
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
            r.started = start.addSecs(i * 1500);
            r.finished = r.started.addSecs(900);
            for (int q = 0; q < 20; ++q)
                r.answers << quiz::RecordAnswer{(q * 7 + i) % 40, (i + q) % 4, 1 + q % 3};
            r.questionCount = 20;
            r.rightCount = i % 21;
            QFile f(dir.filePath(r.id + QStringLiteral(".json")));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(quiz::recordToJson(r));
        }
        return true;
    }();
    return filled ? dir.path() : QString();
}

void BM_LoadFolder(benchmark::State& state) {
    if (folder().isEmpty()) {
        state.SkipWithError("could not write the records");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(quiz::loadClassFolder(folder()).records.size());
}

void BM_OpenInWindow(benchmark::State& state) {
    if (folder().isEmpty()) {
        state.SkipWithError("could not write the records");
        return;
    }
    TClassResults window;
    window.show();
    // The longest the window's thread went without serving a 10 ms timer, over all loads.
    qint64 longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&window, &TClassResults::loadFinished, &loop, &QEventLoop::quit);
        const TickGapMeter meter;
        window.reload(folder());
        loop.exec();
        QApplication::processEvents(); // the first paint of the table
        longest = std::max(longest, meter.longestGapMs());
    }
    state.counters["longest_block_ms"] = double(longest);
}

} // namespace

BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
