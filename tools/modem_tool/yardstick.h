// The ideal receiver the benchmark measures the engine against: it is told
// the carrier frequency and phase and the symbol timing (learned from the
// clean transmitted signal, never from the noisy one), filters with the
// matched filter and hands the symbols to the engine's own detection back end
// (SymbolDecoder). The gap between the two is what the engine's carrier
// recovery, AFC and timing cost.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "psk31/engine.h"

namespace modemtool {

class Yardstick {
public:
    // `keyed`: the transmitter's output, first keyed sample first.
    Yardstick(const std::vector<int16_t>& keyed, psk31::Mode mode, int carrierHz);

    // Matched-filter output at every symbol centre of a recording in which the
    // keyed signal starts at sample `start`, with the carrier phase removed.
    std::vector<std::complex<float>> symbols(const std::vector<int16_t>& received, std::size_t start) const;
    // Those symbols through the engine's back end.
    std::string receive(const std::vector<int16_t>& received, std::size_t start) const;
    // BPSK31 only: the plainest detector on the same symbols, for scale where
    // no ideal exists (fading): the sign of each symbol against the one before
    // it, then Varicode. No carrier tracking at all, nothing to lose.
    std::string receiveDifferential(const std::vector<int16_t>& received, std::size_t start) const;

    int timingOffset() const { return firstCentre_; }

private:
    std::complex<double> matchedFilter(const int16_t* x, std::size_t size, std::ptrdiff_t centre,
                                       std::ptrdiff_t carrierIndex) const;

    psk31::Mode mode_;
    int carrierHz_;
    std::vector<double> pulse_;                  // the two-symbol raised cosine, centre in the middle
    std::vector<std::complex<double>> carrier_;  // e^{-j w n}, one period of 8000 samples
    int firstCentre_ = 0;                        // first symbol centre, samples after the start
    std::size_t symbolCount_ = 0;
    std::vector<std::complex<double>> derotation_;  // per block of symbols
};

}  // namespace modemtool
