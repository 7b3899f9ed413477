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

    /// The calls since the last take(), and forgets them.
    QStringList take()
    {
        QStringList out;
        out.swap(calls);
        return out;
    }

    QStringList calls;
};
