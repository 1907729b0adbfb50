// Drives the audio path in real time when no sound card does: a thread that
// wakes every 20 ms and runs the 8000 Hz samples that are due since it
// started, receive (recording or silence) and transmit (file or nowhere)
// alike. After a stall of more than a second it skips ahead rather than
// racing through the backlog.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/AudioPath.h"

class RealTimeClock {
public:
    ~RealTimeClock();
    void start(AudioPath& path);
    void stop();
    bool running() const { return m_thread.joinable(); }

private:
    void run(AudioPath& path);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};
