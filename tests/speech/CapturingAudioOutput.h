/*
 * Collects the samples an engine writes instead of playing them, and counts those that arrive
 * between a discard and the next begin. One mutex guards all state that changes, so a test can
 * read while the engine writes from another thread; readers get copies.
 */
#pragma once

#include "AudioOutput.h"

#include <mutex>
#include <vector>

/// Keeps the PCM the engine writes, for tests; can pretend there is no device.
class CapturingAudioOutput final : public AudioOutput
{
public:
    explicit CapturingAudioOutput(bool deviceFound = true)
        : m_deviceFound(deviceFound)
    {
    }

    bool begin(int sampleRate) override
    {
        const std::lock_guard lock(m_mutex);
        m_sampleRate = sampleRate;
        // Writes are legitimate again from here on, but the leak count is kept for the life of the
        // object.
        m_afterDiscard = false;
        return m_deviceFound;
    }

    void write(const qint16 *samples, qsizetype count) override
    {
        const std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), samples, samples + count);
        // Late samples are stored as well as counted, so they also show in the total.
        if (m_afterDiscard)
            m_leakedAfterDiscard += count;
    }

    void finish() override {}

    // Keeps what was captured, so that a test can compare it with the reported sample count.
    void discard() override
    {
        const std::lock_guard lock(m_mutex);
        m_afterDiscard = true;
    }

    std::vector<qint16> samples() const
    {
        const std::lock_guard lock(m_mutex);
        return m_samples;
    }

    qsizetype sampleCount() const
    {
        const std::lock_guard lock(m_mutex);
        return qsizetype(m_samples.size());
    }

    // Leaves the sample rate, the discard flag and the leak count as they are.
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_samples.clear();
    }

    int sampleRate() const
    {
        const std::lock_guard lock(m_mutex);
        return m_sampleRate;
    }

    /// Samples written after a discard and before the next utterance began.
    qint64 leakedAfterDiscard() const
    {
        const std::lock_guard lock(m_mutex);
        return m_leakedAfterDiscard;
    }

private:
    mutable std::mutex m_mutex;
    const bool m_deviceFound;
    std::vector<qint16> m_samples;
    int m_sampleRate = 0;
    bool m_afterDiscard = false;
    qint64 m_leakedAfterDiscard = 0;
};
