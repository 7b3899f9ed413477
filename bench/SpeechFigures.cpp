// The speech engine: how soon a word is heard, how soon a stop takes, and
// whether the stress lands where the marks put it.

#include "Bench.h"

#include "AudioOutput.h"
#include "EspeakSpeechEngine.h"
#include "EspeakTextBuilder.h"
#include "ExceptionsDictionary.h"
#include "PrivatePulse.h"
#include "SinkTiming.h"
#include "SpeechMarkup.h"
#include "StressCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <malloc.h>

namespace {

// Common Russian words with their dictionary stress, homographs in both readings.
const char *const s_stressedWords[] = {
    "ма<ма", "па<па", "до<м", "кни<га", "вода<", "рука<", "нога<", "голова<", "окно<", "сто<л",
    "сту<л", "го<род", "доро<га", "у<лица", "шко<ла", "учи<тель", "де<вочка", "ма<льчик", "со<лнце", "луна<",
    "звезда<", "не<бо", "земля<", "мо<ре", "река<", "о<зеро", "ле<с", "де<рево", "цвето<к", "трава<",
    "гора<", "по<ле", "зима<", "весна<", "ле<то", "о<сень", "у<тро", "ве<чер", "но<чь", "де<нь",
    "неде<ля", "ме<сяц", "го<д", "вре<мя", "жи<знь", "любо<вь", "дру<г", "подру<га", "семья<", "сестра<",
    "бра<т", "сы<н", "до<чь", "ба<бушка", "де<душка", "ребё<нок", "челове<к", "лю<ди", "жена<", "му<ж",
    "соба<ка", "ко<шка", "пти<ца", "ры<ба", "ло<шадь", "коро<ва", "молоко<", "хле<б", "мя<со", "сы<р",
    "ма<сло", "са<хар", "со<ль", "ча<й", "ко<фе", "я<блоко", "карто<шка", "морко<вь", "капу<ста", "ви<шня",
    "гру<ша", "я<года", "гри<б", "ку<хня", "ко<мната", "две<рь", "стена<", "по<л", "потоло<к", "крова<ть",
    "ла<мпа", "часы<", "телефо<н", "маши<на", "авто<бус", "по<езд", "самолё<т", "кора<бль", "вокза<л", "магази<н",
    "ры<нок", "больни<ца", "апте<ка", "вра<ч", "рабо<та", "рабо<чий", "профе<ссия", "де<ньги", "цена<", "пого<да",
    "до<ждь", "сне<г", "ве<тер", "хо<лод", "тепло<", "ого<нь", "во<здух", "язы<к", "сло<во", "бу<ква",
    "вопро<с", "отве<т", "исто<рия", "пе<сня", "му<зыка", "карти<на", "теа<тр", "кино<", "газе<та", "журна<л",
    "письмо<", "пра<здник", "пода<рок", "игра<", "игру<шка", "мя<ч", "спо<рт", "футбо<л", "здоро<вье", "се<рдце",
    "глаза<", "у<хо", "но<с", "ро<т", "зу<б", "во<лосы", "лицо<", "плечо<", "па<лец", "оде<жда",
    "руба<шка", "пла<тье", "ша<пка", "сапоги<", "каранда<ш", "ру<чка", "тетра<дь", "портфе<ль", "уро<к", "экза<мен",
    "университе<т", "студе<нт", "страна<", "столи<ца", "наро<д", "прави<тельство", "зако<н", "война<", "ми<р", "побе<да",
    "а<рмия", "солда<т", "го<лос", "зву<к", "све<т", "цве<т", "молото<к", "кра<сный", "си<ний", "зелё<ный",
    "жё<лтый", "бе<лый", "чё<рный", "большо<й", "ма<ленький", "хоро<ший", "плохо<й", "но<вый", "ста<рый", "молодо<й",
    "краси<вый", "у<мный", "до<брый", "зло<й", "весё<лый", "гру<стный", "бы<стрый", "ме<дленный", "высо<кий", "ни<зкий",
    "дли<нный", "коро<ткий", "широ<кий", "у<зкий", "тё<плый", "холо<дный", "горя<чий", "тру<дный", "лё<гкий", "тяжё<лый",
    "гла<вный", "ру<сский", "родно<й", "чи<стый", "гря<зный", "све<жий", "сла<дкий", "интере<сный", "споко<йный", "сча<стливый",
    "чита<ть", "писа<ть", "говори<ть", "слу<шать", "смотре<ть", "ви<деть", "зна<ть", "ду<мать", "понима<ть", "люби<ть",
    "жи<ть", "рабо<тать", "учи<ться", "игра<ть", "пе<ть", "танцева<ть", "гуля<ть", "ходи<ть", "бе<гать", "стоя<ть",
    "сиде<ть", "лежа<ть", "спа<ть", "е<сть", "пи<ть", "гото<вить", "покупа<ть", "продава<ть", "отве<тить", "спроси<ть",
    "помога<ть", "жда<ть", "отдыха<ть", "начина<ть", "конча<ть", "открыва<ть", "закрыва<ть", "бра<ть", "дава<ть", "нести<",
    "вести<", "лете<ть", "плы<ть", "е<хать", "идти<", "иска<ть", "находи<ть", "теря<ть", "по<мнить", "забыва<ть",
    "расска<зывать", "объясня<ть", "звони<ть", "проси<ть", "хоте<ть", "мо<чь", "до<лжен", "стро<ить", "рисова<ть", "пла<кать",
    "смея<ться", "улыба<ться", "встреча<ть", "реша<ть", "повторя<ть", "ра<доваться", "сего<дня", "за<втра", "вчера<", "сейча<с",
    "всегда<", "никогда<", "ча<сто", "ре<дко", "бы<стро", "ме<дленно", "хорошо<", "пло<хо", "мно<го", "ма<ло",
    "о<чень", "зде<сь", "та<м", "везде<", "до<ма", "пото<м", "тепе<рь", "по<сле", "вме<сте", "ра<но",
    "по<здно", "далеко<", "бли<зко", "пра<вда", "спаси<бо", "пожа<луйста", "здра<вствуйте", "приве<т", "извини<те", "краси<во",
    "оди<н", "два<", "три<", "четы<ре", "пя<ть", "ше<сть", "се<мь", "во<семь", "де<вять", "де<сять",
    "два<дцать", "сто<", "ты<сяча", "това<рищ", "пробле<ма", "компью<тер", "фотогра<фия", "библиоте<ка", "общежи<тие", "ка<рта",
    "биле<т", "су<мка", "зо<нтик", "клю<ч", "ло<жка", "ви<лка", "таре<лка", "ча<шка", "стака<н", "буты<лка",
    "со<к", "су<п", "ка<ша", "пиро<г", "яйцо<", "коло<дец", "кни<жка", "мо<ст", "кварта<л", "докуме<нт",
    "катало<г", "щаве<ль", "свё<кла", "то<рт", "звони<т", "за<мок", "замо<к", "му<ка", "мука<", "а<тлас",
    "атла<с", "хло<пок", "хлопо<к", "пи<сать", "о<рган", "орга<н", "ду<хи", "духи<", "кру<жки", "кружки<",
    "бе<лки", "белки<", "бе<рег", "берегу<", "вперё<д", "ё<лка", "дорого<й", "до<рого", "сте<ны", "сосна<",
    // Phrases whose marks make one phonetic word: a stressed preposition or
    // particle, hyphenated words, a preposition leaning on a marked word.
    "на< гору", "на< спину", "на< берег", "на< пол", "на< ночь", "на< зиму", "за< ногу", "за< руку", "за< город",
    "за< уши", "по< лесу", "по< полю", "по< морю", "по<д гору", "по<д руку", "и<з дому", "бе<з вести", "бе<з толку",
    "не< было", "не< был", "по< двое", "до< смерти", "по-ру<сски", "по-англи<йски", "из-за<", "из-по<д",
    "во-пе<рвых", "во-вторы<х", "Нью-Йо<рк", "Улан-Удэ<", "Йошка<р-Ола<", "Рио-де-Жане<йро", "кто<-то",
    "что<-нибудь", "ка<к-нибудь", "наголо<", "до свида<ния", "бо<к о бо<к", "из ле<са", "на мо<ре", "в до<м",
    "с горы<", "от до<ма", "у окна<",
};

// Keeps the time of the first sample after arm().
class TimingOutput final : public AudioOutput
{
public:
    void arm()
    {
        const std::lock_guard lock(m_mutex);
        m_seen = false;
    }

