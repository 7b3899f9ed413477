#include "Parallel.h"

#include <QTest>

#include <random>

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

    void sortSplitsAndMerges()
    {
        std::mt19937 rng(7);
        std::vector<int> values(400001);
        for (int &v : values)
            v = int(rng() % 1000);
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        Parallel::sort(values.begin(), values.end(), std::less<int>());
        QVERIFY(values == expected);
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
