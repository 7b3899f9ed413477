#include "EspeakSpeechEngine.h"

#include "AppPaths.h"
#include "EspeakTextBuilder.h"
#include "EspeakThread.h"
#include "FileCopy.h"
#include "Program.h"
#include "QtAudioOutput.h"
#include "SourceMap.h"
#include "SpeechMarkup.h"
#include "StressRebuilder.h"

#include <QDir>
#include <QFileInfo>

#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Where the words of a watched utterance are, for its marks.
struct Watch
{
    quint64 utterance = 0;
    const SpeechEngine::MarkHandler *handler = nullptr;
    /// The text given to speakWatched.
    const QString *text = nullptr;
    /// The sentence's eSpeak NG input, and where its units stand in the text.
    QString input;
    SourceMap toText;
    /// The output's sample at which the sentence's synthesis began.
    qint64 sentenceStart = 0;
};

// The utterance being synthesized; the eSpeak thread runs one at a time.
struct Synthesis
{
    Watch *watch = nullptr;
    quint64 generation = 0;
    const std::atomic<quint64> *current = nullptr;
    std::mutex *outputMutex = nullptr;
    AudioOutput *audio = nullptr;
    qint64 samples = 0;
    bool stopped = false;
};

// The utterance comes as the user data of espeak_Synth, which every event carries.
int synthCallback(short *wav, int count, espeak_EVENT *events)
{
    auto *s = events ? static_cast<Synthesis *>(events->user_data) : nullptr;
    if (!s)
        return 1;
    if (s->generation != s->current->load()) {
        s->stopped = true;
        return 1; // makes espeak_Synth return within one buffer
    }
    if (Watch *w = s->watch) {
        for (const espeak_EVENT *e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
            if (e->type != espeakEVENT_WORD)
                continue;
            const auto [inputBegin, inputEnd] = espeakWordSpan(w->input, e->text_position, e->length);
            const auto [textBegin, textEnd] = w->toText.span(inputBegin, inputEnd);
            const auto [begin, end] = wholeWords(*w->text, textBegin, textEnd);
            if (begin < end)
                (*w->handler)({w->utterance, begin, end, w->sentenceStart + e->sample});
        }
    }
    if (wav && count > 0) {
        const std::lock_guard lock(*s->outputMutex);
        if (s->generation != s->current->load()) {
            s->stopped = true;
            return 1;
        }
        s->audio->write(wav, count);
        s->samples += count;
    }
    return 0;
}

QString phonemesOf(const QString &words)
{
    const QByteArray utf8 = words.toUtf8();
    const void *text = utf8.constData();
    QString out;
    while (text) {
        const char *ph = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, int(StressRebuilder::separator) << 8);
        if (ph && *ph) {
            if (!out.isEmpty())
                out += u' ';
            out += QString::fromUtf8(ph);
        }
    }
    return out;
}

// Ends every synthesis at its first sound: only the phoneme trace is wanted.
int stopAtOnce(short *, int, espeak_EVENT *)
{
    return 1;
}

} // namespace

EspeakSpeechEngine::EspeakSpeechEngine(const QString &exceptionsPath, std::unique_ptr<AudioOutput> audio,
                                       QObject *parent)
    : QObject(parent)
    , m_exceptionsPath(exceptionsPath.isEmpty() ? defaultExceptionsPath() : exceptionsPath)
    , m_audio(audio ? std::move(audio) : std::make_unique<QtAudioOutput>())
{
    qRegisterMetaType<UtteranceReport>();
    m_audio->setLostHandler([this] {
        m_soundTold = true;
        emit statusMessage(noSoundMessage());
    });
    // Starts the library initialising while the window comes up.
    EspeakThread::instance();
    readExceptionsSoon();
}

EspeakSpeechEngine::~EspeakSpeechEngine()
{
    StopAudio();
    // Every job posted for this engine runs (and returns at once) before this one.
    EspeakThread::instance().run([] {});
}

QString EspeakSpeechEngine::defaultExceptionsPath()
{
    return AppPaths::join(AppPaths::engineDataDir(), Program::dictionaryFileName());
}

bool EspeakSpeechEngine::seedDataFolder()
{
    if (QFileInfo(AppPaths::engineDataDir()).isDir())
        return false;
    // The sample in src/resources, compiled into this library.
    return QDir().mkpath(AppPaths::engineDataDir())
        && FileCopy::replace(QStringLiteral(":/speech/exc_rus.txt"), defaultExceptionsPath()).ok();
}