    void waitFirstSample()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_seen; });
    }

    bool begin(int) override { return true; }

    void write(const qint16 *, qsizetype count) override
    {
        if (count <= 0)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_seen = true;
        }
        m_wake.notify_all();
    }

    void finish() override {}
    void discard() override {}

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_seen = false;
};

// Collects the engine's reports as they come on the eSpeak thread.
class ReportQueue final
{
public:
    void push(const UtteranceReport &report)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back(report);
        }
        m_wake.notify_all();
    }

    UtteranceReport next()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_reports.empty(); });
        UtteranceReport r = m_reports.front();
        m_reports.pop_front();
        return r;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<UtteranceReport> m_reports;
};

// Twelve words in one clause: eSpeak NG reads it as one stretch.
const QString s_sentence = QStringLiteral("Над рекой стоял старый деревянный дом с высокой крышей и зелёными ставнями");

// When the timed Speak comes.
enum class Moment {
    Steady,       ///< the exceptions read and indexed long before
    AfterRelease, ///< right behind "Обновить" (StopAudio, ReleaseEngine): the file is read again first
    AfterPause,   ///< a second or more after "Обновить", as a user clicks: the file was read meanwhile
    AfterStop,    ///< StopAudio right before it, as «Проба (загруженный словарь)» and auto speech do
};

