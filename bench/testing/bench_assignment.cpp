// Individual assignments: one student's 20 tasks at 8 variables drawn and graded (median and
// worst over a seeded thousand students), and 1,000 submitted records of 10 tasks graded again,
// by the engine alone and in the class results window's background check.
#include "Assignment.h"
#include "AssignmentRegrade.h"
#include "TickGapMeter.h"

#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

std::array<QString, 6> student(int i) {
    return {QStringLiteral("Фамилия%1").arg(i),   QStringLiteral("Имя"),
            QStringLiteral("Отчество"),           QStringLiteral("2"),
            QStringLiteral("ИВТ-%1").arg(i % 25), QStringLiteral("1")};
}

// Every student of a thousand gets his 20 tasks and answers each with its minimum.
void BM_StudentTasks(benchmark::State& state) {
    assignment::Assignment a;
    a.seed = 314159265358;
    a.taskCount = 20;
    a.variables = int(state.range(0));
    a.forms = assignment::Forms::Both;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < 1000; ++i) {
            const auto start = Clock::now();
            const QList<assignment::Task> tasks =
                assignment::drawTasks(a, assignment::normalisedIdentity(student(i)));
            for (const assignment::Task& t : tasks)
                benchmark::DoNotOptimize(assignment::grade(t, t.minimumForm).verdict);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

// 1,000 records of 10 tasks, the variables of each assignment `low`..`high` in turn.
const QList<quiz::ClassRecord>& records(int low, int high) {
    static QHash<int, QList<quiz::ClassRecord>> made;
    QList<quiz::ClassRecord>& out = made[low * 10 + high];
    if (!out.isEmpty())
        return out;
    for (int i = 0; i < 1000; ++i) {
        assignment::Assignment a;
        a.seed = 1000 + i % 3;
        a.taskCount = 10;
        a.variables = low + i % (high - low + 1);
        a.forms = assignment::Forms::Both;
        const QList<assignment::Task> tasks =
            assignment::drawTasks(a, assignment::normalisedIdentity(student(i)));
        QStringList answers;
        QList<assignment::Grade> grades;
        for (const assignment::Task& t : tasks) {
            answers << t.minimumForm;
            grades << assignment::grade(t, answers.back());
        }
        out << assignment::makeRecord(a, assignment::toBytes(a), QStringLiteral("Задание_1.tra"), student(i),
                                      tasks, answers, grades);
    }
    return out;
}

void BM_Regrade1000(benchmark::State& state) {
    const QList<quiz::ClassRecord>& rs = records(int(state.range(0)), int(state.range(1)));
    int remarks = 0;
    for (auto _ : state)
        for (const quiz::ClassRecord& r : rs)
            remarks += int(assignment::regrade(r).remarks.size());
    state.counters["remarks"] = remarks;
}

// The same in the class results window's check: how long until all are checked, and the longest
// the window's thread went without serving a 10 ms timer meanwhile.
void BM_RegradeInWindow(benchmark::State& state) {
    const QList<quiz::ClassRecord>& rs = records(int(state.range(0)), int(state.range(1)));
    AssignmentRegradeView view;
    view.show();
    qint64 longest = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&view, &AssignmentRegradeView::regradeFinished, &loop, &QEventLoop::quit);
        const TickGapMeter meter;
        view.setRecords(rs, {});
        loop.exec();
        longest = std::max(longest, meter.longestGapMs());
    }
    state.counters["longest_block_ms"] = double(longest);
}

} // namespace

BENCHMARK(BM_StudentTasks)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Regrade1000)->Args({4, 6})->Args({8, 8})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RegradeInWindow)->Args({4, 6})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
