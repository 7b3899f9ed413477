// What the user meets in the window at a million rows: from the load's click
// to the list painted, in a fresh process, beside iconv | sort; the whole
// program's memory, the speech engine's own copy of the dictionary included;
// from a search to the selected row painted; the longest stretches without
// events while the header sorts, while the review of words with two
// pronunciations opens and while a save runs.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"
#include "EspeakSpeechEngine.h"
#include "Form1.h"
#include "SpeechEngine.h"
#include "UtteranceReport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>

#include <functional>
#include <random>

#include <malloc.h>

namespace {

class QuietEngine final : public SpeechEngine
{
public:
    void SelectVoice(const QString &) override {}
    void Speak(const QString &) override {}
    void StopAudio() override {}
    void ReleaseEngine() override {}
    quint64 speakWatched(const QString &) override { return 1; }
    void setMarkHandler(MarkHandler) override {}
    qint64 heardSample() const override { return -1; }
    void setOverlay(const ExceptionsOverlay &) override {}
};

/// Answers yes, and offers one file to choose and to save to.
class NoDialogs final : public Dialogs
{
public:
    explicit NoDialogs(const QString &file) : m_file(file) {}

    void message(QWidget *, const QString &, const QString &, Icon) override {}
    bool question(QWidget *, const QString &, const QString &, bool) override { return true; }
    std::optional<QString> openFileName(QWidget *, const FileRequest &) override { return m_file; }
    std::optional<QString> saveFileName(QWidget *, const FileRequest &) override { return m_file; }
    std::optional<int> choose(QWidget *, const QString &, const QString &, const QStringList &, int) override { return 0; }
    bool reviewImport(QWidget *, ImportPlan &, const QString &, const Listen &) override { return true; }

private:
    QString m_file;
};

void click(Form1 &form, const char *button)
{
    auto *b = form.findChild<QToolButton *>(QLatin1String(button));
    if (!b || !b->isEnabled())
        qFatal("the window has no enabled %s", button);
    b->click();
}

/// The window with a copy of @p dictionary chosen (Command1), not loaded yet;
/// with none, nothing chosen. A save may replace the copy.
struct WindowOnCopy
{
    WindowOnCopy(const QString &dictionary, SpeechEngine &engine)
        : file(dataDir.filePath(QStringLiteral("exc_rus.txt"))), dialogs(file), form(engine, dialogs, appDir.path())
    {
        if (!dictionary.isEmpty() && !QFile::copy(dictionary, file))
            qFatal("cannot copy the dictionary to %s", qPrintable(file));
        form.show();
        QApplication::processEvents();
        if (!dictionary.isEmpty())
            click(form, "Command1");
    }

