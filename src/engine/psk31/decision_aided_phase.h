// The carrier phase refined on the decoder's own decisions.
//
// PhaseReference finds the carrier phase blind: it raises each sample to the
// M-th power to strip the modulation, and on a weak signal that multiplies
// the noise too (QPSK31's fourth power most of all: at the limit of copy its
// phase error cost about a decibel). Once a decoder has decided which symbols
// were sent, each sample can be turned back by its own symbol instead, and
// the phase over a window comes from the samples as they are.
//
// So this stage runs a first, quicker decoder (the same trellis with a short
// traceback) on the blind reference's samples, and hands the real decoder
// each sample turned by the phase that the decided symbols around it agree
// on, measured on the samples as they came in (the blind reference's own
// wobble taken back out). A wrong decision here and there only weakens the
// sum a little; where the first decoder followed a quarter-turn slip of the
// blind reference, its decisions are turned back into one frame, so the
// real decoder never sees the slip. The first decoder does not always say
// where it slipped (it may put a slip a few symbols from where its decisions
// turned, or read the turn as wrong data), so the frame is also checked on
// the samples themselves (checkFrame()). Where the blind reference has let go (a
// fading channel: the phase moves within the window) samples pass unchanged.
//
// QPSK31 only. BPSK31's trellis may flip the absolute sign of what it
// decided at any symbol for the price of one bit (the data is in the
// turns), so its decided signs cannot be held in one frame; and at BPSK31's
// limit of copy each sample's sign alone is wrong seldom enough
// (BpskDecisionPhase).
#pragma once

#include <array>
#include <cstdint>

#include "psk31/decoder_input.h"
#include "psk31/dsp.h"
#include "psk31/qpsk_trellis.h"

namespace psk31 {

class DecisionAidedPhase {
public:
    static constexpr int kPilotDepth = 32;  // the first decoder's traceback
    static constexpr int kHalfWindow = 40;  // decided symbols each side
    // How many samples later a sample comes out.
    static constexpr int kDelay = kPilotDepth - 1 + kHalfWindow;

    DecisionAidedPhase();
    void reset();
    void setLowerSideband(bool lsb);

    // Takes the next sample; true when `out` holds the one kDelay back.
    bool process(const DecoderInput& in, DecoderInput& out);
    // The signal ended: the first decoder's last decisions are taken as they
    // stand. Then drain() gives every sample still held, one per call, and
    // false once none is left (the stage is then ready for a new signal).
    void finish();
    bool drain(DecoderInput& out);

private:
    struct Held {
        DecoderInput in;
        cf symbol{0, 0};  // the decided symbol, 0 while undecided
    };
    static constexpr int kRing = 256;
    static_assert(kRing > kDelay + kHalfWindow + 2);

    void decided(int64_t index, int quarter, int slip);
    void checkFrame(int64_t index);
    DecoderInput refined(int64_t index) const;
    cf symbolAt(int64_t index) const;

    bool lsb_ = false;
    QpskTrellis qpsk_{kPilotDepth};
    std::array<Held, kRing> held_{};
    std::array<float, 2 * kHalfWindow + 1> weights_{};
    int64_t taken_ = 0;    // samples taken since the last reset
    int64_t known_ = 0;    // samples before this one are decided (or never will be)
    int64_t emitted_ = 0;  // samples handed on
    // Quarter turns the first decoder's frame has slipped by since the reset.
    int frame_ = 0;
};

}  // namespace psk31
