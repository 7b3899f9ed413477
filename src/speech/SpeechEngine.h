#pragma once

#include <QString>

/// The speech engine the window talks to: the four operations it uses.
///
/// Text between "<" and ">" is read as written, without the exceptions
/// dictionary; other text goes through it first; a "<" right after a vowel
/// marks that vowel as stressed. No call reports failure.
class SpeechEngine
{
public:
    /// The voice the window asks for at start-up.
    static constexpr auto voiceName = "Vocalith Russian";

    virtual ~SpeechEngine();

    /// Picks the voice called @p name; an unknown name keeps the current voice.
    virtual void SelectVoice(const QString &name) = 0;
    /// Queues @p text and returns at once; utterances are heard in order.
    virtual void Speak(const QString &text) = 0;
    /// Cuts off the utterance in progress and drops the queued ones.
    virtual void StopAudio() = 0;
    /// Makes the engine start afresh at its next use, reading the exceptions again.
    virtual void ReleaseEngine() = 0;

    /// The IPA of the pronunciation @p display ("за<мок") as this engine
    /// speaks it, or an empty text when it gives none. Safe from any thread;
    /// makes no sound.
    virtual QString transcribe(const QString &display) const
    {
        Q_UNUSED(display);
        return {};
    }
};
