#include "psk31/band_tuning.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {

constexpr double kRate = 500.0;  // the mixer's output
constexpr double kCutoffHz = 25.0;
// The line must stand this far over the mean of the bins searched (power):
// noise alone reaches about 5 there, a station at -9 dB among seven others
// 5 to 12. Where noise wins the error is no worse than the finder's.
constexpr double kLeastProminence = 4.0;

}  // namespace

CarrierFix::CarrierFix() : fft_(kFftSize) {
    // Windowed sinc (Blackman), unit gain at 0 Hz.
    double sum = 0;
    const int mid = kTaps / 2;
    for (int i = 0; i < kTaps; ++i) {
        const double n = i - mid;
        const double sinc = n == 0 ? 2 * kCutoffHz / kRate
                                   : std::sin(2 * 3.14159265358979 * kCutoffHz / kRate * n) / (3.14159265358979 * n);
        const double w = 0.42 - 0.5 * std::cos(2 * 3.14159265358979 * i / (kTaps - 1)) +
                         0.08 * std::cos(4 * 3.14159265358979 * i / (kTaps - 1));
        taps_[i] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (float& t : taps_) t = static_cast<float>(t / sum);
}

double CarrierFix::estimate(const float* first, std::size_t firstCount, const float* second, std::size_t secondCount,
                            double nearHz, Mode mode) {
    mixer_.reset();
    mixer_.setFrequency(nearHz);
    int n = 0;
    auto mix = [&](const float* x, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            cf y;
            if (mixer_.process(x[i], y) && n < kMaxBaseband) baseband_[n++] = y;
        }
    };
    mix(first, firstCount);
    mix(second, secondCount);
    if (n < 2 * kTaps) return nearHz;

    const int order = mode == Mode::Bpsk ? 2 : 4;
    std::complex<double>* in = fft_.input();
    int m = 0;
    for (int i = kTaps; i < n; ++i, ++m) {
        cf y(0, 0);
        for (int k = 0; k < kTaps; ++k) y += taps_[k] * baseband_[i - k];
        cf p = y;
        for (int k = 1; k < order; ++k) p *= y;
        in[m] = std::complex<double>(p.real(), p.imag());
    }
    for (; m < kFftSize; ++m) in[m] = 0;
    fft_.execute();
    const std::complex<double>* out = fft_.output();

    const double binHz = kRate / kFftSize;
    const int reach = static_cast<int>(order * kReachHz / binHz);
    // The M-th power has lines at the symbol rate either side of the
    // carrier's too (QPSK31's a quarter of it from the carrier, after the
    // fourth root): a line is scored with its two companions, which only
    // the carrier's has both of at full strength.
    const int clock = static_cast<int>(std::lround(kSymbolRate / binHz));
    auto power = [&](int b) { return std::norm(out[(b % kFftSize + kFftSize) % kFftSize]); };
    auto companion = [&](int b) { return std::max({power(b - 1), power(b), power(b + 1)}); };
    int best = 0;
    double bestScore = 0, bestPower = 0, total = 0;
    for (int b = -reach; b <= reach; ++b) {
        const double p = power(b);
        total += p;
        const double score = p + companion(b - clock) + companion(b + clock);
        if (score > bestScore) {
            bestScore = score;
            bestPower = p;
            best = b;
        }
    }
    const double mean = total / (2 * reach + 1);
    if (bestPower < kLeastProminence * mean || best == -reach || best == reach) return nearHz;
    // The peak between its neighbours (a parabola through the three).
    const double l = std::norm(out[(best - 1 + kFftSize) % kFftSize]);
    const double r = std::norm(out[(best + 1 + kFftSize) % kFftSize]);
    const double bend = l - 2 * bestPower + r;
    const double shift = bend != 0 ? 0.5 * (l - r) / bend : 0.0;
    return nearHz + (best + std::clamp(shift, -0.5, 0.5)) * binHz / order;
}

}  // namespace psk31
