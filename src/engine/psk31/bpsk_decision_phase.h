// BPSK31's carrier phase refined on each symbol's own decision.
//
// PhaseReference squares each sample to strip the modulation and takes the
// phase over 10 symbols each side; at the limit of copy that leaves it about
// 0.09 rad off the carrier (rms). Here each sample, already on the blind
// reference's axis, is decided by its sign alone (at BPSK31's limit of copy
// few are wrong, and a wrong one only weakens the sum a little), turned
// back by its decided symbol and its neighbours' leakage, and the phase is
// taken over 20 symbols each side, turned across the window by the
// carrier's residual turn averaged over the last 32 symbols (the reference
// measures that turn afresh every symbol, and at this SNR it is noisy
// enough that a window this long turned by it lost a third of the gain on
// prose). Where the reference reads the channel as fading, samples pass
// unchanged.
//
// Our receiver on APRS traffic at -13 dB SNR, eight recordings: 1.05 ->
// 0.97 % CER; on prose 0.64 -> 0.52 %; a carrier drifting 60 Hz a minute
// at -8 dB, twelve recordings, 2.6 -> 2.4 %; fading unchanged. The same
// decisions over the reference's own 10 symbols each side gained little
// (1.05 -> 1.01 %): the squaring's noise was not what cost most.
#pragma once

#include <array>
#include <cstdint>

#include "psk31/decoder_input.h"

namespace psk31 {

class BpskDecisionPhase {
public:
    static constexpr int kHalfWindow = 20;
    // A sample's right neighbour must be decided for the last term.
    static constexpr int kDelay = kHalfWindow + 1;
    // Symbols the residual turn is averaged over.
    static constexpr int kTurnAverage = 32;

    BpskDecisionPhase();
    void reset();
    // Takes the next sample; true when `out` holds the one kDelay back.
    bool process(const DecoderInput& in, DecoderInput& out);
    // At the end of a signal: every sample still held, one per call, and
    // false once none is left (the stage is then ready for a new signal).
    bool drain(DecoderInput& out);

private:
    static constexpr int kRing = 64;
    static_assert(kRing > 2 * kHalfWindow + 2);

    DecoderInput refined(int64_t index) const;
    float decision(int64_t index) const;

    struct Held {
        DecoderInput in;
        float sign = 0;  // the decided symbol
        float turn = 0;  // the residual turn averaged up to this sample
    };
    std::array<Held, kRing> held_{};
    std::array<float, 2 * kHalfWindow + 1> weights_{};
    float averageTurn_ = 0;
    int64_t taken_ = 0;
    int64_t emitted_ = 0;
};

}  // namespace psk31
