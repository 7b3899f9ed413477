// Where the voice is: eSpeak NG's word events led back to the text given.

#include "CapturingAudioOutput.h"
#include "DictionaryFile.h"
#include "EspeakSpeechEngine.h"
#include "SourceMap.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

class TestSpokenWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void espeakPositionsCountCharacters_data();
    void espeakPositionsCountCharacters();
    void wholeWords_data();
    void wholeWords();
    void mapsChain();

    void marksNameTheWords_data();
    void marksNameTheWords();
    void marksAdvanceWithTheSound();
    void overlayStandsInForTheFile();
    void stoppedUtteranceTellsNothingMore();

private:
    /// Speaks @p text watched and returns the words its marks name, up to its end mark.
    QStringList wordsOf(EspeakSpeechEngine &engine, const QString &text, QList<SpeechEngine::Mark> *marks = nullptr);
    void writeExceptions(const std::vector<Entry> &entries);

    QTemporaryDir m_dir;
    QString m_exceptions;
    std::mutex m_mutex;
    QList<SpeechEngine::Mark> m_marks;
};

namespace {

constexpr int kHangGuardMs = 120000;

} // namespace

void TestSpokenWords::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_exceptions = m_dir.filePath(QStringLiteral("exc_rus.txt"));
}

void TestSpokenWords::espeakPositionsCountCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("word");
    // Positions as eSpeak NG 1.51 gives them for these inputs: 1-based
    // characters, so Cyrillic (two UTF-8 bytes a letter) is no further on.
    QTest::newRow("latin") << "ab cd" << 4 << 2 << "cd";
    QTest::newRow("cyrillic") << "Мама мыла раму." << 6 << 4 << "мыла";
    QTest::newRow("first") << "Мама мыла раму." << 1 << 4 << "Мама";
    QTest::newRow("after a character outside the BMP") << "мыла 😀 раму" << 8 << 4 << "раму";
    QTest::newRow("past the end") << "кот" << 9 << 3 << "";
}

void TestSpokenWords::espeakPositionsCountCharacters()
{
    QFETCH(QString, input);
    QFETCH(int, position);
    QFETCH(int, length);
    QFETCH(QString, word);
    const auto [begin, end] = espeakWordSpan(input, position, length);
    QCOMPARE(input.mid(begin, end - begin), word);
}

void TestSpokenWords::wholeWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("words");
    QTest::newRow("inside a word") << "Мама мыла раму." << 6 << 7 << "мыла";
    QTest::newRow("punctuation trimmed") << "Мама мыла раму." << 9 << 15 << "раму";
    QTest::newRow("two words") << "new york city" << 2 << 6 << "new york";
    QTest::newRow("spaces only") << "кот  пёс" << 3 << 5 << "";
    QTest::newRow("clamped") << "кот" << -4 << 40 << "кот";
}

void TestSpokenWords::wholeWords()
{
    QFETCH(QString, text);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, words);
    const auto [b, e] = ::wholeWords(text, begin, end);
    QCOMPARE(text.mid(b, e - b), words);
}

void TestSpokenWords::mapsChain()
{
    // A reading of five units made from the three of "кот" at 4..7, then the
    // input built from it with a space before.
    SourceMap reading;
    for (int i = 0; i < 4; ++i)
        reading.push(i);
    reading.pushSpread(4, 7, 5);
    QCOMPARE(reading.at(4), 4);
    QCOMPARE(reading.at(8), 6);
    SourceMap input;
    input.push(0);
    for (int i = 0; i < reading.size(); ++i)
        input.push(i);
    const SourceMap chained = input.through(reading);
    QCOMPARE(chained.span(5, 10), std::make_pair(qsizetype(4), qsizetype(7)));
    QCOMPARE(chained.at(chained.size()), 7);
}

void TestSpokenWords::writeExceptions(const std::vector<Entry> &entries)
{
    const auto bytes = DictionaryFile::serialize(entries, nullptr);
    QVERIFY(bytes);
    QFile file(m_exceptions);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(*bytes), bytes->size());
}

QStringList TestSpokenWords::wordsOf(EspeakSpeechEngine &engine, const QString &text, QList<SpeechEngine::Mark> *marks)
{
    {
        const std::lock_guard lock(m_mutex);
        m_marks.clear();
    }
    engine.setMarkHandler([this](const SpeechEngine::Mark &m) {
        const std::lock_guard lock(m_mutex);
        m_marks.append(m);
    });
    const quint64 utterance = engine.speakWatched(text);
    const bool ended = QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(m_mutex);
            return !m_marks.isEmpty() && m_marks.back().isEnd();
        },
        kHangGuardMs);
    if (!ended)
        return {QStringLiteral("no end mark")};
    const std::lock_guard lock(m_mutex);
    QStringList words;
    for (const SpeechEngine::Mark &m : std::as_const(m_marks)) {
        if (m.utterance != utterance)
            words << QStringLiteral("mark of utterance %1").arg(m.utterance);
        else if (!m.isEnd())
            words << text.mid(m.begin, m.end - m.begin);
    }
    if (marks)
        *marks = m_marks;
    return words;
}

void TestSpokenWords::marksNameTheWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("plain") << "Мама мыла раму." << QStringList{"Мама", "мыла", "раму"};
    QTest::newRow("two sentences") << "Кот спит. Пёс лает!" << QStringList{"Кот", "спит", "Пёс", "лает"};
    // The exception for "замок" and the stress mark turn both into phoneme input.
    QTest::newRow("exception and stress mark") << "Старый замок и му<ка." << QStringList{"Старый", "замок", "и", "му<ка"};
    QTest::newRow("markup in brackets") << "Это <слово> здесь" << QStringList{"Это", "слово", "здесь"};
    QTest::newRow("emoji before") << "😀 кот" << QStringList{"кот"};
}

