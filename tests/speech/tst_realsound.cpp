// The engine heard through a real sound server: a private PulseAudio with a
// null sink whose monitor is recorded, the engine playing through its own
// QtAudioOutput.

#include "EspeakSpeechEngine.h"
#include "PrivatePulse.h"
#include "QtAudioOutput.h"

#include <QSignalSpy>
#include <QTest>

#include <mutex>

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

    /// Loud 10 ms windows in what the engine produced.
    int loudWindows() const
    {
        const std::lock_guard lock(m_mutex);
        return countLoudWindows([this](qsizetype i) { return m_samples[std::size_t(i)]; }, qsizetype(m_samples.size()));
    }

    /// The loud stretch of what the engine produced, in samples.
    qsizetype loudLength() const
    {
        const std::lock_guard lock(m_mutex);
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < qsizetype(m_samples.size()); ++i) {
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

QTEST_GUILESS_MAIN(TestRealSound)
#include "tst_realsound.moc"
