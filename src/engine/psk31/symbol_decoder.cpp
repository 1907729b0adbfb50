/*
 * Turns symbol samples into characters in stages that each hold back some symbols. A sample enters
 * through process(), waits in the phase reference, passes prepare(), which also records it for
 * codeFit(), and reaches the trellis of the current mode in decodeRefined(). A stage that has
 * nothing ready yet ends the chain for that symbol. flush() empties the same stages in the same
 * order, so symbols reach the trellis oldest first.
 */
#include "psk31/symbol_decoder.h"

#include <algorithm>

namespace psk31 {

SymbolDecoder::SymbolDecoder() { reset(); }

void SymbolDecoder::reset() {
    reference_.reset();
    reference_.setOrder(mode_ == Mode::Bpsk ? 2 : 4);
    refineBpsk_.reset();
    refine_.setLowerSideband(mode_ == Mode::QpskLsb);
    bpsk_.reset();
    qpsk_.reset();
    qpsk_.setLowerSideband(mode_ == Mode::QpskLsb);
    bits_.decoder.reset();
    symbols_ = 0;
    inputHead_ = inputCount_ = 0;
    slope_.reset();
}

// Setting the mode already in use keeps all state. A real change discards whatever the stages
// still hold without releasing it.
void SymbolDecoder::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    reset();
}

// Sums the symbols each stage holds back; with coherent input the refining stage is bypassed and
// adds nothing.
int SymbolDecoder::delay() const {
    if (mode_ == Mode::Bpsk)
        return PhaseReference::kHalfWindowBpsk + (refining() ? BpskDecisionPhase::kDelay : 0) + BpskTrellis::kDepth;
    return PhaseReference::kHalfWindowQpsk + (refining() ? DecisionAidedPhase::kDelay : 0) + QpskTrellis::kDepth;
}

// Converts radians per symbol to Hz: a quarter turn per symbol, pi/2, gives a quarter of the
// symbol rate, about 7.8 Hz.
float SymbolDecoder::residualHz() const {
    return reference_.residualTurn() * static_cast<float>(kSymbolRate / (2 * kPi));
}

void SymbolDecoder::decode(cf z, float noise, CharacterSink& sink) {
    if (DecoderInput out; prepare(z, noise, out)) decodeRefined(out, sink);
}

bool SymbolDecoder::prepare(cf z, float noise, DecoderInput& out) {
    const DecoderInput in{z,
                          noise,
                          reference_.coherentWeight(),
                          std::polar(1.0f, reference_.phase()),
                          reference_.residualTurn(),
                          reference_.fading()};
    // Recorded before refinement, so codeFit() can try other carrier offsets on inputs no decision
    // has touched.
    inputs_[inputHead_] = in;
    inputHead_ = (inputHead_ + 1) % kFitSymbols;
    inputCount_ = std::min(inputCount_ + 1, kFitSymbols);
    if (refining()) return mode_ == Mode::Bpsk ? refineBpsk_.process(in, out) : refine_.process(in, out);
    out = in;
    return true;
}

void SymbolDecoder::decodeRefined(const DecoderInput& in, CharacterSink& sink) {
    if (mode_ == Mode::Bpsk) {
        bpsk_.process(in, sink);
    } else {
        if (refining()) slope_.add(in.turn);
        bits_.sink = &sink;
        qpsk_.process(in, bits_);
    }
}

// Replays the recorded inputs through separate trellises, so live decoding is undisturbed. Scores
// compare only between calls made on the same recorded inputs.
double SymbolDecoder::codeFit(int quarterTurns) {
    struct Discard : BitSink, CharacterSink {
        void onBit(int) override {}
        void onCharacter(int) override {}
    } discard;
    static const cf kBack[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};  // j^-n
    fitQpsk_.reset();
    fitQpsk_.setLowerSideband(mode_ == Mode::QpskLsb);
    fitBpsk_.reset();
    for (int k = 0; k < inputCount_; ++k) {
        // Oldest first: with 3 inputs held and the head at 3, k = 0 reads slot 0; once the ring is
        // full it reads the slot at the head.
        DecoderInput in = inputs_[(inputHead_ - inputCount_ + k + kFitSymbols) % kFitSymbols];
        // The double modulo keeps the index in 0..3 for negative turns: -1 turn at k = 3 gives -3,
        // then 1, a factor of -j.
        in.z *= kBack[((quarterTurns * k) % 4 + 4) % 4];
        if (mode_ == Mode::Bpsk)
            fitBpsk_.process(in, discard);
        else
            fitQpsk_.process(in, discard);
    }
    return mode_ == Mode::Bpsk ? fitBpsk_.pathScore() : fitQpsk_.pathScore();
}

void SymbolDecoder::process(cf y, CharacterSink& sink) {
    ++symbols_;
    cf z;
    float noise;
    if (reference_.process(y, z, noise)) decode(z, noise, sink);
}

void SymbolDecoder::flush(CharacterSink& sink, int quietSymbols) {
    // Everything the phase stages still hold, oldest first; of that, the
    // quiet symbols at the end never reach the trellis, and those that
    // already did are dropped from the end of its traceback.
    std::size_t held = 0;
    cf z;
    float noise;
    DecoderInput in;
    for (int i = 0; i < reference_.halfWindow(); ++i)
        if (reference_.drain(z, noise) && prepare(z, noise, in)) ahead_[held++] = in;
    if (refining() && mode_ == Mode::Bpsk) {
        while (held < ahead_.size() && refineBpsk_.drain(in)) ahead_[held++] = in;
    } else if (refining()) {
        refine_.finish();
        while (held < ahead_.size() && refine_.drain(in)) ahead_[held++] = in;
    }
    // With 40 held and 50 quiet, all 40 are skipped and 10 remain to drop from the traceback; with
    // 20 quiet, the oldest 20 are decoded and none dropped.
    const std::size_t quietAhead = std::min(held, static_cast<std::size_t>(std::max(quietSymbols, 0)));
    for (std::size_t k = 0; k < held - quietAhead; ++k) decodeRefined(ahead_[k], sink);
    quietSymbols -= static_cast<int>(quietAhead);
    // One neutral sample lets the trellis score the last real one.
    decodeRefined({cf(0, 0), 1.0f, reference_.coherentWeight()}, sink);
    // One step more than the quiet symbols left, because the neutral sample added a step of its
    // own.
    const int dropSteps = quietSymbols > 0 ? quietSymbols + 1 : 0;
    if (mode_ == Mode::Bpsk) {
        bpsk_.flush(sink, dropSteps);
    } else {
        bits_.sink = &sink;
        // The last few bits decided on no signal at all are guesses: a word
        // is only released by its "00" gap, never completed here.
        qpsk_.flush(bits_, dropSteps);
    }
    reference_.reset();
    reference_.setOrder(mode_ == Mode::Bpsk ? 2 : 4);
    bits_.decoder.reset();
    symbols_ = 0;
    inputHead_ = inputCount_ = 0;
    slope_.reset();
}

}  // namespace psk31
