// What the carrier phase stages hand a sequence decoder for each symbol.
#pragma once

#include <complex>

#include "psk31/dsp.h"

namespace psk31 {

// One sample for a trellis: turned near its symbol, unit amplitude; noise
// variance per dimension; how far its absolute phase may be trusted (0..1);
// the phase that was taken off it (e^{j phase}) and how fast that phase
// moves on (radians a symbol: the carrier's residual frequency); whether the
// phase reference read the channel as fading there.
struct DecoderInput {
    cf z{0, 0};
    float noise = 1;
    float weight = 1;
    cf turn{1, 0};
    float rate = 0;
    bool fading = false;
};

// Turns `x` onto the phase of `sum`, a phase measured on the samples as they
// came in (each with the phase taken off it put back); what is taken off it
// is then that phase. A zero sum leaves it as it was.
inline void turnOnto(DecoderInput& x, cf sum) {
    const float size = std::abs(sum);
    if (size == 0) return;
    x.z *= x.turn * std::conj(sum) / size;
    x.turn = sum / size;
}

// Re(a conj(b)): how far `a` lies along `b`.
inline float dot(cf a, cf b) { return a.real() * b.real() + a.imag() * b.imag(); }

// How a trellis scores its samples against the symbols it hypothesises.
enum class Scoring {
    // The received waveform's likelihood: each symbol by its own sample,
    // less the overlap of its pulse with the symbol before's (kIsi). The
    // matched filter's noise is shared between neighbouring samples just as
    // its signal is, so this is what a sequence decoder should maximise. On
    // APRS traffic at -13 dB BPSK31 read 1.24 % CER where the per-sample
    // score read 1.43 % (the ideal receiver 1.03 against 1.25 %).
    Waveform,
    // Each sample against the three symbols in it, as if each sample's noise
    // stood alone. It counts a neighbour's leakage into the sample as signal,
    // so it sees more sharply a wrong tuning, which turns that leakage round:
    // the code fit compares tunings by it. (With QPSK31's decoder scored by
    // the waveform, scoring its fit so too raised its CER on APRS traffic at
    // -15 dB from 1.9 to 2.4 %, eight recordings.)
    EachSample,
};

// The score of one sample for a hypothesis: `symbol` the one at its centre,
// `before` and `after` its neighbours; `inverseNoise` one over the noise
// variance per dimension.
inline float sampleScore(Scoring scoring, cf z, cf before, cf symbol, cf after, float inverseNoise) {
    if (scoring == Scoring::Waveform) return (dot(z, symbol) - kIsi * dot(symbol, before)) * inverseNoise;
    const cf expected = symbol + kIsi * (before + after);
    return (dot(z, expected) - 0.5f * std::norm(expected)) * inverseNoise;
}

// The turn from `earlier` to `later`, `symbols` apart, taken on the samples
// as they came in (each with the phase taken off it put back), less the
// carrier's residual turn over those symbols. Where fading has broken the
// phase reference the decoders go by these turns, and the reference's own
// moves from one symbol to the next are only noise to them: taken on the
// turned samples instead, the turns cost BPSK31 on CCIR poor fading at
// +4 dB 5.2 % CER against 4.3 % (six recordings; plain differential
// detection with known timing: 4.4 %).
inline cf turnBetween(const DecoderInput& earlier, const DecoderInput& later, int symbols) {
    return later.z * later.turn * std::conj(earlier.z * earlier.turn) * std::polar(1.0f, -later.rate * symbols);
}

}  // namespace psk31
