/*
 * Moves samples from a ring to a WAV file, and pads the file with silence by the clock when none
 * arrive. write() touches only the ring and the drop counter; flush() does the disk work once the
 * file is open, called by the writer thread or, without one, by the owner. The mutex guards only
 * the stop flag, so calls to flush() must not overlap.
 */
#include "audio/TxFileSink.h"

#include <sndfile.h>
#include <stdexcept>

#include "audio/AudioProcessor.h"

TxFileSink::TxFileSink(const std::string& path, Clock::time_point start)
    : m_start(start), m_lastAudio(start), m_ring(4 * kModemRate)
{
    SF_INFO info{};
    info.samplerate = kModemRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_file.reset(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!m_file)
        throw std::runtime_error(sf_strerror(nullptr));
}

TxFileSink::~TxFileSink()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Comes after the join, so the writer thread is no longer in flush(); it also takes samples
    // queued since the last pass.
    flush(Clock::now());
}

void TxFileSink::startWriting()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void TxFileSink::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Unlocked during disk work so the destructor can set the flag meanwhile; the wait's
        // predicate then sees it without sleeping.
        lock.unlock();
        flush(Clock::now());
        lock.lock();
        m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
    }
}

void TxFileSink::write(const int16_t* samples, std::size_t count)
{
    const std::size_t queued = m_ring.write(samples, count);
    if (queued < count)
        m_dropped.fetch_add(count - queued, std::memory_order_relaxed);
}

bool TxFileSink::append(const int16_t* samples, std::size_t count)
{
    const sf_count_t n = sf_write_short(m_file.get(), samples, static_cast<sf_count_t>(count));
    m_written += n;
    return n > 0;
}

void TxFileSink::flush(Clock::time_point now)
{
    int16_t block[1024];
    bool gotAudio = false;
    while (const std::size_t n = m_ring.read(block, std::size(block))) {
        append(block, n);
        gotAudio = true;
    }
    if (gotAudio) {
        m_lastAudio = now;
    } else if (now - m_lastAudio >= kIdleGap) {
        // No audio path is running: the air is silent for this stretch.
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m_start).count();
        // Counted from the start, so rounding does not build up: 2.5 s gives 2500000 * 8000 /
        // 1000000 = 20000 frames, and only those beyond m_written are added.
        const int64_t due = elapsed * kModemRate / 1000000;
        const int16_t silence[1024] = {};
        while (m_written < due) {
            const auto n = static_cast<std::size_t>(std::min<int64_t>(std::size(silence), due - m_written));
            if (!append(silence, n))
                break;  // disk full or gone: nothing more to do here
        }
    }
    sf_command(m_file.get(), SFC_UPDATE_HEADER_NOW, nullptr, 0);
}
