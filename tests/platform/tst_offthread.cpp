#include "OffThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

// The owner: a QObject whose answers are counted on its own thread.
struct Owner : QObject {
    platform::OffThread line{this};
    QList<int> answers;
    QStringList errors;
    bool onOwnerThread = true;
    void take(int value) {
        onOwnerThread = onOwnerThread && QThread::currentThread() == thread();
        answers << value;
    }
};

// Work that waits until it is released or told to stop, so that the test decides what is running.
struct Gate {
    std::atomic<bool> open{false};
    bool waitFor(const std::atomic<bool>& stop) const {
        QElapsedTimer t;
        t.start();
        while (!open && !stop && t.elapsed() < 10000)
            QThread::msleep(1);
        return stop.load();
    }
};

class OffThreadTest : public QObject {
    Q_OBJECT
private slots:
    void answerReachesTheOwnersThread() {
        Owner owner;
        owner.line.start([] { return 7; }, [&](int v) { owner.take(v); });
        QVERIFY(owner.line.running());
        QTRY_COMPARE(owner.answers, QList<int>{7});
        QVERIFY(owner.onOwnerThread);
        QVERIFY(!owner.line.running());
    }

    // A newer start and a stop both tell the running work to stop and drop its answer.
    void supersededAnswersAreDropped() {
        Owner owner;
        auto gate = std::make_shared<Gate>();
        auto sawStop = std::make_shared<std::atomic<bool>>(false);
        owner.line.start(
            [gate, sawStop](const std::atomic<bool>& stop) {
                *sawStop = gate->waitFor(stop);
                return 1;
            },
            [&](int v) { owner.take(v); });
        owner.line.start([] { return 2; }, [&](int v) { owner.take(v); });
        QTRY_COMPARE(owner.answers, QList<int>{2});
        QVERIFY(owner.line.waitForIdle(5000));
        QVERIFY(*sawStop);

        owner.line.start([gate](const std::atomic<bool>& stop) { return gate->waitFor(stop) ? 3 : 4; },
                         [&](int v) { owner.take(v); });
        QVERIFY(owner.line.stop());
        QVERIFY(!owner.line.running());
        QVERIFY(!owner.line.stop());
        QVERIFY(owner.line.waitForIdle(5000));
        QCoreApplication::processEvents();
        QCOMPARE(owner.answers, QList<int>{2});
    }

    // Added work is not superseded by more added work: each answer comes, in the pool's order; a
    // stop drops them all.
    void addedWorkAnswersEachTime() {
        QThreadPool one;
        one.setMaxThreadCount(1);
        Owner owner;
        platform::OffThread line(&owner, &one);
        auto gate = std::make_shared<Gate>();
        line.add([gate](const std::atomic<bool>& stop) { return gate->waitFor(stop) ? 0 : 1; },
                 [&](int v) { owner.take(v); });
        line.add([] { return 2; }, [&](int v) { owner.take(v); });
        QVERIFY(!line.running());
        gate->open = true;
        QTRY_COMPARE(owner.answers, (QList<int>{1, 2}));

        gate->open = false;
        line.add([gate](const std::atomic<bool>& stop) { return gate->waitFor(stop) ? 3 : 4; },
                 [&](int v) { owner.take(v); });
        line.add([] { return 5; }, [&](int v) { owner.take(v); });
        line.stop();
        QVERIFY(line.waitForIdle(5000));
        QCoreApplication::processEvents();
        QCOMPARE(owner.answers, (QList<int>{1, 2}));
    }

    void errorsReachFailedOrTheReport() {
        Owner owner;
        owner.line.start([]() -> int { throw std::out_of_range("past the end"); },
                         [&](int v) { owner.take(v); }, [&](const QString& e) { owner.errors << e; });
        QTRY_COMPARE(owner.errors, QStringList{QStringLiteral("past the end")});

        int reported = 0;
        platform::setOffThreadErrorReport([&] {
            try {
                throw;
            } catch (const std::bad_alloc&) {
                ++reported;
            }
        });
        owner.line.start([] { throw std::bad_alloc(); }, [] {});
        QTRY_COMPARE(reported, 1);
        // A handler's own error must not travel through the event loop either.
        owner.line.start([] { return 1; }, [](int) { throw std::bad_alloc(); });
        QTRY_COMPARE(reported, 2);
        owner.line.start([]() -> int { throw std::out_of_range("x"); }, [](int) {},
                         [](const QString&) { throw std::bad_alloc(); });
        QTRY_COMPARE(reported, 3);
        platform::setOffThreadErrorReport({});
        QVERIFY(owner.answers.isEmpty());
    }

    // The owner goes while its work still runs and ignores the stop flag: the owner's closing waits
    // only a bounded time, and the late answer goes nowhere.
    void ownerClosingIsBounded_data() {
        QTest::addColumn<int>("closingWait");
        QTest::newRow("default") << int(platform::OffThread::DestructionWaitMs);
        QTest::newRow("none") << 0;
    }
    void ownerClosingIsBounded() {
        QFETCH(int, closingWait);
        auto gate = std::make_shared<Gate>();
        auto delivered = std::make_shared<std::atomic<int>>(0);
        QElapsedTimer t;
        {
            auto owner = std::make_unique<Owner>();
            if (closingWait != platform::OffThread::DestructionWaitMs)
                owner->line.setClosingWait(closingWait);
            owner->line.start(
                [gate] {
                    const std::atomic<bool> never{false};
                    gate->waitFor(never);
                    return 1;
                },
                [delivered](int) { ++*delivered; });
            t.start();
        }
        const qint64 closing = t.elapsed();
        QVERIFY2(closing >= closingWait - 100, qPrintable(QString::number(closing)));
        QVERIFY2(closing < closingWait + 1500, qPrintable(QString::number(closing)));
        gate->open = true;
        QTest::qWait(100);
        platform::workPool()->waitForDone(5000);
        QCoreApplication::processEvents();
        QCOMPARE(delivered->load(), 0);
    }

    // At the program's end the owners share one exit deadline: once it has passed, an owner whose
    // work ignores its flag goes at once instead of adding its own wait. Last, since the deadline
    // cannot be taken back.
    void closingAtTheEndSharesTheExitDeadline() {
        platform::startExitDeadline();
        QTRY_COMPARE_WITH_TIMEOUT(platform::exitWaitLeftMs(), 0, 10000);
        auto gate = std::make_shared<Gate>();
        QElapsedTimer t;
        {
            Owner owner;
            owner.line.start(
                [gate] {
                    const std::atomic<bool> never{false};
                    gate->waitFor(never);
                },
                [] {});
            t.start();
        }
        const qint64 closing = t.elapsed();
        gate->open = true;
        QVERIFY2(closing < 1000, qPrintable(QString::number(closing)));
        QVERIFY(platform::workPool()->waitForDone(5000));
    }
};

QTEST_GUILESS_MAIN(OffThreadTest)
#include "tst_offthread.moc"
