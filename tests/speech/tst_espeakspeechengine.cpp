/*
 * Speaks texts through the real engine and judges the result by its reports: the phonemes, the
 * number of samples, and how many words were rebuilt or fell back. Before each row init removes
 * the exceptions file and makes a new engine whose audio goes to memory. The tests then call say,
 * which queues one text and runs events until a report comes in. A test that needs dictionary
 * entries writes the file and usually calls ReleaseEngine before it speaks, since a release makes
 * the engine read the file again. Stress is checked as the index of a vowel, counted from 0.
 */
#include "AppPaths.h"
#include "CapturingAudioOutput.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "Pronunciation.h"
#include "EspeakSpeechEngine.h"
#include "EspeakTextBuilder.h"
#include "SpeechMarkup.h"
#include "StressCheck.h"
#include "StressRebuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class TestEspeakSpeechEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stressAtEachVowel_data();
    void stressAtEachVowel();
    void stressEspeakAlreadyUses_data();
    void stressEspeakAlreadyUses();
    void marksDecideThePhoneticWord_data();
    void marksDecideThePhoneticWord();
    void longLinesAreSpoken_data();
    void longLinesAreSpoken();
    void pcmIsSpeech();
    void stopCutsOffAndDropsTheQueue();
    void releaseReadsTheExceptionsAgain();
    void sentencesSpokenAsOneText();
    void bigDictionaryRightAfterRelease();
    void userTextIsReadAsText_data();
    void userTextIsReadAsText();
    void unknownVoiceKeepsRussian();
    void noSoundOutputSaidOnce();
    void noDeviceWithQtAudio();
    void missingDataFolderGetsSample();
    void sampleEntriesHeardAsMarked_data();
    void sampleEntriesHeardAsMarked();
    void controlCharactersAreSpaces_data();
    void controlCharactersAreSpaces();

private:
    /// Speaks @p text and waits for its report (the wait only guards against a hang).
    UtteranceReport say(const QString &text);
    void writeExceptions(const std::vector<Entry> &entries);
    void makeEngine(std::unique_ptr<CapturingAudioOutput> audio = std::make_unique<CapturingAudioOutput>());

    // Lives as long as the test object, so the exceptions path stays the same while init removes
    // the file itself.
    QTemporaryDir m_dir;
    QString m_exceptions;
    // Owned by m_engine and valid only as long as that engine lives.
    CapturingAudioOutput *m_audio = nullptr;
    std::unique_ptr<EspeakSpeechEngine> m_engine;
    // Filled only while events run, in the order the reports arrive.
    QList<UtteranceReport> m_reports;
};

namespace {

// Two minutes; when they run out, say returns an empty report.
constexpr int kHangGuardMs = 120000;

// Words of two or three vowels, 24 in all. Some are real words under more than one stress, such as
// замок, and two contain ё, so stress is also tried away from the ё.
const QStringList s_words = {
    QStringLiteral("замок"), QStringLiteral("мука"), QStringLiteral("молоко"), QStringLiteral("слово"),
    QStringLiteral("хлопок"), QStringLiteral("писать"), QStringLiteral("атлас"), QStringLiteral("дорога"),
    QStringLiteral("берег"), QStringLiteral("ёлка"), QStringLiteral("вперёд"),
};

int vowelLetters(const QString &word)
{
    return int(std::count_if(word.begin(), word.end(), SpeechMarkup::isVowel));
}

/// @p word with "<" after its vowel number @p vowel.
QString marked(const QString &word, int vowel)
{
    QString out;
    // The vowel number counts from 0. For молоко and 1, the first о compares 0 and moves seen to
    // 1, the second о matches, and the result is моло<ко.
    int seen = 0;
    for (const QChar c : word) {
        out += c;
        if (SpeechMarkup::isVowel(c) && seen++ == vowel)
            out += u'<';
    }
    return out;
}

QStringList vowelPhonemes(const QString &phonemes)
{
    QStringList out;
    // Words are separated by spaces and phonemes by bars. With one separator for both, the vowels
    // of the whole text form a single list, and an index in it runs on across words.
    for (const QString &name : StressRebuilder::splitPhonemes(QString(phonemes).replace(u' ', u'|'))) {
        if (StressRebuilder::isVowelPhoneme(name))
            out.append(name);
    }
    return out;
}

} // namespace

void TestEspeakSpeechEngine::initTestCase()
{
    // Comes before any standard path is asked for: in test mode these paths lie under a qttest
    // folder, so missingDataFolderGetsSample deletes no data of the user.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_exceptions = m_dir.filePath(QStringLiteral("exc_rus.txt"));
}

