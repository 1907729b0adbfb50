#include "psk31/band_finder.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {

constexpr int kHalfSum = 4;       // bins either side in the 35 Hz sum
constexpr int kPeakReach = 6;     // a peak is the largest within 23 Hz either side
constexpr int kCentroidBins = 5;  // 20 Hz either side: a PSK31 signal's main lobe
constexpr float kAverage = 1.0f / 8.0f;
// Frames before the average means anything: a fresh start finds nothing in
// its first second.
constexpr int kSettleFrames = 8;

}  // namespace

BandFinder::BandFinder() : fft_(kSize) {
    for (int i = 0; i < kSize; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * 3.14159265358979 * (i + 0.5) / kSize));
    setBand(300, 2700);
    reset();
}

void BandFinder::reset() {
    ring_.fill(0.0f);
    average_.fill(0.0f);
    summed_.fill(0.0f);
    peakCount_ = 0;
    floor_ = 0;
    head_ = sinceFrame_ = frames_ = 0;
}

void BandFinder::setBand(int lowHz, int highHz) {
    lowBin_ = std::clamp(static_cast<int>(lowHz / kBinHz), kHalfSum + kPeakReach, kBins - 2 - kHalfSum - kPeakReach);
    highBin_ = std::clamp(static_cast<int>(std::ceil(highHz / kBinHz)), lowBin_, kBins - 2 - kHalfSum - kPeakReach);
}

std::size_t BandFinder::add(const float* samples, std::size_t count, bool& fresh) {
    fresh = false;
    std::size_t taken = 0;
    while (taken < count) {
        ring_[head_] = samples[taken++];
        head_ = (head_ + 1) % kSize;
        if (++sinceFrame_ == kHop) {
            sinceFrame_ = 0;
            frame();
            fresh = true;
            break;
        }
    }
    return taken;
}

float BandFinder::levelAt(double hz, double withinHz) const {
    if (floor_ <= 0) return 0;
    const int first = std::clamp(static_cast<int>(std::floor((hz - withinHz) / kBinHz)), 0, kBins - 1);
    const int last = std::clamp(static_cast<int>(std::ceil((hz + withinHz) / kBinHz)), 0, kBins - 1);
    float most = 0;
    for (int b = first; b <= last; ++b) most = std::max(most, summed_[b]);
    return most / floor_;
}

void BandFinder::frame() {
    double* in = fft_.input();
    for (int i = 0; i < kSize; ++i) in[i] = ring_[(head_ + i) % kSize] * window_[i];
    fft_.execute();
    const std::complex<double>* out = fft_.output();
    for (int b = 0; b < kBins; ++b) average_[b] += (static_cast<float>(std::norm(out[b])) - average_[b]) * kAverage;
    peakCount_ = 0;
    if (++frames_ < kSettleFrames) return;

    const int first = lowBin_ - kPeakReach, last = highBin_ + kPeakReach;
    float sum = 0;
    for (int b = first - kHalfSum; b <= first + kHalfSum; ++b) sum += average_[b];
    for (int b = first; b <= last; ++b) {
        summed_[b] = sum;
        sum += average_[b + kHalfSum + 1] - average_[b - kHalfSum];
    }
    // The lower quartile across the band: noise, while signals fill less
    // than three quarters of it.
    const int n = highBin_ - lowBin_ + 1;
    std::copy(summed_.begin() + lowBin_, summed_.begin() + highBin_ + 1, scratch_.begin());
    std::nth_element(scratch_.begin(), scratch_.begin() + n / 4, scratch_.begin() + n);
    floor_ = scratch_[n / 4];
    if (floor_ <= 0) return;

    const float found = floor_ * std::pow(10.0f, kFoundDb / 10.0f);
    for (int b = lowBin_; b <= highBin_ && peakCount_ < kMaxPeaks; ++b) {
        const float s = summed_[b];
        if (s < found) continue;
        bool highest = true;
        for (int k = b - kPeakReach; k <= b + kPeakReach && highest; ++k)
            // Ties go to the lower bin, so a flat top gives one peak.
            highest = k == b || (k < b ? summed_[k] < s : summed_[k] <= s);
        if (!highest) continue;
        // The signal's power alone (the noise's taken off), so the centroid
        // is not pulled towards the middle of the bins it looks at.
        const double noise = floor_ / (2 * kHalfSum + 1);
        double weight = 0, moment = 0;
        for (int k = b - kCentroidBins; k <= b + kCentroidBins; ++k) {
            const double signal = std::max(0.0, average_[k] - noise);
            weight += signal;
            moment += signal * k;
        }
        peaks_[peakCount_++] = {weight > 0 ? moment / weight * kBinHz : b * kBinHz, s / floor_};
    }
    std::sort(peaks_.begin(), peaks_.begin() + peakCount_,
              [](const Peak& a, const Peak& b) { return a.overFloor > b.overFloor; });
}

}  // namespace psk31
