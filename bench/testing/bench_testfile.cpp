// Start-up and loading over big generated test files: the list reads the title line, a run at
// most 1001 blocks. Each case also reports the peak memory of one loading in a process of its
// own, so a 3 GB file can be set beside a 100 MB one.
#include "TestFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1 << 20;

QByteArray block(qint64 i) {
    return "__________\r\nQuestion " + QByteArray::number(i) +
           "\r\nvariant one\r\nvariant two\r\nvariant three\r\n" + QByteArray::number(i % 3 + 1) + "\r\n";
}

// A folder per kind of file, made once: Test_0.tr of `size` bytes of blocks ("blocks"), of
// ignored note lines with one block at the very end ("notes"), of one block of four lines of
// 25 MB ("lines"), or the blocks file made sparse up to 3 GB ("sparse").
QString folderFor(const QString& kind) {
    static QTemporaryDir root;
    const QString folder = root.filePath(kind);
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    QFile f(quiz::testFilePath(folder, 0));
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray chunk = "A test of a hundred megabytes\r\n";
    if (kind == "lines") {
        // One block whose question and variants are 25 MB of words each.
        QByteArray line;
        while (line.size() < 25 * MiB)
            line += "word, ";
        f.write(chunk + "__________\r\n");
        for (int k = 0; k < 4; ++k)
            f.write(line + "\r\n");
        f.write("1\r\n");
        return folder;
    }
    qint64 written = 0;
    qint64 n = 0;
    while (written < 100 * MiB) {
        while (chunk.size() < MiB)
            chunk += kind == "notes" ? QByteArray("a note that the reader passes over\r\n") : block(n++);
        written += f.write(chunk);
        chunk.clear();
    }
    if (kind == "notes")
        f.write(block(0));
    if (kind == "sparse" && !f.resize(3 * 1024 * MiB))
        std::abort();
    return folder;
}

// Peak resident memory in KiB of `work` run in a child process.
long peakKiB(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

void Discover(benchmark::State& state, const QString& kind) {
    const QString folder = folderFor(kind);
    for (auto _ : state) {
        const quiz::Discovery found = quiz::discoverTests(folder);
        if (found.entries.size() != 1)
            state.SkipWithError("the test was not listed");
        benchmark::DoNotOptimize(found);
    }
    state.counters["peak_MiB"] = double(peakKiB([&] { quiz::discoverTests(folder); })) / 1024;
}

void Load(benchmark::State& state, const QString& kind) {
    const QString folder = folderFor(kind);
    const qsizetype expected = kind == "notes" || kind == "lines" ? 1 : quiz::MaxQuestions;
    for (auto _ : state) {
        const quiz::TestFile test = quiz::readTest(quiz::testFilePath(folder, 0));
        if (test.questions.size() != expected)
            state.SkipWithError("questions were lost");
        benchmark::DoNotOptimize(test);
    }
    state.counters["peak_MiB"] =
        double(peakKiB([&] { quiz::readTest(quiz::testFilePath(folder, 0)); })) / 1024;
}

BENCHMARK_CAPTURE(Discover, blocks_100MB, QStringLiteral("blocks"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, blocks_100MB, QStringLiteral("blocks"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Discover, notes_100MB, QStringLiteral("notes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, notes_100MB_block_at_end, QStringLiteral("notes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, lines_100MB, QStringLiteral("lines"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Discover, sparse_3GB, QStringLiteral("sparse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, sparse_3GB, QStringLiteral("sparse"))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
