#include "BackgroundJob.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <new>
#include <stdexcept>
#include <vector>

namespace {

/// The outcome of @p future, waited for at most ten seconds.
template<typename T>
std::optional<BackgroundJob::Outcome<T>> outcomeOf(QFuture<BackgroundJob::Outcome<T>> future)
{
    QFutureWatcher<BackgroundJob::Outcome<T>> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    if (!future.isFinished() && !finished.wait(10000))
        return std::nullopt;
    return future.takeResult();
}

} // namespace

// Jobs off the caller's thread: their results, their failures, their stop.
class TestBackgroundJob final : public QObject
{
    Q_OBJECT

private slots:
    void aJobGivesItsResult()
    {
        const auto outcome = outcomeOf(BackgroundJob::run([] { return std::vector<int>(3, 7); }));
        QVERIFY(outcome);
        QVERIFY(outcome->failure.isEmpty());
        QCOMPARE(outcome->value, std::vector<int>(3, 7));
    }

    // Whatever a job throws ends that job, not the program, and says why in
    // words for the user.
    void aJobThatThrowsFails_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("failure");
        QTest::newRow("out of memory") << 0 << QStringLiteral("не хватило памяти");
        QTest::newRow("a standard exception") << 1 << QStringLiteral("внутренняя ошибка программы (vector::at)");
        QTest::newRow("anything else") << 2 << QStringLiteral("внутренняя ошибка программы");
    }

    void aJobThatThrowsFails()
    {
        QFETCH(int, thrown);
        QFETCH(QString, failure);
        const auto outcome = outcomeOf(BackgroundJob::run([thrown]() -> int {
            if (thrown == 0)
                throw std::bad_alloc();
            if (thrown == 1)
                throw std::out_of_range("vector::at");
            throw 42;
        }));
        QVERIFY(outcome);
        QVERIFY(!outcome->value);
        QCOMPARE(outcome->failure, failure);
    }

    // A stop asked for on this thread reaches a job already running, through
    // the progress it asks; clearing it lets the next job run.
    void aStopReachesARunningJob()
    {
        BackgroundJob::Stop stop;
        std::atomic<bool> started{false};
        auto future = BackgroundJob::run([goOn = stop.watch(), &started] {
            started = true;
            const QDeadlineTimer limit(10000);
            while (goOn(0, 0)) {
                if (limit.hasExpired())
                    return false;
                QThread::yieldCurrentThread();
            }
            return true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
        stop.request();
        const auto outcome = outcomeOf(future);
        QVERIFY(outcome && outcome->value);
        QVERIFY2(*outcome->value, "the job ran on without seeing the stop");
        stop.clear();
        QVERIFY(stop.watch()(0, 0));
        QVERIFY(!stop.watch([](qint64, qint64) { return false; })(0, 0));
    }

    // A job that starts another and waits for it finishes even when the pool
    // has a single thread (one core): the waiting job runs the other itself.
    void aJobMayWaitForOneItStarted()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        const auto outcome = outcomeOf(BackgroundJob::run([] {
            auto inner = BackgroundJob::run([] { return 5; });
            return inner.takeResult().value.value_or(0) + 1;
        }));
        pool->setMaxThreadCount(threads);
        QVERIFY2(outcome, "the job waited for ever for the one it started");
        QCOMPARE(outcome->value, std::optional<int>(6));
    }
};

QTEST_GUILESS_MAIN(TestBackgroundJob)
#include "tst_backgroundjob.moc"
