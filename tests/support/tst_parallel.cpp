#include "Parallel.h"

#include <QTest>

#include <atomic>
#include <new>
#include <sched.h>
#include <vector>

// Splitting work over the processors the process may use.
class TestParallel final : public QObject
{
    Q_OBJECT

private slots:
    // Pinned to fewer processors (taskset, a container's cpuset), the count
    // follows the pin, not the machine.
    void coresFollowTheAffinity()
    {
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const std::size_t pinned = Parallel::usableCores();
        QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
        QCOMPARE(pinned, std::size_t(1));
        QCOMPARE(Parallel::usableCores(), std::size_t(CPU_COUNT(&all)));
    }

    // Every part runs, each once, whatever their number against the cores.
    void everyPartRunsOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("more than the cores") << 257;
    }

    void everyPartRunsOnce()
    {
        QFETCH(int, count);
        std::vector<std::atomic<int>> runs(std::size_t(count) + 1);
        Parallel::run(std::size_t(count), [&](std::size_t part) { ++runs[part]; });
        for (int part = 0; part < count; ++part)
            QCOMPARE(runs[std::size_t(part)].load(), 1);
        QCOMPARE(runs[std::size_t(count)].load(), 0);
    }

    // A part that runs out of memory on a pool thread does not end the
    // program: the caller gets the exception, as from a loop of its own.
    void aPartsExceptionReachesTheCaller()
    {
        bool caught = false;
        try {
            Parallel::run(16, [](std::size_t part) {
                if (part == 11)
                    throw std::bad_alloc();
            });
        } catch (const std::bad_alloc &) {
            caught = true;
        }
        QVERIFY(caught);
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
