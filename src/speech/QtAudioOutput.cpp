#include "QtAudioOutput.h"

#include "PcmBuffer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>

QtAudioOutput::QtAudioOutput(QObject *parent)
    : QObject(parent)
    , m_buffer(new PcmBuffer(this))
{
    m_buffer->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_usable = !QMediaDevices::defaultAudioOutput().isNull();
}

QtAudioOutput::~QtAudioOutput()
{
    stopSink();
}

bool QtAudioOutput::begin(int sampleRate)
{
    if (!m_usable)
        return false;
    if (!m_running.exchange(true))
        QMetaObject::invokeMethod(this, [this, sampleRate] { startSink(sampleRate); }, Qt::QueuedConnection);
    return true;
}

void QtAudioOutput::write(const qint16 *samples, qsizetype count)
{
    if (m_usable)
        m_buffer->append(reinterpret_cast<const char *>(samples), count * qsizetype(sizeof(qint16)));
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
            return;
        }
        m_sink = new QAudioSink(device, format, this);
    }
    if (m_sink->state() == QAudio::StoppedState)
        m_sink->start(m_buffer);
    if (m_sink->error() == QAudio::OpenError) {
        m_usable = false;
        m_running = false;
    }
}

void QtAudioOutput::stopSink()
{
    if (m_sink) {
        m_sink->reset();
        m_sink->stop();
    }
    m_running = false;
}
