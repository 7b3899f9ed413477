// Finding the words with more than one pronunciation at 1,000,000 rows,
// beside sort -u on the same file, and the longest stretch without events in
// the window from Shift+F7 until their review is shown.

#include "Bench.h"

#include "ConflictGroups.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "Form1.h"
#include "SpeechEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class QuietEngine final : public SpeechEngine
{
public:
    void SelectVoice(const QString &) override {}
    void Speak(const QString &) override {}
    void StopAudio() override {}
    void ReleaseEngine() override {}
};

class NoDialogs final : public Dialogs
{
public:
    void message(QWidget *, const QString &, const QString &, Icon) override {}
    bool question(QWidget *, const QString &, const QString &) override { return true; }
    std::optional<QString> openFileName(QWidget *, const FileRequest &) override { return {}; }
    std::optional<QString> saveFileName(QWidget *, const FileRequest &) override { return {}; }
};

/// The words of @p list with more than one pronunciation, counted plainly.
qsizetype plainCount(const EntryList &list)
{
    QHash<QString, QString> first;
    QSet<QString> words;
    for (int pos = 1; pos <= list.Count(); ++pos) {
        const auto it = first.constFind(list.Word(pos));
        if (it == first.cend())
            first.insert(list.Word(pos), list.Pron(pos));
        else if (*it != list.Pron(pos))
            words.insert(list.Word(pos));
    }
    return words.size();
}

/// From Shift+F7 until the review is shown and painted: the longest the
/// window's thread goes without handling events, told by a timer due every
/// millisecond.
double openStallMs(Form1 &form)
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
    form.reviewConflicts();
    QElapsedTimer timer;
    timer.start();
    while (!form.conflictReview() || !form.conflictReview()->isVisible()) {
        if (timer.elapsed() > 60000)
            qFatal("the review did not open: %s", qPrintable(form.statusText()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    form.conflictReview()->repaint();
    longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
    form.conflictReview()->close();
    QCoreApplication::processEvents();
    return longest;
}

std::vector<Bench::Figure> conflictFigures(Bench::Context &context)
{
    const QString file = context.dictionary(1000000);
    QuietEngine engine;
    NoDialogs dialogs;
    QTemporaryDir appDir;
    Form1 form(engine, dialogs, appDir.path());
    form.show();
    QApplication::processEvents();
    DictionaryFile::Error error;
    if (DictionaryFile::load(file, form.entryList(), &error) < 0)
        qFatal("cannot read the generated dictionary: %s", qPrintable(error.message));
    const EntryTable &rows = form.entryList().rows();

    // The figure means nothing unless every such word is found.
    const auto found = ConflictGroups::find(rows);
    const qsizetype expected = plainCount(form.entryList());
    if (!found || qsizetype(found->size()) != expected)
        qFatal("found %lld words with more than one pronunciation, the file holds %lld",
               found ? qlonglong(found->size()) : -1LL, qlonglong(expected));

    const double find = Bench::medianMs(context.runs, [&] { const auto groups = ConflictGroups::find(rows); });
    const double base = Bench::shellMedianMs(
        context.runs, QStringLiteral("LC_ALL=C sort -u %1 > /dev/null").arg(Bench::quote(file)));
    std::vector<double> stalls;
    for (int i = 0; i < context.runs; ++i)
        stalls.push_back(openStallMs(form));
    return {
        {QStringLiteral("words with two pronunciations found, 1,000,000 (%1 words)").arg(expected), find,
         QStringLiteral("ms"), find / base, 0.1, QStringLiteral("sort -u %1 ms").arg(base, 0, 'f', 1)},
        {QStringLiteral("  review (Shift+F7), longest stretch without events"),
         *std::max_element(stalls.begin(), stalls.end()), QStringLiteral("ms"), 0, 30,
         QStringLiteral("worst of %1 openings").arg(stalls.size())},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("conflicts", conflictFigures);