// Qt Test calls this before every table row, not just every test function. The file goes before
// the engine is made, so an engine starts without exceptions.
void TestEspeakSpeechEngine::init()
{
    QFile::remove(m_exceptions);
    m_reports.clear();
    makeEngine();
}

void TestEspeakSpeechEngine::cleanup()
{
    // The engine owns the output that m_audio points to, so the pointer is cleared along with it.
    m_engine.reset();
    m_audio = nullptr;
}

void TestEspeakSpeechEngine::makeEngine(std::unique_ptr<CapturingAudioOutput> audio)
{
    m_engine.reset();
    // Taken before the move below, which leaves audio null.
    m_audio = audio.get();
    m_engine = std::make_unique<EspeakSpeechEngine>(m_exceptions, std::move(audio));
    // The tests compare report.phonemes, so the trace is on before the first text is spoken.
    m_engine->setPhonemeTrace(true);
    m_engine->SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    // Queued to this thread: the reports are read here.
    connect(m_engine.get(), &EspeakSpeechEngine::utteranceFinished, this,
            [this](const UtteranceReport &r) { m_reports.append(r); });
}

UtteranceReport TestEspeakSpeechEngine::say(const QString &text)
{
    // Counted before the text is queued, so reports of earlier texts do not end the wait.
    const qsizetype before = m_reports.size();
    m_engine->Speak(text);
    // The wait runs the event loop, which is what delivers the queued reports into m_reports.
    if (!QTest::qWaitFor([&] { return m_reports.size() > before; }, kHangGuardMs))
        return {};
    // The newest report is the one for this text as long as no other text is waiting.
    return m_reports.back();
}

// Rewrites the file in place, unlike a save that renames a new file over it;
// releaseReadsTheExceptionsAgain depends on the difference. A failed check leaves only this
// helper, and the calling test goes on.
void TestEspeakSpeechEngine::writeExceptions(const std::vector<Entry> &entries)
{
    const Result<QByteArray> bytes = DictionaryFile::serialize(entries);
    QVERIFY(bytes);
    QFile file(m_exceptions);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(*bytes), bytes->size());
}

void TestEspeakSpeechEngine::stressAtEachVowel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vowel");
    QTest::addColumn<int>("vowels");

    for (const QString &word : s_words) {
        // One pair of rows for each vowel, so the 24 vowels give 48 rows.
        for (int v = 0; v < vowelLetters(word); ++v) {
            const QString m = marked(word, v);
            QTest::addRow("%s", qPrintable(m)) << m << v << vowelLetters(word);
            // The same word in outer brackets, the form pronunciations have in the dictionary, as
            // in <за<мок>.
            QTest::addRow("<%s>", qPrintable(m)) << u'<' + m + u'>' << v << vowelLetters(word);
        }
    }
}

void TestEspeakSpeechEngine::stressAtEachVowel()
{
    QFETCH(QString, text);
    QFETCH(int, vowel);
    QFETCH(int, vowels);

    const UtteranceReport report = say(text);
    QCOMPARE(report.text, text);
    // A word that fell back is read as text and its mark may be lost, so this is checked before
    // the stress.
    QCOMPARE(report.fallbackWords, 0);
    const QStringList spoken = vowelPhonemes(report.phonemes);
    // Every vowel letter must give one vowel phoneme, or the indexes compared next would not refer
    // to the same vowels.
    QCOMPARE(spoken.size(), vowels);
    QCOMPARE(StressRebuilder::primaryStressIndex(spoken), vowel);
    // Reduced again around the new stress: full [o] is heard only under stress.
    for (int i = 0; i < spoken.size(); ++i) {
        // For мо<локо this covers the vowels at 1 and 2: neither may keep the full sound it could
        // have had under the engine's own stress.
        if (i != vowel)
            QVERIFY2(spoken[i] != u"o" && spoken[i] != u"8", qPrintable(report.phonemes));
    }
}

void TestEspeakSpeechEngine::stressEspeakAlreadyUses_data()
{
    QTest::addColumn<QString>("word");
    for (const QString &word : s_words)
        QTest::newRow(qPrintable(word)) << word;
}

// Asks the engine for the stress it chooses unaided, then marks that same vowel. The mark changes
// nothing, so the phonemes must be identical and no word may be rebuilt.
void TestEspeakSpeechEngine::stressEspeakAlreadyUses()
{
    QFETCH(QString, word);
    const UtteranceReport plain = say(word);
    const int stressed = StressRebuilder::primaryStressIndex(vowelPhonemes(plain.phonemes));
    // With -1, marked would add no mark at all and the comparison below would hold for the wrong
    // reason.
    QVERIFY(stressed >= 0);
    const UtteranceReport forced = say(marked(word, stressed));
    QCOMPARE(forced.phonemes, plain.phonemes);
    QCOMPARE(forced.rebuiltWords, 0);
    QCOMPARE(forced.fallbackWords, 0);
}

