/*
 * Builds a reference receiver from a clean keyed signal, then applies its stored timing and
 * carrier phases to other recordings. The constructor fills the pulse and carrier tables, searches
 * for the symbol timing and finally estimates a phase for each block of symbols; each stage relies
 * on the ones before it. Both receive methods take their input from symbols(), so they judge
 * identical samples and differ only in how they detect the data.
 */
#include "modem_tool/yardstick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "psk31/symbol_decoder.h"
#include "psk31/varicode.h"

namespace modemtool {
namespace {

constexpr int kSymbol = 256;     // samples a symbol at 8000 Hz
constexpr int kPhaseBlock = 64;  // symbols sharing one carrier phase estimate
// Upper limit for the timing search: 4000 symbols of 256 samples are 128 seconds at 8000 Hz, so
// longer signals don't slow it further.
constexpr std::size_t kTimingSymbols = 4000;

class StringSink : public psk31::CharacterSink {
public:
    std::string text;
    void onCharacter(int code) override { text.push_back(char(uint8_t(code))); }
};

int modulationOrder(psk31::Mode mode) { return mode == psk31::Mode::Bpsk ? 2 : 4; }

}  // namespace

Yardstick::Yardstick(const std::vector<int16_t>& keyed, psk31::Mode mode, int carrierHz)
    : mode_(mode), carrierHz_(carrierHz)
{
    // Pulse: cos^2 over two symbols, peak at the centre (index kSymbol).
    for (int m = -kSymbol; m <= kSymbol; ++m) {
        const double c = std::cos(std::numbers::pi * m / (2.0 * kSymbol));
        // Halfway between centres the value is 0.5, so neighbouring pulses 256 samples apart
        // overlap and add up to one.
        pulse_.push_back(c * c);
    }
    // With a whole number of hertz the carrier repeats every 8000 samples.
    for (int n = 0; n < psk31::kSampleRate; ++n)
        carrier_.push_back(
            std::polar(1.0, -2.0 * std::numbers::pi * double(n) * carrierHz / psk31::kSampleRate));

    // Timing: where within the symbol the matched filter's output power peaks
    // on the clean signal; coarse then fine.
    const std::size_t size = keyed.size();
    // Sums squared magnitudes, so neither the carrier phase nor the data affects the score and
    // timing can be found before any phase is known.
    auto energyAt = [&](int offset) {
        double sum = 0.0;
        for (std::size_t k = 0; k < kTimingSymbols; ++k) {
            const std::ptrdiff_t centre = offset + std::ptrdiff_t(k) * kSymbol;
            if (std::size_t(centre) >= size)
                break;
            sum += std::norm(matchedFilter(keyed.data(), size, centre, centre));
        }
        return sum;
    };
    int best = 0;
    double bestEnergy = -1.0;
    for (int offset = 0; offset < kSymbol; offset += 8) {
        if (const double e = energyAt(offset); e > bestEnergy)
            bestEnergy = e, best = offset;
    }
    const int coarse = best;
    // The coarse grid has steps of 8, so seven samples either side cover all the offsets between
    // grid points. Wrapping keeps the result within one symbol: coarse 0 with offset -7 tries 249.
    for (int offset = coarse - 7; offset <= coarse + 7; ++offset) {
        const int wrapped = (offset + kSymbol) % kSymbol;
        if (const double e = energyAt(wrapped); e > bestEnergy)
            bestEnergy = e, best = wrapped;
    }
    firstCentre_ = best;
    // Counts centres inside the signal: 1000 samples with the first centre at 100 give 900 / 256 +
    // 1 = 4, at 100, 356, 612 and 868.
    symbolCount_ = (size - std::size_t(firstCentre_)) / kSymbol + 1;

    // Carrier phase per block: the phase of the M-th power strips the
    // modulation; unwrap so a block never jumps to another of the M phases
    // (that would flip the differential decoding).
    const int order = modulationOrder(mode);
    // Must run after the timing and symbol count are set and while derotation_ is still empty, so
    // that the symbols keep the carrier phase to be measured.
    const std::vector<std::complex<float>> clean = symbols(keyed, 0);
    double previous = 0.0;
    for (std::size_t block = 0; block * kPhaseBlock < clean.size(); ++block) {
        std::complex<double> sum = 0.0;
        for (std::size_t k = block * kPhaseBlock; k < std::min(clean.size(), (block + 1) * kPhaseBlock); ++k)
            sum += std::pow(std::complex<double>(clean[k]), order);
        double phase = std::arg(sum) / order;
        if (block > 0) {
            const double step = 2.0 * std::numbers::pi / order;
            // With order 2 the step is pi: a previous phase of 1.5 and a new one of -1.5 round to
            // one step, giving about 1.64 instead of a jump.
            phase += step * std::round((previous - phase) / step);
        }
        previous = phase;
        derotation_.push_back(std::polar(1.0, -phase));
    }
}

std::complex<double> Yardstick::matchedFilter(const int16_t* x, std::size_t size, std::ptrdiff_t centre,
                                              std::ptrdiff_t carrierIndex) const
{
    std::complex<double> sum = 0.0;
    // Trims the pulse at the ends of the recording, so centres near an edge sum fewer samples
    // instead of reading outside it.
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(-kSymbol, -centre);
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(kSymbol, std::ptrdiff_t(size) - 1 - centre);
    for (std::ptrdiff_t m = from; m <= to; ++m) {
        // Counted from the keyed start, not the recording's, so the carrier phase matches the one
        // learned from the clean signal whatever `start` is. The double modulo handles negative n:
        // -5 becomes 7995.
        const std::ptrdiff_t n = carrierIndex + m;
        const std::size_t phase
            = std::size_t(((n % psk31::kSampleRate) + psk31::kSampleRate) % psk31::kSampleRate);
        sum += double(x[centre + m]) * pulse_[std::size_t(m + kSymbol)] * carrier_[phase];
    }
    return sum;
}

std::vector<std::complex<float>> Yardstick::symbols(const std::vector<int16_t>& received,
                                                    std::size_t start) const
{
    std::vector<std::complex<float>> out;
    out.reserve(symbolCount_);
    for (std::size_t k = 0; k < symbolCount_; ++k) {
        const std::ptrdiff_t relative = firstCentre_ + std::ptrdiff_t(k) * kSymbol;
        const std::ptrdiff_t centre = std::ptrdiff_t(start) + relative;
        if (std::size_t(centre) >= received.size())
            break;
        std::complex<double> y = matchedFilter(received.data(), received.size(), centre, relative);
        // Empty only during construction. Afterwards symbol 130 uses block 2, the same block whose
        // phase was estimated from the clean signal.
        if (!derotation_.empty())
            y *= derotation_[std::min(k / kPhaseBlock, derotation_.size() - 1)];
        out.emplace_back(y);
    }
    return out;
}

std::string Yardstick::receive(const std::vector<int16_t>& received, std::size_t start) const
{
    psk31::SymbolDecoder decoder;
    decoder.setMode(mode_);
    decoder.setCoherentInput(true);
    StringSink sink;
    for (const std::complex<float> y : symbols(received, start))
        decoder.process(y, sink);
    decoder.flush(sink);
    return sink.text;
}

std::string Yardstick::receiveDifferential(const std::vector<int16_t>& received, std::size_t start) const
{
    psk31::VaricodeDecoder decoder;
    decoder.reset();
    std::string text;
    const std::vector<std::complex<float>> y = symbols(received, start);
    for (std::size_t k = 1; k < y.size(); ++k) {
        // The real part is positive when the phase moved by less than 90 degrees between the two
        // symbols. The loop starts at 1 because the first symbol serves only as a reference.
        const int bit = (y[k] * std::conj(y[k - 1])).real() > 0.0f ? 1 : 0;  // no reversal: 1
        if (const int c = decoder.push(bit); c >= 0)
            text.push_back(char(uint8_t(c)));
    }
    return text;
}

}  // namespace modemtool
