#pragma once

#include "AudioOutput.h"
#include "ExceptionsDictionary.h"
#include "SpeechEngine.h"
#include "UtteranceReport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

/// The speech engine on eSpeak NG's Russian voice.
///
/// Every call returns at once; the work runs on the process's eSpeak thread
/// (see EspeakThread), one utterance after another. Text goes through the
/// markup (SpeechMarkup) and, outside brackets, through the exceptions
/// dictionary, whose file is opened and indexed right after construction and
/// after ReleaseEngine, on the eSpeak thread, and opened again before an
/// utterance when it was written in place meanwhile; an utterance that comes
/// before the index is ready scans the file for its words. Marked phonetic words are spoken as
/// phoneme input (StressRebuilder); no control character reaches eSpeak NG
/// (EspeakTextBuilder). The PCM goes to an AudioOutput.
class EspeakSpeechEngine final : public QObject, public SpeechEngine
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EspeakSpeechEngine)

public:
    /// @p exceptionsPath is the exceptions dictionary; empty means
    /// defaultExceptionsPath(). @p audio receives the PCM; null means a
    /// QtAudioOutput created on the calling thread.
    explicit EspeakSpeechEngine(const QString &exceptionsPath = {}, std::unique_ptr<AudioOutput> audio = {},
                                QObject *parent = nullptr);
    /// Stops speech and waits until the eSpeak thread has let go of this engine.
    ~EspeakSpeechEngine() override;

    void SelectVoice(const QString &name) override;
    void Speak(const QString &text) override;
    void StopAudio() override;
    void ReleaseEngine() override;
    quint64 speakWatched(const QString &text) override;
    void setMarkHandler(MarkHandler handler) override;
    qint64 heardSample() const override;
    void setOverlay(const ExceptionsOverlay &overlay) override;
    QString transcribe(const QString &display) const override { return ipaOf(display); }

    /// The exceptions file the engine reads.
    QString exceptionsPath() const { return m_exceptionsPath; }
    /// AppPaths::engineDataDir() + "/exc_rus.txt".
    static QString defaultExceptionsPath();
    /// Creates a missing engine data folder (AppPaths::engineDataDir()) with
    /// the sample dictionary in it, as the engine's installer would; called
    /// once at start-up. An existing folder is left as it is. True when it
    /// wrote the sample.
    static bool seedDataFolder();

    /// With @p on, each report carries the phonemes eSpeak NG spoke.
    void setPhonemeTrace(bool on) { m_trace = on; }

    /// The status text sent once when there is no sound output.
    static QString noSoundMessage();

    /// The IPA of the pronunciation @p display ("за<мок") as eSpeak NG's
    /// Russian voice speaks it with the stress marked there: "zˈaməkʲ".
    /// Empty when eSpeak NG is not available or gives no IPA of its own for
    /// the text (words it reads in another language). Runs on the eSpeak
    /// thread and waits for it; no sound is made.
    static QString ipaOf(const QString &display);

signals:
    /// A line for the window's status bar, sent from the eSpeak thread or
    /// the output's: once when eSpeak NG could not start; once when there is
    /// no sound output, and once each time the sound server goes away.
    void statusMessage(const QString &text);
    /// One utterance has ended, spoken to the end or stopped. Sent from the
    /// eSpeak thread.
    void utteranceFinished(const UtteranceReport &report);

private:
    /// Speaks @p text; an @p utterance other than 0 tells its marks.
    void speakNow(const QString &text, quint64 generation, quint64 utterance);
    void readExceptionsSoon();
    void reloadExceptionsIfStale();
    void tellNoSound();

    const QString m_exceptionsPath;
    std::unique_ptr<AudioOutput> m_audio;

    /// Raised by StopAudio: utterances of an older generation stop or never start.
    std::atomic<quint64> m_generation{0};
    /// Held while the generation changes and the output is cleared, and while
    /// samples are written, so nothing of a stopped utterance gets through.
    std::mutex m_outputMutex;

    std::mutex m_mutex;
    std::string m_voice = "ru";
    bool m_exceptionsStale = true;
    std::atomic<bool> m_trace{false};
    MarkHandler m_marks;
    std::shared_ptr<const ExceptionsOverlay> m_overlay;
    std::atomic<quint64> m_lastUtterance{0};

    /// The no-sound message went out: once while there is no output at all,
    /// once each time the output reports the sound lost.
    std::atomic<bool> m_soundTold{false};

    // Used on the eSpeak thread only.
    std::unique_ptr<ExceptionsDictionary> m_exceptions;
    bool m_engineTold = false;
    /// Samples given to the output so far, the clock of the marks.
    qint64 m_streamSamples = 0;
};
