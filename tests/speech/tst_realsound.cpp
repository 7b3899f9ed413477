// The engine heard through a real sound server: a private PulseAudio with a
// null sink whose monitor is recorded, the engine playing through its own
// QtAudioOutput, alone and behind the window's listening controls.

#include "Controls.h"
#include "DictionaryFile.h"
#include "EspeakSpeechEngine.h"
#include "Exchange.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "ImportDialog.h"
#include "PrivatePulse.h"
#include "QtAudioOutput.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <mutex>
#include <optional>

namespace {

constexpr int kWaitMs = 20000;

/// The real output, keeping a copy of the PCM it is given.
class TeeAudioOutput final : public AudioOutput
{
public:
    TeeAudioOutput()
    {
        m_inner.setLostHandler([this] { reportLost(); });
    }

    bool begin(int sampleRate) override { return m_inner.begin(sampleRate); }

    void write(const qint16 *samples, qsizetype count) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), samples, samples + count);
        }
        m_inner.write(samples, count);
    }

    void finish() override { m_inner.finish(); }
    void discard() override { m_inner.discard(); }

    /// Samples produced so far.
    qsizetype produced() const
    {
        const std::lock_guard lock(m_mutex);
        return qsizetype(m_samples.size());
    }

    /// One past the last loud sample produced from @p from on, counted from
    /// @p from; 0 when none is loud.
    qsizetype loudEndAfter(qsizetype from) const
    {
        const std::lock_guard lock(m_mutex);
        for (qsizetype i = qsizetype(m_samples.size()); i-- > from;) {
            if (std::abs(int(m_samples[std::size_t(i)])) > SinkRecorder::kLoud)
                return i + 1 - from;
        }
        return 0;
    }

    /// Loud 10 ms windows in what the engine produced.
    int loudWindows() const
    {
        const std::lock_guard lock(m_mutex);
        return countLoudWindows([this](qsizetype i) { return m_samples[std::size_t(i)]; }, qsizetype(m_samples.size()));
    }

    /// The loud stretch of what the engine produced from @p from on, in samples.
    qsizetype loudLength(qsizetype from = 0) const
    {
        const std::lock_guard lock(m_mutex);
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = from; i < qsizetype(m_samples.size()); ++i) {
            if (std::abs(int(m_samples[std::size_t(i)])) > SinkRecorder::kLoud) {
                if (first < 0)
                    first = i;
                last = i + 1;
            }
        }
        return first < 0 ? 0 : last - first;
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_samples.clear();
    }

    template<typename At>
    static int countLoudWindows(At at, qsizetype size)
    {
        constexpr qsizetype window = PrivatePulse::rate / 100;
        int loud = 0;
        for (qsizetype w = 0; w + window <= size; w += window) {
            for (qsizetype i = w; i < w + window; ++i) {
                if (std::abs(int(at(i))) > SinkRecorder::kLoud) {
                    ++loud;
                    break;
                }
            }
        }
        return loud;
    }

private:
    QtAudioOutput m_inner;
    mutable std::mutex m_mutex;
    std::vector<qint16> m_samples;
};

QString longText()
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("Над рекой стоял старый деревянный дом с высокой крышей. ");
    return text;
}

} // namespace

class TestRealSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speechIsHeardInFull();
    void stopSilencesTheSink();
    void twoListensDoNotOverlap();
    void wordsKeepTheirLength();
    void listeningInTheWindow_data();
    void listeningInTheWindow();
    void serverGoingAwayAndBack();

private:
    UtteranceReport waitReport();

    PrivatePulse m_pulse;
    QTemporaryDir m_dir;
    TeeAudioOutput *m_audio = nullptr;
    std::unique_ptr<EspeakSpeechEngine> m_engine;
    std::unique_ptr<SinkRecorder> m_recorder;
    QList<UtteranceReport> m_reports;
    QStringList m_status;
};

void TestRealSound::initTestCase()
{
    QVERIFY2(m_pulse.valid(), "pulseaudio is not installed");
    m_pulse.useInThisProcess();
    QVERIFY(m_pulse.start());
    QVERIFY(m_dir.isValid());
    // One engine for the whole run, as in the program: Qt's sound server
    // connection lives as long as the process.
    auto audio = std::make_unique<TeeAudioOutput>();
    m_audio = audio.get();
    m_engine = std::make_unique<EspeakSpeechEngine>(m_dir.filePath(QStringLiteral("exc_rus.txt")), std::move(audio));
    m_engine->SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    connect(m_engine.get(), &EspeakSpeechEngine::utteranceFinished, this,
            [this](const UtteranceReport &r) { m_reports.append(r); });
    connect(m_engine.get(), &EspeakSpeechEngine::statusMessage, this, [this](const QString &t) { m_status.append(t); });
}

