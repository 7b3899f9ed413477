#pragma once

#include <atomic>
#include <memory>
#include <utility>

/// A value that copies share until one of them is changed: write() copies it
/// first while another copy holds it. A copy handed to another thread to read
/// costs a counter, however big the value; the thread that keeps changing its
/// own pays for a copy only when it changes it while the other still reads.
///
/// Each copy is used by one thread at a time; copies on different threads
/// may read and write at once.
template<typename T>
class CopyOnWrite
{
public:
    CopyOnWrite() = default;
    explicit CopyOnWrite(T value) : m_value(std::make_shared<T>(std::move(value))) {}

    const T &operator*() const { return m_value ? *m_value : empty(); }
    const T *operator->() const { return &**this; }

    /// The value to change, held by this copy alone.
    T &write()
    {
        if (!m_value) {
            m_value = std::make_shared<T>();
        } else if (m_value.use_count() > 1) {
            m_value = std::make_shared<T>(*m_value);
        } else {
            // Held here alone: whoever shared it has let go, on whatever
            // thread, and its reads are over before this one writes.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *m_value;
    }

private:
    static const T &empty()
    {
        static const T none;
        return none;
    }

    std::shared_ptr<T> m_value;
};
