#include "QtAudioOutput.h"

#include "PcmBuffer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>

namespace {

// While samples wait for room in the sink, it is offered more this often.
constexpr int kPumpMs = 5;
// What each stream asks the sound server to buffer: PulseAudio's own default,
// which the server splits between the stream (some 145 ms) and the device.
// It leaves the pump ample time under load, and a stop still clears it.
constexpr int kBufferMs = 250;

} // namespace

QtAudioOutput::QtAudioOutput(QObject *parent)
    : QObject(parent)
    , m_buffer(new PcmBuffer(this))
    , m_devices(new QMediaDevices(this))
{
    m_buffer->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_pump.setInterval(kPumpMs);
    connect(&m_pump, &QTimer::timeout, this, &QtAudioOutput::pump);
    connect(m_buffer, &QIODevice::readyRead, this, &QtAudioOutput::pump);
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &QtAudioOutput::checkDevice);
    checkDevice();
}

QtAudioOutput::~QtAudioOutput()
{
    stopSink();
}

bool QtAudioOutput::begin(int sampleRate)
{
    if (!m_usable) {
        // A sound server that came back is seen by the next utterance.
        QMetaObject::invokeMethod(this, &QtAudioOutput::checkDevice, Qt::QueuedConnection);
        return false;
    }
    if (!m_running.exchange(true))
        QMetaObject::invokeMethod(this, [this, sampleRate] { startSink(sampleRate); }, Qt::QueuedConnection);
    return true;
}

void QtAudioOutput::write(const qint16 *samples, qsizetype count)
{
    if (m_usable)
        m_buffer->append(reinterpret_cast<const char *>(samples), count * qsizetype(sizeof(qint16)));
    else
        m_dropped += count;
}

void QtAudioOutput::finish()
{
}

void QtAudioOutput::discard()
{
    m_buffer->clear();
    // What the device already holds goes too; on the sink's thread, at once when we are on it.
    if (QThread::currentThread() == thread())
        stopSink();
    else
        QMetaObject::invokeMethod(this, &QtAudioOutput::stopSink, Qt::QueuedConnection);
}

qint64 QtAudioOutput::heardSamples() const
{
    if (!m_usable)
        return -1;
    qint64 waiting = 0;
    // An idle sink has played all it was given.
    if (m_sink && m_io && m_rate > 0 && m_sink->state() != QAudio::IdleState) {
        const qint64 played = m_sink->processedUSecs() * m_rate / 1000000 * qint64(sizeof(qint16));
        waiting = std::max<qint64>(m_pushed - played, 0);
    }
    return (m_buffer->passedBytes() - waiting) / qint64(sizeof(qint16)) + m_dropped;
}

void QtAudioOutput::checkDevice()
{
    m_usable = !QMediaDevices::defaultAudioOutput().isNull();
    if (!m_usable)
        dropSink();
}

void QtAudioOutput::startSink(int sampleRate)
{
    if (!m_usable)
        return;
    if (!m_sink) {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format)) {
            m_usable = false;
            m_running = false;
            return;
        }
        m_sink = new QAudioSink(device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, &QtAudioOutput::sinkStateChanged);
    }
    if (m_sink->state() == QAudio::StoppedState) {
        // Asked for anew before every start: Qt's PulseAudio sink otherwise
        // asks each new stream for the buffer the last one was granted, which
        // the server grants smaller each time, until after a score of stops
        // the stream runs dry between pushes and the speech is heard slowed.
        m_sink->setBufferSize(qsizetype(sampleRate) * kBufferMs / 1000 * qsizetype(sizeof(qint16)));
        m_io = m_sink->start();
        m_rate = sampleRate;
        m_pushed = 0;
    }
    pump();
}

void QtAudioOutput::pump()
{
    // Pushed rather than pulled: the sink takes all it has room for at once,
    // so a new utterance fills the server's start-up buffer in one go instead
    // of one period at a time.
    if (!m_sink || !m_io) {
        m_pump.stop();
        return;
    }
    qint64 room = m_sink->bytesFree();
    char chunk[4096];
    while (room > 0) {
        const qint64 n = m_buffer->read(chunk, std::min<qint64>(room, sizeof chunk));
        if (n <= 0)
            break;
        m_io->write(chunk, n);
        m_pushed += n;
        room -= n;
    }
    if (m_buffer->bytesAvailable() > 0)
        m_pump.start();
    else
        m_pump.stop();
}

void QtAudioOutput::stopSink()
{
    m_pump.stop();
    if (m_sink) {
        m_sink->reset();
        m_sink->stop();
    }
    m_io = nullptr;
    m_running = false;
}

void QtAudioOutput::sinkStateChanged(QAudio::State state)
{
    if (!m_sink)
        return;
    if (state == QAudio::ActiveState)
        m_lostReported = false;
    const QAudio::Error error = m_sink->error();
    // An underrun only means the buffer ran dry between utterances.
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return;
    m_buffer->clear();
    m_usable = false;
    dropSink();
    // Once for each time the sound goes: a sink tried while the server is
    // still away fails the same way.
    if (!m_lostReported) {
        m_lostReported = true;
        reportLost();
    }
}

void QtAudioOutput::dropSink()
{
    m_pump.stop();
    m_io = nullptr;
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_running = false;
}