void TestRealSound::init()
{
    m_reports.clear();
    m_status.clear();
    m_audio->clear();
    m_recorder = std::make_unique<SinkRecorder>(m_pulse.environment());
    QVERIFY(m_recorder->started());
}

void TestRealSound::cleanup()
{
    m_engine->StopAudio();
    m_recorder.reset();
}

UtteranceReport TestRealSound::waitReport()
{
    const qsizetype before = m_reports.size();
    if (!QTest::qWaitFor([&] { return m_reports.size() > before; }, kWaitMs))
        return {};
    return m_reports.back();
}

void TestRealSound::speechIsHeardInFull()
{
    const qsizetype from = m_recorder->read();
    m_engine->Speak(QStringLiteral("<Молоко, хлеб и масло.>"));
    QVERIFY(waitReport().samples > 0);
    QVERIFY(m_recorder->waitQuiet(from, 300, kWaitMs));
    const auto [first, last] = m_recorder->loudSpan(from);
    const qsizetype produced = m_audio->loudLength();
    QVERIFY(produced > PrivatePulse::rate / 2);
    QVERIFY2(std::abs((last - first) - produced) <= produced / 10,
             qPrintable(QStringLiteral("heard %1 samples of sound, produced %2").arg(last - first).arg(produced)));
    QVERIFY(m_status.isEmpty());
}

void TestRealSound::stopSilencesTheSink()
{
    const qsizetype from = m_recorder->read();
    m_engine->Speak(longText());
    // Well into the speech: half a second heard.
    QVERIFY(QTest::qWaitFor([&] {
        const auto [first, last] = m_recorder->loudSpan(from);
        return first >= 0 && last - first > PrivatePulse::rate / 2;
    }, kWaitMs));
    const qsizetype atStop = m_recorder->read();
    m_engine->StopAudio();
    // 700 ms more of the sink recorded.
    QVERIFY(waitUntil([&] { return m_recorder->read() - atStop > PrivatePulse::rate * 7 / 10; }, kWaitMs));
    const auto [first, last] = m_recorder->loudSpan(from);
    // What was recorded by the stop was played before it, so this bounds the
    // time from the stop to silence from above. The budget, 50 ms, is the
    // bench's; here the bound only has to tell a stop from none under load.
    const double afterStopMs = 1000.0 * double(last - atStop) / PrivatePulse::rate;
    QVERIFY2(afterStopMs <= 250, qPrintable(QStringLiteral("sound went on %1 ms after the stop").arg(afterStopMs)));
    QVERIFY(m_recorder->read() - last > PrivatePulse::rate / 2);
}

void TestRealSound::twoListensDoNotOverlap()
{
    const qsizetype from = m_recorder->read();
    m_engine->Speak(QStringLiteral("<Молоко, хлеб и масло.>"));
    m_engine->Speak(QStringLiteral("<Над рекой стоял старый дом.>"));
    waitReport();
    if (m_reports.size() < 2)
        waitReport();
    QCOMPARE(m_reports.size(), 2);
    QVERIFY(m_recorder->waitQuiet(from, 500, kWaitMs));
    const qsizetype end = m_recorder->read();
    const int heard = TeeAudioOutput::countLoudWindows([&](qsizetype i) { return m_recorder->at(from + i); }, end - from);
    const int produced = m_audio->loudWindows();
    // Played over each other, the two would fill fewer windows than they hold.
    QVERIFY2(std::abs(heard - produced) <= produced / 10,
             qPrintable(QStringLiteral("%1 loud windows heard, %2 produced").arg(heard).arg(produced)));
}

void TestRealSound::listeningInTheWindow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("afterLongListen");

    // The paths that stop what is heard before they speak, right into a long listen…
    QTest::newRow("Command15") << "Command15" << true;
    QTest::newRow("row click, auto speech") << "row" << true;
    QTest::newRow("Command11, then Command3") << "Command11" << true;
    // …and the others, from quiet.
    QTest::newRow("Command3") << "Command3" << false;
    QTest::newRow("Command8") << "Command8" << false;
    QTest::newRow("Enter in the search box") << "Enter" << false;
    QTest::newRow("arrow in the search box, auto speech") << "Down" << false;
    // The dialogs' own: an import's A and B, the conflict review's keys.
    QTest::newRow("import, HearOurs") << "HearOurs" << true;
    QTest::newRow("import, HearTheirs") << "HearTheirs" << true;
    QTest::newRow("import, HearTheirs quiet") << "HearTheirs" << false;
    QTest::newRow("conflict review, 2") << "review 2" << true;
    QTest::newRow("conflict review, 0 for all") << "review 0" << true;
    QTest::newRow("conflict review, F5 in its box") << "review F5" << false;
    // …and the first of them again, after every stop above.
    QTest::newRow("Command3 late") << "Command3" << false;
}