QString EspeakSpeechEngine::noSoundMessage()
{
    return QStringLiteral("Нет устройства вывода звука: речь не слышна.");
}

QString EspeakSpeechEngine::ipaOf(const QString &display)
{
    QString ipa;
    EspeakThread &library = EspeakThread::instance();
    library.run([&] {
        if (library.sampleRate() <= 0 || !library.selectVoice("ru"))
            return;
        const QByteArray input =
            EspeakTextBuilder::build(SpeechMarkup::parseLiteral(display), phonemesOf).input.toUtf8();
        char *traceText = nullptr;
        size_t traceSize = 0;
        FILE *trace = open_memstream(&traceText, &traceSize);
        if (!trace)
            return;
        // The trace is written when a clause's phonemes are made, before its sound.
        espeak_SetSynthCallback(stopAtOnce);
        espeak_SetPhonemeTrace(espeakPHONEMES_IPA, trace);
        espeak_Synth(input.constData(), size_t(input.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
        espeak_SetPhonemeTrace(0, nullptr);
        std::fclose(trace);
        ipa = QString::fromUtf8(traceText, qsizetype(traceSize)).simplified();
        std::free(traceText);
    });
    // "(en)…(ru)": eSpeak NG switched to another language's phonemes.
    return ipa.contains(u'(') ? QString() : ipa;
}

void EspeakSpeechEngine::SelectVoice(const QString &name)
{
    if (name.compare(QLatin1String(voiceName), Qt::CaseInsensitive) != 0)
        return;
    const std::lock_guard lock(m_mutex);
    m_voice = "ru";
}

void EspeakSpeechEngine::Speak(const QString &text)
{
    const quint64 generation = m_generation.load();
    EspeakThread::instance().post([this, text, generation] { speakNow(text, generation, 0); });
}

quint64 EspeakSpeechEngine::speakWatched(const QString &text)
{
    const quint64 utterance = ++m_lastUtterance;
    const quint64 generation = m_generation.load();
    EspeakThread::instance().post([this, text, generation, utterance] { speakNow(text, generation, utterance); });
    return utterance;
}

void EspeakSpeechEngine::setMarkHandler(MarkHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_marks = std::move(handler);
}

qint64 EspeakSpeechEngine::heardSample() const
{
    return m_audio->heardSamples();
}

void EspeakSpeechEngine::setOverlay(const ExceptionsOverlay &overlay)
{
    auto shared = overlay.isEmpty() ? nullptr : std::make_shared<const ExceptionsOverlay>(overlay);
    const std::lock_guard lock(m_mutex);
    m_overlay = std::move(shared);
}

void EspeakSpeechEngine::StopAudio()
{
    {
        const std::lock_guard lock(m_outputMutex);
        ++m_generation;
        m_audio->discard();
    }
    MarkHandler marks;
    {
        const std::lock_guard lock(m_mutex);
        marks = m_marks;
    }
    if (marks)
        marks({m_lastUtterance.load(), -1, -1, 0, true});
}

void EspeakSpeechEngine::ReleaseEngine()
{
    StopAudio();
    {
        const std::lock_guard lock(m_mutex);
        m_exceptionsStale = true;
    }
    readExceptionsSoon();
}

void EspeakSpeechEngine::readExceptionsSoon()
{
    // Read at once, off the click's path; skipped when speech is stopped
    // before it runs (the program closing), and then read at the next utterance.
    const quint64 generation = m_generation.load();
    EspeakThread::instance().post([this, generation] {
        if (generation != m_generation.load())
            return;
        reloadExceptionsIfStale();
        // An utterance waiting to run scans the file first and starts the
        // index after, so the two do not share the processors.
        if (!EspeakThread::instance().hasQueuedJobs())
            m_exceptions->buildIndex();
    });
}

void EspeakSpeechEngine::tellNoSound()
{
    if (!m_soundTold.exchange(true))
        emit statusMessage(noSoundMessage());
}

void EspeakSpeechEngine::reloadExceptionsIfStale()
{
    // A file written in place since it was opened is opened again; one
    // renamed over it waits for ReleaseEngine, as for the engine itself.
    const bool changed = m_exceptions && m_exceptions->fileChanged();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_exceptionsStale && !changed)
            return;
        m_exceptionsStale = false;
    }
    // The old index goes before the new one is built. A missing or
    // unreadable file means no exceptions, as for the engine itself.
    m_exceptions.reset();
    m_exceptions = std::make_unique<ExceptionsDictionary>(m_exceptionsPath);
}

