#include "psk31/decimator.h"

#include <cmath>

namespace psk31 {

// Windowed-sinc low pass (Blackman), cut at 200 Hz: flat over a PSK31
// signal anywhere inside +/-100 Hz of the tuning, and everything that could
// fold back into the matched filter's band at 500 Hz is 60 dB down.
Downconverter::Downconverter() {
    constexpr double cutoff = 200.0 / kSampleRate;
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) {
        const double n = i - (kTaps - 1) / 2.0;
        const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * n) / (kPi * n);
        const double w =
            0.42 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kTaps) + 0.08 * std::cos(4 * kPi * (i + 0.5) / kTaps);
        taps_[i] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (auto& t : taps_) t = static_cast<float>(t / sum);
    reset();
}

void Downconverter::reset() {
    history_.fill(cf(0, 0));
    pos_ = 0;
    phase_ = 0;
    osc_ = {1, 0};
}

void Downconverter::setFrequency(double hz) {
    frequency_ = hz;
    step_ = std::polar(1.0, -2.0 * kPi * hz / kSampleRate);
}

cf Downconverter::filter() const {
    // history_[pos_ .. pos_ + kTaps) holds the last kTaps samples, oldest first.
    const cf* h = &history_[pos_];
    float re = 0, im = 0;
    for (int i = 0; i < kTaps; ++i) {
        re += taps_[i] * h[i].real();
        im += taps_[i] * h[i].imag();
    }
    return {re, im};
}

}  // namespace psk31
