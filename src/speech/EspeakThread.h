#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/// The one thread of the process that talks to libespeak-ng.
///
/// The library is a single global object and not thread-safe; 1.51 also hangs
/// or crashes when terminated and initialised again. So it is initialised
/// once, on this thread, when the thread first starts, and terminated once,
/// when the process exits. Every call into the library is a job run here in
/// the order posted.
class EspeakThread final
{
    Q_DISABLE_COPY_MOVE(EspeakThread)

public:
    /// The process's thread, started on first use.
    static EspeakThread &instance();

    /// Runs @p job on the thread after the jobs posted before it.
    void post(std::function<void()> job);
    /// Runs @p job on the thread and waits for it to finish.
    void run(const std::function<void()> &job);

    /// True when jobs wait to run after the one running.
    bool hasQueuedJobs();

    /// The library's sample rate, or 0 when it failed to initialise. Waits
    /// for the initialisation.
    int sampleRate();

    /// Selects the eSpeak NG voice @p name unless it is already selected.
    /// On the thread only. Returns false when the library refused it.
    bool selectVoice(const char *name);

private:
    EspeakThread();
    ~EspeakThread();

    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    bool m_initialised = false;
    int m_sampleRate = 0;
    std::string m_voice;
    std::thread m_thread;
};
