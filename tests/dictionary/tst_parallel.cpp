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

    // Every count of parts, odd ones leaving a run without a partner in
    // some rounds, and stretches of output that span two merges.
    void sortSplitsAndMerges_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("distinct");
        for (const int parts : {2, 3, 5, 7, 8, 13})
            QTest::addRow("400,001 in %d parts", parts) << 400001 << parts << 1000;
        QTest::addRow("all equal") << 100000 << 6 << 1;
        QTest::addRow("fewer items than parts") << 3 << 8 << 10;
        QTest::addRow("one part") << 1000 << 1 << 1000;
        QTest::addRow("empty") << 0 << 4 << 1;
    }

    void sortSplitsAndMerges()
    {
        QFETCH(int, size);
        QFETCH(int, parts);
        QFETCH(int, distinct);
        // Keys with their places: equal keys must all arrive, none twice.
        struct Item
        {
            int key;
            int place;
            bool operator==(const Item &) const = default;
        };
        const auto byKey = [](const Item &a, const Item &b) { return a.key < b.key; };
        const auto byKeyAndPlace = [](const Item &a, const Item &b) {
            return a.key != b.key ? a.key < b.key : a.place < b.place;
        };
        std::mt19937 rng(7);
        std::vector<Item> values(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            values[std::size_t(i)] = {int(rng() % unsigned(distinct)), i};
        std::vector<Item> expected = values;
        std::sort(expected.begin(), expected.end(), byKeyAndPlace);
        Parallel::sortInParts(values.begin(), values.end(), byKey, std::size_t(parts));
        QVERIFY(std::is_sorted(values.begin(), values.end(), byKey));
        std::sort(values.begin(), values.end(), byKeyAndPlace);
        QVERIFY(values == expected);
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
