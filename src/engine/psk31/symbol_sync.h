// Matched filter and symbol timing for PSK31 at 500 Hz (16 samples a symbol).
//
// The filter is the transmit pulse itself: a raised cosine two symbols long.
// Timing comes from where, within the symbol, the filter's output power peaks
// on average (the dips between reversals mark the symbol edges). That needs no
// decisions, so it holds on to weak signals, and it is averaged over about
// four seconds so noise barely moves it (a few tenths of a dB at the limit of
// copy); when a signal comes up after a second or more of quiet it is learnt
// afresh in half a second (a fade is no quiet: the same signal comes back).
#pragma once

#include <array>
#include <cstdint>

#include "psk31/dsp.h"

namespace psk31 {

class SymbolSync {
public:
    static constexpr int kFilterTaps = 2 * kBasebandPerSymbol;

    SymbolSync();
    void reset();
    // One 500 Hz baseband sample in; true when `symbol` holds the matched
    // filter output at a symbol centre (a steady carrier of amplitude a gives a).
    bool process(cf x, cf& symbol);
    // The latest matched-filter output (every 500 Hz sample).
    cf filtered() const { return last_; }
    // Where the symbol centre sits within the 16-sample grid, 0..16.
    float timing() const { return timing_; }

private:
    std::array<float, kFilterTaps> taps_{};
    std::array<cf, 2 * kFilterTaps> history_{};
    std::array<float, kBasebandPerSymbol> power_{};
    std::array<cf, kBasebandPerSymbol> harmonic_{};
    int pos_ = 0;
    int64_t n_ = 0;
    double next_ = kBasebandPerSymbol;
    float timing_ = 0;
    int symbols_ = 0;
    float fastPower_ = 0, slowPower_ = 0;
    bool quiet_ = true;     // no signal since the power last fell away
    int quietSymbols_ = 0;  // in a row under a third of heldPower_
    float heldPower_ = 0;   // slowPower_ when the power fell away
    cf last_{0, 0}, previous_{0, 0};
};

}  // namespace psk31
