#pragma once

#include "ExceptionsOverlay.h"

#include <QString>

#include <functional>

/// The speech engine the window talks to: the four operations it uses.
///
/// Text between "<" and ">" is read as written, without the exceptions
/// dictionary; other text goes through it first; a "<" right after a vowel
/// marks that vowel as stressed. No call reports failure.
class SpeechEngine
{
public:
    /// A place the listener reaches in a watched utterance (speakWatched).
    struct Mark
    {
        quint64 utterance = 0;
        /// The words heard from here on, [begin, end) in the text given;
        /// both -1 for the utterance's end.
        qsizetype begin = -1;
        qsizetype end = -1;
        /// The sample of the output at which it is heard (see heardSample()).
        qint64 sample = 0;
        /// StopAudio() came: every watched utterance up to this one's number
        /// is cut off, whoever stopped it.
        bool cutOff = false;

        bool isEnd() const { return begin < 0 && !cutOff; }
    };
    using MarkHandler = std::function<void(const Mark &)>;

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

    /// Queues @p text as Speak() does and returns its number, never 0. Each
    /// word and the end of it are told to the mark handler as they are
    /// synthesized, ahead of the sound; an utterance that StopAudio() cuts
    /// off tells nothing more, and the stop itself is told (Mark::cutOff).
    virtual quint64 speakWatched(const QString &text) = 0;
    /// Where marks go, called on any thread; set before speakWatched().
    virtual void setMarkHandler(MarkHandler handler) = 0;
    /// The output's sample the listener hears now: a mark whose sample is at
    /// most this has been heard. -1 when the output cannot tell (no sound
    /// device); a mark then counts as heard when it comes. On the thread
    /// that made the engine.
    virtual qint64 heardSample() const = 0;
    /// The exceptions read the rows of @p overlay under its keys instead of
    /// the file's entries, from the next utterance on, until the next call;
    /// ReleaseEngine() keeps it.
    virtual void setOverlay(const ExceptionsOverlay &overlay) = 0;
    /// The IPA of the pronunciation @p display ("за<мок") as this engine
    /// speaks it, or an empty text when it gives none. Safe from any thread;
    /// makes no sound.
    virtual QString transcribe(const QString &display) const
    {
        Q_UNUSED(display);
        return {};
    }
};
