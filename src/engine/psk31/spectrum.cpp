/*
 * Keeps the latest kSize samples in a ring and, after every kRefresh new ones, turns them into one
 * level byte per bin. process() returns true when that happened; the overload flag then covers the
 * samples since the previous refresh.
 */
#include "psk31/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace psk31 {

SpectrumAnalyzer::SpectrumAnalyzer() : fft_(kSize) {
    for (int i = 0; i < kSize; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979 * (i + 0.5) / kSize));
    reset();
}

void SpectrumAnalyzer::reset() {
    ring_.fill(0.0f);
    values_.fill(0);
    head_ = sinceRefresh_ = 0;
    peak_ = overloaded_ = false;
}

bool SpectrumAnalyzer::process(int16_t sample) {
    ring_[head_] = sample;
    head_ = (head_ + 1) % kSize;
    if (std::abs(static_cast<int>(sample)) >= kOverloadLevel) peak_ = true;
    if (++sinceRefresh_ < kRefresh) return false;
    sinceRefresh_ = 0;
    refresh();
    return true;
}

bool SpectrumAnalyzer::process(const int16_t* samples, std::size_t count) {
    bool fresh = false;
    for (std::size_t i = 0; i < count; ++i) fresh |= process(samples[i]);
    return fresh;
}

void SpectrumAnalyzer::refresh() {
    double* in = fft_.input();
    // head_ is the next slot to be overwritten, so it holds the oldest sample: starting there puts
    // the ring in time order.
    for (int i = 0; i < kSize; ++i) in[i] = ring_[(head_ + i) % kSize] * window_[i];
    fft_.execute();
    const std::complex<double>* out = fft_.output();
    // A full-scale sine gives |X| = 32768 * sum(window) / 2 in its bin.
    constexpr double fullScale = 32768.0 * kSize / 4.0;
    for (int b = 0; b < kBins; ++b) {
        const double p = std::norm(out[b]) / (fullScale * fullScale);
        // The 1e-20 keeps silence away from log10(0): it reads -200 dB.
        const double db = 10.0 * std::log10(p + 1e-20);
        // -100 dB becomes 0 and full scale 255; -50 dB gives 127.5, cut to 127.
        values_[b] = static_cast<uint8_t>(std::clamp((db + 100.0) * 2.55, 0.0, 255.0));
    }
    overloaded_ = peak_;
    peak_ = false;
}

}  // namespace psk31