void TestRealSound::listeningInTheWindow()
{
    QFETCH(QString, path);
    QFETCH(bool, afterLongListen);
    using namespace Controls;

    const bool review = path.startsWith(u"review");
    // For the review, a word with two pronunciations to find.
    const EntryTable rows = review ? EntryTable{{QStringLiteral("дом"), QStringLiteral("<до<м>")},
                                                {QStringLiteral("дома"), QStringLiteral("<до<ма>")},
                                                {QStringLiteral("дома"), QStringLiteral("<дома<>")}}
                                   : EntryTable{{QStringLiteral("дом"), QStringLiteral("<до<м>")},
                                                {QStringLiteral("кот"), QStringLiteral("<ко<т>")}};
    const QString dictionary = m_dir.filePath(QStringLiteral("words.txt"));
    {
        QFile file(dictionary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*DictionaryFile::serialize(rows));
    }
    QTemporaryDir appDir;
    ScriptedDialogs dialogs;
    Form1 form(*m_engine, dialogs, appDir.path());
    form.show();
    QVERIFY(loadDictionary(form, dictionary));
    QCOMPARE(form.entryList().Count(), int(rows.size()));
    textBox(form, "Text4")->setText(QStringLiteral("дом"));
    textBox(form, "Text2")->setText(QStringLiteral("дом"));
    textBox(form, "Text3")->setText(QStringLiteral("до<м"));
    form.selitem(1);
    button(form, "Check1")->setChecked(path == u"row" || path == u"Down");

    if (afterLongListen) {
        // A long listen synthesized to its end and being heard.
        const qsizetype from = m_recorder->read();
        m_engine->Speak(longText());
        waitReport();
        QVERIFY(QTest::qWaitFor([&] { return m_recorder->loudSpan(from).first >= 0; }, kWaitMs));
    }

    // How long after @p act the new speech is first heard, in ms.
    const auto heardAfter = [&](const std::function<void()> &act) -> std::optional<double> {
        m_recorder->drain();
        const qsizetype producedBefore = m_audio->produced();
        const qsizetype heardFrom = m_recorder->read();
        act();
        if (!QTest::qWaitFor([&] { return m_audio->loudEndAfter(producedBefore) > 0; }, kWaitMs)
            || !m_recorder->waitQuiet(heardFrom, 500, kWaitMs))
            return std::nullopt;
        // The new speech ends where it ends in what was produced, so its start
        // is its last loud sample heard less its loud length.
        const qsizetype start = m_recorder->loudSpan(heardFrom).second - m_audio->loudEndAfter(producedBefore);
        return 1000.0 * double(start - heardFrom) / PrivatePulse::rate;
    };
    // A dialog just opened lays itself out while the long listen plays on:
    // its buttons are timed once it stands, as a user hears it and presses them.
    const auto settle = [] { QTest::qWait(500); };
    std::optional<double> lateMs;
    if (path.startsWith(u"Hear")) {
        // The window reads the file, compares it and opens its dry run on the
        // conflict: кот read as «ко́тик».
        const QString words = m_dir.filePath(QStringLiteral("import.txt"));
        QFile file(words);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("кот\tко\u0301тик\n").toUtf8());
        file.close();
        dialogs.choices = {int(std::find(Exchange::formats().begin(), Exchange::formats().end(), Exchange::Format::Acute)
                               - Exchange::formats().begin())};
        dialogs.files = {words};
        bool reviewed = false;
        dialogs.review = [&](ImportPlan &plan, const Dialogs::Listen &listen) {
            ImportDialog dialog(plan, words, listen, &form);
            dialog.show();
            settle();
            auto *hear = dialog.findChild<QPushButton *>(path);
            if (hear)
                lateMs = heardAfter([&] { hear->click(); });
            reviewed = true;
            return false;
        };
        button(form, "Command16")->click();
        QVERIFY(QTest::qWaitFor([&] { return reviewed; }, kWaitMs));
    } else if (review) {
        QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return form.conflictReview() != nullptr; }, kWaitMs));
        QWidget *dialog = form.conflictReview();
        settle();
        if (path == u"review F5") {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("ConflictEdit"));
            QVERIFY(edit);
            edit->setText(QStringLiteral("до<ма"));
            lateMs = heardAfter([&] { QTest::keyClick(edit, Qt::Key_F5); });
        } else {
            auto *prons = dialog->findChild<QWidget *>(QStringLiteral("ConflictProns"));
            QVERIFY(prons);
            lateMs = heardAfter([&] { QTest::keyClick(prons, path.endsWith(u'0') ? Qt::Key_0 : Qt::Key_2); });
        }
    } else {
        lateMs = heardAfter([&] {
            if (path == u"row") {
                QTableView *view = listView(form);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(form.entryList().index(1, 0)).center());
            } else if (path == u"Command11") {
                button(form, "Command11")->click();
                button(form, "Command3")->click();
            } else if (path == u"Enter" || path == u"Down") {
                textBox(form, "Text4")->setFocus();
                QTest::keyClick(textBox(form, "Text4"), path == u"Enter" ? Qt::Key_Return : Qt::Key_Down);
            } else {
                button(form, qPrintable(path))->click();
            }
        });
    }
    QVERIFY2(lateMs, "nothing was heard");
    // The budget, 50 ms, is the bench's; this bound tells a prompt start
    // from one that waits for a new stream, also under load.
    QVERIFY2(*lateMs <= 250, qPrintable(QStringLiteral("heard %1 ms after the click").arg(*lateMs)));
    m_engine->StopAudio();
}

