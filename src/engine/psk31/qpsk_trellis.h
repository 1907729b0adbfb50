// Soft-decision Viterbi decoder for QPSK31 that also follows the carrier's
// absolute quarter-turn, so it can work on coherent samples: the state is the
// code register (last four data bits) and the quarter-turns of the last two
// symbols (a matched-filter sample carries kIsi of each neighbour). Data bits
// come out a fixed number of symbols late.
//
// Two escapes keep it honest on real signals: a slip of the phase reference
// by a quarter turn may be followed at a price, and a steady carrier (the
// postamble, a tuning carrier) has states of its own that emit nothing. And
// the register tells idle (three zeros or more) from the gap between two
// characters: a one out of idle costs kOutOfIdleCost (varicode.h).
#pragma once

#include <array>
#include <cstdint>

#include "psk31/decoder_input.h"
#include "psk31/dsp.h"

namespace psk31 {

class BitSink {
public:
    virtual ~BitSink() = default;
    virtual void onBit(int bit) = 0;
};

class QpskTrellis {
public:
    static constexpr int kDepth = 64;  // symbols of traceback
    static constexpr int kCodeStates = 256;
    static constexpr int kStates = kCodeStates + 16;  // + steady carrier (q1, q2)
    static constexpr uint8_t kNoBit = 2;

    // `depth`: symbols of traceback, up to kDepth (a shorter one decides
    // sooner and less surely). Each sample is scored alone
    // (Scoring::EachSample): scored by the waveform, the ideal receiver's
    // samples of APRS traffic at -15 dB read better (1.13 % CER against
    // 1.44 %), and so did the receiver's own (1.22 against 1.61 %), but prose
    // at -15 dB read 1.08 against 1.00 %, a carrier drifting 20 Hz a minute
    // 2.8 against 2.0 %, CCIR moderate at +4 dB 0.78 against 0.67 %, and 90 %
    // of packets exact in long transmissions moved from -13.9 to -13.6 dB.
    explicit QpskTrellis(int depth = kDepth);
    void reset();
    // Lower sideband: the quarter turns go the other way.
    void setLowerSideband(bool lsb) { lsb_ = lsb; }
    // in.z: sample turned near a multiple of 90 degrees, unit amplitude.
    // in.weight: 1 scores each sample against its absolute quarter
    // turn (a steady carrier phase); 0 only against its turns from the one
    // and two samples before (a phase reference that fading has broken;
    // turnBetween()); between, a blend.
    void process(const DecoderInput& in, BitSink& sink);
    // Releases every bit still inside the traceback and starts afresh; what
    // the last `dropSteps` samples decided (noise after a signal ended) is
    // dropped.
    void flush(BitSink& sink, int dropSteps = 0);
    // The best path's score since the last reset (log-likelihood, nats):
    // how well the samples fit the code, to compare tunings by.
    double pathScore() const { return pathScore_; }
    // The quarter turn (0..3, of the samples as given) the last process()
    // decided for the sample `depth - 1` samples before the one it took, and
    // the quarter turns by which the decided path followed a slip of the
    // reference at that sample (0: none); false while the traceback fills.
    bool takeDecision(int& quarter, int& slip) const;
    // The same for the samples still inside the traceback, oldest first, for
    // the last samples taken (as many as it returns); call before flush().
    int heldDecisions(int* quarters, int* slips) const;

private:
    int heldPath(int* states) const;

    std::array<float, kStates> metric_{}, next_{};
    std::array<std::array<uint16_t, kStates>, kDepth> from_{};
    std::array<std::array<uint8_t, kStates>, kDepth> bit_{};
    std::array<std::array<uint8_t, kStates>, kDepth> slip_{};
    int depth_ = kDepth;
    int step_ = 0;
    double pathScore_ = 0;
    int decided_ = -1;
    int decidedSlip_ = 0;
    DecoderInput last_;
    DecoderInput before_;  // the sample before last_
    bool haveLast_ = false;
    bool lsb_ = false;
};

}  // namespace psk31
