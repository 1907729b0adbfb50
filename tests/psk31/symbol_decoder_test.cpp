// The detection back end on its own, fed ideal matched-filter samples the way
// an ideal yardstick receiver feeds it: one sample per symbol, each carrying
// kIsi of its neighbours.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <string>
#include <vector>

#include "psk31/bpsk_trellis.h"
#include "psk31/convolutional.h"
#include "psk31/qpsk_trellis.h"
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

// Where fading has broken the phase reference (weight 0) the trellises go by
// each symbol's turn from the last. That turn is the carrier's, on the
// samples as they came in: how the reference split each one into a turned
// sample and the phase it took off (its own jitter from symbol to symbol, a
// residual frequency it follows) must not change a single decision.
class TextFromBits : public BitSink {
public:
    std::string text;
    void onBit(int bit) override
    {
        if (const int code = varicode.push(bit); code >= 0)
            text.push_back(static_cast<char>(code));
    }
    VaricodeDecoder varicode;
};

std::string decodeTurnsOnly(Mode mode, const std::vector<cf>& received, const std::vector<float>& takenOff,
                            float rate)
{
    BpskTrellis bpsk;
    QpskTrellis qpsk;
    qpsk.setLowerSideband(mode == Mode::QpskLsb);
    CollectText characters;
    TextFromBits bits;
    for (std::size_t k = 0; k <= received.size(); ++k) {
        DecoderInput in;  // one neutral sample after the last lets the trellis score it
        if (k < received.size())
            in = {received[k] * std::polar(1.0f, -takenOff[k]), 0.05f, 0.0f, std::polar(1.0f, takenOff[k]),
                  rate};
        if (mode == Mode::Bpsk)
            bpsk.process(in, characters);
        else
            qpsk.process(in, bits);
    }
    if (mode == Mode::Bpsk) {
        bpsk.flush(characters);
        return characters.text;
    }
    qpsk.flush(bits);
    return bits.text;
}

class TurnsOnly : public ::testing::TestWithParam<Mode> {};

TEST_P(TurnsOnly, GoByTheSamplesAsTheyCameInWhateverTheReferenceTookOff)
{
    const Mode mode = GetParam();
    const std::string text = "N0CALL-1>APX218::G4ABC-7  :Net at 19:30 on 14.070 MHz{42";
    const std::vector<cf> s = symbolsFor(text, mode);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::uniform_real_distribution<float> jitter(-0.8f, 0.8f);
    // A carrier 0.3 radians a symbol off (about 1.5 Hz), a little noise.
    const float rate = 0.3f;
    std::vector<cf> received(s.size());
    std::vector<float> none(s.size()), followed(s.size()), jittery(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
        const cf before = k > 0 ? s[k - 1] : cf(0, 0);
        const cf after = k + 1 < s.size() ? s[k + 1] : s[k];
        received[k] = (s[k] + kIsi * (before + after)) * std::polar(1.0f, rate * static_cast<float>(k))
                      + cf(noise(random), noise(random));
        followed[k] = rate * static_cast<float>(k);
        jittery[k] = followed[k] + jitter(random);
    }
    const std::string steady = decodeTurnsOnly(mode, received, followed, rate);
    EXPECT_EQ(steady, text);
    EXPECT_EQ(decodeTurnsOnly(mode, received, jittery, rate), steady);
    EXPECT_EQ(decodeTurnsOnly(mode, received, none, rate), steady);  // nothing taken off at all
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TurnsOnly, ::testing::Values(Mode::Bpsk, Mode::QpskUsb, Mode::QpskLsb), [](const auto& p) {
        return std::string(p.param == Mode::Bpsk ? "Bpsk" : p.param == Mode::QpskUsb ? "QpskUsb" : "QpskLsb");
    });

}  // namespace
}  // namespace psk31
