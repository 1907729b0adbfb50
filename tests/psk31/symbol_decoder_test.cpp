// The detection back end on its own, fed ideal matched-filter samples the way
// an ideal yardstick receiver feeds it: one sample per symbol, each carrying
// kIsi of its neighbours.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "psk31/convolutional.h"
#include "psk31/symbol_decoder.h"
#include "psk31/varicode.h"

namespace psk31 {
namespace {

using cf = std::complex<float>;

// Symbols (unit phasors) for idle, `text`, idle, as our transmitter sends them.
std::vector<cf> symbolsFor(const std::string& text, Mode mode)
{
    std::vector<int> bits(32, 0);
    for (unsigned char c : text) {
        const VaricodeWord w = varicodeEncode(c);
        for (int i = w.length - 1; i >= 0; --i)
            bits.push_back((w.bits >> i) & 1);
        bits.push_back(0);
        bits.push_back(0);
    }
    bits.insert(bits.end(), 40, 0);
    std::vector<cf> symbols;
    cf phase(1, 0);
    ConvolutionalEncoder encoder;
    for (int bit : bits) {
        if (mode == Mode::Bpsk) {
            if (!bit)
                phase = -phase;
        } else {
            int turns = qpskQuarterTurns(encoder.push(bit));
            if (mode == Mode::QpskLsb)
                turns = (4 - turns) & 3;
            for (int t = 0; t < turns; ++t)
                phase *= cf(0, 1);
        }
        symbols.push_back(phase);
    }
    return symbols;
}

class CollectText : public CharacterSink {
public:
    std::string text;
    void onCharacter(int code) override { text.push_back(static_cast<char>(code)); }
};

struct Case {
    const char* name;
    Mode mode;
    bool coherent;  // the caller removed the carrier phase
    float phase;    // carrier phase left in the samples, radians
};

class SymbolDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(SymbolDecoderTest, DecodesIdealMatchedFilterSamples)
{
    const Case c = GetParam();
    const std::string text = "APRS 73 de G4ABC {|}~";
    const std::vector<cf> s = symbolsFor(text, c.mode);
    SymbolDecoder decoder;
    decoder.setMode(c.mode);
    decoder.setCoherentInput(c.coherent);
    CollectText sink;
    const cf carrier = std::polar(0.37f, c.phase);  // any scale
    for (std::size_t k = 0; k < s.size(); ++k) {
        const cf before = k > 0 ? s[k - 1] : cf(0, 0);
        const cf after = k + 1 < s.size() ? s[k + 1] : s[k];
        decoder.process(carrier * (s[k] + kIsi * (before + after)), sink);
    }
    decoder.flush(sink);
    EXPECT_EQ(sink.text, text);
}

INSTANTIATE_TEST_SUITE_P(Modes, SymbolDecoderTest,
                         ::testing::Values(Case{"BpskCoherent", Mode::Bpsk, true, 0.0f},
                                           Case{"BpskAnyPhase", Mode::Bpsk, false, 2.2f},
                                           Case{"QpskUsbCoherent", Mode::QpskUsb, true, 0.0f},
                                           Case{"QpskUsbAnyPhase", Mode::QpskUsb, false, -0.9f},
                                           Case{"QpskLsbAnyPhase", Mode::QpskLsb, false, 1.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace psk31
