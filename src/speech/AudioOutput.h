#pragma once

#include <QtGlobal>

#include <functional>

/// Where the engine's PCM goes: 16-bit signed mono samples at the rate given
/// to begin().
///
/// begin(), write() and finish() are called on the speech thread, one
/// utterance after another; discard() may come from any thread, never at the
/// same time as write().
class AudioOutput
{
public:
    virtual ~AudioOutput();

    /// An utterance starts. Returns false when the audio can go nowhere (no
    /// output device); the utterance is synthesized all the same.
    virtual bool begin(int sampleRate) = 0;
    /// The next @p count samples of the utterance.
    virtual void write(const qint16 *samples, qsizetype count) = 0;
    /// The utterance is complete; what was written may still be playing.
    virtual void finish() = 0;
    /// Drops everything written that has not been heard yet.
    virtual void discard() = 0;
    /// How many of the samples ever given to write() have been heard or
    /// dropped by now; -1 when the output cannot tell. On the output's thread.
    virtual qint64 heardSamples() const { return -1; }

    /// @p handler is called, on any thread, when sound that begin() accepted
    /// can no longer be played (the sound server went away). Set before the
    /// first utterance.
    void setLostHandler(std::function<void()> handler) { m_lost = std::move(handler); }

protected:
    void reportLost() const
    {
        if (m_lost)
            m_lost();
    }

private:
    std::function<void()> m_lost;
};
