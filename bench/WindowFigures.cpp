// From a search in the window to the selected row painted, at a million rows.

#include "Bench.h"

#include "DictionaryFile.h"
#include "EntryList.h"
#include "Form1.h"
#include "SpeechEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <random>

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
    std::optional<QString> openFileName(QWidget *, const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFileName(QWidget *, const FileRequest &) override { return std::nullopt; }
};

std::vector<Bench::Figure> windowFigures(Bench::Context &context)
{
    QuietEngine engine;
    NoDialogs dialogs;
    QTemporaryDir appDir;
    Form1 form(engine, dialogs, appDir.path());
    DictionaryFile::load(context.dictionary(1000000), form.entryList(), nullptr);
    form.show();
    QApplication::processEvents();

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
    const double median = times[times.size() / 2];
    const double p95 = times[times.size() * 95 / 100];
    return {
        {QStringLiteral("search to row painted, 1,000,000, median"), median, QStringLiteral("ms"), 0, 16, {}},
        {QStringLiteral("search to row painted, 1,000,000, 95th pct"), p95, QStringLiteral("ms"), 0, 0, {}},
    };
}

} // namespace

LEXOMAT_BENCH_FIGURES("window", windowFigures);
