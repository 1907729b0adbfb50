// The transmit side of the sound card written to an 8000 Hz mono 16-bit WAV.
// The file holds the real-time timeline of the whole run: whatever the audio
// thread produces (silence while receiving, the signal while transmitting),
// and silence for the stretches when no audio runs at all (the card stopped
// between restarts, or not started yet), so a position in the file is a time
// in the run. A writer thread moves the audio to disk and rewrites the WAV
// header on every pass, so the file stays readable as it grows and a crash
// loses well under a second.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "audio/RxFileSource.h"
#include "audio/SampleRing.h"

class TxFileSink {
public:
    using Clock = std::chrono::steady_clock;

    // Creates the file (replacing one there); its timeline begins at start.
    // Throws std::runtime_error saying why it cannot.
    TxFileSink(const std::string& path, Clock::time_point start);
    // Writes what is queued, brings the timeline up to now, closes the file.
    ~TxFileSink();
    TxFileSink(const TxFileSink&) = delete;
    TxFileSink& operator=(const TxFileSink&) = delete;

    // Starts the writer thread (the running program). Tests may instead call
    // flush() with their own clock.
    void startWriting();

    // Audio thread: queue samples for the file. Never blocks; if the disk
    // falls more than four seconds behind, the excess is counted and dropped.
    void write(const int16_t* samples, std::size_t count);

    // One pass of the writer, at time now: moves queued samples to the file;
    // when no audio has arrived for kIdleGap, fills silence up to now; then
    // rewrites the header.
    void flush(Clock::time_point now);

    int64_t framesWritten() const { return m_written; }
    uint64_t droppedSamples() const { return m_dropped.load(std::memory_order_relaxed); }

    static constexpr std::chrono::milliseconds kIdleGap{500};

private:
    void run();
    bool append(const int16_t* samples, std::size_t count);

    SndfilePtr m_file;
    Clock::time_point m_start;
    Clock::time_point m_lastAudio;
    int64_t m_written = 0;
    SampleRing m_ring;
    std::atomic<uint64_t> m_dropped{0};

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};