// In a child started with the private server's environment, so that the
// program's real audio output finds it: the median time from Speak to sound
// for TEXT. Arguments: EXCEPTIONS_FILE RUNS TEXT MOMENT (0 steady, 1 right
// after a release, 2 a pause after it, 3 a stop right before).
const bool s_soundChild = Bench::registerChild("speak-to-sound", [](const QStringList &args) {
    EspeakSpeechEngine engine(args.value(0));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    SinkRecorder recorder(QProcessEnvironment::systemEnvironment());
    if (!recorder.started())
        return 1;
    const int runs = args.value(1).toInt();
    const QString text = args.value(2);
    const Moment moment = Moment(args.value(3).toInt());
    const auto speak = [&] {
        if (moment == Moment::AfterStop)
            engine.StopAudio();
        engine.Speak(text);
    };
    // A click on "Обновить" and Speak at once.
    const auto releaseAndSpeak = [&] {
        engine.StopAudio();
        engine.ReleaseEngine();
        engine.Speak(text);
    };
    const auto stop = [&] {
        engine.StopAudio();
        // The sound has begun; the next word comes after the quiet that follows.
        if (moment == Moment::AfterPause)
            engine.ReleaseEngine();
    };
    // The first use opens the sink; the index is built meanwhile. The figure is for the uses after it.
    SinkTiming::msToFirstSound(1, recorder, speak, stop);
    QThread::msleep(500);
    const double ms = moment == Moment::AfterRelease ? SinkTiming::msToFirstSound(runs, recorder, releaseAndSpeak, stop)
                                                     : SinkTiming::msToFirstSound(runs, recorder, speak, stop);
    QTextStream(stdout) << ms << '\n';
    return 0;
});