void TestSpokenWords::marksNameTheWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    writeExceptions({{QStringLiteral("замок"), QStringLiteral("<за<мок> /i")}});
    EspeakSpeechEngine engine(m_exceptions, std::make_unique<CapturingAudioOutput>());
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    QStringList heard = wordsOf(engine, text);
    // A word eSpeak NG reads in parts (an emoji's name) may be told twice in a row.
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    QCOMPARE(heard, words);
}

void TestSpokenWords::marksAdvanceWithTheSound()
{
    auto audio = std::make_unique<CapturingAudioOutput>();
    CapturingAudioOutput *pcm = audio.get();
    EspeakSpeechEngine engine(m_exceptions, std::move(audio));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    QList<SpeechEngine::Mark> first;
    QCOMPARE(wordsOf(engine, QStringLiteral("Один два три."), &first).size(), 3);
    QList<SpeechEngine::Mark> second;
    QCOMPARE(wordsOf(engine, QStringLiteral("Четыре пять."), &second).size(), 2);
    // Samples count the output's stream: each word later than the one
    // before, the end at the last sample given, the next utterance after it.
    for (const auto *marks : {&first, &second}) {
        for (qsizetype i = 1; i < marks->size(); ++i)
            QVERIFY2(marks->at(i).sample > marks->at(i - 1).sample, qPrintable(QString::number(i)));
    }
    QCOMPARE(second.back().sample, pcm->sampleCount());
    QVERIFY(second.front().sample >= first.back().sample);
    // A word starts well inside its utterance: not at its first sample, not past its end.
    QVERIFY(first.at(1).sample > first.front().sample + pcm->sampleRate() / 20);
}

void TestSpokenWords::overlayStandsInForTheFile()
{
    writeExceptions({{QStringLiteral("кот"), QStringLiteral("<пёс>")}, {QStringLiteral("дом"), QStringLiteral("<кот>")}});
    auto audio = std::make_unique<CapturingAudioOutput>();
    EspeakSpeechEngine engine(m_exceptions, std::move(audio));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    engine.setPhonemeTrace(true);
    QList<UtteranceReport> reports;
    connect(&engine, &EspeakSpeechEngine::utteranceFinished, this, [&](const UtteranceReport &r) { reports << r; });
    const auto phonemes = [&](const QString &text) {
        const qsizetype before = reports.size();
        engine.Speak(text);
        return QTest::qWaitFor([&] { return reports.size() > before; }, kHangGuardMs) ? reports.back().phonemes
                                                                                       : QString();
    };
    const QString dog = phonemes(QStringLiteral("<пёс>"));
    const QString mouse = phonemes(QStringLiteral("<мышь>"));
    const QString cat = phonemes(QStringLiteral("<кот>"));
    QCOMPARE(phonemes(QStringLiteral("кот")), dog);

    // The list's rows under "кот" replace the file's; "дом" stays the file's.
    ExceptionsOverlay overlay;
    overlay.setRows(QStringLiteral("кот"), {{QStringLiteral("Кот"), QStringLiteral("<мышь> /i")}});
    engine.setOverlay(overlay);
    QCOMPARE(phonemes(QStringLiteral("кот")), mouse);
    QCOMPARE(phonemes(QStringLiteral("дом")), cat);
    // A release reads the file again and keeps the overlay.
    engine.ReleaseEngine();
    QCOMPARE(phonemes(QStringLiteral("кот")), mouse);

    // No rows left under a key: the file's entry is gone too.
    overlay.setRows(QStringLiteral("кот"), {});
    engine.setOverlay(overlay);
    QCOMPARE(phonemes(QStringLiteral("кот")), cat);
    engine.setOverlay({});
    QCOMPARE(phonemes(QStringLiteral("кот")), dog);
}

void TestSpokenWords::stoppedUtteranceTellsNothingMore()
{
    EspeakSpeechEngine engine(m_exceptions, std::make_unique<CapturingAudioOutput>());
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    engine.setMarkHandler([this](const SpeechEngine::Mark &m) {
        const std::lock_guard lock(m_mutex);
        m_marks.append(m);
    });
    {
        const std::lock_guard lock(m_mutex);
        m_marks.clear();
    }
    const quint64 cut = engine.speakWatched(QString(QStringLiteral("Раз два три четыре пять. ")).repeated(40));
    QVERIFY(QTest::qWaitFor([&] {
        const std::lock_guard lock(m_mutex);
        return !m_marks.isEmpty();
    }, kHangGuardMs));
    engine.StopAudio();
    const quint64 next = engine.speakWatched(QStringLiteral("Кот."));
    QVERIFY(QTest::qWaitFor([&] {
        const std::lock_guard lock(m_mutex);
        return !m_marks.isEmpty() && m_marks.back().isEnd();
    }, kHangGuardMs));
    const std::lock_guard lock(m_mutex);
    // After the first mark of the next utterance, none of the one cut off, and no end of it.
    const auto firstNext = std::find_if(m_marks.begin(), m_marks.end(), [&](const auto &m) { return m.utterance == next; });
    QVERIFY(firstNext != m_marks.end());
    QVERIFY(std::none_of(firstNext, m_marks.end(), [&](const auto &m) { return m.utterance == cut; }));
    QVERIFY(std::none_of(m_marks.begin(), m_marks.end(), [&](const auto &m) { return m.utterance == cut && m.isEnd(); }));
    // The stop itself is told, naming the last utterance it cuts off.
    QVERIFY(std::any_of(m_marks.begin(), firstNext, [&](const auto &m) { return m.cutOff && m.utterance == cut; }));
}

QTEST_GUILESS_MAIN(TestSpokenWords)
#include "tst_spokenwords.moc"
