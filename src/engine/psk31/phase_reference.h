// Carrier phase, amplitude and noise for the detection back end.
//
// The modulation is stripped by raising each matched-filter sample to the
// M-th power (M = 2 for BPSK31, 4 for QPSK31); the phase of the sum over a
// window centred on the symbol is M times the carrier phase. A centred window
// is unbiased on a residual frequency ramp, so the AFC only has to get close.
// Samples come out delayed by half the window, turned onto the real axis (up
// to the M-fold ambiguity, which the trellis decoders accept) and scaled to
// unit amplitude, with the noise variance per dimension on that scale.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "psk31/dsp.h"

namespace psk31 {

class PhaseReference {
public:
    // Symbols each side of the centre: QPSK31's fourth power is noisier and
    // needs the longer window.
    static constexpr int kHalfWindowBpsk = 10;
    static constexpr int kHalfWindowQpsk = 20;
    static constexpr int kMaxHalfWindow = kHalfWindowQpsk;
    static constexpr int kMaxWindow = 2 * kMaxHalfWindow + 1;
    // On a fading channel: this many symbols each side.
    static constexpr int kShortHalf = 3;
    static constexpr float kLetGo = 0.08f;
    // (Letting QPSK31 go sooner helps a little on fading and costs a lot on
    // a drifting carrier: same threshold.)
    static constexpr float kLetGoQpsk = 0.08f;
    // The local power's spread over its mean squared: below kSteadySpread
    // the decoder scores absolute phases, above kFadingSpread only turns.
    static constexpr float kSteadySpread = 0.2f;
    static constexpr float kFadingSpread = 0.3f;
    // QPSK31's SNR on a fading channel goes by the noise across the symbol
    // only where that reads at least this clear (Es/N0, dB).
    static constexpr float kAcrossClearDb = 7.0f;

    PhaseReference();
    void reset();
    void setOrder(int m);  // 2 or 4
    // The input already has the carrier phase removed (an ideal receiver).
    void setCoherentInput(bool on) { coherent_ = on; }
    bool coherentInput() const { return coherent_; }

    // Takes the next matched-filter sample; true when `z` (scaled, turned) and
    // `noise` (variance per dimension on the same scale) are ready for the
    // sample kHalfWindow symbols back.
    bool process(cf y, cf& z, float& noise);
    // Releases the delayed samples at the end of a signal, one per call
    // (call it halfWindow() times; false for one that is not ready).
    bool drain(cf& z, float& noise);

    // The carrier phase taken off the sample last emitted (radians; it
    // moves smoothly, never by a jump).
    float phase() const { return coherent_ ? 0.0f : phase_; }
    // The carrier's residual turn per symbol (radians), as the reference sees
    // it; beyond its reach (QPSK31, see measureBeyondReach()) as the fourth
    // powers pair by pair measure it.
    float residualTurn() const { return (beyondReach_ ? pairTurn_ : turn_) / order_; }
    // After a jump the turn is unknown and learnt quickly, which on a weak
    // signal can learn the noise; back where the loop had taken the turn out,
    // there is none to learn.
    void forgetTurn() {
        turn_ = 0;
        settling_ = 64;
        beyondReach_ = false;
    }
    // Nothing is heard: the turn lets go towards none within a second or
    // two (what QPSK31's turn learns from noise is noise).
    void relaxTurn() { turn_ *= 1.0f - 1.0f / 16.0f; }
    void clearTurn() {
        turn_ = 0;
        settling_ = 0;
        beyondReach_ = false;
    }
    // How well the window's modulation-free phasors agree: near 1 on a clean
    // steady carrier, near 0 on noise. Beyond its reach, how well the pairs
    // agree.
    float coherence() const { return beyondReach_ ? pairCoherence_ : coherence_; }
    // Symbol energy over noise density (dB) from the spread about the
    // carrier phase, averaged over about 32 symbols, measured on the samples
    // with their neighbours' leakage taken out (so it reads the same on any
    // text; the noise those taps add, 0.8 dB, is not taken off, so noise
    // alone reads as before).
    float snrDb() const { return snrDb_; }
    // How far snrDb() may read high for resting on only the few samples
    // since the reset (dB; none from the 32nd on).
    float snrDoubtDb() const;
    int halfWindow() const { return half_; }
    bool lettingGo() const { return short_; }
    // For the sample just emitted: how far the decoder may lean on its
    // absolute phase (1) rather than only on its turn from the last (0).
    float coherentWeight() const { return std::max(coherentWeight_, slowWeight_); }
    // Whether the local power swings as a fading signal's does; the
    // decision-aided phase stages then hand the sample on as it is.
    bool fading() const { return coherentWeight_ < 1.0f; }

private:
    bool emit(cf& z, float& noise);
    void updateSpreadMeans(float localPower);
    cf modulationFree(cf y) const;
    void measureSnr(int centre, cf unturn, float rate);
    void measureBeyondReach(float limit);
    void measureSlowness();
    cf pairSum(float* total = nullptr) const;

