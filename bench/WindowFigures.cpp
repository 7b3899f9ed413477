// The window's load of a million rows beside the same load without a window
// and beside parsing the same bytes; from a search in the window to the
// selected row painted; the longest stretches without events while the
// review of words with two pronunciations opens and while a save runs.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"
#include "Form1.h"
#include "SpeechEngine.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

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

/// A click on "Загрузить" until the loaded rows are painted: the copies,
/// the read and the parse off the window's thread, the rows shown. The window
/// is disabled from the click until the rows are in.
void loadInWindow(Form1 &form)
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
    if (form.entryList().Count() != 1000000)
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

std::vector<Bench::Figure> windowFigures(Bench::Context &context)
{
    // A copy, which the save at the end replaces.
    QTemporaryDir dataDir;
    const QString file = dataDir.filePath(QStringLiteral("exc_rus.txt"));
    if (!QFile::copy(context.dictionary(1000000), file))
        qFatal("cannot copy the generated dictionary to %s", qPrintable(file));
    QuietEngine engine;
    NoDialogs dialogs(file);
    QTemporaryDir appDir;
    Form1 form(engine, dialogs, appDir.path());
    form.show();
    QApplication::processEvents();
    click(form, "Command1");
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
    return {
        {QStringLiteral("window load (Загрузить), 1,000,000"), windowLoad, QStringLiteral("ms"), load.ratio, 1.2,
         QStringLiteral("load %1 ms").arg(load.peerMs, 0, 'f', 1)},
        {QStringLiteral("  beside the parse alone"), windowLoad, QStringLiteral("ms"), windowLoad / parse, 7.0,
         QStringLiteral("parse %1 ms").arg(parse, 0, 'f', 1)},
        {QStringLiteral("window reload after a save, 1,000,000"), savedLoad.ms, QStringLiteral("ms"),
         savedLoad.ratio, 1.2, QStringLiteral("load %1 ms").arg(savedLoad.peerMs, 0, 'f', 1)},
        {QStringLiteral("search to row painted, 1,000,000, median"), Bench::median(times), QStringLiteral("ms"), 0,
         6, {}},
        {QStringLiteral("search to row painted, 1,000,000, 95th pct"), p95, QStringLiteral("ms"), 0, 8, {}},
        {QStringLiteral("review (Shift+F7), longest stretch without events"),
         *std::max_element(reviewStalls.begin(), reviewStalls.end()), QStringLiteral("ms"), 0, 30,
         QStringLiteral("worst of %1 openings").arg(reviewStalls.size())},
        {QStringLiteral("save (Сохранить), longest stretch without events"), *std::max_element(stalls.begin(), stalls.end()),
         QStringLiteral("ms"), 0, 30, QStringLiteral("worst of %1 saves").arg(stalls.size())},
        {QStringLiteral("  memory the saves keep"), kept / 1e6, QStringLiteral("MB"), kept / fileBytes, 0.2,
         QStringLiteral("file %1 MB").arg(fileBytes / 1e6, 0, 'f', 1)},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("window", windowFigures);