void TestEspeakSpeechEngine::marksDecideThePhoneticWord_data()
{
    QTest::addColumn<QString>("text");
    // Indexes of the vowels with primary stress, counted through the whole text and not word by
    // word.
    QTest::addColumn<QList<int>>("primaries");

    // A marked preposition or particle is stressed, and the word after it is not.
    QTest::newRow("на́ гору") << "на< гору" << QList<int>{0};
    QTest::newRow("на́ спину") << "на< спину" << QList<int>{0};
    QTest::newRow("на́ берег") << "на< берег" << QList<int>{0};
    QTest::newRow("за́ ногу") << "за< ногу" << QList<int>{0};
    QTest::newRow("по́ лесу") << "по< лесу" << QList<int>{0};
    QTest::newRow("не́ было") << "не< было" << QList<int>{0};
    // The vowels are о 0, о 1, ё 2, а 3, о 4 and у 5. Он and пошёл keep their own stress at 0 and
    // 2, на takes the marked one at 3, and гору has none.
    QTest::newRow("in a sentence") << "Он пошёл на< гору." << QList<int>{0, 2, 3};
    // Unmarked hyphen parts and leaning prepositions have no stress of their own.
    QTest::newRow("по-ру́сски") << "по-ру<сски" << QList<int>{1};
    QTest::newRow("из-за́") << "из-за<" << QList<int>{1};
    QTest::newRow("во-пе́рвых") << "во-пе<рвых" << QList<int>{1};
    QTest::newRow("Нью-Йо́рк") << "Нью-Йо<рк" << QList<int>{1};
    // The unmarked parts hold vowels 0 to 2 and add no stress; the marked е is the fifth vowel.
    QTest::newRow("Рио-де-Жане́йро") << "Рио-де-Жане<йро" << QList<int>{4};
    // Two marks but one primary stress: the mark in the last part wins, and the earlier one, at
    // index 1, is not primary.
    QTest::newRow("Йошка̀р-Ола́") << "Йошка<р-Ола<" << QList<int>{3};
    QTest::newRow("сѐверо-за́пад") << "се<веро-за<пад" << QList<int>{3};
    QTest::newRow("ру̀сско-англи́йский") << "ру<сско-англи<йский" << QList<int>{3};
    // A vowelless preposition is no letter name.
    QTest::newRow("к замку́") << "к замку<" << QList<int>{1};
    // Were к read as the name of the letter, its vowel would come first and push the marked а from
    // 0 to 1.
    QTest::newRow("к а́тласу") << "к а<тласу" << QList<int>{0};
    QTest::newRow("к окну́") << "к окну<" << QList<int>{1};
    QTest::newRow("не́ с кем") << "не< с кем" << QList<int>{0};
    QTest::newRow("не́ к кому") << "не< к кому" << QList<int>{0};
    QTest::newRow("не́ с чем") << "не< с чем" << QList<int>{0};
    // Across a quote or a bracket.
    QTest::newRow("на́ «гору»") << "на< «гору»" << QList<int>{0};
    QTest::newRow("на́ (гору)") << "на< (гору)" << QList<int>{0};
    // The о of до is 0 and the и is 1, so the marked а is 2 although a quote stands between the
    // words.
    QTest::newRow("до «свида́ния»") << "до «свида<ния»" << QList<int>{2};
    // Clitics lean on the marked word.
    QTest::newRow("пошла́ бы") << "пошла< бы" << QList<int>{1};
    QTest::newRow("пошла́ б") << "пошла< б" << QList<int>{1};
    QTest::newRow("мо́жно ли") << "мо<жно ли" << QList<int>{0};
    QTest::newRow("мо́жно ль") << "мо<жно ль" << QList<int>{0};
    QTest::newRow("где́ же") << "где< же" << QList<int>{0};
    QTest::newRow("где́ ж") << "где< ж" << QList<int>{0};
    QTest::newRow("не́ было бы") << "не< было бы" << QList<int>{0};
    QTest::newRow("я́-то") << "я<-то" << QList<int>{0};
    QTest::newRow("что́-нибудь") << "что<-нибудь" << QList<int>{0};
    QTest::newRow("кто́-либо") << "кто<-либо" << QList<int>{0};
    // The unmarked part comes first here and holds vowels 0 and 1.
    QTest::newRow("кое-кто́") << "кое-кто<" << QList<int>{2};
    // The two marks belong to separate groups and both stay primary, while дня at index 2 has no
    // stress.
    QTest::newRow("и́зо дня в де́нь") << "и<зо дня в де<нь" << QList<int>{0, 3};
    QTest::newRow("пе́ред домом") << "пе<ред домом" << QList<int>{0};
    QTest::newRow("сквозь сло́зы") << "сквозь сло<зы" << QList<int>{1};
    QTest::newRow("до свида́ния") << "до свида<ния" << QList<int>{2};
    QTest::newRow("бо́к о бо́к") << "бо<к о бо<к" << QList<int>{0, 2};
    // Other unmarked words keep their own stress.
    QTest::newRow("се́мь раз отме́рь") << "се<мь раз отме<рь" << QList<int>{0, 1, 3};
    QTest::newRow("наголо́") << "наголо<" << QList<int>{2};
}

