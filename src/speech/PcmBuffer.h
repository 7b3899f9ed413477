#pragma once

#include <QByteArray>
#include <QIODevice>

#include <mutex>

/// A sequential device the audio output reads PCM from while another thread
/// appends it.
class PcmBuffer final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PcmBuffer)

public:
    explicit PcmBuffer(QObject *parent = nullptr);

    /// Appends @p bytes; safe from any thread.
    void append(const char *bytes, qsizetype size);
    /// Drops every byte not yet read; safe from any thread.
    void clear();
    /// Bytes that have left the buffer, read or dropped, since it was made.
    qint64 passedBytes() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    mutable std::mutex m_mutex;
    QByteArray m_data;
    qint64 m_appended = 0;
};