void EspeakSpeechEngine::speakNow(const QString &text, quint64 generation, quint64 utterance)
{
    if (generation != m_generation.load())
        return; // dropped by StopAudio while queued
    EspeakThread &library = EspeakThread::instance();
    UtteranceReport report;
    report.text = text;
    const int rate = library.sampleRate();
    std::string voice;
    MarkHandler marks;
    std::shared_ptr<const ExceptionsOverlay> overlay;
    {
        const std::lock_guard lock(m_mutex);
        voice = m_voice;
        overlay = m_overlay;
        if (utterance != 0)
            marks = m_marks;
    }
    // The end of a watched utterance is heard once all it gave the output is.
    const auto tellEnd = [&] {
        if (marks && generation == m_generation.load())
            marks({utterance, -1, -1, m_streamSamples});
    };
    if (rate <= 0 || !library.selectVoice(voice.c_str())) {
        if (!m_engineTold) {
            m_engineTold = true;
            emit statusMessage(QStringLiteral("Речевой движок eSpeak NG не запустился: речь недоступна."));
        }
        tellEnd();
        emit utteranceFinished(report);
        return;
    }
    reloadExceptionsIfStale();

    // For the marks: where each unit of the text read stands in the text given.
    SourceMap parsedToText;
    SourceMap markedToParsed;
    const bool watched = bool(marks);
    const MarkedText parsed = SpeechMarkup::parse(text, watched ? &parsedToText : nullptr);
    const MarkedText marked = m_exceptions->apply(parsed, overlay.get(), watched ? &markedToParsed : nullptr);
    const SourceMap markedToText = markedToParsed.through(parsedToText);
    Watch watch{utterance, &marks, &text, {}, {}, 0};

    if (!m_audio->begin(rate))
        tellNoSound();

    char *traceText = nullptr;
    size_t traceSize = 0;
    FILE *trace = m_trace ? open_memstream(&traceText, &traceSize) : nullptr;

    Synthesis synthesis{watched ? &watch : nullptr, generation, &m_generation, &m_outputMutex, m_audio.get()};
    espeak_SetSynthCallback(synthCallback);
    const qint64 streamStart = m_streamSamples;
    qsizetype sentenceOffset = 0;
    // Sentence by sentence: a long text starts as soon as its first sentence is built.
    for (const MarkedText &sentence : EspeakTextBuilder::sentences(marked)) {
        if (synthesis.stopped || generation != m_generation.load())
            break;
        SourceMap inputToSentence;
        const EspeakTextBuilder::Built built =
            EspeakTextBuilder::build(sentence, phonemesOf, watched ? &inputToSentence : nullptr);
        if (watched) {
            SourceMap sentenceToMarked;
            for (qsizetype i = 0; i < sentence.size(); ++i)
                sentenceToMarked.push(sentenceOffset + i);
            watch.input = built.input;
            watch.toText = inputToSentence.through(sentenceToMarked).through(markedToText);
            watch.sentenceStart = streamStart + synthesis.samples;
        }
        sentenceOffset += sentence.size();
        report.rebuiltWords += built.rebuiltWords;
        report.fallbackWords += built.fallbackWords;
        const QByteArray input = built.input.toUtf8();
        // Only what is spoken goes to the trace, not the phonemes asked for while building.
        if (trace)
            espeak_SetPhonemeTrace(espeakPHONEMES_SHOW | (int(StressRebuilder::separator) << 8), trace);
        espeak_Synth(input.constData(), size_t(input.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8 | espeakPHONEMES | espeakENDPAUSE, nullptr, &synthesis);
        if (trace)
            espeak_SetPhonemeTrace(0, nullptr);
    }
    m_audio->finish();
    // The first lookup after a load scans the file; the ones after it use the
    // index, built once this sound is made so that the two do not share the processors.
    m_exceptions->buildIndex();
    m_streamSamples = streamStart + synthesis.samples;
    tellEnd();

    if (trace) {
        std::fclose(trace);
        report.phonemes = QString::fromUtf8(traceText, qsizetype(traceSize)).simplified();
        std::free(traceText);
    }
    report.samples = synthesis.samples;
    report.stopped = synthesis.stopped || generation != m_generation.load();
    emit utteranceFinished(report);
}
