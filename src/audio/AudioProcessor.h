// What runs on the audio thread for every stretch of audio, at 8000 Hz,
// 16-bit mono. The program's implementation is the PSK31 engine; tests use
// simple signal sources. Both calls come from the same thread, must not block
// and must not allocate.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kModemRate = 8000;

class AudioProcessor {
public:
    virtual ~AudioProcessor() = default;
    virtual void processRx(const int16_t* samples, std::size_t count) = 0;
    // Returns true when the block holds transmit signal.
    virtual bool produceTx(int16_t* samples, std::size_t count) = 0;
};
