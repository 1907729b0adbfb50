// The QPSK31 convolutional code: constraint length 5, rate 1/2, generator
// polynomials 0x19 and 0x17 over the last five input bits (bit 0 = newest).
#pragma once

#include <cstdint>

namespace psk31 {

inline constexpr int kConvStates = 16;
inline constexpr unsigned kPolyA = 0x19;
inline constexpr unsigned kPolyB = 0x17;

// The two coded bits (A << 1 | B) for a five-bit register (bit 0 newest).
inline int convolutionalOutput(unsigned reg) {
    const int a = __builtin_parity(reg & kPolyA);
    const int b = __builtin_parity(reg & kPolyB);
    return (a << 1) | b;
}

// Phase change in quarter turns (counter-clockwise on the upper sideband)
// that a coded pair (A << 1 | B) selects: 00 reverses the phase, so idle
// zeros give the same reversals as BPSK31; 10 leaves it alone; 11 turns it a
// quarter forward and 01 a quarter back. (Checked against another station's
// recording.)
inline int qpskQuarterTurns(int coded) { return (coded + 2) & 3; }

class ConvolutionalEncoder {
public:
    void reset() { reg_ = 0; }
    // Shifts in one data bit; returns the coded pair (A << 1 | B).
    int push(int bit) {
        reg_ = ((reg_ << 1) | (bit & 1)) & 0x1f;
        return convolutionalOutput(reg_);
    }

private:
    unsigned reg_ = 0;
};

}  // namespace psk31
