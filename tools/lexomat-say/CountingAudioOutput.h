#pragma once

#include "AudioOutput.h"

/// Takes the PCM and plays nothing: lexomat-say reports, it does not play.
class CountingAudioOutput final : public AudioOutput
{
public:
    bool begin(int sampleRate) override;
    void write(const qint16 *samples, qsizetype count) override;
    void finish() override;
    void discard() override;
};
