// Mixes real 8000 Hz audio down to complex baseband around a tuning
// frequency and decimates it by 16 to 500 Hz.
#pragma once

#include <array>
#include <complex>

#include "psk31/dsp.h"
#include "psk31/engine.h"

namespace psk31 {

class Downconverter {
public:
    static constexpr int kTaps = 160;

    Downconverter();
    void reset();
    // Tuning frequency in Hz; changes take effect without a phase jump.
    void setFrequency(double hz);
    double frequency() const { return frequency_; }
    // Takes one audio sample; returns true and sets `out` when a 500 Hz
    // baseband sample is ready.
    bool process(float x, cf& out) {
        const std::complex<double> mixed = osc_ * static_cast<double>(x);
        osc_ *= step_;
        history_[pos_] = history_[pos_ + kTaps] =
            cf(static_cast<float>(mixed.real()), static_cast<float>(mixed.imag()));
        if (++pos_ == kTaps) pos_ = 0;
        if (++phase_ < kDecimation) return false;
        phase_ = 0;
        if (++renormalize_ >= 64) {
            renormalize_ = 0;
            osc_ /= std::abs(osc_);
        }
        out = filter();
        return true;
    }

private:
    cf filter() const;

    std::array<float, kTaps> taps_{};
    std::array<cf, 2 * kTaps> history_{};
    int pos_ = 0;
    int phase_ = 0;
    int renormalize_ = 0;
    double frequency_ = 1000.0;
    std::complex<double> osc_{1, 0}, step_{1, 0};
};

}  // namespace psk31
