#pragma once

#include "SpeechEngine.h"

#include <QStringList>

/// Records every call, in order, as "Speak:<text>", "StopAudio", and so on
/// ("Watch:<text>" for speakWatched). A test plays the part of the voice
/// through mark() and hear().
class FakeSpeechEngine final : public SpeechEngine
{
public:
    void SelectVoice(const QString &name) override { calls << QStringLiteral("SelectVoice:") + name; }
    void Speak(const QString &text) override { calls << QStringLiteral("Speak:") + text; }
    void StopAudio() override
    {
        calls << QStringLiteral("StopAudio");
        stopped = lastUtterance;
        if (m_handler)
            m_handler({lastUtterance, -1, -1, 0, true});
    }
    void ReleaseEngine() override { calls << QStringLiteral("ReleaseEngine"); }
    /// Not recorded: it is asked from other threads. "ipa:" and the text.
    QString transcribe(const QString &display) const override { return QStringLiteral("ipa:") + display; }

    quint64 speakWatched(const QString &text) override
    {
        calls << QStringLiteral("Watch:") + text;
        watched << text;
        return ++lastUtterance;
    }
    void setMarkHandler(MarkHandler handler) override { m_handler = std::move(handler); }
    qint64 heardSample() const override { return heard; }
    void setOverlay(const ExceptionsOverlay &o) override { overlay = o; }

    /// Tells the handler of a mark of utterance @p utterance (unless a stop came after it).
    void mark(quint64 utterance, qsizetype begin, qsizetype end, qint64 sample)
    {
        if (m_handler && utterance > stopped)
            m_handler({utterance, begin, end, sample});
    }
    /// The number of the last watched utterance of @p text, 0 for none.
    quint64 utteranceOf(const QString &text) const
    {
        const qsizetype i = watched.lastIndexOf(text);
        return i < 0 ? 0 : lastUtterance - quint64(watched.size() - 1 - i);
    }

    /// The calls since the last take(), and forgets them.
    QStringList take()
    {
        QStringList out;
        out.swap(calls);
        return out;
    }

    QStringList calls;
    /// The texts given to speakWatched, in order.
    QStringList watched;
    quint64 lastUtterance = 0;
    /// The last utterance a StopAudio cut off.
    quint64 stopped = 0;
    /// What heardSample() answers.
    qint64 heard = -1;
    ExceptionsOverlay overlay;

private:
    MarkHandler m_handler;
};
