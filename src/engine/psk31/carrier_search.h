// Finds a PSK31 carrier anywhere inside the AFC range, for the AFC to jump to.
//
// Raising the baseband to the M-th power (M = 2 for BPSK31, 4 for QPSK31)
// turns the carrier into a spectral line at M times its offset. The
// averaged spectrum of that, over one second, shows the line well above the
// noise even where a single symbol is below it.
//
// Order 1 looks instead for the two tones of idle reversals (a preamble, or
// the idle between overs) in the plain spectrum: far more sensitive than any
// power law, in either mode, but only while the signal idles.
#pragma once

#include <algorithm>
#include <array>
#include <complex>

#include "psk31/dsp.h"
#include "psk31/fft.h"

namespace psk31 {

class CarrierSearch {
public:
    static constexpr int kMaxSize = 2048;  // 4.1 s at 500 Hz
    static constexpr int kPrefilterTaps = 33;
    static constexpr int kBandFilterTaps = 65;  // a band's narrower low pass

    // `size` samples at 500 Hz per spectrum (a power of two up to kMaxSize),
    // a fresh estimate every size / 4.
    explicit CarrierSearch(int size = 512);
    void reset();
    void setOrder(int m);  // 1: reversal tones; 2 or 4: M-th power line
    // Search range in Hz each side of the set frequency.
    void setLimit(double hz);
    // Searches only carriers within `halfWidthHz` of `centreHz` (from the
    // set frequency), with the baseband turned onto that centre and filtered
    // down to just what such a carrier occupies: far less noise goes into
    // the power law. Call after setLimit(); a halfWidthHz of 0 searches the
    // whole range again.
    void setBand(double centreHz, double halfWidthHz);
    // The spectra are averaged over about this many estimates (4 unless
    // set): longer holds a weak, steady line against the noise's, at the
    // price of following a moving one more slowly.
    void setAveraging(int estimates) { averaging_ = std::max(estimates, 1); }
    // One 500 Hz baseband sample taken at `tuning` Hz offset from the set
    // frequency. True when a fresh estimate is ready.
    bool process(cf x, double tuning);
    // The strongest line's carrier offset from the set frequency (Hz) and
    // how far it stands above its neighbourhood (power ratio).
    double offset() const { return offset_; }
    float prominence() const { return prominence_; }
    // How strong a carrier at `offset` Hz from the set frequency shows in the
    // latest spectrum, as a share of the strongest line's strength (0..1).
    float shareAt(double offset) const {
        return lineStrength_ > 0 ? std::min(strengthAt(offset) / lineStrength_, 1.0f) : 0.0f;
    }
    // The same unscaled, and the strongest line's own.
    float strengthAt(double offset) const;
    float lineStrength() const { return lineStrength_; }

private:
    void designPrefilter(double cutoffHz, int taps);
    // Where a line's bins are measured from: the mixer, or the band's centre.
    double reference() const { return bandHalfWidth_ > 0 ? bandCentre_ : tuning_; }
    void analyse(double tuning);
    void analyseTones(double tuning);

    ComplexFft fft_;
    int size_;
    int hop_;
    std::array<cf, kMaxSize> ring_{};
    std::array<float, kMaxSize> window_{};
    std::array<float, kMaxSize> average_{};
    std::array<float, kMaxSize> scratch_{};
    std::array<float, kBandFilterTaps> prefilter_{};
    std::array<cf, 2 * kBandFilterTaps> history_{};
    int prefilterTaps_ = kPrefilterTaps;
    double bandCentre_ = 0, bandHalfWidth_ = 0;
    // Turning the baseband onto the band's centre: the phasor, its step per
    // sample and the mixer's offset the step was made for.
    std::complex<double> bandTurn_{1, 0}, bandStep_{1, 0};
    double bandTuning_ = 1e9;
    int bandRenormalize_ = 0;
    int historyPos_ = 0;
    int head_ = 0;
    int sinceLast_ = 0;
    int frames_ = 0;
    int averaging_ = 4;
    int order_ = 2;
    double limit_ = 50;
    double offset_ = 0;
    float prominence_ = 0;
    double tuning_ = 0;       // the tuning of the latest spectrum
    float lineStrength_ = 0;  // its strongest line
};

}  // namespace psk31