void TestRealSound::wordsKeepTheirLength()
{
    // A listening session in brief: one word again and again, each heard out,
    // every other one followed by a stop as the window's listening controls do.
    for (int k = 0; k < 30; ++k) {
        m_recorder->drain();
        const qsizetype heardFrom = m_recorder->read();
        const qsizetype producedFrom = m_audio->produced();
        m_engine->Speak(QStringLiteral("до<м"));
        QVERIFY(waitReport().samples > 0);
        QVERIFY(m_recorder->waitQuiet(heardFrom, 300, kWaitMs));
        const auto [first, last] = m_recorder->loudSpan(heardFrom);
        const qsizetype produced = m_audio->loudLength(producedFrom);
        // Slowed, or played in pieces with gaps between, the word lasts longer.
        QVERIFY2(std::abs((last - first) - produced) <= produced / 20,
                 qPrintable(QStringLiteral("word %1: heard %2 samples of sound, produced %3")
                                .arg(k + 1)
                                .arg(last - first)
                                .arg(produced)));
        if (k % 2)
            m_engine->StopAudio();
    }
}

void TestRealSound::serverGoingAwayAndBack()
{
    const qsizetype from = m_recorder->read();
    m_engine->Speak(longText());
    QVERIFY(QTest::qWaitFor([&] { return m_recorder->loudSpan(from).first >= 0; }, kWaitMs));
    m_recorder.reset();
    m_pulse.kill();

    QVERIFY(QTest::qWaitFor([&] { return !m_status.isEmpty(); }, kWaitMs));
    // Listening goes on without sound and without a hang, and is not told again.
    m_engine->Speak(QStringLiteral("кот"));
    QVERIFY(waitReport().text == QStringLiteral("кот"));
    m_engine->Speak(QStringLiteral("пёс"));
    QVERIFY(waitReport().text == QStringLiteral("пёс"));
    // A message of either utterance came before its report, on the same thread.
    QCOMPARE(m_status, QStringList{EspeakSpeechEngine::noSoundMessage()});

    QVERIFY(m_pulse.start());
    m_recorder = std::make_unique<SinkRecorder>(m_pulse.environment());
    QVERIFY(m_recorder->started());
    const qsizetype back = m_recorder->read();
    // Qt reconnects to the server on its own schedule; speech is heard again within seconds.
    QVERIFY(QTest::qWaitFor([&] {
        m_engine->Speak(QStringLiteral("<молоко>"));
        waitReport();
        // A word's length of the sink recorded after its report.
        const qsizetype after = m_recorder->read();
        waitUntil([&] { return m_recorder->read() - after > PrivatePulse::rate * 3 / 10; }, kWaitMs);
        return m_recorder->loudSpan(back).first >= 0;
    }, kWaitMs));
    QCOMPARE(m_status.size(), 1);
}

QTEST_MAIN(TestRealSound)
#include "tst_realsound.moc"
