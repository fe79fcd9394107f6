#pragma once
// One line of work handed off its owner's thread: a search, a file read, a lock wait, a write.
//
//     platform::OffThread m_search{this};
//     m_search.start([map](const std::atomic<bool>& stop) { return search(map, stop); },
//                    [this](const Forms& forms) { show(forms); },
//                    [this](const QString& error) { showError(error); });
//
// The work runs on the program's work pool (or the pool given) and gets a stop flag, which it
// may look at or ignore. Each start supersedes the one before it: the earlier work is told to
// stop and its answer is dropped. An answer reaches its owner on the owner's thread, and only
// while it is the newest start and the owner lives, so a window never shows an answer to a
// question it no longer asks. What the work throws reaches `failed` as the standard error
// report's text; without `failed` it goes to the report set by setOffThreadErrorReport, as does
// what `done` or `failed` throw.
// An OffThread never outlives its owner: it is the owner's member, or a member's.
#include "PlatformErrors.h"
#include "WorkPool.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// Called on the owner's thread inside a catch block for an error that work without its own
// `failed` threw. The program sets the standard error report; until then the text goes to the log.
void setOffThreadErrorReport(std::function<void()> report);
void reportOffThreadError();

class OffThread {
public:
    // How long the destructor waits for the work still running to see its stop flag (at the
    // program's end, at most what is left of the exit's wait). The work
    // owns copies of all it reads and its answer has nowhere to go, so one that misses the flag is
    // left to end on its own rather than hold its owner's closing up.
    static constexpr int DestructionWaitMs = 2000;

    explicit OffThread(QObject* owner, QThreadPool* pool = workPool());
    ~OffThread();
    OffThread(const OffThread&) = delete;
    OffThread& operator=(const OffThread&) = delete;

    template <class Work, class Done> void start(Work work, Done done) {
        start(std::move(work), std::move(done), std::function<void(const QString&)>{});
    }
    template <class Work, class Done, class Failed> void start(Work work, Done done, Failed failed) {
        launch(begin(), std::move(work), std::move(done), std::move(failed));
    }

    // Work whose every answer counts (the writes of a log, kept in order on a pool of one thread):
    // it runs beside the work already started instead of in its place, and answers whenever it is
    // done. A later start or stop supersedes it as it supersedes a start.
    template <class Work, class Done> void add(Work work, Done done) {
        add(std::move(work), std::move(done), std::function<void(const QString&)>{});
    }
    template <class Work, class Done, class Failed> void add(Work work, Done done, Failed failed) {
        launch(join(), std::move(work), std::move(done), std::move(failed));
    }

    // Tells the running work to stop and drops its answer. Returns whether a start was running.
    bool stop();
    // Whether the newest start has not answered yet (and was not stopped).
    bool running() const { return m_line->pending.load(); }
    // Waits at most `ms` for all work started or added, the superseded too, to end; whether it did.
    bool waitForIdle(int ms) const;
    // For an owner that waits for its work in its own way before it goes (at most `ms` is then
    // waited again).
    void setClosingWait(int ms) { m_closingWaitMs = ms; }

private:
    struct Line {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
        // Cleared when the OffThread goes: answers still on their way are dropped from then on.
        std::atomic<QObject*> owner{nullptr};
        std::atomic<quint64> generation{0};
        std::atomic<bool> pending{false};
    };
    struct Ticket {
        std::shared_ptr<Line> line;
        quint64 generation;
        std::shared_ptr<std::atomic<bool>> stop;
        bool added = false;
        // On the owner's thread: whether this start's answer is still wanted; if so it is taken.
        bool take() const {
            if (line->owner.load() == nullptr || line->generation.load() != generation)
                return false;
            if (!added)
                line->pending = false;
            return true;
        }
    };

    Ticket begin();
    Ticket join();
    template <class Work, class Done, class Failed>
    void launch(Ticket ticket, Work work, Done done, Failed failed);
    // Runs an answer's handler on the owner's thread; what it throws goes to the error report
    // instead of through Qt's event loop.
    template <class Handler> static void guarded(Handler&& handler) {
        try {
            handler();
        } catch (...) {
            reportOffThreadError();
        }
    }
    // Hands `deliver` to the owner's thread if the owner still lives, and ends the work's count.
    static void finish(const Ticket& ticket, std::function<void()> deliver);

    std::shared_ptr<Line> m_line = std::make_shared<Line>();
    QThreadPool* m_pool;
    std::shared_ptr<std::atomic<bool>> m_stop;
    // The stop flag of the added work since the last start or stop.
    std::shared_ptr<std::atomic<bool>> m_addedStop;
    int m_closingWaitMs = DestructionWaitMs;
};

template <class Work, class Done, class Failed>
void OffThread::launch(Ticket ticket, Work work, Done done, Failed failed) {
    constexpr bool takesFlag = std::is_invocable_v<Work&, const std::atomic<bool>&>;
    using Result = typename std::conditional_t<takesFlag, std::invoke_result<Work&, const std::atomic<bool>&>,
                                               std::invoke_result<Work&>>::type;
    m_pool->start(
        [ticket, work = std::move(work), done = std::move(done), failed = std::move(failed)]() mutable {
            auto call = [&]() -> decltype(auto) {
                if constexpr (takesFlag)
                    return work(std::as_const(*ticket.stop));
                else
                    return work();
            };
            std::function<void()> deliver;
            try {
                if constexpr (std::is_void_v<Result>) {
                    call();
                    deliver = [ticket, done = std::move(done)]() mutable {
                        if (ticket.take())
                            guarded([&] { done(); });
                    };
                } else {
                    deliver = [ticket, done = std::move(done), result = call()]() mutable {
                        if (ticket.take())
                            guarded([&] { done(std::as_const(result)); });
                    };
                }
            } catch (...) {
                deliver = [ticket, failed = std::move(failed), error = std::current_exception(),
                           text = currentErrorText()]() mutable {
                    if (!ticket.take())
                        return;
                    if constexpr (std::is_constructible_v<bool, Failed>) {
                        if (!failed) {
                            try {
                                std::rethrow_exception(error);
                            } catch (...) {
                                reportOffThreadError();
                            }
                            return;
                        }
                    }
                    guarded([&] { failed(text); });
                };
            }
            finish(ticket, std::move(deliver));
        });
}

} // namespace platform
