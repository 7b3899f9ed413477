#include "EntryTable.h"
#include "FailingAllocation.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

QString describe(const EntryTable &table)
{
    QStringList rows;
    for (const Entry &e : table)
        rows << e.word + u':' + e.pron;
    return rows.join(u'|');
}

} // namespace

class TestEntryTable final : public QObject
{
    Q_OBJECT

private slots:
    // Random edits of a table and of a plain vector of rows side by side: the
    // table must hold what the vector holds after every step, including texts
    // set from views of its own rows and the copies it makes to drop waste.
    // Snapshots taken on the way, sharing the table's rows, keep the rows as
    // they stood whatever the table does after.
    void editsMatchPlainRows()
    {
        QRandomGenerator rng(20261222);
        const auto text = [&](int maxLength) {
            QString t;
            const int length = int(rng.bounded(maxLength + 1));
            for (int i = 0; i < length; ++i)
                t += QChar(u'а' + int(rng.bounded(6)));
            return t;
        };
        for (int round = 0; round < 300; ++round) {
            EntryTable table;
            std::vector<Entry> plain;
            // Rows taken out, waiting to be put back.
            EntryTable taken;
            std::vector<Entry> plainTaken;
            std::vector<std::pair<EntryTable, std::vector<Entry>>> snapshots;
            for (int step = 0; step < 60; ++step) {
                if (rng.bounded(4) == 0)
                    snapshots.emplace_back(table.snapshot(), plain);
                const std::size_t n = plain.size();
                const std::size_t at = n ? rng.bounded(std::uint32_t(n)) : 0;
                switch (rng.bounded(10)) {
                case 0: {
                    const Entry e{text(5), text(5)};
                    table.append(e.word, e.pron);
                    plain.push_back(e);
                    break;
                }
                case 1: {
                    const std::size_t where = rng.bounded(std::uint32_t(n + 1));
                    const Entry e{text(5), text(5)};
                    table.insert(where, e.word, e.pron);
                    plain.insert(plain.begin() + std::ptrdiff_t(where), e);
                    break;
                }
                case 2:
                    if (n) {
                        // Long texts make waste fast, so that the table copies itself.
                        const Entry e{text(5).repeated(int(rng.bounded(40000))), text(5)};
                        table.set(at, e.word, e.pron);
                        plain[at] = e;
                    }
                    break;
                case 3:
                    if (n) {
                        // The new word is a view of another row's pronunciation.
                        const std::size_t other = rng.bounded(std::uint32_t(n));
                        table.set(at, table.pron(other), table.word(at));
                        plain[at] = {plain[other].pron, plain[at].word};
                    }
                    break;
                case 4:
                    if (n) {
                        table.erase(at);
                        plain.erase(plain.begin() + std::ptrdiff_t(at));
                    }
                    break;
                case 5: {
                    std::vector<std::size_t> gone;
                    std::vector<Entry> kept;
                    for (std::size_t i = 0; i < n; ++i) {
                        if (rng.bounded(3) == 0)
                            gone.push_back(i);
                        else
                            kept.push_back(plain[i]);
                    }
                    table.eraseAt(gone);
                    plain = kept;
                    break;
                }
                case 6: {
                    std::vector<std::uint32_t> order(n);
                    std::iota(order.begin(), order.end(), 0u);
                    std::shuffle(order.begin(), order.end(), rng);
                    std::vector<Entry> moved;
                    for (const std::uint32_t i : order)
                        moved.push_back(plain[i]);
                    table.permute(order);
                    plain = moved;
                    break;
                }
                case 7: {
                    // Taken out sharing their texts; the table edits on.
                    std::vector<std::size_t> gone;
                    plainTaken.clear();
                    std::vector<Entry> kept;
                    for (std::size_t i = 0; i < n; ++i) {
                        const bool goes = rng.bounded(4) == 0;
                        if (goes)
                            gone.push_back(i);
                        (goes ? plainTaken : kept).push_back(plain[i]);
                    }
                    taken = table.extractAt(gone);
                    plain = kept;
                    QVERIFY(taken == plainTaken);
                    break;
                }
                case 8: {
                    // Put back at random places, ascending in the result.
                    std::vector<std::size_t> at;
                    const std::size_t total = n + plainTaken.size();
                    for (std::size_t i = 0; i < total && at.size() < plainTaken.size(); ++i) {
                        if (total - i == plainTaken.size() - at.size() || rng.bounded(2) == 0)
                            at.push_back(i);
                    }
                    std::vector<Entry> merged;
                    std::size_t from = 0;
                    for (std::size_t i = 0, k = 0; i < total; ++i)
                        merged.push_back(k < at.size() && at[k] == i ? plainTaken[k++] : plain[from++]);
                    table.insertMany(at, std::move(taken));
                    plain = merged;
                    taken = EntryTable();
                    plainTaken.clear();
                    break;
                }
                default: {
                    const EntryTable copy = table;
                    table = EntryTable(); // the copy owns its texts
                    table = copy;
                    QCOMPARE(copy.wastedChars(), std::size_t(0));
                    break;
                }
                }
                if (!(taken == plainTaken))
                    QFAIL(qPrintable(QStringLiteral("round %1 step %2, taken: %3").arg(round).arg(step).arg(describe(taken))));
                if (!(table == plain))
                    QFAIL(qPrintable(QStringLiteral("round %1 step %2: %3").arg(round).arg(step).arg(describe(table))));
                for (const auto &[snapshot, rows] : snapshots) {
                    if (!(snapshot == rows))
                        QFAIL(qPrintable(QStringLiteral("round %1 step %2, snapshot: %3").arg(round).arg(step).arg(describe(snapshot))));
                }
            }
        }
    }

