// Where exactly a signal the bank has just found sits: the finder's 35 Hz
// sums put it within some 8 Hz, and a receiver tuned 3 Hz off a weak
// station takes its AFC several seconds to pull in, garbling the text
// meanwhile (BPSK31 at -9 dB: the first packet of five in eight lost).
//
// The last seconds of audio are mixed down around the finder's frequency,
// filtered to one signal's width (a station 60 Hz away stays out) and
// raised to the M-th power (M = 2 for BPSK31, 4 for QPSK31: the data's
// phase turns are gone, a line at M times the carrier's offset is left);
// the line's peak in a long FFT gives the carrier to a tenth of a hertz or
// so. Everything is made at construction; estimate() allocates nothing.
#pragma once

#include <array>
#include <cstddef>

#include "psk31/decimator.h"
#include "psk31/dsp.h"
#include "psk31/engine.h"
#include "psk31/fft.h"

namespace psk31 {

class CarrierFix {
public:
    static constexpr int kMaxBaseband = 2048;  // 4 s at 500 Hz
    static constexpr int kTaps = 129;
    static constexpr int kFftSize = 16384;
    static constexpr double kReachHz = 10.0;  // the offsets searched either way

    CarrierFix();
    // The audio in two pieces (a ring buffer's), oldest first; `nearHz` the
    // frequency found. Returns the carrier, or `nearHz` when no line stands
    // out clearly enough to trust.
    double estimate(const float* first, std::size_t firstCount, const float* second, std::size_t secondCount,
                    double nearHz, Mode mode);

private:
    Downconverter mixer_;
    std::array<float, kTaps> taps_{};
    std::array<cf, kMaxBaseband> baseband_{};
    ComplexFft fft_;
};

}  // namespace psk31
