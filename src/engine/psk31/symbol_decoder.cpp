#include "psk31/symbol_decoder.h"

#include <algorithm>

namespace psk31 {

SymbolDecoder::SymbolDecoder() { reset(); }

void SymbolDecoder::reset() {
    reference_.reset();
    reference_.setOrder(mode_ == Mode::Bpsk ? 2 : 4);
    bpsk_.reset();
    qpsk_.reset();
    qpsk_.setLowerSideband(mode_ == Mode::QpskLsb);
    bits_.decoder.reset();
    symbols_ = 0;
    inputHead_ = inputCount_ = 0;
}

void SymbolDecoder::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    reset();
}

float SymbolDecoder::residualHz() const {
    return reference_.residualTurn() * static_cast<float>(kSymbolRate / (2 * kPi));
}

void SymbolDecoder::decode(cf z, float noise, CharacterSink& sink) {
    const float weight = reference_.coherentWeight();
    if (mode_ == Mode::Bpsk) {
        bpsk_.process(z, noise, weight, sink);
    } else {
        bits_.sink = &sink;
        qpsk_.process(z, noise, weight, bits_);
    }
    inputs_[inputHead_] = {z, noise, weight};
    inputHead_ = (inputHead_ + 1) % kFitSymbols;
    inputCount_ = std::min(inputCount_ + 1, kFitSymbols);
}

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
        const Input& in = inputs_[(inputHead_ - inputCount_ + k + kFitSymbols) % kFitSymbols];
        const cf z = in.z * kBack[((quarterTurns * k) % 4 + 4) % 4];
        if (mode_ == Mode::Bpsk)
            fitBpsk_.process(z, in.noise, in.weight, discard);
        else
            fitQpsk_.process(z, in.noise, in.weight, discard);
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
    cf z;
    float noise;
    for (int i = 0; i < reference_.halfWindow(); ++i)
        if (reference_.drain(z, noise)) decode(z, noise, sink);
    // One neutral sample lets the trellis score the last real one.
    decode(cf(0, 0), 1.0f, sink);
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
}

}  // namespace psk31