void TestEspeakSpeechEngine::marksDecideThePhoneticWord()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, primaries);
    const UtteranceReport report = say(text);
    // Checked first, because a word read as text need not follow its marks.
    QCOMPARE(report.fallbackWords, 0);
    QCOMPARE(StressCheck::heard(report.phonemes).first, primaries);
}

void TestEspeakSpeechEngine::longLinesAreSpoken_data()
{
    QTest::addColumn<QString>("text");
    // Index of a vowel that must be among the primary stresses, counted through the whole line.
    QTest::addColumn<int>("markedVowel");

    // Joins the copies with the separator between them and none at the end, so the rows add their
    // own before the last word.
    const auto repeated = [](const char *word, int times, const char *between) {
        QStringList words;
        for (int i = 0; i < times; ++i)
            words.append(QString::fromUtf8(word));
        return words.join(QString::fromUtf8(between));
    };
    // As one phoneme word, each of these crashed eSpeak NG 1.51 or gave no sound.
    QTest::newRow("120 marked prepositions") << repeated("на<", 120, " ") + QStringLiteral(" гору") << 119;
    QTest::newRow("300 marked prepositions") << repeated("на<", 300, " ") + QStringLiteral(" гору") << 299;
    // The prepositions take indexes 0 to 145, which makes the marked о 146.
    QTest::newRow("146 prepositions before a marked word") << repeated("на", 146, " ") + QStringLiteral(" го<ру") << 146;
    QTest::newRow("a hyphen chain of 120 parts") << repeated("по", 120, "-") + QStringLiteral("-ру<сски") << 120;
    // The 150 unmarked syllables take 0 to 149; the marked one follows them.
    QTest::newRow("a marked word of 300 letters") << repeated("ба", 150, "") + QStringLiteral("ба<") << 150;
    QTest::newRow("enclitics after a marked word") << QStringLiteral("где<") + repeated(" же", 200, "") << 0;
}

void TestEspeakSpeechEngine::longLinesAreSpoken()
{
    QFETCH(QString, text);
    QFETCH(int, markedVowel);
    const UtteranceReport report = say(text);
    // More than one second of sound at 22,050 samples a second. It holds for every row, also where
    // words fell back to being read as text.
    QVERIFY2(report.samples > 22050, qPrintable(QString::number(report.samples)));
    // The mark is honoured where the word is not read as text.
    if (report.fallbackWords == 0)
        QVERIFY2(StressCheck::heard(report.phonemes).first.contains(markedVowel), qPrintable(report.phonemes.left(400)));
}

void TestEspeakSpeechEngine::pcmIsSpeech()
{
    const UtteranceReport word = say(QStringLiteral("<молоко>"));
    const std::vector<qint16> pcm = m_audio->samples();
    // The report counts exactly the samples that reached the output; the engine is new, so nothing
    // earlier is in the capture.
    QCOMPARE(qint64(pcm.size()), word.samples);
    QCOMPARE(m_audio->sampleRate(), 22050);
    // A three-syllable word: well over a fifth of a second, well under three.
    QVERIFY2(pcm.size() > 22050 / 5 && pcm.size() < 3 * 22050, qPrintable(QString::number(pcm.size())));
    // A sum of squares over thousands of samples would overflow an int.
    double energy = 0;
    int peak = 0;
    for (qint16 s : pcm) {
        energy += double(s) * s;
        peak = std::max(peak, std::abs(int(s)));
    }
    // The root mean square tells sustained sound from a lone click, which could pass the peak
    // check by itself.
    QVERIFY2(std::sqrt(energy / double(pcm.size())) > 300, "the samples are close to silence");
    QVERIFY(peak > 3000);

    const UtteranceReport sentence = say(QStringLiteral("<молоко, хлеб и масло>"));
    // Three content words must last clearly longer than the first alone, so speech does not end at
    // the comma.
    QVERIFY(sentence.samples > 2 * word.samples);
}

