/*
 * Discards all audio and keeps no state; begin accepts any rate.
 */
#include "CountingAudioOutput.h"

bool CountingAudioOutput::begin(int)
{
    return true;
}

void CountingAudioOutput::write(const qint16 *, qsizetype)
{
}

void CountingAudioOutput::finish()
{
}

void CountingAudioOutput::discard()
{
}
