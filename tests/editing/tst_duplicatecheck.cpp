#include "DuplicateCheck.h"
#include "EntryList.h"
#include "PlainDuplicateCheck.h"
#include "RecordingCheckHost.h"

#include <QTest>

#include <new>
#include <random>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QString kConflict = QStringLiteral("conflict");

QString done(int removed)
{
    return QStringLiteral("removed %1").arg(removed);
}

QStringList rowsOf(const EntryList &list)
{
    QStringList out;
    for (int pos = 1; pos <= list.Count(); ++pos)
        out << list.Word(pos) + u'/' + list.Pron(pos);
    return out;
}

Entry entryOf(const QString &row)
{
    const qsizetype slash = row.indexOf(u'/');
    return {row.left(slash), row.mid(slash + 1)};
}

/// Puts the rows ("word/pron") in the list in exactly this order, as edits
/// leave them (a loaded list would be sorted).
void setRows(EntryList &list, const QStringList &rows)
{
    list.Replace(std::vector<Entry>(std::size_t(rows.size())));
    for (int pos = 1; pos <= rows.size(); ++pos) {
        const Entry e = entryOf(rows[pos - 1]);
        list.SetWord(pos, e.word);
        list.SetPron(pos, e.pron);
    }
}

/// Applies one edit a user could make during a pause: "pron 2 x", "word 3 A",
/// "remove 2", "add A x", "sort 2" (a click on the header of column 2), or
/// "load A/x B/y" (a dictionary loaded in its place).
void applyEdit(EntryList &list, const QString &edit)
{
    const QStringList parts = edit.split(u' ');
    const QString &op = parts[0];
    if (op == QLatin1String("pron"))
        list.SetPron(parts[1].toInt(), parts[2]);
    else if (op == QLatin1String("word"))
        list.SetWord(parts[1].toInt(), parts[2]);
    else if (op == QLatin1String("remove"))
        list.Remove(parts[1].toInt());
    else if (op == QLatin1String("add"))
        list.AddList(parts[1], parts[2], -1);
    else if (op == QLatin1String("sort"))
        list.ColumnClick(parts[1].toInt());
    else if (op == QLatin1String("load")) {
        std::vector<Entry> rows;
        for (const QString &row : parts.mid(1))
            rows.push_back(entryOf(row));
        list.Replace(std::move(rows));
    } else
        qFatal("unknown edit %s", qPrintable(edit));
}

/// Everything a click can leave behind that the user or the window can see.
struct Outcome
{
    QStringList rows;
    int selected = 0;
    QStringList log;
    int outer = 0;
    int inner = 0;
    int running = 0;
    int removed = 0;

    bool operator==(const Outcome &) const = default;

    QString describe() const
    {
        return QStringLiteral("rows [%1] selected %2 values %3 %4 %5 %6\n  log: %7")
            .arg(rows.join(u' '))
            .arg(selected)
            .arg(outer)
            .arg(inner)
            .arg(running)
            .arg(removed)
            .arg(log.join(QStringLiteral(" | ")));
    }
};

template<class Check>
Outcome outcome(const EntryList &list, RecordingCheckHost &host, const Check &check)
{
    Outcome o{rowsOf(list), list.SelectedPos(), host.log, check.ScanOuter(), check.ScanInner(),
              check.ScanRunning(), check.RemovedCount()};
    host.log.clear();
    return o;
}

/// A small random list: few words (two of them differing only in case), most
/// rows carrying their word's usual pronunciation, so repeats are common and
/// conflicts happen now and then.
QStringList randomRows(std::mt19937 &rng, int maxRows)
{
    static const QStringList words{QStringLiteral("кот"), QStringLiteral("Кот"), QStringLiteral("дом"),
                                   QStringLiteral("A"), QStringLiteral("B")};
    const int distinct = std::uniform_int_distribution<int>(1, 4)(rng);
    const int count = std::uniform_int_distribution<int>(0, maxRows)(rng);
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        const int w = std::uniform_int_distribution<int>(0, distinct - 1)(rng);
        const bool usual = std::uniform_int_distribution<int>(0, 5)(rng) != 0;
        rows << words[w] + u'/' + (usual ? QStringLiteral("p%1").arg(w) : QStringLiteral("q"));
    }
    return rows;
}