    // Batches of removals in the orders they come in, against a plain
    // vector: walking on through the items a batch at a time, as the
    // duplicate check removes repeats at its pauses; walking back to the
    // head; at the head and the tail by turns; anywhere. Copies sharing the
    // items keep them as they stood, and an insert between two batches
    // closes the gap.
    void gapVectorRemovals_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::newRow("walking on") << 0;
        QTest::newRow("walking back to the head") << 1;
        QTest::newRow("head and tail by turns") << 2;
        QTest::newRow("anywhere") << 3;
    }

    void gapVectorRemovals()
    {
        QFETCH(int, pattern);
        QRandomGenerator rng(20261226u + std::uint32_t(pattern));
        for (int round = 0; round < 40; ++round) {
            std::vector<int> plain(rng.bounded(1u, 300u));
            std::iota(plain.begin(), plain.end(), 0);
            int next = int(plain.size());
            CopyOnWrite<GapVector<int>> items(GapVector<int>{plain});
            std::vector<std::pair<CopyOnWrite<GapVector<int>>, std::vector<int>>> copies;
            // Where the last batch ended (walking on) or began (walking back).
            std::size_t last = pattern == 1 ? plain.size() : 0;
            for (int batch = 0; batch < 40 && !plain.empty(); ++batch) {
                const std::size_t n = plain.size();
                const std::size_t width = rng.bounded(1u, 40u);
                std::size_t from = 0;
                switch (pattern) {
                case 0:
                    from = std::min(n - 1, last + rng.bounded(10u));
                    break;
                case 1:
                    from = last > width ? last - width : 0;
                    break;
                case 2:
                    from = batch % 2 ? (n > width ? n - width : 0) : 0;
                    break;
                default:
                    from = rng.bounded(std::uint32_t(n));
                    break;
                }
                const std::size_t to = std::min(n, from + width);
                std::vector<std::size_t> at;
                for (std::size_t i = from; i < to; ++i) {
                    if (i == from || rng.bounded(3) == 0)
                        at.push_back(i);
                }
                if (rng.bounded(5) == 0)
                    copies.emplace_back(items, plain);
                items.write().eraseAt(at);
                for (std::size_t j = at.size(); j-- > 0;)
                    plain.erase(plain.begin() + std::ptrdiff_t(at[j]));
                last = pattern == 1 ? at.front() : at.back() + 1 - at.size();
                if (rng.bounded(8) == 0) {
                    const std::size_t where = rng.bounded(std::uint32_t(plain.size() + 1));
                    std::vector<int> &closed = items.write().items();
                    closed.insert(closed.begin() + std::ptrdiff_t(where), next);
                    plain.insert(plain.begin() + std::ptrdiff_t(where), next++);
                }
                const auto same = [&](const GapVector<int> &gapped, const std::vector<int> &expected) {
                    if (gapped.size() != expected.size() || gapped.toVector() != expected)
                        return false;
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        if (gapped[i] != expected[i] || gapped.indexOf(expected[i]) != i)
                            return false;
                    }
                    return gapped.indexOf(-1) == gapped.size();
                };
                if (!same(*items, plain))
                    QFAIL(qPrintable(QStringLiteral("round %1, batch %2").arg(round).arg(batch)));
                for (const auto &[copy, rows] : copies) {
                    if (!same(*copy, rows))
                        QFAIL(qPrintable(QStringLiteral("round %1, batch %2, a copy").arg(round).arg(batch)));
                }
            }
        }
    }

    // A row edited again and again leaves its old texts behind; once they
    // outgrow a megabyte and the live texts, the table drops them.
    void wasteIsDropped()
    {
        EntryTable table{{QStringLiteral("кот"), QStringLiteral("ко+т")}, {QStringLiteral("пёс"), QStringLiteral("пё+с")}};
        const QString longWord = QStringLiteral("абв").repeated(100000);
        for (int i = 0; i < 10; ++i) {
            table.set(0, longWord + QString::number(i), table.pron(0));
            QVERIFY2(table.wastedChars() < std::size_t(1) << 20, qPrintable(QString::number(table.wastedChars())));
        }
        QVERIFY(table == std::vector<Entry>({{longWord + u'9', QStringLiteral("ко+т")}, {QStringLiteral("пёс"), QStringLiteral("пё+с")}}));
    }

    // A snapshot handed to another thread keeps the rows as they were while
    // the table is edited, compacted and sorted, and its own additions go
    // to no room the table writes to.
    void aSnapshotKeepsItsRows()
    {
        EntryTable table;
        for (int i = 0; i < 100; ++i)
            table.append(QStringLiteral("слово%1").arg(i), QStringLiteral("сло<во%1").arg(i));
        const std::vector<Entry> before = table.entries();
        EntryTable snapshot = table.snapshot();
        snapshot.append(QStringLiteral("своё"), QStringLiteral("сво<ё"));
        table.append(QStringLiteral("новое"), QStringLiteral("но<вое"));
        const QString longWord = QStringLiteral("абв").repeated(100000);
        for (int i = 0; i < 10; ++i)
            table.set(0, longWord + QString::number(i), table.pron(0)); // compacts now and then
        table.eraseAt({1, 2, 3});
        std::vector<std::uint32_t> reversed(table.size());
        std::iota(reversed.rbegin(), reversed.rend(), 0u);
        table.permute(reversed);
        table.append(QStringLiteral("ещё"), QStringLiteral("ещё"));
        std::vector<Entry> expected = before;
        expected.push_back({QStringLiteral("своё"), QStringLiteral("сво<ё")});
        QVERIFY(snapshot == expected);
        QCOMPARE(table.word(table.size() - 1), QStringLiteral("ещё"));
        QCOMPARE(table.word(0), QStringLiteral("новое"));
    }

    // Memory running out anywhere in a removal leaves the table as it was,
    // its rows and its account of their texts, whether its rows are shared
    // with a snapshot (copied first) and whether the removal makes so much
    // waste that the table copies its texts anew.
    void aRemovalThatRunsOutOfMemoryChangesNothing_data()
    {
        QTest::addColumn<int>("how"); // 0 eraseAt, 1 extractAt, 2 eraseRowsOf
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("wasteful");
        const char *const names[] = {"eraseAt", "extractAt", "eraseRowsOf"};
        for (int how = 0; how < 3; ++how) {
            for (const bool shared : {false, true}) {
                for (const bool wasteful : {false, true})
                    QTest::addRow("%s%s%s", names[how], shared ? ", shared" : "", wasteful ? ", wasteful" : "")
                        << how << shared << wasteful;
            }
        }
    }

    void aRemovalThatRunsOutOfMemoryChangesNothing()
    {
        QFETCH(int, how);
        QFETCH(bool, shared);
        QFETCH(bool, wasteful);
        // Rows 1 and 3 are put in again, as a redo puts them; a long word
        // makes most of the texts theirs, and their removal makes waste.
        const QString word = wasteful ? QStringLiteral("слово").repeated(300000) : QStringLiteral("слово");
        const std::vector<std::size_t> at{1, 3};
        for (int failAt = 0;; ++failAt) {
            QVERIFY2(failAt < 100, "the removal never ran through");
            EntryTable table{{QStringLiteral("а"), QStringLiteral("а")}, {QStringLiteral("в"), QStringLiteral("в")}};
            const EntryTable putIn{{word, QStringLiteral("б")}, {word, QStringLiteral("г")}};
            table.insertMany(at, putIn.snapshot());
            const EntryTable snapshot = shared ? table.snapshot() : EntryTable();
            const std::vector<Entry> before = table.entries();
            const std::size_t wasted = table.wastedChars();
            EntryTable taken;
            bool failed = false;
            try {
                const FailingAllocation failing(failAt);
                if (how == 0)
                    table.eraseAt(at);
                else if (how == 1)
                    taken = table.extractAt(at);
                else
                    table.eraseRowsOf(at, putIn);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            if (!failed) {
                QVERIFY(table == std::vector<Entry>({before[0], before[2]}));
                if (how == 1)
                    QVERIFY(taken == std::vector<Entry>({before[1], before[3]}));
                return;
            }
            QVERIFY2(table == before, qPrintable(QStringLiteral("allocation %1: %2").arg(failAt).arg(describe(table))));
            QCOMPARE(table.wastedChars(), wasted);
            QVERIFY(EntryTable(table) == before);
        }
    }

    void buildFromParts_data()
    {
        QTest::addColumn<QList<int>>("rowsPerPart");
        QTest::addColumn<QList<int>>("roomPerPart");
        QTest::newRow("one part") << QList<int>{3} << QList<int>{40};
        QTest::newRow("parts with room left") << QList<int>{2, 1, 4} << QList<int>{100, 50, 64};
        QTest::newRow("an empty part between") << QList<int>{2, 0, 3} << QList<int>{30, 0, 30};
        QTest::newRow("parts filled exactly") << QList<int>{1, 1} << QList<int>{6, 6};
        QTest::newRow("no parts") << QList<int>{} << QList<int>{};
    }

    // Parts write side by side into rooms of one block; the rows come out in
    // the parts' order, and what a part leaves unused is no row's text.
    void buildFromParts()
    {
        QFETCH(QList<int>, rowsPerPart);
        QFETCH(QList<int>, roomPerPart);
        std::vector<std::size_t> rooms(roomPerPart.begin(), roomPerPart.end());
        const auto rowOf = [](int part, int i) {
            return Entry{QStringLiteral("с%1%2").arg(part).arg(i), QStringLiteral("п%1").arg(i)};
        };
        const EntryTable table = EntryTable::build(rooms, [&](std::size_t part, EntryTable::Part &writer) {
            for (int i = 0; i < rowsPerPart[qsizetype(part)]; ++i) {
                const Entry e = rowOf(int(part), i);
                QVERIFY(std::size_t(e.word.size() + e.pron.size()) <= writer.room());
                std::copy(e.word.utf16(), e.word.utf16() + e.word.size(), writer.next());
                std::copy(e.pron.utf16(), e.pron.utf16() + e.pron.size(), writer.next() + e.word.size());
                writer.add(std::size_t(e.word.size()), std::size_t(e.pron.size()));
            }
        });
        std::vector<Entry> want;
        for (int part = 0; part < rowsPerPart.size(); ++part)
            for (int i = 0; i < rowsPerPart[part]; ++i)
                want.push_back(rowOf(part, i));
        QVERIFY2(table == want, qPrintable(describe(table)));
        QCOMPARE(table.wastedChars(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestEntryTable)
#include "tst_entrytable.moc"