void TestEspeakSpeechEngine::stopCutsOffAndDropsTheQueue()
{
    // Long enough that the stop, however late it comes, finds it still being
    // synthesized: eSpeak NG makes its minutes in seconds.
    QString longText;
    for (int i = 0; i < 150; ++i)
        longText += QStringLiteral("Над рекой стоял старый деревянный дом с высокой крышей. ");
    // An undisturbed run gives the full length that the cut one is measured against.
    const UtteranceReport full = say(longText);
    QVERIFY(!full.stopped);
    // Both records start empty, so the counts at the end cover only the stopped text and what
    // follows it.
    m_audio->clear();
    m_reports.clear();

    m_engine->Speak(longText);
    m_engine->Speak(QStringLiteral("раз"));
    m_engine->Speak(QStringLiteral("два"));
    // Stops only once sound has come out, so the stop meets a text under way and not one still in
    // the queue.
    QVERIFY(QTest::qWaitFor([&] { return m_audio->sampleCount() > 0; }, kHangGuardMs));
    m_engine->StopAudio();
    const UtteranceReport next = say(QStringLiteral("три"));

    // The cut text and the one after the stop. The two texts waiting behind the long one are
    // dropped without a report.
    QCOMPARE(m_reports.size(), 2);
    const UtteranceReport &cut = m_reports.front();
    QCOMPARE(cut.text, longText);
    QVERIFY(cut.stopped);
    QVERIFY2(cut.samples < full.samples, qPrintable(QStringLiteral("%1 of %2").arg(cut.samples).arg(full.samples)));
    // Once the output was told to discard, nothing more of the old text may be written before the
    // next one begins.
    QCOMPARE(m_audio->leakedAfterDiscard(), 0);
    QCOMPARE(next.text, QStringLiteral("три"));
    QVERIFY(!next.stopped);
    QVERIFY(next.samples > 0);
    // The two reports account for every captured sample, so nothing of the dropped texts was
    // spoken.
    QCOMPARE(qint64(m_audio->sampleCount()), cut.samples + next.samples);
}

void TestEspeakSpeechEngine::releaseReadsTheExceptionsAgain()
{
    // The phonemes of three bracketed words serve as fingerprints: they tell later which
    // pronunciation an entry gave.
    const QString dog = say(QStringLiteral("<пёс>")).phonemes;
    const QString mouse = say(QStringLiteral("<мышь>")).phonemes;
    const QString cat = say(QStringLiteral("<кот>")).phonemes;
    // If these were equal, hearing the entry could not be told from ignoring it.
    QVERIFY(dog != mouse && dog != cat);

    // The file is read at a release; one renamed over it, as a save puts
    // it, waits for the next release.
    writeExceptions({{QStringLiteral("кот"), QStringLiteral("<пёс>")}});
    m_engine->ReleaseEngine();
    QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);
    // Writes to a temporary file and renames it over the old one at commit, so the file that was
    // read at the release keeps its bytes under no name.
    QSaveFile replacement(m_exceptions);
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write(*DictionaryFile::serialize({{QStringLiteral("кот"), QStringLiteral("<мышь>")}}));
    QVERIFY(replacement.commit());
    // No release has happened since the rename, so the earlier entry is still heard.
    QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);

    m_engine->StopAudio();
    m_engine->ReleaseEngine();
    QCOMPARE(say(QStringLiteral("кот")).phonemes, mouse);
    // Text in brackets is spoken as written, although the dictionary now has another pronunciation
    // for the same word.
    QCOMPARE(say(QStringLiteral("<кот>")).phonemes, cat);

    // One written in place cannot be read as it was: it is read again.
    writeExceptions({{QStringLiteral("кот"), QStringLiteral("<пёс>")}});
    // Heard without a release in between, unlike the renamed file above.
    QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);

    QVERIFY(QFile::remove(m_exceptions));
    m_engine->ReleaseEngine();
    // With no file, a release leaves the engine with its own pronunciation.
    QCOMPARE(say(QStringLiteral("кот")).phonemes, cat);

    // An empty file filled in place, too.
    QFile empty(m_exceptions);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    m_engine->ReleaseEngine();
    // An empty file is a dictionary without entries, not an error that keeps the old ones.
    QCOMPARE(say(QStringLiteral("кот")).phonemes, cat);
    writeExceptions({{QStringLiteral("кот"), QStringLiteral("<пёс>")}});
    QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);
}

