#include "psk31/symbol_decoder.h"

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
    if (mode_ == Mode::Bpsk) {
        bpsk_.process(z, noise, reference_.coherentWeight(), sink);
    } else {
        bits_.sink = &sink;
        qpsk_.process(z, noise, reference_.coherentWeight(), bits_);
    }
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
}

}  // namespace psk31
