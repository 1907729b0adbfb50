#include "audio/RxFileSource.h"

#include <sndfile.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include "audio/AudioProcessor.h"

namespace {

// What a card could have given for a sample of a float recording: NaN is
// silence, anything past full scale is full scale. Either, unclipped, would
// spread through the rate converter's filter to the samples around it.
float AsACardGivesIt(float sample) { return std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f); }

}  // namespace

void SndfileCloser::operator()(SNDFILE* file) const { sf_close(file); }

RxFileSource::RxFileSource(const std::string& path) : m_ring(2 * kModemRate * 2)
{
    SF_INFO info{};
    m_file.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!m_file)
        throw std::runtime_error(sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1)
        throw std::runtime_error("the file holds no audio");
    m_fileRate = info.samplerate;
    m_channels = info.channels;
    const double ratio = kModemRate / m_fileRate;
    if (!src_is_valid_ratio(ratio))
        throw std::runtime_error("its rate of " + std::to_string(info.samplerate)
                                 + " Hz cannot be converted to 8000 Hz");
    // A file below 8000 Hz is stretched: it is read in pieces small enough
    // that what one becomes always fits the queue (below about 250 Hz a
    // whole chunk would not, and the file would never be read).
    const double stretch = std::max(1.0, ratio);
    m_readFrames = std::clamp<std::size_t>(
        static_cast<std::size_t>((m_ring.capacity() / 2 - kConverterSlack) / stretch), 1, kChunkFrames);
    m_readOut
        = static_cast<std::size_t>(std::ceil(static_cast<double>(m_readFrames) * stretch)) + kConverterSlack;
    m_resampler = std::make_unique<InputResampler>(m_fileRate, m_readFrames, SRC_SINC_MEDIUM_QUALITY);
    m_interleaved.resize(m_readFrames * static_cast<std::size_t>(m_channels));
    m_mono.resize(m_readFrames);
}

RxFileSource::~RxFileSource()
{
    if (m_thread.joinable()) {
        {
            // Setting m_stop under the lock keeps the wake-up from falling between run()'s check
            // and its wait.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
}

void RxFileSource::startReading()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void RxFileSource::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Decoding runs unlocked so the destructor can set m_stop meanwhile; the pass in progress
        // still finishes before join() returns.
        lock.unlock();
        const bool more = fillAhead();
        lock.lock();
        if (!more)
            break;  // nothing left to read; the audio thread plays silence
        // The queue holds two seconds; topping it up every 50 ms is plenty.
        m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
    }
}

void RxFileSource::read(int16_t* out, std::size_t count)
{
    const std::size_t got = m_ring.read(out, count);
    std::fill(out + got, out + count, int16_t{0});
}

bool RxFileSource::fillAhead()
{
    while (!m_ended && m_ring.space() >= m_readOut) {
        const auto frames
            = sf_readf_float(m_file.get(), m_interleaved.data(), static_cast<sf_count_t>(m_readFrames));
        for (sf_count_t f = 0; f < frames; ++f) {
            float sum = 0;
            for (int c = 0; c < m_channels; ++c)
                sum += AsACardGivesIt(m_interleaved[static_cast<std::size_t>(f * m_channels + c)]);
            m_mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(m_channels);
        }
        m_ended = frames < static_cast<sf_count_t>(m_readFrames);
        const auto out = m_resampler->process(m_mono.data(), static_cast<std::size_t>(frames), m_ended);
        m_ring.write(out.data(), out.size());
    }
    return !m_ended;
}
