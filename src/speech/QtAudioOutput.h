#pragma once

#include "AudioOutput.h"

#include <QAudio>
#include <QObject>
#include <QTimer>

#include <atomic>

class PcmBuffer;
class QAudioSink;
class QMediaDevices;

/// Plays the engine's PCM through Qt Multimedia's default output device.
///
/// The sink lives in the thread that created this object; the speech thread
/// fills a buffer that is pushed to the sink as it has room, so playback
/// never waits for synthesis.
/// Without an output device, or when the device cannot be opened, begin()
/// returns false and the samples are dropped. When the sound server goes
/// away the sink is dropped and the loss reported; the next utterance after
/// a device is back plays on a new sink.
class QtAudioOutput final : public QObject, public AudioOutput
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtAudioOutput)

public:
    explicit QtAudioOutput(QObject *parent = nullptr);
    ~QtAudioOutput() override;

    bool begin(int sampleRate) override;
    void write(const qint16 *samples, qsizetype count) override;
    void finish() override;
    void discard() override;
    /// What the buffer passed on, less what the sink holds that it has not
    /// played (QAudioSink::processedUSecs(), the sound server's own clock).
    qint64 heardSamples() const override;

private:
    /// Looks for a default output device; on this object's thread.
    void checkDevice();
    /// Creates the sink if needed and starts it pulling; on this object's thread.
    void startSink(int sampleRate);
    void stopSink();
    /// Moves what the buffer holds into the sink as far as it has room.
    void pump();
    void sinkStateChanged(QAudio::State state);
    void dropSink();

    PcmBuffer *m_buffer = nullptr;
    QMediaDevices *m_devices = nullptr;
    QAudioSink *m_sink = nullptr;
    /// The sink's push device while it runs.
    QIODevice *m_io = nullptr;
    QTimer m_pump;
    int m_rate = 0;
    /// Bytes pushed into the running sink since it started.
    qint64 m_pushed = 0;
    /// Samples written while there was no output: dropped at once.
    std::atomic<qint64> m_dropped{0};
    std::atomic<bool> m_usable{false};
    std::atomic<bool> m_running{false};
    /// The loss was reported and no sink has played since.
    bool m_lostReported = false;
};
