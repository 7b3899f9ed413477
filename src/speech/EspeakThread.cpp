#include "EspeakThread.h"

#include <espeak-ng/speak_lib.h>

#include <future>

namespace {

// eSpeak NG calls back every 20 ms of audio: short enough for a quick first
// sample and a quick stop.
constexpr int kBufferMs = 20;

} // namespace

EspeakThread &EspeakThread::instance()
{
    // Destroyed after main returns, which is the one place espeak_Terminate may go.
    static EspeakThread thread;
    return thread;
}

EspeakThread::EspeakThread()
    : m_thread(&EspeakThread::loop, this)
{
}

EspeakThread::~EspeakThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void EspeakThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void EspeakThread::run(const std::function<void()> &job)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        job();
        return;
    }
    std::promise<void> done;
    post([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

bool EspeakThread::hasQueuedJobs()
{
    const std::lock_guard lock(m_mutex);
    return !m_jobs.empty();
}

int EspeakThread::sampleRate()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_initialised; });
    return m_sampleRate;
}

bool EspeakThread::selectVoice(const char *name)
{
    if (m_sampleRate <= 0)
        return false;
    if (m_voice == name)
        return true;
    if (espeak_SetVoiceByName(name) != EE_OK)
        return false;
    m_voice = name;
    return true;
}

void EspeakThread::loop()
{
    // Synchronous output: the PCM comes to the callback and nowhere else.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, espeakINITIALIZE_DONT_EXIT);
    {
        const std::lock_guard lock(m_mutex);
        m_sampleRate = rate > 0 ? rate : 0;
        m_initialised = true;
    }
    m_ready.notify_all();

    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    if (m_sampleRate > 0)
        espeak_Terminate();
}
