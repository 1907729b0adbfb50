// Rate conversion between a sound card's own rate and the modem's 8000 Hz,
// built on libsamplerate. Everything is allocated in the constructor, so the
// per-block calls are fit for the audio thread. When the card runs at
// 8000 Hz the samples only change format.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <samplerate.h>

struct SrcStateDeleter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
};
using SrcStatePtr = std::unique_ptr<SRC_STATE, SrcStateDeleter>;

// Card input (float, any rate) to 8000 Hz samples.
class InputResampler {
public:
    // maxFrames: the largest block process() will be given. quality: a
    // libsamplerate converter (SRC_SINC_FASTEST on the audio thread).
    InputResampler(double inputRate, std::size_t maxFrames, int quality = SRC_SINC_FASTEST);

    // Converts one block; the result stays valid until the next call.
    // endOfInput flushes what the filter still holds.
    std::span<const int16_t> process(const float* in, std::size_t frames, bool endOfInput = false);

private:
    double m_ratio;
    std::size_t m_maxFrames;
    SrcStatePtr m_state;
    std::unique_ptr<float[]> m_floatOut;
    std::unique_ptr<int16_t[]> m_out;
    std::size_t m_outCapacity;
};

// 8000 Hz samples, pulled from a source as needed, to card output (float,
// any rate).
class OutputResampler {
public:
    // source(out, n) must fill exactly n samples at 8000 Hz.
    using Source = std::function<void(int16_t* out, std::size_t n)>;
    OutputResampler(double outputRate, Source source);

    // Fills exactly frames output samples.
    void render(float* out, std::size_t frames);

private:
    static long Feed(void* self, float** data);

    static constexpr std::size_t kChunk = 80;  // 10 ms at 8000 Hz
    double m_ratio;
    Source m_source;
    SrcStatePtr m_state;  // null when no conversion is needed
    int16_t m_chunk[kChunk] = {};
    float m_chunkFloat[kChunk] = {};
};

// Float in -1..1 to 16-bit, clipped; NaN (no value at all) is silence.
inline int16_t FloatToSample(float v)
{
    if (std::isnan(v))
        return 0;
    const float scaled = v * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(scaled);
}
inline float SampleToFloat(int16_t v) { return static_cast<float>(v) / 32768.0f; }