    int order_ = 2;
    bool coherent_ = false;
    std::array<cf, kMaxWindow> samples_{};
    std::array<cf, kMaxWindow> powered_{};
    std::array<float, kMaxWindow> weights_{};
    int half_ = kHalfWindowBpsk;
    int window_ = 2 * kHalfWindowBpsk + 1;
    float fourth_ = 0;  // running mean of |z|^4
    int count_ = 0;     // samples held, up to window_
    int head_ = 0;      // where the next sample goes
    int draining_ = 0;
    float phase_ = 0;
    float turn_ = 0;    // of the M-th power, radians a symbol
    int settling_ = 0;  // symbols of fast turn learning left after a jump
    // QPSK31: the carrier turns further than turn_ may follow, and the pairs
    // measure by how much (pairTurn_, of the fourth power) and how surely.
    bool beyondReach_ = false;
    float pairTurn_ = 0;
    float pairCoherence_ = 0;
    std::array<float, 2 * kShortHalf + 1> shortWeights_{};
    float fading_ = 0;          // how much better the short window holds together
    bool short_ = false;        // using the short window
    float coherentWeight_ = 1;  // by the local power's spread
    // A slowly fading BPSK31 signal (measureSlowness()). Slowness: how alike
    // the modulation-free samples kSlownessLag symbols apart have been over
    // the last 16 s or so of signal, 0..1: near 1 on a steady carrier; on the
    // bench's fading channels 0.8 to 0.9 with a 0.1 Hz spread, 0.6 at 0.3 Hz,
    // 0.4 at 0.5 Hz, 0.2 at 1 Hz.
    static constexpr int kSlownessLag = 16;
    float slowness() const { return slowTotal_ > 0 ? std::abs(slowSum_) / slowTotal_ : 0.0f; }
    cf slowSum_{0, 0};      // running mean of one sample times the one kSlownessLag back
    float slowTotal_ = 0;   // and of their sizes' product
    float slowFilled_ = 0;  // how far those means have filled, 0..1
    float slowWeight_ = 0;
    // Running means of the local power and its square over 64 symbols, and
    // how far they have filled since they started from nothing (0..1).
    struct SpreadMeans {
        float mean = 0, square = 0, filled = 0;
    };
    SpreadMeans localMeans_;
    float spread_ = 0;        // the local power's spread over its mean squared
    float steadySpread_ = 0;  // the same, free of the means' start from nothing
    // The means as they stood over the last kSpreadHistory symbols.
    static constexpr int kSpreadHistory = 64;
    std::array<SpreadMeans, kSpreadHistory> spreadHistory_{};
    int spreadHistoryAt_ = 0;  // where the next goes (the oldest held)
    int quietSymbols_ = 0;     // in a row where the blind SNR read no signal
    bool holding_ = false;     // the means held through a quiet spell
    float coherence_ = 0;
    float snrDb_ = -20;
    float blindSnrDb_ = -20;  // the same before the noise across the symbol had a say
    float amplitude_ = 0, meanSquare_ = 0, quadrature_ = 0;
    struct Moments {
        float amplitude = 0, meanSquare = 0, quadrature = 0, fourth = 0, across = 0;
    };
    Moments clean_;       // of the samples with the neighbours' leakage taken out
    int averaged_ = 0;    // samples in the running means, up to 32
    int measured_ = 0;    // the same for the quality's (clean_)
    int sinceReset_ = 0;  // samples emitted since the reset, up to 32
    bool started_ = false;
};

}  // namespace psk31
