#include "psk31/carrier_search.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

CarrierSearch::CarrierSearch(int size) : fft_(size), size_(size), hop_(size / 4) {
    for (int i = 0; i < size_; ++i) window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / size_));
    setLimit(50);
    reset();
}

void CarrierSearch::reset() {
    bandTurn_ = {1, 0};
    bandTuning_ = 1e9;
    bandRenormalize_ = 0;
    ring_.fill(cf(0, 0));
    average_.fill(0.0f);
    history_.fill(cf(0, 0));
    historyPos_ = head_ = sinceLast_ = frames_ = 0;
    offset_ = 0;
    prominence_ = 0;
}

void CarrierSearch::setOrder(int m) {
    if (m != order_) {
        order_ = m;
        reset();
    }
}

// A low pass just wide enough for a signal at the edge of the range: less
// noise into the M-th power, which suffers badly from it.
void CarrierSearch::setLimit(double hz) {
    limit_ = hz;
    bandHalfWidth_ = 0;
    designPrefilter(std::min(hz + 40.0, 200.0), kPrefilterTaps);
}

// A QPSK31 signal reaches about 25 Hz either side of its carrier.
void CarrierSearch::setBand(double centreHz, double halfWidthHz) {
    bandCentre_ = centreHz;
    bandHalfWidth_ = std::max(halfWidthHz, 0.0);
    if (bandHalfWidth_ > 0)
        designPrefilter(bandHalfWidth_ + 25.0, kBandFilterTaps);
    else
        setLimit(limit_);
    reset();
}

void CarrierSearch::designPrefilter(double cutoffHz, int taps) {
    prefilterTaps_ = taps;
    prefilter_.fill(0.0f);
    const double cutoff = cutoffHz / kBasebandRate;
    double sum = 0;
    for (int i = 0; i < taps; ++i) {
        const double n = i - (taps - 1) / 2.0;
        const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * n) / (kPi * n);
        const double w = 0.54 - 0.46 * std::cos(2 * kPi * i / (taps - 1));
        prefilter_[i] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (int i = 0; i < taps; ++i) prefilter_[i] = static_cast<float>(prefilter_[i] / sum);
    history_.fill(cf(0, 0));
    historyPos_ = 0;
}

bool CarrierSearch::process(cf x, double tuning) {
    if (bandHalfWidth_ > 0) {
        // The mixer sits at `tuning`; turn the band's centre to 0 Hz. The
        // step changes only when the mixer moves.
        if (tuning != bandTuning_) {
            bandTuning_ = tuning;
            bandStep_ = std::polar(1.0, -2 * kPi * (bandCentre_ - tuning) / kBasebandRate);
        }
        bandTurn_ *= bandStep_;
        if (++bandRenormalize_ >= 256) {
            bandRenormalize_ = 0;
            bandTurn_ /= std::abs(bandTurn_);
        }
        x *= cf(static_cast<float>(bandTurn_.real()), static_cast<float>(bandTurn_.imag()));
    }
    const int taps = prefilterTaps_;
    history_[historyPos_] = history_[historyPos_ + taps] = x;
    if (++historyPos_ == taps) historyPos_ = 0;
    const cf* h = &history_[historyPos_];
    float re = 0, im = 0;
    for (int i = 0; i < taps; ++i) {
        re += prefilter_[i] * h[i].real();
        im += prefilter_[i] * h[i].imag();
    }
    const cf y(re, im);
    cf p = y;
    if (order_ >= 2) p *= y;
    if (order_ == 4) p *= p;
    ring_[head_] = p;
    head_ = (head_ + 1) % size_;
    if (++sinceLast_ < hop_) return false;
    sinceLast_ = 0;
    analyse(tuning);
    return frames_ >= 4;
}

// A carrier shows as one bin (M-th power) or as the weaker of its two tones
// (order 1); the best of the bins either side allows for a carrier between.
float CarrierSearch::strengthAt(double offset) const {
    const double binHz = static_cast<double>(kBasebandRate) / size_;
    const int half = size_ / 2;
    const int toneStep = static_cast<int>(std::lround(kSymbolRate / 2 / binHz));
    auto power = [&](int b) { return b > -half && b < half ? average_[(b + size_) % size_] : 0.0f; };
    const int centre = static_cast<int>(std::lround((offset - reference()) * (order_ == 1 ? 1 : order_) / binHz));
    float strength = 0;
    for (int b = centre - 1; b <= centre + 1; ++b)
        strength = std::max(strength, order_ == 1 ? std::min(power(b - toneStep), power(b + toneStep)) : power(b));
    return strength;
}