void TestEspeakSpeechEngine::bigDictionaryRightAfterRelease()
{
    const QString dog = say(QStringLiteral("<пёс>")).phonemes;
    const QString cat = say(QStringLiteral("<кот>")).phonemes;
    // The entry last among 300,000: the word right after the release is looked
    // up by a scan of the file, the ones after it in the index.
    QByteArray bytes = DictGen::generate({300000, 5, 10, 0});
    // Appended after the generated entries, so a search from the start has to pass all of them.
    bytes += *DictionaryFile::serialize({{QStringLiteral("кот"), QStringLiteral("<пёс>")}});
    QFile file(m_exceptions);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closed so that all bytes are on disk before the release makes the engine read them.
    file.close();
    m_engine->StopAudio();
    m_engine->ReleaseEngine();
    QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);
    for (int i = 0; i < 20; ++i) {
        // The capital letter finds no entry, so the word is looked up as written. Alternating a
        // miss with a hit shows that neither answer is carried over to the next word.
        QCOMPARE(say(QStringLiteral("Кот")).phonemes, cat);
        QCOMPARE(say(QStringLiteral("кот")).phonemes, dog);
    }
}

void TestEspeakSpeechEngine::sentencesSpokenAsOneText()
{
    // Spoken a sentence at a time, a text sounds as its sentences one after another.
    const QStringList parts = {QStringLiteral("Над рекой стоял за<мок. "), QStringLiteral("Мука<! "),
                               QStringLiteral("Кто там?")};
    // Each sentence is spoken by itself first, and the sums are what the joined text has to match.
    QStringList phonemes;
    int rebuilt = 0;
    qint64 samples = 0;
    for (const QString &part : parts) {
        const UtteranceReport r = say(part);
        phonemes.append(r.phonemes);
        rebuilt += r.rebuiltWords;
        samples += r.samples;
    }
    // The two marked words, замок and мука; the unmarked ones are left as the engine speaks them.
    QCOMPARE(rebuilt, 2);
    const UtteranceReport whole = say(parts.join(QString()));
    // Reports separate words by a space, so the sentences are joined by one too.
    QCOMPARE(whole.phonemes, phonemes.join(u' '));
    QCOMPARE(whole.rebuiltWords, rebuilt);
    // eSpeak NG's pauses may round a few samples differently.
    QVERIFY2(qAbs(whole.samples - samples) < samples / 100, qPrintable(QString::number(whole.samples - samples)));
    QVERIFY(!whole.stopped);
}

void TestEspeakSpeechEngine::userTextIsReadAsText_data()
{
    QTest::addColumn<QString>("text");
    // Words whose phonemes must turn up somewhere in the report for the text.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("fromDictionary");

    // What would be spoken if the brackets or tags took effect is different
    // from the reference; read as text, the reference's phonemes are heard.
    QTest::newRow("phoneme brackets") << "[[кот]]" << "кот" << false;
    QTest::newRow("phoneme brackets, stressed") << "[[за<мок]]" << "за<мок" << false;
    QTest::newRow("phoneme brackets in brackets") << "<[[кот]]>" << "кот" << false;
    QTest::newRow("ssml tags") << "<say-as interpret-as=\"characters\">кот</say-as>" << "кот" << false;
    // Only the word after the tag is looked for, since it shows that the text went on past the
    // break.
    QTest::newRow("ssml break") << "кот<break time=\"3s\"/>пёс" << "пёс" << false;
    // Here the spoken text is a plain word, and the brackets come from its entry.
    QTest::newRow("phoneme brackets from the dictionary") << "пёс" << "кот" << true;
}

void TestEspeakSpeechEngine::userTextIsReadAsText()
{
    QFETCH(QString, text);
    QFETCH(QString, reference);
    QFETCH(bool, fromDictionary);

    if (fromDictionary) {
        // The outer pair is the dictionary's own notation; the square brackets inside it are the
        // part under test.
        writeExceptions({{QStringLiteral("пёс"), QStringLiteral("<[[кот]]>")}});
        m_engine->ReleaseEngine();
    }
    const QString expected = say(reference).phonemes;
    // Every string contains the empty one, so without this check the last comparison could not
    // fail.
    QVERIFY(!expected.isEmpty());
    const UtteranceReport report = say(text);
    // Contained rather than equal, because the characters of a tag may be spoken around the word.
    QVERIFY2(report.phonemes.contains(expected), qPrintable(report.phonemes));
}

// A voice name the engine does not take leaves the Russian voice in use. That holds for "en" too,
// although eSpeak NG has a language of that name.
void TestEspeakSpeechEngine::unknownVoiceKeepsRussian()
{
    const QString russian = say(QStringLiteral("кот")).phonemes;
    m_engine->SelectVoice(QStringLiteral("en"));
    QCOMPARE(say(QStringLiteral("кот")).phonemes, russian);
    m_engine->SelectVoice(QStringLiteral("English"));
    m_engine->SelectVoice(QStringLiteral("Vocalith Russian"));
    QCOMPARE(say(QStringLiteral("кот")).phonemes, russian);
}

