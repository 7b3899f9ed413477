// The duplicate check at 32,766 and 1,000,000 rows, beside iconv | sort -u on
// the same file.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DuplicateCheck.h"
#include "DuplicateCheckHost.h"
#include "EntryList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <map>
#include <set>

namespace {

/// Stands in for the window: handles events for real, records the longest
/// stretch without event handling, and can click Command5 (the stop) inside
/// a given event handling.
class BenchHost final : public DuplicateCheckHost
{
public:
    BenchHost() = default;

    void checkStateChanged(DuplicateCheckState) override {}
    void checkProgress(int, int) override {}
    void checkReport(int removed) override { m_lastReport = removed; }

    void HandleEvents() override
    {
        noteGap();
        QCoreApplication::processEvents();
        if (++m_eventCalls == m_stopAt && m_check) {
            m_stopTimer.start();
            m_check->Command5Click();
        }
        m_sinceEvents.start();
    }

    /// Call right before the click; @p stopAt is the event handling that
    /// clicks the stop (1 for the first), 0 for none.
    void start(DuplicateCheck *check, int stopAt)
    {
        m_check = check;
        m_stopAt = stopAt;
        m_eventCalls = 0;
        m_stopTimer.invalidate();
        m_stopToEndMs = -1;
        m_longestGapMs = 0;
        m_sinceEvents.start();
    }

    /// Call right after the click.
    void end()
    {
        noteGap();
        if (m_stopTimer.isValid())
            m_stopToEndMs = double(m_stopTimer.nsecsElapsed()) / 1e6;
    }

    double m_longestGapMs = 0;
    double m_stopToEndMs = -1;
    int m_eventCalls = 0;
    int m_lastReport = -1;

private:
    void noteGap() { m_longestGapMs = std::max(m_longestGapMs, double(m_sinceEvents.nsecsElapsed()) / 1e6); }

    DuplicateCheck *m_check = nullptr;
    int m_stopAt = 0;
    QElapsedTimer m_sinceEvents;
    QElapsedTimer m_stopTimer;
};

/// The generator's file with its accidental conflicts taken out: random short
/// words come out equal now and then with another stress. Each such (word,
/// pronunciation) pair gets a word of its own ("-" and a number, which the
/// generator never writes), so its exact repeats stay repeats.
std::vector<Entry> withoutConflicts(std::vector<Entry> rows, int *renamed)
{
    std::map<QString, std::map<QString, int>> pronsOf;
    *renamed = 0;
    for (Entry &e : rows) {
        auto &prons = pronsOf[e.word];
        const auto [it, added] = prons.emplace(e.pron, int(prons.size()));
        if (it->second != 0) {
            e.word += u'-' + QString::number(it->second);
            ++*renamed;
        }
    }
    return rows;
}

std::vector<Bench::Figure> duplicateFigures(Bench::Context &context)
{
    std::vector<Bench::Figure> figures;
    for (const int entries : {32766, 1000000}) {
        const QString size = entries == 32766 ? QStringLiteral("32,766") : QStringLiteral("1,000,000");
        const bool big = entries == 1000000;

        DictionaryFile::Error error;
        auto generated = DictionaryFile::read(context.dictionary(entries), &error);
        if (!generated)
            qFatal("cannot read the generated dictionary: %s", qPrintable(error.message));
        int renamed = 0;
        const std::vector<Entry> rows = withoutConflicts(generated->entries(), &renamed);
        const QString file = context.workDir + QStringLiteral("/noconflict_%1.txt").arg(entries);
        {
            const auto bytes = DictionaryFile::serialize(rows, &error);
            QFile out(file);
            if (!bytes || !out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
                qFatal("cannot write %s", qPrintable(file));
        }
        std::set<std::pair<QString, QString>> distinct;
        for (const Entry &e : rows)
            distinct.emplace(e.word, e.pron);
        const int repeats = int(rows.size() - distinct.size());

        const double base = Bench::shellMedianMs(
            context.runs, QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort -u > /dev/null")
                              .arg(Bench::quote(file)));
        const QString baseText = QStringLiteral("iconv|sort -u %1 ms").arg(base, 0, 'f', 1);

        EntryList list;
        BenchHost host;
        DuplicateCheck check(list, host);
        double longestGap = 0;
        const double pass = Bench::medianMs(
            context.runs,
            [&] {
                host.start(&check, 0);
                check.Command5Click();
                host.end();
                longestGap = std::max(longestGap, host.m_longestGapMs);
            },
            [&] { list.Replace(rows); });
        if (host.m_lastReport != repeats || list.Count() != int(distinct.size()))
            qFatal("duplicate check at %d rows: %d removed, %d rows left; expected %d repeats", entries,
                   host.m_lastReport, list.Count(), repeats);

        figures.push_back({QStringLiteral("duplicate check, %1 (%2 repeats)").arg(size).arg(repeats), pass,
                           QStringLiteral("ms"), pass / base, big ? 0.1 : 0.0, baseText});
        figures.push_back({QStringLiteral("  longest stretch without events, %1").arg(size), longestGap,
                           QStringLiteral("ms"), 0, big ? 50.0 : 0.0, QString()});

        // A stop clicked at each event handling in turn, until the click
        // returns; the slowest is reported. Events are handled every 10 ms
        // here, so that stops land in every stage of the check, also once
        // removals are waiting to be applied.
        if (big) {
            check.setEventInterval(std::chrono::milliseconds(10));
            double slowest = -1;
            int points = 0;
            for (int stopAt = 1;; ++stopAt) {
                list.Replace(rows);
                host.start(&check, stopAt);
                check.Command5Click();
                host.end();
                if (host.m_stopToEndMs < 0)
                    break;
                slowest = std::max(slowest, host.m_stopToEndMs);
                points = stopAt;
            }
            check.setEventInterval(std::chrono::milliseconds(50));
            figures.push_back({QStringLiteral("  stop click to end of check, %1").arg(size), slowest,
                               QStringLiteral("ms"), 0, 100.0,
                               QStringLiteral("slowest of %1 stops").arg(points)});
        }
        qInfo("duplicate check, %d rows: %d rows renamed to take accidental conflicts out", entries, renamed);
    }
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("duplicates", duplicateFigures);
