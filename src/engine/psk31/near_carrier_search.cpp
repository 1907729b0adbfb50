#include "psk31/near_carrier_search.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

NearCarrierSearch::NearCarrierSearch() : fft_(kPadded) { reset(); }

void NearCarrierSearch::reset() {
    ring_.fill(cf(0, 0));
    head_ = count_ = sinceLast_ = 0;
    mixerPhase_ = 0;
    tuning_ = 0;
    offset_ = 0;
    prominence_ = 0;
}

bool NearCarrierSearch::process(cf symbol, double tuning) {
    // Each symbol is turned back by the mixer's own offset so far: the line
    // then sits at the carrier's offset from the set frequency however the
    // AFC moved the mixer meanwhile.
    mixerPhase_ = std::remainder(mixerPhase_ + 4 * 2 * kPi * tuning / kSymbolRate, 2 * kPi);
    tuning_ = tuning;
    const float mag = std::abs(symbol);
    cf p(0, 0);
    if (mag > 0) {
        const cf u = symbol / mag;
        p = u * u;
        p *= p;
        p *= mag * std::polar(1.0f, static_cast<float>(mixerPhase_));
    }
    ring_[head_] = p;
    head_ = (head_ + 1) % kSymbols;
    count_ = std::min(count_ + 1, kSymbols);
    if (++sinceLast_ < kHop || count_ < kFirstAfter) return false;
    sinceLast_ = 0;
    analyse();
    return true;
}

void NearCarrierSearch::analyse() {
    std::complex<double>* in = fft_.input();
    for (int i = 0; i < kPadded; ++i) in[i] = 0;
    // The newest `count_` symbols (all of them once the ring is full) under
    // a Hann window: a signal that has only just started is measured early.
    for (int i = 0; i < count_; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / count_);
        const cf v = ring_[(head_ - count_ + i + kSymbols) % kSymbols];
        in[i] = {w * v.real(), w * v.imag()};
    }
    fft_.execute();
    const std::complex<double>* out = fft_.output();
    int best = 0;
    for (int i = 0; i < kPadded; ++i) {
        power_[i] = static_cast<float>(std::norm(out[i]));
        if (power_[i] > power_[best]) best = i;
    }
    const float peak = power_[best];
    const float l = std::log(std::max(power_[(best + kPadded - 1) % kPadded], 1e-30f));
    const float c = std::log(std::max(peak, 1e-30f));
    const float r = std::log(std::max(power_[(best + 1) % kPadded], 1e-30f));
    const float denom = l - 2 * c + r;
    const float delta = denom < 0 ? std::clamp(0.5f * (l - r) / denom, -0.5f, 0.5f) : 0.0f;
    double bin = best + delta;
    if (bin > kPadded / 2) bin -= kPadded;
    const double absolute = bin * kSymbolRate / kPadded / 4;  // from the set frequency
    // Relative to the tuning now, folded into the unambiguous range.
    offset_ = std::remainder(absolute - tuning_, 2 * kRangeHz);
    std::nth_element(power_.begin(), power_.begin() + kPadded / 2, power_.end());
    prominence_ = peak / std::max(power_[kPadded / 2], 1e-30f);
}

}  // namespace psk31
