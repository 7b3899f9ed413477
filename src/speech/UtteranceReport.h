#pragma once

#include <QMetaType>
#include <QString>

/// What became of one utterance the engine started (queued utterances that
/// StopAudio dropped never start and get no report).
struct UtteranceReport
{
    /// The text given to Speak.
    QString text;
    /// The phonemes eSpeak NG spoke, clauses joined by spaces, names by "|";
    /// empty unless the engine traces phonemes.
    QString phonemes;
    /// Samples handed to the audio output.
    qint64 samples = 0;
    /// Marked phonetic words spoken as rebuilt phoneme input.
    int rebuiltWords = 0;
    /// Marked phonetic words read as plain text because their phonemes did not align.
    int fallbackWords = 0;
    /// StopAudio cut the utterance off.
    bool stopped = false;
};

Q_DECLARE_METATYPE(UtteranceReport)