// Speak to the first sample handed to the output with @p entries entries in
// the exceptions, at @p moment.
double msToFirstSample(Bench::Context &context, int entries, int runs, Moment moment)
{
    auto output = std::make_unique<TimingOutput>();
    TimingOutput *timing = output.get();
    EspeakSpeechEngine engine(context.dictionary(entries), std::move(output));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    ReportQueue reports;
    QObject::connect(&engine, &EspeakSpeechEngine::utteranceFinished, &engine,
                     [&reports](const UtteranceReport &r) { reports.push(r); }, Qt::DirectConnection);
    engine.Speak(QStringLiteral("слово"));
    reports.next();
    // The index of the construction's load is built by now.
    QThread::msleep(500);
    return Bench::medianMs(
        runs,
        [&] {
            engine.Speak(QStringLiteral("слово"));
            timing->waitFirstSample();
            reports.next();
        },
        [&] {
            // A release posts the new read at once: the timed Speak waits behind it.
            engine.StopAudio();
            if (moment == Moment::AfterRelease)
                engine.ReleaseEngine();
            timing->arm();
        });
}

std::vector<Bench::Figure> speechFigures(Bench::Context &context)
{
    auto output = std::make_unique<TimingOutput>();
    TimingOutput *timing = output.get();
    // No exceptions here: the stress figures judge eSpeak NG's reading of the marks.
    EspeakSpeechEngine engine(context.workDir + QStringLiteral("/no_exc_rus.txt"), std::move(output));
    engine.SelectVoice(QString::fromLatin1(EspeakSpeechEngine::voiceName));
    ReportQueue reports;
    QObject::connect(&engine, &EspeakSpeechEngine::utteranceFinished, &engine,
                     [&reports](const UtteranceReport &r) { reports.push(r); }, Qt::DirectConnection);

    std::vector<Bench::Figure> figures;
    const int runs = std::max(context.runs, 5) * 4;

    // The first use reads the exceptions; the figure is for the words after it.
    engine.Speak(QStringLiteral("слово"));
    reports.next();
    bool pending = false;
    const double firstSample = Bench::medianMs(
        runs,
        [&] {
            engine.Speak(QStringLiteral("слово"));
            timing->waitFirstSample();
        },
        [&] {
            if (pending)
                reports.next();
            pending = true;
            timing->arm();
        });
    reports.next();
    figures.push_back({QStringLiteral("Speak to first sample, short word"), firstSample, QStringLiteral("ms"), 0, 30,
                       QStringLiteral("no exceptions")});
    // The marked words as one text, each its own sentence: a long text whose
    // every word goes through the stress rebuilding.
    QString markedText;
    for (const char *w : s_stressedWords) {
        QString sentence = QString::fromUtf8(w) + QStringLiteral(". ");
        sentence.front() = sentence.front().toUpper();
        markedText += sentence;
    }
    pending = false;
    const double longFirst = Bench::medianMs(
        runs,
        [&] {
            engine.Speak(markedText);
            timing->waitFirstSample();
        },
        [&] {
            engine.StopAudio();
            if (pending)
                reports.next();
            pending = true;
            timing->arm();
        });
    engine.StopAudio();
    reports.next();
    figures.push_back({QStringLiteral("  long marked text (%1 words)").arg(std::size(s_stressedWords)), longFirst,
                       QStringLiteral("ms"), 0, 50, QStringLiteral("each word a sentence")});
    for (const int entries : {32766, 1000000}) {
        figures.push_back({QStringLiteral("Speak to first sample, %1 exceptions").arg(entries),
                           msToFirstSample(context, entries, runs, Moment::Steady), QStringLiteral("ms"), 0, 50,
                           QStringLiteral("indexed")});
        figures.push_back({QStringLiteral("  right after release, %1").arg(entries),
                           msToFirstSample(context, entries, runs, Moment::AfterRelease), QStringLiteral("ms"), 0,
                           50, QStringLiteral("file read again")});
    }
    {
        // What the exceptions keep in memory, on a heap that has given back what it does not use.
        malloc_trim(0);
        const qint64 before = Bench::residentBytes();
        ExceptionsDictionary dictionary(context.dictionary(1000000));
        dictionary.buildIndex();
        dictionary.waitForIndex();
        malloc_trim(0);
        const double held = double(Bench::residentBytes() - before);
        const double entries = double(dictionary.size());
        const double fileBytes = double(QFileInfo(context.dictionary(1000000)).size());
        figures.push_back({QStringLiteral("exceptions index per entry, 1,000,000"),
                           double(dictionary.indexBytes()) / entries, QStringLiteral("B"), 0, 0,
                           QStringLiteral("file %1 B/entry, read when looked up").arg(fileBytes / entries, 0, 'f', 1)});
        figures.push_back({QStringLiteral("exceptions held per entry, 1,000,000"), held / entries, QStringLiteral("B"),
                           0, 0, QStringLiteral("resident, index built")});
    }

    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("Над рекой стоял старый деревянный дом с высокой крышей. ");
    int cut = 0;
    const double stop = Bench::medianMs(
        runs,
        [&] {
            engine.StopAudio();
            cut += reports.next().stopped ? 1 : 0;
        },
        [&] {
            timing->arm();
            engine.Speak(longText);
            timing->waitFirstSample();
        });
    // Only stops that caught the synthesis running measure anything.
    figures.push_back({QStringLiteral("StopAudio to synthesis ended"), stop, QStringLiteral("ms"), 0, 50,
                       QStringLiteral("%1 of %2 cut off").arg(cut).arg(runs)});

    engine.setPhonemeTrace(true);
    int asMarked = 0;
    int fallbacks = 0;
    int total = 0;
    for (const char *w : s_stressedWords) {
        const QString text = QString::fromUtf8(w);
        engine.Speak(text);
        const UtteranceReport report = reports.next();
        ++total;
        fallbacks += report.fallbackWords > 0 ? 1 : 0;
        if (StressCheck::heard(report.phonemes) == StressCheck::asked(SpeechMarkup::parse(text)))
            ++asMarked;
        else
            QTextStream(stderr) << "stress off the marks: " << text << " -> " << report.phonemes << '\n';
    }
    const QString words = QStringLiteral("%1 words and phrases").arg(total);
    figures.push_back({QStringLiteral("stress on the mark, no other primary"), 100.0 * asMarked / total,
                       QStringLiteral("%"), 0, 0, words});
    figures.push_back({QStringLiteral("marked words stressed otherwise"), double(total - asMarked),
                       QStringLiteral("words"), 0, 0.5, words});
    figures.push_back({QStringLiteral("marked words read as plain text"), 100.0 * fallbacks / total,
                       QStringLiteral("%"), 0, 2, words});

    // Lines that crashed eSpeak NG or left it silent, spoken as a user pastes them.
    const auto repeated = [](const QString &word, int times, const QString &between) {
        return QStringList(qsizetype(times), word).join(between);
    };
    const QStringList longLines = {
        repeated(QStringLiteral("на<"), 120, QStringLiteral(" ")) + QStringLiteral(" гору"),
        repeated(QStringLiteral("на"), 146, QStringLiteral(" ")) + QStringLiteral(" го<ру"),
        repeated(QStringLiteral("по"), 120, QStringLiteral("-")) + QStringLiteral("-ру<сски"),
        QStringLiteral("кот\u0383пёс"),
    };
    int silent = 0;
    for (const QString &line : longLines) {
        engine.Speak(line);
        silent += reports.next().samples > 0 ? 0 : 1;
    }
    figures.push_back({QStringLiteral("lines that crashed or silenced eSpeak NG, silent"), double(silent),
                       QStringLiteral("lines"), 0, 0.5, QStringLiteral("%1 lines").arg(longLines.size())});

    // The phonetic words of a run of prepositions, beside eSpeak NG's own reading of it.
    {
        const QString run = repeated(QStringLiteral("на"), 20000, QStringLiteral(" ")) + QStringLiteral(" го<ру");
        const MarkedText marked = SpeechMarkup::parse(run);
        const double builder = Bench::medianMs(context.runs, [&] {
            EspeakTextBuilder::build(marked, [](const QString &) { return QString(); });
        });
        QFile file(context.workDir + QStringLiteral("/prepositions.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QString(run).remove(u'<').toUtf8());
        file.close();
        const double peer = Bench::shellMedianMs(context.runs, QStringLiteral("espeak-ng -v ru -q -x -f %1 > /dev/null")
                                                                   .arg(Bench::quote(file.fileName())));
        figures.push_back({QStringLiteral("phonetic words of 20,000 prepositions"), builder, QStringLiteral("ms"),
                           peer > 0 ? builder / peer : 0, 3, QStringLiteral("espeak-ng -x %1 ms").arg(peer, 0, 'f', 1)});
    }

    // Heard at a private sound server, beside espeak-ng playing to the same sink.
    PrivatePulse pulse;
    if (pulse.valid() && pulse.start()) {
        SinkRecorder recorder(pulse.environment());
        recorder.started();
        QProcess espeak;
        espeak.setProcessEnvironment(pulse.environment());
        const auto peerMs = [&](const QString &text) {
            return SinkTiming::msToFirstSound(
                runs / 4, recorder,
                [&] { espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ru"), text}); },
                [&] { espeak.waitForFinished(); });
        };
        const auto ownMs = [&](const QString &text, Moment moment, int entries) {
            QProcess child;
            child.setProcessEnvironment(pulse.environment());
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QStringLiteral("speak-to-sound"), context.dictionary(entries),
                         QString::number(runs / 4), text, QString::number(int(moment))});
            child.waitForFinished(-1);
            return QString::fromLatin1(child.readAllStandardOutput()).split(u'\n').value(0).toDouble();
        };
        struct Case
        {
            QString name;
            QString text;
            Moment moment;
            int entries;
            /// Against espeak-ng, or with none, in milliseconds.
            double ratioTarget;
            double msTarget;
        };
        const Case cases[] = {
            // The first sound comes within 50 ms of any click, right after "Обновить" too.
            {QStringLiteral("Speak to sound, word, 1,000,000 exc."), QStringLiteral("слово"), Moment::Steady, 1000000, 0, 50},
            {QStringLiteral("Speak to sound, 12 words, 1,000,000 exc."), s_sentence, Moment::Steady, 1000000, 0, 50},
            {QStringLiteral("  word right after release, 32,766"), QStringLiteral("слово"), Moment::AfterRelease, 32766, 0, 50},
            {QStringLiteral("  word right after release, 1,000,000"), QStringLiteral("слово"), Moment::AfterRelease, 1000000, 0, 50},
            {QStringLiteral("  word a pause after release, 1,000,000"), QStringLiteral("слово"), Moment::AfterPause, 1000000, 0, 50},
            // Stop, then speak: the listen the user makes most.
            {QStringLiteral("Stop then speak to sound, word"), QStringLiteral("дом"), Moment::AfterStop, 32766, 1.0, 50},
            {QStringLiteral("Stop then speak to sound, 12 words"), s_sentence, Moment::AfterStop, 32766, 1.0, 50},
        };
        for (const Case &c : cases) {
            const double peer = peerMs(c.text);
            const double ms = ownMs(c.text, c.moment, c.entries);
            const bool ratio = c.ratioTarget > 0 && peer > 0;
            const QString baseline = QStringLiteral("espeak-ng %1 ms").arg(peer, 0, 'f', 1);
            figures.push_back({c.name, ms, QStringLiteral("ms"), ratio ? ms / peer : 0, ratio ? c.ratioTarget : c.msTarget,
                               baseline});
            // A budget of its own besides the peer's.
            if (ratio && c.msTarget > 0)
                figures.push_back({c.name + QStringLiteral(" (ms)"), ms, QStringLiteral("ms"), 0, c.msTarget, baseline});
        }
    } else {
        QTextStream(stderr) << "no pulseaudio: the sound figure is left out\n";
    }
    return figures;
}

} // namespace

LEXOMAT_BENCH_FIGURES("speech", speechFigures);