    QTemporaryDir dataDir;
    QTemporaryDir appDir;
    const QString file;
    NoDialogs dialogs;
    Form1 form;
};

/// A click on "Загрузить" (what Ctrl+L presses) until the loaded rows are
/// painted: the copies, the read and the parse off the window's thread, the
/// rows shown. The window is disabled from the click until the rows are in.
void loadInWindow(Form1 &form, int entries = 1000000)
{
    click(form, "Command2");
    if (form.isEnabled())
        qFatal("the window's load did not start: %s", qPrintable(form.statusText()));
    QElapsedTimer timer;
    timer.start();
    // Wakes the wait below now and then, should the load end without an event.
    QTimer tick;
    tick.start(100);
    while (!form.isEnabled()) {
        if (timer.elapsed() > 120000)
            qFatal("the window's load did not end: %s", qPrintable(form.statusText()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    form.repaint();
    if (form.entryList().Count() != entries)
        qFatal("the window loaded %d rows: %s", form.entryList().Count(), qPrintable(form.statusText()));
}

/// The longest the window's thread goes without handling events from
/// @p start until @p over holds, in ms: a timer due every millisecond tells
/// how late it comes.
double stallMs(const char *what, const std::function<void()> &start, const std::function<bool()> &over)
{
    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start(1);
    sinceTick.start();
    start();
    QElapsedTimer timer;
    timer.start();
    while (!over()) {
        if (timer.elapsed() > 120000)
            qFatal("%s did not end", what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
}

/// From a click on "Сохранить" until the saved dictionary is shown again.
double saveStallMs(Form1 &form)
{
    return stallMs("the window's save", [&] { click(form, "Command6"); }, [&] {
        return form.isEnabled() && form.statusText().startsWith(QStringLiteral("Загружено"));
    });
}

/// From Shift+F7 until the review of the words with two pronunciations is
/// shown and painted; it is closed again afterwards.
double reviewStallMs(Form1 &form)
{
    const double longest = stallMs("the review's opening", [&] { form.reviewConflicts(); }, [&] {
        QDialog *review = form.conflictReview();
        if (!review || !review->isVisible())
            return false;
        review->repaint();
        return true;
    });
    form.conflictReview()->close();
    QCoreApplication::processEvents();
    return longest;
}

/// A click on the header of @p section, as the mouse gives it, until the
/// rows stand in the order it asks for and the list is painted.
double headerSortStallMs(Form1 &form, int section)
{
    auto *view = form.findChild<QTableView *>(QStringLiteral("ListView1"));
    QHeaderView *header = view->horizontalHeader();
    const QPointF at(header->sectionViewportPosition(section) + 20, header->height() / 2.0);
    const EntryList &list = form.entryList();
    const auto [key, direction] = *EntryList::sortAfterClick(section + 1, list.SortKey(), list.SortOrder());
    return stallMs("the header's sort", [&] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &event);
        }
    }, [&] {
        if (list.SortKey() != key || list.SortOrder() != direction || !list.inSortOrder())
            return false;
        form.repaint();
        return true;
    });
}

/// The window in a process of its own with nothing else in it: ENTRIES FILE
/// RUNS. Times the first load from the click (working copy, backups and all)
/// to the list painted, then RUNS reloads; the resident memory after the
/// first and after the last; then the longest stretch without events of
/// RUNS header clicks, each column in turn.
int windowChild(const QStringList &args)
{
    const int entries = args.value(0).toInt();
    const int runs = args.value(2).toInt();
    QuietEngine engine;
    WindowOnCopy window(args.value(1), engine);
    Form1 &form = window.form;
    QTextStream out(stdout);
    const auto timedLoad = [&] {
        QElapsedTimer timer;
        timer.start();
        loadInWindow(form, entries);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    out << "first " << timedLoad() << '\n';
    out << "resident1 " << Bench::residentBytes() << '\n';
    std::vector<double> reloads;
    for (int i = 0; i < runs; ++i)
        reloads.push_back(timedLoad());
    out << "reload " << Bench::median(reloads) << '\n';
    out << "residentN " << Bench::residentBytes() << '\n';
    double worst = 0;
    for (int i = 0; i < runs; ++i)
        worst = std::max(worst, headerSortStallMs(form, i % 2));
    out << "header " << worst << '\n';
    return 0;
}

const bool s_windowChild = Bench::registerChild("window", windowChild);

/// The whole program's resident memory, in a process of its own: the window
/// and the real speech engine, both with the dictionary FILE, or, with
/// "empty", with nothing loaded and no exceptions. The engine has read its
/// exceptions and spoken a word.
int programChild(const QStringList &args)
{
    const bool empty = args.value(0) == QLatin1String("empty");
    // The engine's own file is the same dictionary; none at all when empty.
    EspeakSpeechEngine engine(empty ? QStringLiteral("/nonexistent/exc_rus.txt") : args.value(1));
    std::atomic<int> spoken{0};
    QObject::connect(&engine, &EspeakSpeechEngine::utteranceFinished, &engine,
                     [&spoken](const UtteranceReport &) { ++spoken; }, Qt::DirectConnection);
    WindowOnCopy window(empty ? QString() : args.value(1), engine);
    if (!empty)
        loadInWindow(window.form);
    engine.Speak(QStringLiteral("слово"));
    QElapsedTimer timer;
    timer.start();
    while (spoken.load() == 0) {
        if (timer.elapsed() > 60000)
            qFatal("the engine spoke nothing");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The engine indexes its exceptions after reading them: until the
    // resident memory stays put for a second.
    qint64 settled = Bench::residentBytes();
    for (int still = 0; still < 10 && timer.elapsed() < 60000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
        const qint64 now = Bench::residentBytes();
        still = now == settled ? still + 1 : 0;
        settled = now;
    }
    QTextStream(stdout) << "resident " << settled << '\n';
    return 0;
}

const bool s_programChild = Bench::registerChild("program", programChild);

std::vector<Bench::Figure> windowFigures(Bench::Context &context)
{
    std::vector<Bench::Figure> figures;
    // The figures as the user meets them, each run in a fresh process.
    const QString big = context.dictionary(1000000);
    const double sortBase = Bench::shellMedianMs(
        context.runs, QStringLiteral("iconv -f WINDOWS-1251 -t UTF-8 %1 | LC_ALL=C.UTF-8 sort > /dev/null")
                          .arg(Bench::quote(big)));
    const QString sortText = QStringLiteral("iconv|sort %1 ms").arg(sortBase, 0, 'f', 1);
    std::vector<double> firsts, reloads, oneLoad, afterReloads, headers;
    for (int i = 0; i < context.runs; ++i) {
        const auto child = Bench::runChild({QStringLiteral("window"), QStringLiteral("1000000"), big,
                                            QString::number(context.runs)});
        firsts.push_back(child.at(QStringLiteral("first")));
        reloads.push_back(child.at(QStringLiteral("reload")));
        oneLoad.push_back(child.at(QStringLiteral("resident1")));
        afterReloads.push_back(child.at(QStringLiteral("residentN")) / child.at(QStringLiteral("resident1")));
        headers.push_back(child.at(QStringLiteral("header")));
    }
    const double loadTarget = context.cores > 2 ? 0.3 : 0.5;
    const double first = Bench::median(firsts);
    const double reload = Bench::median(reloads);
    figures.push_back({QStringLiteral("Ctrl+L to list painted, first load, 1,000,000"), first, QStringLiteral("ms"),
                       first / sortBase, loadTarget, sortText});
    figures.push_back({QStringLiteral("Ctrl+L to list painted, reload, 1,000,000"), reload, QStringLiteral("ms"),
                       reload / sortBase, loadTarget, sortText});
    figures.push_back({QStringLiteral("  resident after %1 reloads, 1,000,000").arg(context.runs),
                       Bench::median(afterReloads), QStringLiteral("x"), 0, 1.15,
                       QStringLiteral("one load %1 MB").arg(Bench::median(oneLoad) / 1e6, 0, 'f', 1)});
    figures.push_back({QStringLiteral("header sort, longest stretch without events, 1,000,000"),
                       Bench::median(headers), QStringLiteral("ms"), 0, 30,
                       QStringLiteral("worst of %1 clicks").arg(context.runs)});
    std::vector<double> hugeHeaders;
    for (int i = 0; i < 3; ++i) {
        const auto child = Bench::runChild({QStringLiteral("window"), QStringLiteral("5000000"),
                                            context.dictionary(5000000), QString::number(context.runs)});
        hugeHeaders.push_back(child.at(QStringLiteral("header")));
    }
    figures.push_back({QStringLiteral("header sort, longest stretch without events, 5,000,000"),
                       Bench::median(hugeHeaders), QStringLiteral("ms"), 0, 50,
                       QStringLiteral("worst of %1 clicks").arg(context.runs)});
    // The whole program above the same program with nothing loaded.
    std::vector<double> full, peaks, empties;
    for (int i = 0; i < context.runs; ++i) {
        const auto loaded = Bench::runChild({QStringLiteral("program"), QStringLiteral("full"), big});
        const auto empty = Bench::runChild({QStringLiteral("program"), QStringLiteral("empty")});
        full.push_back(loaded.at(QStringLiteral("resident")));
        peaks.push_back(loaded.at(QStringLiteral("peak")));
        empties.push_back(empty.at(QStringLiteral("resident")));
    }
    const double emptyProgram = Bench::median(empties);
    figures.push_back({QStringLiteral("whole program per entry, engine's copy incl., 1,000,000"),
                       (Bench::median(full) - emptyProgram) / 1e6, QStringLiteral("B"), 0, 100,
                       QStringLiteral("empty %1 MB").arg(emptyProgram / 1e6, 0, 'f', 1)});
    figures.push_back({QStringLiteral("  its peak per entry, 1,000,000"), (Bench::median(peaks) - emptyProgram) / 1e6,
                       QStringLiteral("B"), 0, 0, QStringLiteral("empty %1 MB").arg(emptyProgram / 1e6, 0, 'f', 1)});

    // A copy, which the save at the end replaces.
    QuietEngine engine;
    WindowOnCopy window(context.dictionary(1000000), engine);
    Form1 &form = window.form;
    const QString &file = window.file;
    const QTemporaryDir &appDir = window.appDir;
    // The first load makes the copies and the backup beside the dictionary;
    // the timed ones load it again unchanged, into copies that hold its bytes.
    loadInWindow(form);

    const Result<QByteArray> bytes = DictionaryFile::readBytes(file);
    if (!bytes)
        qFatal("cannot read %s: %s", qPrintable(file), qPrintable(bytes.problem().reason));
    const double parse = Bench::medianMs(context.runs, [&] { const auto rows = DictionaryFile::parse(*bytes); });
    // The same reload without a window: read, parse and order, into a list
    // that holds the rows already, as the window's does. What the window adds
    // is the look at its copies, its two steps and the view; the copies run
    // beside. The two take turns, so that a slow stretch of the machine meets
    // both.
    EntryList plain;
    DictionaryFile::load(file, plain).ok();
    const Bench::Paired load = Bench::pairedMs(
        2 * context.runs + 1, [&] { loadInWindow(form); }, [&] { DictionaryFile::load(file, plain).ok(); });
    const double windowLoad = load.ms;

    // Beginnings of real words, as a user types them.
    std::mt19937 rng(5);
    const EntryList &list = form.entryList();
    std::vector<QString> queries;
    for (int i = 0; i < 200; ++i) {
        const QString &word = list.Word(std::uniform_int_distribution<int>(1, list.Count())(rng));
        queries.push_back(word.left(std::uniform_int_distribution<int>(1, int(word.size()))(rng)));
    }
    std::vector<double> times;
    for (const QString &q : queries) {
        QElapsedTimer timer;
        timer.start();
        form.FindWord(q);
        form.repaint(); // paints at once, as the next frame would
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const double p95 = times[times.size() * 95 / 100];

    // The review of the words with two pronunciations, with the list as loaded.
    std::vector<double> reviewStalls;
    for (int i = 0; i < context.runs; ++i)
        reviewStalls.push_back(reviewStallMs(form));

    // Last, as it puts the file in word order: a save after an edit, the
    // engine's pause before the dialog cut short.
    form.setDelays(0, 0);
    std::vector<double> stalls;
    // Both readings on a heap that has given its free memory back: what
    // stays in use counts, not what the allocator keeps at hand.
    malloc_trim(0);
    const qint64 beforeSaves = Bench::residentBytes();
    for (int i = 0; i < context.runs; ++i) {
        form.entryList().SetWord(1, QStringLiteral("изменено%1").arg(i));
        stalls.push_back(saveStallMs(form));
    }
    // What the saves and their reloads keep, beside the file they write.
    malloc_trim(0);
    const double kept = double(Bench::residentBytes() - beforeSaves);
    const double fileBytes = double(QFileInfo(file).size());
    // The reload after a save: the dictionary in word order, as this program
    // saves it, so that the load only looks at the order; the working copy
    // holds its bytes already, the backup still the dictionary before the save.
    const QString backup = QDir(appDir.path()).filePath(QStringLiteral("exc_rus.bak"));
    const Bench::Paired savedLoad = Bench::pairedMs(
        2 * context.runs + 1, [&] { loadInWindow(form); }, [&] { DictionaryFile::load(file, plain).ok(); },
        [&] {
            QFile before(backup);
            if (!before.open(QIODevice::WriteOnly) || before.write("// before the save\r\n") < 0)
                qFatal("cannot write %s", qPrintable(backup));
        });
    // In this process: the load beside the same load without a window, and
    // the figures without a budget of their own, for the record.
    const std::vector<Bench::Figure> more{
        {QStringLiteral("  window reload beside DictionaryFile::load"), windowLoad, QStringLiteral("ms"), load.ratio, 0,
         QStringLiteral("load %1 ms").arg(load.peerMs, 0, 'f', 1)},
        {QStringLiteral("  beside the parse alone"), windowLoad, QStringLiteral("ms"), windowLoad / parse, 0,
         QStringLiteral("parse %1 ms").arg(parse, 0, 'f', 1)},
        {QStringLiteral("  window reload after a save"), savedLoad.ms, QStringLiteral("ms"), savedLoad.ratio, 0,
         QStringLiteral("load %1 ms").arg(savedLoad.peerMs, 0, 'f', 1)},
        {QStringLiteral("search to row painted, 1,000,000, median"), Bench::median(times), QStringLiteral("ms"), 0, 0,
         {}},
        // The search runs on the window's thread: a stretch without events.
        {QStringLiteral("search to row painted, 1,000,000, 95th pct"), p95, QStringLiteral("ms"), 0, 30, {}},
        {QStringLiteral("review (Shift+F7), longest stretch without events"),
         *std::max_element(reviewStalls.begin(), reviewStalls.end()), QStringLiteral("ms"), 0, 30,
         QStringLiteral("worst of %1 openings").arg(reviewStalls.size())},
        {QStringLiteral("save (Сохранить), longest stretch without events"), *std::max_element(stalls.begin(), stalls.end()),
         QStringLiteral("ms"), 0, 30, QStringLiteral("worst of %1 saves").arg(stalls.size())},
        {QStringLiteral("  memory the saves keep"), kept / 1e6, QStringLiteral("MB"), kept / fileBytes, 0,
         QStringLiteral("file %1 MB").arg(fileBytes / 1e6, 0, 'f', 1)},
    };
    figures.insert(figures.end(), more.begin(), more.end());
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("window", windowFigures);
