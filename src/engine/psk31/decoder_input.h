// What the carrier phase stages hand a sequence decoder for each symbol.
#pragma once

#include <complex>

#include "psk31/dsp.h"

namespace psk31 {

// One sample for a trellis: turned near its symbol, unit amplitude; noise
// variance per dimension; how far its absolute phase may be trusted (0..1);
// the phase that was taken off it (e^{j phase}) and how fast that phase
// moves on (radians a symbol: the carrier's residual frequency).
struct DecoderInput {
    cf z{0, 0};
    float noise = 1;
    float weight = 1;
    cf turn{1, 0};
    float rate = 0;
};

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