void TestEspeakSpeechEngine::noSoundOutputSaidOnce()
{
    // Replaces the engine from init. The spy is made afterwards because it watches one particular
    // engine object.
    makeEngine(std::make_unique<CapturingAudioOutput>(false));
    QSignalSpy status(m_engine.get(), &EspeakSpeechEngine::statusMessage);
    // Synthesis goes on without a device, and the report still counts the samples made.
    QVERIFY(say(QStringLiteral("кот")).samples > 0);
    QVERIFY(say(QStringLiteral("пёс")).samples > 0);
    // One message for two texts: the user is not told again at every word.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.front().front().toString(), EspeakSpeechEngine::noSoundMessage());
}

void TestEspeakSpeechEngine::noDeviceWithQtAudio()
{
    // This machine has no sound card: the real output must say so and drop the audio.
    m_engine.reset();
    // Built without an output argument, so it uses its own and not the capturing one.
    EspeakSpeechEngine engine(m_exceptions);
    QStringList texts;
    connect(&engine, &EspeakSpeechEngine::statusMessage, this, [&](const QString &t) { texts.append(t); });
    // This engine is not connected to m_reports, so say cannot wait for it and the test counts its
    // reports.
    int finished = 0;
    connect(&engine, &EspeakSpeechEngine::utteranceFinished, this, [&](const UtteranceReport &) { ++finished; });
    engine.Speak(QStringLiteral("кот"));
    engine.Speak(QStringLiteral("пёс"));
    QVERIFY(QTest::qWaitFor([&] { return finished == 2; }, kHangGuardMs));
    QCOMPARE(texts, QStringList{EspeakSpeechEngine::noSoundMessage()});
}

void TestEspeakSpeechEngine::missingDataFolderGetsSample()
{
    const QString dataDir = AppPaths::engineDataDir();
    // Makes sure that test mode is on before the folder is deleted with all it holds.
    QVERIFY(dataDir.contains(QLatin1String("qttest")));
    QDir(dataDir).removeRecursively();
    const QString path = EspeakSpeechEngine::defaultExceptionsPath();
    QCOMPARE(path, dataDir + QStringLiteral("/exc_rus.txt"));

    // Making an engine writes nothing; seeding does, once.
    {
        EspeakSpeechEngine engine;
        // The inner block ends the engine first, so the check below covers its destruction as well
        // as its construction.
        QCOMPARE(engine.exceptionsPath(), path);
    }
    QVERIFY(!QFileInfo::exists(dataDir));
    QVERIFY(EspeakSpeechEngine::seedDataFolder());
    // Parsed as a dictionary first, then compared byte for byte with the built-in sample.
    const auto entries = DictionaryFile::read(path);
    QVERIFY(entries);
    QVERIFY(!entries->empty());
    QFile written(path);
    QFile sample(QStringLiteral(":/speech/exc_rus.txt"));
    QVERIFY(written.open(QIODevice::ReadOnly) && sample.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), sample.readAll());

    // An existing folder is left as it is, even without a dictionary in it.
    QVERIFY(QFile::remove(path));
    // False means nothing was written: the test is whether the folder exists, so a user who
    // deleted the dictionary does not get it back.
    QVERIFY(!EspeakSpeechEngine::seedDataFolder());
    QVERIFY(!QFile::exists(path));
    // Leaves no folder behind for later tests or the next run.
    QDir(dataDir).removeRecursively();
}

