// Noise beside a transmission's start and end, told apart from the signal.
//
// Where a transmission starts or stops, the decoder makes characters of the
// noise on the other side of the edge, and the quality a character is judged
// by (the receiver's squelch) reaches across the edge to the signal, so they
// pass. A character is noise beside an edge when the symbols it came from
// are far weaker than the signal on one side and no weaker than what lies on
// the other, and the signal side holds what every transmission has at that
// end: the preamble's run of reversals after a start, the postamble's run of
// steady carrier before an end. A fade has weak symbols too, but text on
// both sides of them, and its characters stay.
#pragma once

#include <array>
#include <cstdint>

#include "psk31/dsp.h"

namespace psk31 {

class SignalEdges {
public:
    static constexpr int kBeside = 40;  // symbols weighed on either side
    // How much stronger the signal side must read than the character and
    // than the far side: noise power over a few symbols swings by about a
    // third, a weak copyable signal reads three to five times the noise.
    static constexpr float kEdgeRatio = 2.0f;
    // A preamble or a postamble: this many symbols in a row of the one kind,
    // but for a few misread in the noise as a quarter turn, and hardly any
    // of the opposite kind. Clean text never holds such a run. A preamble
    // is allowed more misreads: on a weak BPSK31 signal, before the
    // receiver's timing has settled, a good many of its reversals read as
    // quarter turns. A postamble fewer: QPSK31 text of many digits, faded,
    // can come close to a run of steady turns and quarter turns.
    static constexpr int kRun = 24;
    static constexpr int kPreambleMisreads = 8;
    static constexpr int kPostambleMisreads = 4;
    static constexpr int kRunOpposite = 2;
    // How far after a character its preamble's run is looked for: a
    // noise character may end a little before the signal starts, and the
    // receiver's timing takes the preamble's first symbols to settle.
    static constexpr int kPreambleReach = 64;
    // Symbols of history held; a character's symbols and those on either
    // side of it must lie within it.
    static constexpr int kHistory = 256;
    // The fewest symbols a stretch of noise is judged on.
    static constexpr int kLeastNoise = 8;

    void reset();
    // Every symbol, in order: its power and its turn from the last one.
    void add(float power, cf turn);
    // The character whose `length` symbols end `back` symbols ago (1: the
    // last symbol added) is noise beside the start or the end of a signal.
    bool outsideSignal(int back, int length) const;
    // How many of the last symbols, up to `most`, are noise after the end of
    // a signal (0 when the last symbols are no weaker than those before):
    // at the end of a recording, where nothing comes after them.
    int noiseAtTheEnd(int most) const;

private:
    enum class Turn : uint8_t { Steady, Reversal, Other };
    // Mean power over the symbols from `newest` back to `oldest` symbols ago,
    // within what is held; false when none are.
    bool mean(int64_t newest, int64_t oldest, float& out) const;
    // Somewhere between `newest` and `oldest` symbols ago lies a preamble
    // (reversals) or a postamble (steady carrier).
    bool holdsRun(int64_t newest, int64_t oldest, Turn kind, int misreads) const;

    std::array<float, kHistory> power_{};
    std::array<Turn, kHistory> turn_{};
    int64_t count_ = 0;
};

}  // namespace psk31
