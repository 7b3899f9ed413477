// The reading window with the real engine, heard at a private PulseAudio
// null sink: the word highlighted is the word the sink plays.

#include "EspeakSpeechEngine.h"
#include "PrivatePulse.h"
#include "ReadingWindow.h"
#include "ScriptedDialogs.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestReadingSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void highlightIsTheWordHeard();

private:
    PrivatePulse m_pulse;
    QTemporaryDir m_dir;
};

namespace {

// The words, each its own sentence, so that the sink falls silent between them.
const QStringList kWords{"Раз", "Два", "Три", "Четыре", "Пять", "Шесть", "Семь", "Восемь", "Девять", "Десять"};

/// The loud stretches of the recording, as [first, end) samples, joined
/// across gaps shorter than @p gapMs.
std::vector<std::pair<qsizetype, qsizetype>> loudStretches(SinkRecorder &rec, int gapMs)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    const qsizetype n = rec.read();
    const qsizetype gap = qsizetype(PrivatePulse::rate) * gapMs / 1000;
    for (qsizetype i = 0; i < n; ++i) {
        if (std::abs(int(rec.at(i))) <= SinkRecorder::kLoud)
            continue;
        if (!out.empty() && i - out.back().second < gap)
            out.back().second = i + 1;
        else
            out.push_back({i, i + 1});
    }
    return out;
}

} // namespace

void TestReadingSound::initTestCase()
{
    QVERIFY2(m_pulse.valid(), "pulseaudio is not installed");
    m_pulse.useInThisProcess();
    QVERIFY(m_pulse.start());
    QVERIFY(m_dir.isValid());
}

void TestReadingSound::highlightIsTheWordHeard()
{
    EspeakSpeechEngine engine(m_dir.filePath(QStringLiteral("exc_rus.txt")));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    ScriptedDialogs dialogs;
    ReadingWindow window(engine, dialogs);
    window.show();
    auto *text = window.findChild<QPlainTextEdit *>(QStringLiteral("ReadingText"));
    text->setPlainText(kWords.join(QStringLiteral(". ")) + u'.');

    SinkRecorder rec(m_pulse.environment());
    QVERIFY(rec.started());
    const qsizetype startedAt = rec.read();

    // Each change of the highlight, with the recording's length at that moment.
    struct Seen
    {
        QString word;
        qsizetype at;
    };
    std::vector<Seen> seen;
    window.read();
    const bool done = waitUntil(
        [&] {
            const auto [begin, end] = window.highlighted();
            const QString word = begin < 0 ? QString() : text->toPlainText().mid(begin, end - begin);
            if (!word.isEmpty() && (seen.empty() || seen.back().word != word))
                seen.push_back({word, rec.read()});
            return window.state() == ReadingWindow::State::Idle;
        },
        60000);
    QVERIFY(done);
    QVERIFY(rec.waitQuiet(startedAt, 300, 10000));

    std::vector<QString> words;
    for (const Seen &s : seen)
        words.push_back(s.word);
    QCOMPARE(QStringList(words.begin(), words.end()), kWords);

    // The sink's words: the loud stretches after the reading began.
    auto stretches = loudStretches(rec, 120);
    stretches.erase(std::remove_if(stretches.begin(), stretches.end(), [&](const auto &s) { return s.first < startedAt; }),
                    stretches.end());
    QCOMPARE(qsizetype(stretches.size()), kWords.size());

    // At each change the sink plays that word, or the one next to it.
    std::vector<double> lagsMs;
    for (std::size_t k = 0; k < seen.size(); ++k) {
        const qsizetype at = seen[k].at;
        // The word playing then: the last that had begun.
        const auto playing = std::upper_bound(stretches.begin(), stretches.end(), at,
                                              [](qsizetype v, const auto &s) { return v < s.first; });
        const auto heard = qsizetype(playing - stretches.begin()) - 1;
        QVERIFY2(std::abs(heard - qsizetype(k)) <= 1,
                 qPrintable(QStringLiteral("«%1» shown while word %2 played").arg(seen[k].word).arg(heard)));
        lagsMs.push_back(double(at - stretches[k].first) * 1000.0 / PrivatePulse::rate);
    }
    std::sort(lagsMs.begin(), lagsMs.end());
    qInfo("highlight after the sink began the word: median %.0f ms, from %.0f to %.0f ms", lagsMs[lagsMs.size() / 2],
          lagsMs.front(), lagsMs.back());
}

QTEST_MAIN(TestReadingSound)
#include "tst_readingsound.moc"
