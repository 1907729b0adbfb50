// Where the PSK31 signals are: the receiver bank's look at the whole band.
//
// A Hann-windowed 2048-point FFT (3.9 Hz a bin) of the last 2048 samples,
// every kHop samples (8 times a second), its power averaged over about a
// second, then summed over 35 Hz (a PSK31 signal's main lobe, idle or
// keyed). The noise floor is the lower quartile of that across the band, so
// it holds while signals fill half of it. A signal is a local maximum of the
// sum kFoundDb or more over the floor: about -16 dB SNR (in 3000 Hz) for a
// signal that has been on for a second. Its frequency is the centroid of the
// power within 20 Hz of it over the noise, so a BPSK31 idle's two tones give
// their middle.
#pragma once

#include <array>
#include <cstddef>

#include "psk31/fft.h"

namespace psk31 {

class BandFinder {
public:
    static constexpr int kSize = 2048;
    static constexpr int kBins = kSize / 2;
    static constexpr int kHop = 1000;
    static constexpr double kBinHz = 8000.0 / kSize;
    static constexpr float kFoundDb = 4.0f;
    static constexpr int kMaxPeaks = 96;

    struct Peak {
        double hz = 0;
        float overFloor = 0;  // the 35 Hz sum over the noise floor, as a power ratio
    };

    BandFinder();
    void reset();
    void setBand(int lowHz, int highHz);

    // Takes samples up to the end of the next frame; returns how many it
    // took, `fresh` true when a frame of peaks is ready.
    std::size_t add(const float* samples, std::size_t count, bool& fresh);

    // This frame's signals, strongest first.
    int peakCount() const { return peakCount_; }
    const Peak& peak(int i) const { return peaks_[i]; }
    // The most the 35 Hz sum stands over the floor within `withinHz` of `hz`.
    float levelAt(double hz, double withinHz) const;

private:
    void frame();

    RealFft fft_;
    std::array<float, kSize> ring_{};
    std::array<float, kSize> window_{};
    std::array<float, kBins> average_{};
    std::array<float, kBins> summed_{};
    std::array<float, kBins> scratch_{};
    std::array<Peak, kMaxPeaks> peaks_{};
    int peakCount_ = 0;
    float floor_ = 0;
    int head_ = 0;
    int sinceFrame_ = 0;
    int frames_ = 0;
    int lowBin_ = 0, highBin_ = kBins - 1;
};

}  // namespace psk31
