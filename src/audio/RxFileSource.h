// A recording played as the receive side of the sound card: any channel
// count libsndfile reads, at any rate the converter takes (31.25 Hz to
// 2.048 MHz), mixed to mono and converted to 8000 Hz by a read-ahead thread,
// so the audio thread only takes ready samples from a queue. After the end of
// the file, and if the reader ever falls behind, the audio thread gets
// silence.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/Resampler.h"
#include "audio/SampleRing.h"

struct SndfileCloser {
    void operator()(struct sf_private_tag* file) const;
};
using SndfilePtr = std::unique_ptr<struct sf_private_tag, SndfileCloser>;

class RxFileSource {
public:
    // Opens the file; throws std::runtime_error saying why it cannot.
    explicit RxFileSource(const std::string& path);
    ~RxFileSource();
    RxFileSource(const RxFileSource&) = delete;
    RxFileSource& operator=(const RxFileSource&) = delete;

    // Starts the read-ahead thread (the running program). Tests may instead
    // call fillAhead() themselves.
    void startReading();

    // Audio thread: the next count samples of the recording, silence where
    // none is ready.
    void read(int16_t* out, std::size_t count);

    // One pass of the reader: decodes until the queue is nearly full or the
    // file has ended. Returns false once everything is queued.
    bool fillAhead();

    // Samples decoded and not yet taken by read().
    std::size_t queued() const { return m_ring.available(); }
    double fileRate() const { return m_fileRate; }
    int fileChannels() const { return m_channels; }

private:
    void run();

    static constexpr std::size_t kChunkFrames = 1024;
    // What the rate converter may give beyond a piece's share (its filter).
    static constexpr std::size_t kConverterSlack = 256;
    SndfilePtr m_file;
    double m_fileRate = 0;
    int m_channels = 0;
    SampleRing m_ring;
    std::size_t m_readFrames = kChunkFrames;  // frames read at a time
    std::size_t m_readOut = 0;                // the most samples they can become
    std::unique_ptr<InputResampler> m_resampler;
    std::vector<float> m_interleaved;
    std::vector<float> m_mono;
    bool m_ended = false;  // reader side

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};
