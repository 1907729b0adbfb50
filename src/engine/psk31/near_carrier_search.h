// Finds how far a QPSK31 carrier sits from where the receiver is tuned,
// within the few hertz its phase reference cannot pull in by itself.
//
// The symbols, one per symbol period, raised to the fourth power (the data's
// quarter turns gone), summed coherently over four seconds: a spectrum of
// those shows the carrier as a line even at -14 dB SNR, where the fourth
// power of the 500 Hz baseband (CarrierSearch) is lost in its own noise.
// Sampled at the symbol rate the line is unambiguous for offsets up to
// 31.25 / 8 = 3.9 Hz either way, which is what it is for.
#pragma once

#include <array>

#include "psk31/dsp.h"
#include "psk31/fft.h"

namespace psk31 {

class NearCarrierSearch {
public:
    static constexpr int kSymbols = 128;  // 4.1 s
    static constexpr int kPadded = 4 * kSymbols;
    static constexpr int kFirstAfter = 64;  // 2 s of a new signal
    static constexpr int kHop = 16;
    static constexpr double kRangeHz = kSymbolRate / 8;

    NearCarrierSearch();
    void reset();
    // One symbol, taken with the mixer `tuning` Hz from the set frequency.
    // True when a fresh estimate is ready (every kHop symbols).
    bool process(cf symbol, double tuning);
    // The carrier's offset from the tuning of the latest symbol (Hz, within
    // +/-kRangeHz) and how far its line stands above the median (power ratio).
    double offset() const { return offset_; }
    float prominence() const { return prominence_; }

private:
    void analyse();

    ComplexFft fft_;
    std::array<cf, kSymbols> ring_{};
    std::array<float, kPadded> power_{};
    int head_ = 0;
    int count_ = 0;
    int sinceLast_ = 0;
    double mixerPhase_ = 0;  // 4 x the mixer's turn since reset, radians
    double tuning_ = 0;
    double offset_ = 0;
    float prominence_ = 0;
};

}  // namespace psk31