/// Makes nearly all words share a hash: the check must then tell them apart
/// by their text alone.
std::uint64_t poorHash(QStringView text)
{
    return std::uint64_t(text.size() % 2);
}

} // namespace

class TestDuplicateCheck final : public QObject
{
    Q_OBJECT

private slots:
    void onePass_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("stopAtEvents"); // 0: no stop
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("status");

        const QString checked = QStringLiteral("Finished");
        const QString next = QStringLiteral("Paused");
        QTest::newRow("one repeat") << QStringList{"A/x", "A/x", "B/y"} << 0 << QStringList{"A/x", "B/y"}
                                    << QStringList{done(1)} << checked << 0 << 0 << 0 << 0 << "2 1";
        QTest::newRow("three alike") << QStringList{"A/x", "A/x", "A/x"} << 0 << QStringList{"A/x"}
                                     << QStringList{done(2)} << checked << 0 << 0 << 0 << 0 << "1 0";
        QTest::newRow("repeats apart") << QStringList{"A/x", "B/y", "A/x", "C/z", "B/y"} << 0
                                       << QStringList{"A/x", "B/y", "C/z"} << QStringList{done(2)} << checked << 0
                                       << 0 << 0 << 0 << "3 2";
        QTest::newRow("conflict") << QStringList{"A/x", "A/y"} << 0 << QStringList{"A/x", "A/y"}
                                  << QStringList{kConflict} << next << 2 << 1 << 0 << 0 << "1 0";
        QTest::newRow("conflict steps back 5")
            << QStringList{"A/x", "B/b", "C/c", "D/d", "E/e", "F/f", "A/y"} << 0
            << QStringList{"A/x", "B/b", "C/c", "D/d", "E/e", "F/f", "A/y"} << QStringList{kConflict} << next << 7
            << 1 << 2 << 0 << "1 0";
        QTest::newRow("repeat removed, then conflict")
            << QStringList{"A/x", "A/x", "A/y"} << 0 << QStringList{"A/x", "A/y"} << QStringList{kConflict} << next
            << 2 << 1 << 0 << 1 << "1 0";
        QTest::newRow("conflict at a later outer row")
            << QStringList{"B/b", "A/x", "B/b", "A/y"} << 0 << QStringList{"B/b", "A/x", "A/y"}
            << QStringList{kConflict} << next << 3 << 2 << 0 << 1 << "2 1";
        QTest::newRow("case differs") << QStringList{"Кот/x", "кот/x"} << 0 << QStringList{"Кот/x", "кот/x"}
                                      << QStringList{done(0)} << checked << 0 << 0 << 0 << 0 << "2 0";
        QTest::newRow("pronunciation case differs")
            << QStringList{"кот/<ко<т>", "кот/<КО<Т>"} << 0 << QStringList{"кот/<ко<т>", "кот/<КО<Т>"}
            << QStringList{kConflict} << next << 2 << 1 << 0 << 0 << "1 0";
        QTest::newRow("empty") << QStringList{} << 0 << QStringList{} << QStringList{done(0)} << checked << 0 << 0
                               << 0 << 0 << "";
        QTest::newRow("stop at the first row")
            << QStringList{"A/x", "A/x", "B/y", "B/y"} << 1 << QStringList{"A/x", "A/x", "B/y", "B/y"}
            << QStringList{done(0)} << checked << 0 << 0 << 0 << 0 << "1 0";
        QTest::newRow("stop at the second row")
            << QStringList{"A/x", "A/x", "B/y", "B/y", "C/z", "C/z"} << 2
            << QStringList{"A/x", "B/y", "B/y", "C/z", "C/z"} << QStringList{done(1)} << checked << 0 << 0 << 0 << 0
            << "2 1";
    }

    void onePass()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, stopAtEvents);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        QFETCH(QString, state);
        QFETCH(int, selected);
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(int, removed);
        QFETCH(QString, status);

        // Without a stop the outcome must not depend on how often events are handled.
        const std::vector<std::chrono::milliseconds> intervals =
            stopAtEvents ? std::vector<std::chrono::milliseconds>{0ms} : std::vector{0ms, 50ms};
        for (const auto interval : intervals) {
            EntryList list;
            setRows(list, rows);
            RecordingCheckHost host;
            DuplicateCheck check(list, host);
            check.setEventInterval(interval);
            host.onEvents = [&](int call) {
                if (call == stopAtEvents)
                    check.Command5Click();
            };

            check.Command5Click();

            QCOMPARE(rowsOf(list), after);
            QCOMPARE(host.reports, messages);
            QCOMPARE(host.state, state);
            QCOMPARE(list.SelectedPos(), selected);
            QCOMPARE(check.ScanOuter(), outer);
            QCOMPARE(check.ScanInner(), inner);
            QCOMPARE(check.ScanRunning(), 0);
            QCOMPARE(check.RemovedCount(), removed);
            QCOMPARE(host.status, status);
        }
    }

    void continued_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("edits"); // made while paused at the first conflict
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages"); // of the second click
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<int>("removed");

        // The conflict at row 2 steps ScanInner back to 0, not below: the next
        // click compares row 2 with row 1, the pair just shown, and goes past.
        QTest::newRow("unresolved, met from the other side")
            << QStringList{"A/x", "A/y"} << QStringList{} << QStringList{"A/x", "A/y"}
            << QStringList{QStringLiteral("removed 0, left 1")} << 2 << 0 << 0 << 0;
        // The repeat at row 1 is removed while the outer row is row 2: the outer
        // row moves up and must not then be taken for a repeat of itself.
        QTest::newRow("resolved by storing the same pronunciation")
            << QStringList{"A/x", "A/y"} << QStringList{"pron 2 x"} << QStringList{"A/x"} << QStringList{done(1)} << 1
            << 0 << 0 << 0;
        QTest::newRow("resolved by deleting")
            << QStringList{"A/x", "A/y", "B/z", "B/z"} << QStringList{"remove 2"} << QStringList{"A/x", "B/z"}
            << QStringList{done(1)} << 0 << 0 << 0 << 0;
        QTest::newRow("repeat stored before the outer row")
            << QStringList{"B/b", "C/c", "D/d", "A/x", "E/e", "A/y"} << QStringList{"word 2 D", "pron 2 d"}
            << QStringList{"B/b", "D/d", "A/x", "E/e", "A/y"} << QStringList{QStringLiteral("removed 1, left 1")} << 5
            << 0 << 0 << 0;
        // Continuing starts the walk of row 2 at row 4; removing row 4 steps
        // back onto row 3, which that walk had not seen yet.
        QTest::newRow("step back before the first row walked")
            << QStringList{"Q/q", "A/a", "B/b", "F/1", "G/2", "H/3", "J/4", "K/5", "L/6", "B/c"}
            << QStringList{"word 3 A", "pron 3 z", "word 4 A", "pron 4 a"}
            << QStringList{"Q/q", "A/a", "A/z", "G/2", "H/3", "J/4", "K/5", "L/6", "B/c"} << QStringList{kConflict}
            << 3 << 2 << 0 << 1;
        // The added row is appended (the list is out of order after the edit),
        // selected, and removed as a repeat: nothing is selected afterwards.
        QTest::newRow("added row repeats an earlier one")
            << QStringList{"A/x", "A/y", "B/b"} << QStringList{"pron 2 x", "add B b"} << QStringList{"A/x", "B/b"}
            << QStringList{done(2)} << 0 << 0 << 0 << 0;
        // Rows 1..8 and 13 become one word with nine pronunciations; the
        // continued walk of row 13 meets row 1 first, and the two differ.
        {
            QStringList rows;
            for (int i = 1; i <= 12; ++i)
                rows << QStringLiteral("C%1/c").arg(i);
            rows << "D/d" << "E1/e" << "E2/e" << "E3/e" << "E4/e" << "E5/e" << "E6/e" << "D/z";
            QStringList edits;
            QStringList after = rows;
            for (int pos : {1, 2, 3, 4, 5, 6, 7, 8, 13}) {
                const QString pron = QStringLiteral("p%1").arg(pos == 13 ? 8 : pos - 1);
                edits << QStringLiteral("word %1 A").arg(pos) << QStringLiteral("pron %1 %2").arg(pos).arg(pron);
                after[pos - 1] = QStringLiteral("A/") + pron;
            }
            QTest::newRow("a word with many pronunciations")
                << rows << edits << after << QStringList{kConflict} << 1 << 13 << 0 << 0;
        }
        // The values survive a load: the continuation starts at outer row 2 of
        // the loaded rows and keeps the count of the row removed before; the
        // loaded rows hold the pair already shown.
        QTest::newRow("dictionary loaded while paused")
            << QStringList{"A/x", "A/x", "A/y"} << QStringList{"load A/x A/y B/b"} << QStringList{"A/x", "A/y", "B/b"}
            << QStringList{QStringLiteral("removed 1, left 1")} << 0 << 0 << 0 << 0;
        // Sorted by pronunciation, the repeat comes before the row it repeats.
        QTest::newRow("rows re-sorted while paused")
            << QStringList{"A/x", "A/y", "C/a", "C/a"} << QStringList{"sort 2"} << QStringList{"C/a", "A/x", "A/y"}
            << QStringList{QStringLiteral("removed 1, left 1")} << 3 << 0 << 0 << 0;
        // Nothing changed during the pause, so the check goes on with what it
        // worked out before: the repeat of A at row 5 is gone, and the step
        // back from the B removed at the start of the walk of row 2 must go
        // past where it stood to the B before it.
        QTest::newRow("step back over a row removed at the pause")
            << QStringList{"A/x", "B/b", "Z/z", "B/b", "A/x", "B/b", "C/c", "D/d", "E/e", "F/f", "G/g", "A/y"}
            << QStringList{} << QStringList{"A/x", "B/b", "Z/z", "C/c", "D/d", "E/e", "F/f", "G/g", "A/y"}
            << QStringList{QStringLiteral("removed 3, left 1")} << 9 << 0 << 0 << 0;
        QTest::newRow("dictionary with another pronunciation loaded while paused")
            << QStringList{"A/x", "A/x", "A/y"} << QStringList{"load A/x A/z B/b"} << QStringList{"A/x", "A/z", "B/b"}
            << QStringList{kConflict} << 1 << 2 << 0 << 1;
    }

    void continued()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        QFETCH(int, selected);
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(int, removed);

        EntryList list;
        setRows(list, rows);
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        check.Command5Click();
        QCOMPARE(host.state, QStringLiteral("Paused"));
        QCOMPARE(host.reports, QStringList{kConflict});

        for (const QString &edit : edits)
            applyEdit(list, edit);
        host.reports.clear();
        check.Command5Click();

        QCOMPARE(rowsOf(list), after);
        QCOMPARE(host.reports, messages);
        QCOMPARE(host.state, messages.last() == kConflict ? QStringLiteral("Paused") : QStringLiteral("Finished"));
        QCOMPARE(list.SelectedPos(), selected);
        QCOMPARE(check.ScanOuter(), outer);
        QCOMPARE(check.ScanInner(), inner);
        QCOMPARE(check.RemovedCount(), removed);
    }

    /// Clicked until the pass ends, with edits at the first pause: every
    /// conflict is shown once and the pass always reaches its end.
    void homographsToTheEnd_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("edits"); // made while paused at the first conflict
        QTest::addColumn<QStringList>("shown"); // "word: compared row's pronunciation | selected row's"
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("pair alone") << QStringList{"A/x", "A/y"} << QStringList{} << QStringList{"A: x | y"}
                                    << "removed 0, left 1" << QStringList{"A/x", "A/y"};
        QTest::newRow("pair, then repeats after it")
            << QStringList{"A/x", "A/y", "B/b", "B/b", "C/c", "B/b"} << QStringList{} << QStringList{"A: x | y"}
            << "removed 2, left 1" << QStringList{"A/x", "A/y", "B/b", "C/c"};
        QTest::newRow("pair, then repeats of its rows")
            << QStringList{"A/x", "A/y", "A/x", "A/y"} << QStringList{} << QStringList{"A: x | y"}
            << "removed 2, left 1" << QStringList{"A/y", "A/x"}; // an earlier copy goes, as ever
        QTest::newRow("pair far apart")
            << QStringList{"A/x", "B/b", "C/c", "D/d", "E/e", "F/f", "G/g", "B/b", "A/y", "H/h"} << QStringList{}
            << QStringList{"A: x | y"} << "removed 1, left 1"
            << QStringList{"A/x", "B/b", "C/c", "D/d", "E/e", "F/f", "G/g", "A/y", "H/h"};
        QTest::newRow("pair of three") << QStringList{"A/x", "A/y", "A/z"} << QStringList{}
                                       << QStringList{"A: x | y", "A: y | z"} << "removed 0, left 1"
                                       << QStringList{"A/x", "A/y", "A/z"};
        QTest::newRow("two pairs") << QStringList{"A/x", "A/y", "B/b", "C/1", "C/2"} << QStringList{}
                                   << QStringList{"A: x | y", "C: 1 | 2"} << "removed 0, left 2"
                                   << QStringList{"A/x", "A/y", "B/b", "C/1", "C/2"};
        QTest::newRow("pair edited into a repeat") << QStringList{"A/x", "A/y"} << QStringList{"pron 2 x"}
                                                   << QStringList{"A: x | y"} << "removed 1" << QStringList{"A/x"};
        QTest::newRow("pair edited into another pronunciation")
            << QStringList{"A/x", "A/y"} << QStringList{"pron 2 z"} << QStringList{"A: x | y", "A: z | x"}
            << "removed 0, left 1" << QStringList{"A/x", "A/z"};
        QTest::newRow("row added to the pair") << QStringList{"A/x", "A/y", "B/b"} << QStringList{"add A w"}
                                               << QStringList{"A: x | y", "A: y | w"} << "removed 0, left 1"
                                               << QStringList{"A/x", "A/y", "A/w", "B/b"}; // at its sorted place
        QTest::newRow("one of the pair deleted") << QStringList{"A/x", "A/y", "B/b", "B/b"}
                                                 << QStringList{"remove 2"} << QStringList{"A: x | y"}
                                                 << "removed 1" << QStringList{"A/x", "B/b"};
        QTest::newRow("case rule differs") << QStringList{"кот/<ко<т>", "кот/<ко<т> /i", "кот/<ко<т>"}
                                           << QStringList{} << QStringList{"кот: <ко<т> | <ко<т> /i"}
                                           << "removed 1, left 1" << QStringList{"кот/<ко<т> /i", "кот/<ко<т>"};
    }

    void homographsToTheEnd()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, shown);
        QFETCH(QString, report);
        QFETCH(QStringList, after);

        EntryList list;
        setRows(list, rows);
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        QStringList seen;
        for (int click = 0; click < 10 && host.state != QStringLiteral("Finished"); ++click) {
            check.Command5Click();
            if (host.state != QStringLiteral("Paused"))
                continue;
            const auto [outer, inner] = check.conflict();
            QCOMPARE(inner, list.SelectedPos());
            QCOMPARE(list.Word(outer), list.Word(inner));
            seen << list.Word(outer) + QStringLiteral(": ") + list.Pron(outer) + QStringLiteral(" | ")
                        + list.Pron(inner);
            if (click == 0) {
                for (const QString &edit : edits)
                    applyEdit(list, edit);
            }
        }
        QCOMPARE(host.state, QStringLiteral("Finished"));
        QCOMPARE(seen, shown);
        QCOMPARE(host.reports.last(), report);
        QCOMPARE(rowsOf(list), after);

        // A fresh pass shows the words left again.
        check.Command5Click();
        QCOMPARE(host.state, report.contains(QStringLiteral("left")) ? QStringLiteral("Paused")
                                                                     : QStringLiteral("Finished"));
    }

    void stopFromInsideEvents()
    {
        EntryList list;
        setRows(list, {"A/x", "A/x", "B/y", "B/y"});
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        check.setEventInterval(0ms);
        QStringList seenWhileRunning;
        host.onEvents = [&](int call) {
            seenWhileRunning << QStringLiteral("%1 %2").arg(host.state).arg(check.ScanRunning());
            if (call == 2) {
                check.Command5Click();
                // The stop is complete when the click returns: the rows found
                // so far are gone and both positions stand at the end.
                QCOMPARE(rowsOf(list), (QStringList{"A/x", "B/y", "B/y"}));
                QCOMPARE(check.ScanOuter(), 3);
                QCOMPARE(check.ScanInner(), 3);
                QCOMPARE(check.ScanRunning(), 0);
            }
        };

        check.Command5Click();

        QCOMPARE(seenWhileRunning, (QStringList{"Running 1", "Running 1"}));
        QCOMPARE(host.log, (QStringList{"state Running", "status 1 0", "events", "status 2 1", "events",
                                        "state Finished", done(1), "state Finished"}));
        QCOMPARE(check.RemovedCount(), 0);

        // The next click starts again from the top.
        host.log.clear();
        host.onEvents = nullptr;
        check.Command5Click();
        QCOMPARE(host.log.mid(0, 2), (QStringList{"state Running", "status 1 0"}));
        QCOMPARE(rowsOf(list), (QStringList{"A/x", "B/y"}));
        QCOMPARE(host.reports.last(), done(1));
    }

    /// Memory running out as a pause takes its repeats out ends the check;
    /// the rows marked in it are still in the list, and the next clicks meet
    /// them and take them out.
    void batchFailingLeavesNothingMarked()
    {
        EntryList list;
        setRows(list, {"A/x", "A/x", "A/y", "B/b", "B/b"});
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        bool fail = true;
        check.setBatchRemoval([&](const std::vector<int> &positions) {
            if (std::exchange(fail, false))
                throw std::bad_alloc();
            list.removeMany(positions);
        });
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, check.Command5Click());
        QCOMPARE(host.state, QStringLiteral("Idle"));
        QCOMPARE(list.Count(), 5);
        for (int click = 0; click < 5 && host.state != QStringLiteral("Finished"); ++click)
            check.Command5Click();
        QCOMPARE(host.state, QStringLiteral("Finished"));
        QCOMPARE(rowsOf(list), (QStringList{"A/x", "A/y", "B/b"}));
    }

    void abandonEndsQuietly()
    {
        EntryList list;
        setRows(list, {"A/x", "A/x", "B/y", "B/y"});
        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        check.setEventInterval(0ms);
        host.onEvents = [&](int call) {
            if (call == 2)
                check.abandon();
        };

        check.Command5Click();

        QCOMPARE(host.log, (QStringList{"state Running", "status 1 0", "events", "status 2 1", "events"}));
        QCOMPARE(rowsOf(list), (QStringList{"A/x", "B/y", "B/y"}));
        QCOMPARE(check.ScanRunning(), 0);
    }

    /// Thousands of small random lists, clicked until the pass completes, with
    /// random edits during the pauses, random clicks arriving inside event
    /// handling (stops, and continuations inside a pause's event handling), and
    /// random loads: the check and the plain loops must agree after every click.
    void matchesPlainLoops_data()
    {
        QTest::addColumn<bool>("poor");
        QTest::newRow("real hash") << false;
        QTest::newRow("poor hash") << true;
    }

    void matchesPlainLoops()
    {
        QFETCH(bool, poor);
        int conflicts = 0;
        int stops = 0;
        for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
            std::mt19937 rng(seed);
            const QStringList rows = randomRows(rng, 14);
            EntryList fastList;
            EntryList plainList;
            if (rng() % 2) {
                setRows(fastList, rows);
                setRows(plainList, rows);
            } else {
                applyEdit(fastList, QStringLiteral("load ") + rows.join(u' '));
                applyEdit(plainList, QStringLiteral("load ") + rows.join(u' '));
            }
            RecordingCheckHost fastHost;
            RecordingCheckHost plainHost;
            DuplicateCheck fast(fastList, fastHost);
            fast.setEventInterval(0ms);
            if (poor)
                fast.setWordHashForTesting(poorHash);
            PlainDuplicateCheck plain(plainList, plainHost);

            // Both hosts draw the same clicks as long as both see the same calls.
            const std::uint32_t clickSeed = rng();
            std::mt19937 fastClicks(clickSeed);
            std::mt19937 plainClicks(clickSeed);
            int fastDepth = 0;
            int plainDepth = 0;
            auto clicker = [](auto &check, std::mt19937 &clicks, int &depth) {
                return [&check, &clicks, &depth](int) {
                    if (depth < 3 && clicks() % 8 == 0) {
                        ++depth;
                        check.Command5Click();
                        --depth;
                    }
                };
            };
            fastHost.onEvents = clicker(fast, fastClicks, fastDepth);
            plainHost.onEvents = clicker(plain, plainClicks, plainDepth);

            QStringList history{QStringLiteral("rows [%1]").arg(rowsOf(plainList).join(u' '))};
            for (int click = 0; click < 12; ++click) {
                fast.Command5Click();
                plain.Command5Click();
                const Outcome f = outcome(fastList, fastHost, fast);
                const Outcome p = outcome(plainList, plainHost, plain);
                history << QStringLiteral("click: ") + p.describe();
                if (!(f == p)) {
                    QFAIL(qPrintable(QStringLiteral("seed %1\n%2\nfast gave: %3")
                                         .arg(seed)
                                         .arg(history.join(u'\n'))
                                         .arg(f.describe())));
                }
                conflicts += p.log.contains(QStringLiteral("state Paused"));
                stops += p.log.count(QStringLiteral("state Finished")) > 1;
                if (p.running == 0 && p.outer == 0 && p.removed == 0 && rng() % 3 == 0)
                    break;

                // Edits while paused (or idle), the same on both lists.
                const int edits = std::uniform_int_distribution<int>(0, 3)(rng);
                for (int e = 0; e < edits; ++e) {
                    const int count = plainList.Count();
                    const int pos = count ? std::uniform_int_distribution<int>(1, count)(rng) : 0;
                    QString edit;
                    switch (rng() % 7) {
                    case 0:
                        if (pos)
                            edit = QStringLiteral("pron %1 p%2").arg(pos).arg(rng() % 3);
                        break;
                    case 1:
                        if (pos)
                            edit = QStringLiteral("word %1 %2").arg(pos).arg(rng() % 2 ? "A" : "кот");
                        break;
                    case 2:
                        if (pos)
                            edit = QStringLiteral("remove %1").arg(pos);
                        break;
                    case 3:
                        edit = QStringLiteral("add %1 p%2").arg(rng() % 2 ? "B" : "кот").arg(rng() % 2);
                        break;
                    case 4: {
                        const QStringList loaded = randomRows(rng, 10);
                        edit = QStringLiteral("load ") + loaded.join(u' ');
                        break;
                    }
                    case 5:
                        fastList.ColumnClick(2);
                        plainList.ColumnClick(2);
                        history << QStringLiteral("sort by pronunciation");
                        break;
                    default:
                        if (pos) {
                            fastList.Select(pos);
                            plainList.Select(pos);
                            history << QStringLiteral("select %1").arg(pos);
                        }
                        break;
                    }
                    if (!edit.isEmpty()) {
                        applyEdit(fastList, edit);
                        applyEdit(plainList, edit);
                        history << edit;
                    }
                }
            }
        }
        // The random lists must have reached the interesting paths often.
        QVERIFY2(conflicts > 5000, qPrintable(QString::number(conflicts)));
        QVERIFY2(stops > 1000, qPrintable(QString::number(stops)));
    }

    /// A list big enough to be hashed on several cores and in several
    /// stretches, one word in it repeated 70,000 times, clicked on to the end
    /// without edits: the first row of each word and pronunciation stays, in
    /// its place, and every word with two pronunciations is shown.
    void bigListKeepsFirstRows()
    {
        std::mt19937 rng(7);
        std::vector<Entry> rows(70000, Entry{QStringLiteral("одно"), QStringLiteral("<одно>")});
        for (int i = 0; i < 60000; ++i) {
            const QString word = QStringLiteral("с%1").arg(rng() % 40000);
            rows.push_back({word, u'<' + word + (rng() % 500 == 0 ? QStringLiteral("й>") : QStringLiteral(">"))});
        }
        EntryList list;
        list.Replace(rows);
        const QStringList before = rowsOf(list);
        QStringList expected;
        QSet<QString> seen;
        QHash<QString, QSet<QString>> pronsOf;
        for (const QString &row : before) {
            if (!seen.contains(row))
                expected << row;
            seen.insert(row);
            const Entry e = entryOf(row);
            pronsOf[e.word].insert(e.pron);
        }
        const auto twoProns = int(std::count_if(pronsOf.cbegin(), pronsOf.cend(), [](const auto &p) { return p.size() > 1; }));
        QVERIFY(twoProns > 10);

        RecordingCheckHost host;
        DuplicateCheck check(list, host);
        QSet<QString> shown;
        for (int click = 0; click <= twoProns && host.state != QStringLiteral("Finished"); ++click) {
            check.Command5Click();
            if (host.state == QStringLiteral("Paused")) {
                const auto [outer, inner] = check.conflict();
                QCOMPARE(list.Word(outer), list.Word(inner));
                QVERIFY(list.Pron(outer) != list.Pron(inner));
                shown.insert(list.Word(inner));
            }
        }
        QCOMPARE(host.state, QStringLiteral("Finished"));
        QCOMPARE(rowsOf(list), expected);
        QCOMPARE(int(shown.size()), twoProns);
        QCOMPARE(host.reports.last(),
                 QStringLiteral("removed %1, left %2").arg(before.size() - expected.size()).arg(twoProns));
    }

    /// Larger lists with the real event interval, conflicts resolved one way or
    /// another after each pause, until the pass completes.
    void matchesPlainLoopsOnLargerLists_data()
    {
        QTest::addColumn<std::uint32_t>("seed");
        QTest::addColumn<int>("pronsPerWord"); // at most, for the rows made to conflict
        QTest::addColumn<bool>("poor");
        QTest::newRow("1500 rows, 1") << 1u << 2 << false;
        QTest::newRow("1500 rows, 2") << 2u << 2 << false;
        QTest::newRow("1500 rows, many pronunciations of a word") << 3u << 14 << false;
        QTest::newRow("1500 rows, poor hash") << 4u << 2 << true;
        QTest::newRow("1500 rows, many pronunciations, poor hash") << 5u << 14 << true;
    }

    void matchesPlainLoopsOnLargerLists()
    {
        QFETCH(std::uint32_t, seed);
        QFETCH(int, pronsPerWord);
        QFETCH(bool, poor);
        std::mt19937 rng(seed);
        std::vector<Entry> rows;
        for (int i = 0; i < 1500; ++i) {
            const int roll = int(rng() % 100);
            if (!rows.empty() && roll < 12) {
                rows.push_back(rows[rng() % rows.size()]);
            } else if (!rows.empty() && roll < 14) {
                // Another pronunciation of an earlier word; with many allowed,
                // mostly of the same few words.
                Entry e = rows[pronsPerWord > 2 ? rng() % 2 : rng() % rows.size()];
                e.pron += QString::number(rng() % std::uint32_t(pronsPerWord - 1));
                rows.push_back(e);
            } else {
                QString word;
                for (int n = 2 + int(rng() % 4); n > 0; --n)
                    word += QChar(u'а' + char16_t(rng() % 4));
                if (rng() % 5 == 0)
                    word[0] = word[0].toUpper();
                rows.push_back({word, u'<' + word + u'>'});
            }
        }
        EntryList fastList;
        EntryList plainList;
        fastList.Replace(rows);
        plainList.Replace(rows);
        RecordingCheckHost fastHost;
        RecordingCheckHost plainHost;
        DuplicateCheck fast(fastList, fastHost);
        if (poor)
            fast.setWordHashForTesting(poorHash);
        PlainDuplicateCheck plain(plainList, plainHost);

        for (int click = 0; click < 400; ++click) {
            fast.Command5Click();
            plain.Command5Click();
            QCOMPARE(rowsOf(fastList), rowsOf(plainList));
            QCOMPARE(fastList.SelectedPos(), plainList.SelectedPos());
            QCOMPARE(fastHost.reports, plainHost.reports);
            QCOMPARE(fastHost.state, plainHost.state);
            QCOMPARE(fastHost.status, plainHost.status);
            QCOMPARE(fast.ScanOuter(), plain.ScanOuter());
            QCOMPARE(fast.ScanInner(), plain.ScanInner());
            QCOMPARE(fast.RemovedCount(), plain.RemovedCount());
            if (plainHost.state != QStringLiteral("Paused"))
                break;
            const int pos = plainList.SelectedPos();
            if (click % 3 == 0) {
                fastList.Remove(pos);
                plainList.Remove(pos);
            } else if (click % 3 == 1) {
                const QString word = plainList.Word(pos) + QStringLiteral("я");
                fastList.SetWord(pos, word);
                plainList.SetWord(pos, word);
            }
            // else: continue without resolving; the same pair is met again.
        }
        QCOMPARE(plainHost.state, QStringLiteral("Finished"));
        QVERIFY(plainHost.reports.size() > 3);
    }
};

QTEST_GUILESS_MAIN(TestDuplicateCheck)
#include "tst_duplicatecheck.moc"
