// QPSK31's residual carrier frequency, from how the refined carrier phase
// moves: DecisionAidedPhase hands on each sample with the phase it took off
// (the carrier's, to 0.06 rad at the limit of copy), and its slope over 64
// symbols measures the carrier's turn against the mixer to a few
// thousandths of a hertz. The blind fourth-power reference's own measure of
// that turn wanders at -15 dB SNR (its coherence under 0.3): followed, it
// walked the mixer up to 0.8 Hz off a station on frequency for a minute at
// a time, and the copy with it. The slope's price is its lag: it speaks of
// the samples some four seconds back (lagSymbols()).
#pragma once

#include <array>
#include <cmath>

#include "psk31/dsp.h"

namespace psk31 {

class PhaseSlope {
public:
    static constexpr int kSymbols = 64;

    void reset() {
        count_ = 0;
        sum_ = 0;
        haveLast_ = false;
    }
    // The phase taken off the next sample (e^{j phase}). A quarter turn from
    // one sample to the next is the decisions' frame moving, not the carrier.
    void add(cf turn) {
        if (haveLast_) {
            const float step = std::remainder(std::arg(turn * std::conj(last_)), static_cast<float>(kPi / 2));
            if (count_ >= kSymbols) sum_ -= steps_[count_ % kSymbols];
            steps_[count_ % kSymbols] = step;
            sum_ += step;
            ++count_;
        }
        last_ = turn;
        haveLast_ = true;
    }
    bool ready() const { return count_ >= kSymbols; }
    // The carrier's turn against the mixer, Hz, at the middle of the slope.
    float hz() const { return sum_ / kSymbols * static_cast<float>(kSymbolRate / (2 * kPi)); }

private:
    std::array<float, kSymbols> steps_{};
    long long count_ = 0;
    float sum_ = 0;
    cf last_{1, 0};
    bool haveLast_ = false;
};

}  // namespace psk31
