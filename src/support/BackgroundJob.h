#pragma once

#include "Progress.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

/// Work off the caller's thread, on Qt's shared pool of threads: every load,
/// save and search of the program that must not hold up the window runs
/// through run(), and is stopped through a Stop. A job is given what it works
/// on as a copy or an immutable snapshot, never the window's live rows.
namespace BackgroundJob {

/// How a job ended: its result, or why there is none.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    /// Why the job failed, in words for the user ("не хватило памяти"); empty
    /// when it gave its value.
    QString failure;
};

/// Why the exception being handled ended a job, in words for the user.
QString failureOf(std::exception_ptr exception);

/// The one way to stop jobs: asked for from any thread, seen by a job
/// through the Progress that watch() made, which then returns false. Copies
/// share one state.
class Stop
{
public:
    void request() { m_requested->store(true); }
    /// Lets the next jobs run again.
    void clear() { m_requested->store(false); }
    bool requested() const { return m_requested->load(); }
    /// A Progress for a job: false once a stop is asked for, else what
    /// @p tell answers (true without it).
    Progress watch(Progress tell = {}) const
    {
        return [requested = m_requested, tell = std::move(tell)](qint64 done, qint64 total) {
            return !requested->load() && (!tell || tell(done, total));
        };
    }

private:
    std::shared_ptr<std::atomic<bool>> m_requested = std::make_shared<std::atomic<bool>>(false);
};

/// Runs @p work() on the pool. Whatever it throws (std::bad_alloc when a
/// dictionary does not fit) ends the job with a failure instead of the
/// program. The future's result is taken with takeResult(), which moves it
/// out and leaves every copy of the future unfinished for ever: none may be
/// waited for after it. Waiting for a job that has not started yet runs it
/// on the waiting thread, so a job may wait for one it started.
template<typename Work, typename T = std::invoke_result_t<Work>>
QFuture<Outcome<T>> run(Work work)
{
    return QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.failure = failureOf(std::current_exception());
        }
        return outcome;
    });
}

/// Lets go of @p held on the pool: freeing the hundreds of megabytes a big
/// dictionary's rows take holds a thread up for tens of milliseconds, too
/// long for the window's.
template<typename T>
void release(std::shared_ptr<T> held)
{
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace BackgroundJob