void TestEspeakSpeechEngine::sampleEntriesHeardAsMarked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pron");

    QFile sample(QStringLiteral(":/speech/exc_rus.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const std::vector<Entry> entries = DictionaryFile::parse(sample.readAll()).entries();
    // Guards against a missing or cut-off resource, which would give a short table that passes.
    QVERIFY(entries.size() > 100);
    QSet<QString> seen;
    for (const Entry &e : entries) {
        // A later entry for the same word is never heard: the first one wins.
        if (seen.contains(e.word))
            continue;
        seen.insert(e.word);
        // The word alone is spoken; the pronunciation only says which stress to expect.
        QTest::newRow(qPrintable(e.word)) << e.word << e.pron;
        // Text written with е for ё finds the entry too.
        if (e.word.contains(u'ё'))
            QTest::addRow("%s as е", qPrintable(e.word)) << QString(e.word).replace(u'ё', u'е') << e.pron;
    }
}

void TestEspeakSpeechEngine::sampleEntriesHeardAsMarked()
{
    QFETCH(QString, text);
    QFETCH(QString, pron);
    // QFile::copy does not overwrite, so this relies on init having removed the file of the row
    // before.
    QVERIFY(QFile::copy(QStringLiteral(":/speech/exc_rus.txt"), m_exceptions));
    m_engine->ReleaseEngine();

    const UtteranceReport report = say(text);
    // Turns the stored pronunciation into the stress pattern it asks for, in the same form that
    // heard derives from the phonemes.
    const auto asked = StressCheck::asked(SpeechMarkup::parseLiteral(UnpackPron(pron)));
    // An entry without a primary stress would make the comparison below say little.
    QVERIFY(!asked.first.isEmpty());
    // Compares both halves of the pair, where the tables above look only at the primary stresses.
    QVERIFY2(StressCheck::heard(report.phonemes) == asked, qPrintable(report.phonemes));
}

void TestEspeakSpeechEngine::controlCharactersAreSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromDictionary");

    // U+0001 is eSpeak NG's embedded-command escape: "\x01" "0S" would
    // silence everything after it, "\x01" "100A" change the volume.
    QTest::newRow("embedded command") << QStringLiteral("кот\x01" "0S пёс") << false;
    QTest::newRow("volume command") << QStringLiteral("кот \x01" "200A пёс") << false;
    QTest::newRow("NUL") << QString(QStringLiteral("кот") + QChar(0) + QStringLiteral("пёс")) << false;
    // Two such characters in a row, one of them an ordinary tab.
    QTest::newRow("DEL and tab") << QStringLiteral("кот\x7f\tпёс") << false;
    // An unassigned code point made eSpeak NG 1.51 read freed memory.
    QTest::newRow("unassigned code point") << QStringLiteral("кот\u0383пёс") << false;
    // So did a word of a script it switches language for.
    QTest::newRow("Armenian") << QStringLiteral("кот Խа пёс") << false;
    QTest::newRow("Georgian") << QStringLiteral("кот აа пёс") << false;
    // The word itself has nothing to replace; the command characters are in the entry written for
    // it.
    QTest::newRow("from the dictionary") << QStringLiteral("мышь") << true;
}

void TestEspeakSpeechEngine::controlCharactersAreSpaces()
{
    QFETCH(QString, text);
    QFETCH(bool, fromDictionary);

    // Speaks a text and returns its report with the loudest sample. The capture is cleared first,
    // so the peak belongs to this text alone.
    const auto peakOf = [this](const QString &t) {
        m_audio->clear();
        const UtteranceReport r = say(t);
        int peak = 0;
        for (const qint16 sample : m_audio->samples())
            peak = std::max(peak, std::abs(int(sample)));
        return std::pair{r, peak};
    };
    // Measured before anything unusual is spoken, to be compared with the same words at the end.
    const auto [plain, plainPeak] = peakOf(QStringLiteral("кот пёс"));
    // The text as it should be heard, with each such character turned into a space beforehand. For
    // the dictionary row it is built from the entry's content, since that is what gets spoken.
    QString reference = fromDictionary ? QStringLiteral("кот\x01" "0Sпёс") : text;
    for (QChar &c : reference) {
        if (EspeakTextBuilder::isSpokenAsSpace(c.unicode()))
            c = u' ';
    }
    // Spoken before the entry is written, so it comes from plain text in every row.
    const QString expected = say(reference).phonemes;
    if (fromDictionary) {
        writeExceptions({{QStringLiteral("мышь"), QStringLiteral("<кот\x01" "0Sпёс>")}});
        m_engine->ReleaseEngine();
    }
    // Every word is heard, what followed a NUL too, and the command letters as text.
    const UtteranceReport report = say(text);
    // With spaces and bars made equal, only the phonemes and their order count, not where the
    // words are divided.
    QCOMPARE(QString(report.phonemes).replace(u' ', u'|'), QString(expected).replace(u' ', u'|'));
    // The phonemes of пёс, the last word in every row, which shows that speech did not end at the
    // special character.
    QVERIFY(report.phonemes.contains(QLatin1String("p|;|'8|s")));
    // Later speech keeps its speed and volume.
    const auto [after, afterPeak] = peakOf(QStringLiteral("кот пёс"));
    // At an unchanged speed the same words take about as many samples; 5 per cent is allowed for.
    QVERIFY2(std::abs(after.samples - plain.samples) < plain.samples / 20,
             qPrintable(QStringLiteral("%1 against %2").arg(after.samples).arg(plain.samples)));
    // The peak stands for the volume and may differ by less than a fifth.
    QVERIFY2(std::abs(afterPeak - plainPeak) < plainPeak / 5,
             qPrintable(QStringLiteral("%1 against %2").arg(afterPeak).arg(plainPeak)));
}

QTEST_GUILESS_MAIN(TestEspeakSpeechEngine)
#include "tst_espeakspeechengine.moc"
