// The detection back end: matched-filter samples at the symbol centres in,
// characters out. Usable on its own: an ideal yardstick receiver with known
// carrier and timing feeds it exactly what our own receiver feeds it.
//
// Input: one complex sample per symbol from the filter matched to the PSK31
// pulse (a raised cosine two symbols long) taken at the symbol centre; any
// scale and, unless setCoherentInput(true), any slowly moving carrier phase.
// Inside: PhaseReference (carrier phase, amplitude, noise, found blind),
// the phase refined on decisions (BPSK31: BpskDecisionPhase, each symbol's
// own sign; QPSK31: DecisionAidedPhase, a first decoder's), and the
// sequence decoder: BpskTrellis (phases + Varicode) or QpskTrellis (code +
// phases) followed by a VaricodeDecoder.
#pragma once

#include <array>
#include <cstdint>

#include "psk31/bpsk_decision_phase.h"
#include "psk31/bpsk_trellis.h"
#include "psk31/decision_aided_phase.h"
#include "psk31/engine.h"
#include "psk31/phase_reference.h"
#include "psk31/phase_slope.h"
#include "psk31/qpsk_trellis.h"
#include "psk31/varicode.h"

namespace psk31 {

class SymbolDecoder {
public:
    SymbolDecoder();
    void reset();
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    // (The ideal receiver's input needs no refining either.)
    void setCoherentInput(bool on) { reference_.setCoherentInput(on); }

    // One matched-filter sample; decoded characters go to `sink`, about
    // delay() symbols after the symbols that carried them.
    void process(cf y, CharacterSink& sink);
    // 95 symbols (3 s) for BPSK31, 155 (5 s) for QPSK31.
    int delay() const;
    static constexpr int kMaxDelay = PhaseReference::kMaxHalfWindow + DecisionAidedPhase::kDelay + QpskTrellis::kDepth;
    // End of signal: releases everything still held and starts afresh,
    // except what the last `quietSymbols` symbols (after the signal had
    // gone) decided.
    void flush(CharacterSink& sink, int quietSymbols = 0);
    // The caller moved its mixer by more than the reference can follow (the
    // refined phase's slope then starts afresh too).
    void carrierJumped() {
        reference_.forgetTurn();
        slope_.reset();
    }
    // The caller moved its mixer back to where the carrier turn was taken out.
    void carrierReturned() {
        reference_.clearTurn();
        slope_.reset();
    }
    // The caller hears no signal at all. QPSK31's reference learns its turn
    // from how its own phase estimate moves on, and on noise that walked it
    // half a hertz and more in a minute of quiet; the next station, on
    // frequency, was then turned off by that much and lost its first
    // characters (its callsign) until the near-carrier search put it right.
    // BPSK31's turn is measured afresh across every window.
    void hearingNothing() {
        if (mode_ != Mode::Bpsk) reference_.relaxTurn();
    }
    // QPSK31: the residual carrier frequency from how the refined phase
    // moves (PhaseSlope), Hz, and how many symbols back it speaks of; not
    // ready for the first few seconds after a start or a jump.
    bool refinedResidualReady() const { return refining() && mode_ != Mode::Bpsk && slope_.ready(); }
    float refinedResidualHz() const { return slope_.hz(); }
    static constexpr int kRefinedResidualLag =
        PhaseReference::kHalfWindowQpsk + DecisionAidedPhase::kDelay + PhaseSlope::kSymbols / 2;
    // Residual carrier frequency the phase reference tracks, Hz.
    float residualHz() const;
    float coherence() const { return reference_.coherence(); }
    float snrDb() const { return reference_.snrDb(); }
    float snrDoubtDb() const { return reference_.snrDoubtDb(); }
    // How well the latest decoder inputs (up to kFitSymbols) fit the code
    // (QPSK31) or the Varicode (BPSK31) if the mixer had been `quarterTurns`
    // x 7.8 Hz higher, that is with each input turned back a quarter turn per
    // symbol that many times over (0: as received). A log-likelihood:
    // compare, do not read alone. Sampled at the symbol rate, a carrier
    // 7.8 Hz off (QPSK31) or 15.6 Hz off (BPSK31) looks just like one on
    // frequency to every power-law measure; only the code tells.
    static constexpr int kFitSymbols = 128;
    double codeFit(int quarterTurns);
    // Symbols taken since the last reset or flush.
    int64_t symbols() const { return symbols_; }

private:
    class BitsToCharacters : public BitSink {
    public:
        VaricodeDecoder decoder;
        CharacterSink* sink = nullptr;
        void onBit(int bit) override {
            const int c = decoder.push(bit);
            if (c >= 0 && sink) sink->onCharacter(c);
        }
    };
    void decode(cf z, float noise, CharacterSink& sink);
    // The phase stages' part of decode(): true when `out` is ready for the trellis.
    bool prepare(cf z, float noise, DecoderInput& out);
    void decodeRefined(const DecoderInput& in, CharacterSink& sink);
    bool refining() const { return !reference_.coherentInput(); }

    Mode mode_ = Mode::Bpsk;
    PhaseReference reference_;
    BpskDecisionPhase refineBpsk_;
    DecisionAidedPhase refine_;  // QPSK31
    PhaseSlope slope_;           // of what refine_ hands on
    BpskTrellis bpsk_;
    QpskTrellis qpsk_;
    BitsToCharacters bits_;
    int64_t symbols_ = 0;

    std::array<DecoderInput, kFitSymbols> inputs_{};
    int inputHead_ = 0;
    int inputCount_ = 0;
    // What the phase stages still hold at a flush, on its way to the trellis.
    std::array<DecoderInput, PhaseReference::kMaxHalfWindow + DecisionAidedPhase::kDelay + 1> ahead_{};
    static_assert(PhaseReference::kHalfWindowBpsk + BpskDecisionPhase::kDelay <
                  PhaseReference::kMaxHalfWindow + DecisionAidedPhase::kDelay);
    QpskTrellis fitQpsk_;
    BpskTrellis fitBpsk_{Scoring::EachSample};
};

}  // namespace psk31
