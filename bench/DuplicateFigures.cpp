// The duplicate check at 32,766 and 1,000,000 rows of repeats and words with
// two pronunciations, from the first click to the report, beside
// iconv | sort -u on the same file, and its longest stretch without events at
// 5,000,000; a stop click, on a file without such words.

#include "Bench.h"

#include "DictionaryFile.h"
#include "DuplicateCheck.h"
#include "DuplicateCheckHost.h"
#include "EntryList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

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
    void checkReport(int removed, int) override { m_lastReport = removed; }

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

/// A dictionary with as many words with two pronunciations as asked, and
/// what the check must find in it.
struct CheckFile
{
    QString path;
    int repeats = 0;   ///< rows that repeat an earlier row exactly
    int distinct = 0;  ///< rows left after the check
    int renamed = 0;   ///< rows given a word of their own
    int conflicts = 0; ///< words left with more than one pronunciation
};

/// The generator's file at @p source with all but @p kept of its accidental
/// conflicts taken out, written to @p path: random short words come out equal
/// now and then with another stress, far more often than in a real
/// dictionary, and the check stops at each of them. Each such (word,
/// pronunciation) pair gets a word of its own ("-" and a number, which the
/// generator never writes), so its exact repeats stay repeats; the first
/// @p kept words met with a second pronunciation keep theirs. Works on the
/// generator's lines, "WORD :<tab>PRON", so that the rows the check works on
/// are the ones a load makes.
CheckFile withConflicts(const QString &source, const QString &path, int kept)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(source));
    const QByteArray bytes = in.readAll();
    CheckFile result{path};
    QHash<QByteArray, QHash<QByteArray, int>> pronsOf;
    QSet<QByteArray> keptWords;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 20);
    int lines = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf("\r\n", at);
        end = end < 0 ? bytes.size() : end + 2;
        const QByteArrayView line(bytes.constData() + at, end - at);
        const qsizetype colon = line.indexOf(" :\t");
        if (line.startsWith("//") || colon < 0) {
            out.append(line);
        } else {
            const QByteArray word = line.first(colon).toByteArray();
            const QByteArrayView pron = line.sliced(colon);
            auto &prons = pronsOf[word];
            auto it = prons.constFind(pron.toByteArray());
            if (it == prons.cend())
                it = prons.insert(pron.toByteArray(), int(prons.size()));
            const int n = it.value();
            out.append(word);
            if (n == 1 && result.conflicts < kept && !keptWords.contains(word)) {
                keptWords.insert(word);
                ++result.conflicts;
            }
            if (n != 0 && !keptWords.contains(word)) {
                out.append('-').append(QByteArray::number(n));
                ++result.renamed;
            }
            out.append(pron);
            ++lines;
        }
        at = end;
    }
    for (const auto &prons : std::as_const(pronsOf))
        result.distinct += int(prons.size());
    result.repeats = lines - result.distinct;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        qFatal("cannot write %s", qPrintable(path));
    return result;
}

void loadInto(EntryList &list, const QString &path)
{
    if (const Result<qsizetype> read = DictionaryFile::load(path, list); !read)
        qFatal("cannot load %s: %s", qPrintable(path), qPrintable(read.problem().reason));
}

std::vector<Bench::Figure> duplicateFigures(Bench::Context &context)
{
    std::vector<Bench::Figure> figures;
    for (const int entries : {32766, 1000000, 5000000}) {
        const QString size = entries == 32766 ? QStringLiteral("32,766")
            : entries == 1000000             ? QStringLiteral("1,000,000")
                                             : QStringLiteral("5,000,000");
        const bool huge = entries == 5000000;
        // A word with two pronunciations in every 10,000 rows; at 5,000,000,
        // where the longest stretch is the figure, ten.
        const CheckFile file = withConflicts(context.dictionary(entries),
                                             context.workDir + QStringLiteral("/conflicts_%1.txt").arg(entries),
                                             huge ? 10 : entries / 10000);

        // The list owns its texts, as after a load in the window: what the
        // check removes is freed.
        EntryList list;
        BenchHost host;
        DuplicateCheck check(list, host);
        // From the first click to the report, each pause at a word with two
        // pronunciations gone on from at once, as a click on «Далее» does.
        double longestGap = 0;
        int pauses = 0;
        const double pass = Bench::medianMs(
            huge ? std::max(context.runs / 2, 1) : context.runs,
            [&] {
                pauses = 0;
                host.start(&check, 0);
                check.Command5Click();
                while (check.state() == DuplicateCheckState::Paused) {
                    ++pauses;
                    check.Command5Click();
                }
                host.end();
                longestGap = std::max(longestGap, host.m_longestGapMs);
            },
            [&] { loadInto(list, file.path); });
        if (host.m_lastReport != file.repeats || list.Count() != file.distinct)
            qFatal("duplicate check at %d rows: %d removed, %d rows left; expected %d repeats", entries,
                   host.m_lastReport, list.Count(), file.repeats);
        const QString passText = QStringLiteral("check %1 ms, %2 pauses").arg(pass, 0, 'f', 1).arg(pauses);

        if (huge) {
            figures.push_back({QStringLiteral("longest stretch without events, %1").arg(size), longestGap,
                               QStringLiteral("ms"), 0, 50.0, passText});
            continue;
        }
        const bool big = entries == 1000000;
        const double base = Bench::shellMedianMs(
            context.runs, QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort -u > /dev/null")
                              .arg(Bench::quote(file.path)));
        figures.push_back({QStringLiteral("duplicate check, %1 (%2 repeats, %3 conflicts)").arg(size).arg(file.repeats).arg(file.conflicts), pass,
                           QStringLiteral("ms"), pass / base, big ? 0.08 : 0,
                           QStringLiteral("iconv|sort -u %1 ms").arg(base, 0, 'f', 1)});
        figures.push_back({QStringLiteral("  longest stretch without events, %1").arg(size), longestGap,
                           QStringLiteral("ms"), 0, big ? 30.0 : 0, passText});

        // A stop clicked at each event handling in turn, until the click
        // returns; the slowest is reported. Events are handled every 10 ms
        // here, so that stops land in every stage of the check, also once
        // removals are waiting to be applied. No word with two
        // pronunciations stops it before.
        if (big) {
            const CheckFile plain = withConflicts(context.dictionary(entries),
                                                  context.workDir + QStringLiteral("/noconflict_%1.txt").arg(entries), 0);
            DuplicateCheck stopped(list, host);
            stopped.setEventInterval(std::chrono::milliseconds(10));
            double slowest = -1;
            int points = 0;
            for (int stopAt = 1;; ++stopAt) {
                loadInto(list, plain.path);
                host.start(&stopped, stopAt);
                stopped.Command5Click();
                host.end();
                if (host.m_stopToEndMs < 0)
                    break;
                slowest = std::max(slowest, host.m_stopToEndMs);
                points = stopAt;
            }
            figures.push_back({QStringLiteral("  stop click to end of check, %1").arg(size), slowest,
                               QStringLiteral("ms"), 0, 0,
                               QStringLiteral("slowest of %1 stops").arg(points)});
        }
        qInfo("duplicate check, %d rows: %d rows renamed to take all but %d accidental conflicts out", entries,
              file.renamed, file.conflicts);
    }
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("duplicates", duplicateFigures);
