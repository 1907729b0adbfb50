// The tuning display's spectrum: 1024 values 0..255 for 0..4000 Hz.
//
// A Hann-windowed 2048-point FFT of the last 2048 input samples, refreshed
// every kRefresh samples (5 times a second). Scale: 0 = -100 dBFS and
// below, 255 = 0 dBFS, 2.55 steps a dB, where 0 dBFS is a full-scale sine in
// one bin. Overload: any sample at or beyond +/-32000 (of 32767) since the
// last refresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "psk31/fft.h"

namespace psk31 {

class SpectrumAnalyzer {
public:
    static constexpr int kSize = 2048;
    static constexpr int kBins = 1024;
    static constexpr int kRefresh = 1600;
    static constexpr int kOverloadLevel = 32000;

    SpectrumAnalyzer();
    void reset();
    // Returns true when a fresh spectrum is ready.
    bool process(const int16_t* samples, std::size_t count);
    bool process(int16_t sample);
    const std::array<uint8_t, kBins>& values() const { return values_; }
    bool overloaded() const { return overloaded_; }

private:
    void refresh();

    RealFft fft_;
    std::array<float, kSize> ring_{};
    std::array<float, kSize> window_{};
    std::array<uint8_t, kBins> values_{};
    int head_ = 0;
    int sinceRefresh_ = 0;
    bool peak_ = false;
    bool overloaded_ = false;
};

}  // namespace psk31
