/*
 * Passes PCM bytes between threads through one byte array behind a mutex. The running total of
 * appended bytes, less those still held, tells how many have left, so a clear counts them as
 * passed too.
 */
#include "PcmBuffer.h"

#include <cstring>

PcmBuffer::PcmBuffer(QObject *parent)
    : QIODevice(parent)
{
}

void PcmBuffer::append(const char *bytes, qsizetype size)
{
    {
        const std::lock_guard lock(m_mutex);
        m_data.append(bytes, size);
        // Changed under the same lock as the data, or passedBytes() could subtract bytes not yet
        // counted.
        m_appended += size;
    }
    // Wakes a sink that went idle on an empty buffer; queued to this object's thread.
    QMetaObject::invokeMethod(this, &QIODevice::readyRead, Qt::QueuedConnection);
}

void PcmBuffer::clear()
{
    const std::lock_guard lock(m_mutex);
    m_data.clear();
}

qint64 PcmBuffer::passedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_appended - m_data.size();
}

qint64 PcmBuffer::bytesAvailable() const
{
    const std::lock_guard lock(m_mutex);
    return m_data.size() + QIODevice::bytesAvailable();
}

qint64 PcmBuffer::readData(char *data, qint64 maxSize)
{
    const std::lock_guard lock(m_mutex);
    const qint64 n = std::min<qint64>(maxSize, m_data.size());
    std::memcpy(data, m_data.constData(), size_t(n));
    m_data.remove(0, n);
    return n;
}

qint64 PcmBuffer::writeData(const char *, qint64)
{
    return -1;
}
