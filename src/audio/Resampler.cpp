/*
 * Converts audio between an outside rate and the modem's 8000 Hz with libsamplerate. Input is
 * pushed: process() takes a block and returns a view of its own buffer. Output is pulled: render()
 * asks libsamplerate for frames, which calls Feed(), which calls the source. In both classes a
 * null m_state means the rates match.
 */
#include "audio/Resampler.h"

#include <cmath>
#include <stdexcept>

#include "audio/AudioProcessor.h"

namespace {

SrcStatePtr NewState(int quality)
{
    int error = 0;
    SrcStatePtr state(src_new(quality, 1, &error));
    if (!state)
        throw std::runtime_error(src_strerror(error));
    return state;
}

}  // namespace

InputResampler::InputResampler(double inputRate, std::size_t maxFrames, int quality)
    : m_ratio(kModemRate / inputRate),
      m_maxFrames(maxFrames),
      m_outCapacity(static_cast<std::size_t>(std::ceil(maxFrames * m_ratio)) + 256)
{
    if (inputRate != kModemRate)
        m_state = NewState(quality);
    // Allocated here and not in the initializer list, because m_outCapacity is declared after both
    // buffers and would not be set yet. For 48000 Hz and 1536 frames the ratio is 1/6, giving 256
    // + 256 = 512 samples.
    m_floatOut = std::make_unique<float[]>(m_outCapacity);
    m_out = std::make_unique<int16_t[]>(m_outCapacity);
}

std::span<const int16_t> InputResampler::process(const float* in, std::size_t frames, bool endOfInput)
{
    // The buffers are sized from m_maxFrames, so frames beyond it are dropped.
    if (frames > m_maxFrames)
        frames = m_maxFrames;
    if (!m_state) {
        for (std::size_t i = 0; i < frames; ++i)
            m_out[i] = FloatToSample(in[i]);
        return {m_out.get(), frames};
    }
    std::size_t produced = 0;
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = static_cast<long>(frames);
    data.src_ratio = m_ratio;
    data.end_of_input = endOfInput ? 1 : 0;
    // The output room always covers a whole block, so one pass normally
    // consumes everything; loop in case the converter holds some back.
    for (int pass = 0; pass < 4; ++pass) {
        data.data_out = m_floatOut.get() + produced;
        data.output_frames = static_cast<long>(m_outCapacity - produced);
        if (src_process(m_state.get(), &data) != 0)
            break;
        produced += static_cast<std::size_t>(data.output_frames_gen);
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // With endOfInput set, used-up input does not end the loop: further passes draw out the
        // filter's tail until one yields nothing, the buffer is full or four have run.
        if ((data.input_frames == 0 && !endOfInput) || data.output_frames_gen == 0
            || produced >= m_outCapacity)
            break;
    }
    for (std::size_t i = 0; i < produced; ++i)
        m_out[i] = FloatToSample(m_floatOut[i]);
    return {m_out.get(), produced};
}

OutputResampler::OutputResampler(double outputRate, Source source)
    : m_ratio(outputRate / kModemRate), m_source(std::move(source))
{
    if (outputRate != kModemRate) {
        int error = 0;
        // libsamplerate keeps this pointer for Feed(), so the object must stay at the same address
        // while m_state lives.
        m_state.reset(src_callback_new(&OutputResampler::Feed, SRC_SINC_FASTEST, 1, &error, this));
        if (!m_state)
            throw std::runtime_error(src_strerror(error));
    }
}

// Hands over 80 samples however few are still wanted. libsamplerate keeps the rest for the next
// render(), so the source can run slightly ahead of the card.
long OutputResampler::Feed(void* self, float** data)
{
    auto* me = static_cast<OutputResampler*>(self);
    me->m_source(me->m_chunk, kChunk);
    for (std::size_t i = 0; i < kChunk; ++i)
        me->m_chunkFloat[i] = SampleToFloat(me->m_chunk[i]);
    *data = me->m_chunkFloat;
    return static_cast<long>(kChunk);
}

void OutputResampler::render(float* out, std::size_t frames)
{
    if (!m_state) {
        std::size_t done = 0;
        while (done < frames) {
            // m_chunk holds 80 samples, so 200 frames are fetched as 80, 80 and 40.
            const std::size_t n = std::min(kChunk, frames - done);
            m_source(m_chunk, n);
            for (std::size_t i = 0; i < n; ++i)
                out[done + i] = SampleToFloat(m_chunk[i]);
            done += n;
        }
        return;
    }
    std::size_t done = 0;
    while (done < frames) {
        const long got
            = src_callback_read(m_state.get(), m_ratio, static_cast<long>(frames - done), out + done);
        if (got <= 0) {
            // Cannot happen with a source that always delivers; never leave
            // the card with stale data.
            for (; done < frames; ++done)
                out[done] = 0.0f;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
}
