/*
 * Drives the audio path from a thread that wakes every 20 ms and processes as many samples as the
 * elapsed time calls for.
 */
#include "audio/RealTimeClock.h"

#include <algorithm>
#include <chrono>

RealTimeClock::~RealTimeClock() { stop(); }

void RealTimeClock::start(AudioPath& path)
{
    stop();
    m_stop = false;
    m_thread = std::thread([this, &path] { run(path); });
}

void RealTimeClock::stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Setting the flag under the lock keeps the wake-up from slipping between the thread's
        // check and its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RealTimeClock::run(AudioPath& path)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(20);
    const Clock::time_point start = Clock::now();
    int64_t done = 0;
    int16_t block[256];
    std::unique_lock lock(m_mutex);
    for (Clock::time_point next = start; !m_stop;) {
        lock.unlock();
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // Counting from the start, not per wake-up, keeps late wake-ups from adding drift: 50 ms
        // gives 400 samples, done as 256 and 144.
        const int64_t target = elapsed * kModemRate / 1000000;
        // With nothing done after 3 s, target is 24000 and done jumps to 16000, leaving one second
        // to process.
        done = std::max(done, target - kModemRate);  // a longer stall is skipped, not replayed
        for (int64_t left = target - done; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(left, std::size(block)));
            path.receive(nullptr, n);
            path.transmit(nullptr, n);
            left -= static_cast<int64_t>(n);
            done += static_cast<int64_t>(n);
        }
        lock.lock();
        next += kPeriod;
        m_wake.wait_until(lock, next, [this] { return m_stop; });
    }
}