void CarrierSearch::analyse(double tuning) {
    std::complex<double>* in = fft_.input();
    for (int i = 0; i < size_; ++i) {
        const cf v = ring_[(head_ + i) % size_] * window_[i];
        in[i] = {v.real(), v.imag()};
    }
    fft_.execute();
    const std::complex<double>* out = fft_.output();
    tuning_ = tuning;
    lineStrength_ = 0;
    const float rate = 1.0f / static_cast<float>(std::min(frames_ + 1, averaging_));
    ++frames_;
    for (int i = 0; i < size_; ++i) average_[i] += (static_cast<float>(std::norm(out[i])) - average_[i]) * rate;

    if (order_ == 1) {
        analyseTones(tuning);
        return;
    }

    // Bins within the range, relative to where the mixer sits now.
    const double binHz = static_cast<double>(kBasebandRate) / size_;
    const int half = size_ / 2;
    int bestBin = 0;
    float best = -1;
    int n = 0;
    for (int b = -half + 1; b < half; ++b) {
        const double lineHz = b * binHz;
        const double carrier = reference() + lineHz / order_;
        if (std::abs(carrier) > limit_) continue;
        if (bandHalfWidth_ > 0 && std::abs(carrier - bandCentre_) > bandHalfWidth_) continue;
        const float v = average_[(b + size_) % size_];
        ++n;
        if (v > best) {
            best = v;
            bestBin = b;
        }
    }
    if (n < 8 || best <= 0) {
        prominence_ = 0;
        return;
    }
    // Idle reversals put side lines 31.25 Hz (and, at the fourth power,
    // 62.5 Hz) either side of a carrier's line. A peak with a stronger line
    // there is a side line of another carrier, perhaps one outside the range:
    // not ours.
    const int sideStep = static_cast<int>(std::lround(31.25 / binHz));
    for (int k = 1; k <= (order_ == 4 ? 2 : 1); ++k) {
        for (int sign : {-1, 1}) {
            for (int d = -2; d <= 2; ++d) {
                const int b = bestBin + sign * k * sideStep + d;
                if (b <= -half || b >= half) continue;
                if (average_[(b + size_) % size_] > best) {
                    prominence_ = 0;
                    return;
                }
            }
        }
    }
    // A carrier's line is one or two bins wide; the modulation's own spread
    // around it is broad. Judge the peak against its neighbourhood.
    float around = 0;
    int counted = 0;
    for (int k = 3; k <= 12; ++k) {
        around += average_[(bestBin - k + size_) % size_] + average_[(bestBin + k + size_) % size_];
        counted += 2;
    }
    const float median = std::max(around / counted, 1e-30f);
    // Refine the peak between bins (parabola through the log powers).
    const float l = std::log(std::max(average_[(bestBin - 1 + size_) % size_], 1e-30f));
    const float c = std::log(std::max(best, 1e-30f));
    const float r = std::log(std::max(average_[(bestBin + 1 + size_) % size_], 1e-30f));
    const float denom = l - 2 * c + r;
    const float delta = denom < 0 ? std::clamp(0.5f * (l - r) / denom, -0.5f, 0.5f) : 0.0f;
    offset_ = reference() + (bestBin + delta) * binHz / order_;
    prominence_ = best / median;
    lineStrength_ = best;
}

// Idle reversals are two tones, 15.625 Hz either side of the carrier, each
// with half its power. Looked for directly, with no power law, they stand
// far higher above the noise than any line of the squared signal: a carrier
// candidate scores the weaker of its two tones (so one strong tone, a
// neighbour's or a carrier's, does not count), against the median of the
// band, which a signal hardly moves, and against its own neighbourhood.
void CarrierSearch::analyseTones(double tuning) {
    const double binHz = static_cast<double>(kBasebandRate) / size_;
    const int half = size_ / 2;
    const int toneStep = static_cast<int>(std::lround(kSymbolRate / 2 / binHz));
    auto power = [&](int b) { return average_[(b + size_) % size_]; };
    auto score = [&](int b) { return std::min(power(b - toneStep), power(b + toneStep)); };

    int bestBin = 0, lowest = half, highest = -half;
    float best = -1;
    for (int b = -half + 1 + toneStep; b < half - toneStep; ++b) {
        if (std::abs(tuning + b * binHz) > limit_) continue;
        lowest = std::min(lowest, b);
        highest = std::max(highest, b);
        if (score(b) > best) {
            best = score(b);
            bestBin = b;
        }
    }
    if (highest - lowest < 8 || best <= 0) {
        prominence_ = 0;
        return;
    }
    int n = 0;
    for (int b = lowest - toneStep; b <= highest + toneStep; ++b) scratch_[n++] = power(b);
    std::nth_element(scratch_.begin(), scratch_.begin() + n / 2, scratch_.begin() + n);
    // Data spreads the tones into broad humps, which could put a candidate
    // anywhere near the carrier: only lines count, so the candidate is
    // judged against its neighbourhood too.
    float around = 0;
    for (int k = 3; k <= 8; ++k) around += score(bestBin - k) + score(bestBin + k);
    around /= 12;
    const float floor = std::max({scratch_[n / 2], around, 1e-30f});

    const float l = std::log(std::max(score(bestBin - 1), 1e-30f));
    const float c = std::log(best);
    const float r = std::log(std::max(score(bestBin + 1), 1e-30f));
    const float denom = l - 2 * c + r;
    const float delta = denom < 0 ? std::clamp(0.5f * (l - r) / denom, -0.5f, 0.5f) : 0.0f;
    offset_ = tuning + (bestBin + delta) * binHz;
    prominence_ = best / floor;
    lineStrength_ = best;
}

}  // namespace psk31
