#pragma once

#include "SpeechEngine.h"

#include <QStringList>

/// Records every call, in order, as "Speak:<text>", "StopAudio", and so on.
class FakeSpeechEngine final : public SpeechEngine
{
public:
    void SelectVoice(const QString &name) override { calls << QStringLiteral("SelectVoice:") + name; }
    void Speak(const QString &text) override { calls << QStringLiteral("Speak:") + text; }
    void StopAudio() override { calls << QStringLiteral("StopAudio"); }
    void ReleaseEngine() override { calls << QStringLiteral("ReleaseEngine"); }
    /// Not recorded: it is asked from other threads. "ipa:" and the text.
    QString transcribe(const QString &display) const override { return QStringLiteral("ipa:") + display; }

    /// The calls since the last take(), and forgets them.
    QStringList take()
    {
        QStringList out;
        out.swap(calls);
        return out;
    }

    QStringList calls;
};
