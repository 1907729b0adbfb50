// Small shared numbers and helpers of the modem.
#pragma once

#include <complex>
#include <numbers>

namespace psk31 {

using cf = std::complex<float>;

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kSymbolRate = 31.25;
inline constexpr int kSamplesPerSymbol = 256;  // at 8000 Hz
// The receiver works at 500 Hz after decimation: 16 samples a symbol.
inline constexpr int kDecimation = 16;
inline constexpr int kBasebandRate = 500;
inline constexpr int kBasebandPerSymbol = 16;

// Every PSK31 symbol is a raised-cosine pulse two symbols long, so a
// neighbour leaks this fraction into a matched-filter sample at the symbol
// centre (0.125 T over 0.75 T).
inline constexpr float kIsi = 1.0f / 6.0f;

inline float wrapPi(float a) {
    constexpr float twoPi = 2.0f * static_cast<float>(kPi);
    while (a > static_cast<float>(kPi)) a -= twoPi;
    while (a < -static_cast<float>(kPi)) a += twoPi;
    return a;
}

}  // namespace psk31
