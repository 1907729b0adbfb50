// The rule that tells the noise at a transmission's edges from the signal,
// on made-up symbols: noise of power 1, a weak signal of power 4 (about
// -14 dB SNR); a transmission opens with reversals and closes with steady
// carrier, text has both.
#include <gtest/gtest.h>

#include <vector>

#include "psk31/signal_edges.h"

namespace psk31 {
namespace {

// Preamble: reversals (QPSK31's closing idle is reversals too).
enum class Kind { Noise, Preamble, Text, Postamble, Fade };

struct Stretch {
    Kind kind;
    int symbols;
};

SignalEdges fed(const std::vector<Stretch>& stretches)
{
    const cf steady(1, 0), reversal(-1, 0), quarter(0, 1);
    const cf noiseTurns[] = {steady, quarter, reversal, -quarter};
    SignalEdges edges;
    edges.reset();
    for (const Stretch& s : stretches) {
        for (int i = 0; i < s.symbols; ++i) {
            switch (s.kind) {
                case Kind::Noise:
                    edges.add(1.0f, noiseTurns[i % 4]);
                    break;
                case Kind::Fade:
                    edges.add(0.3f, noiseTurns[i % 4]);
                    break;
                case Kind::Preamble:
                    edges.add(4.0f, reversal);
                    break;
                case Kind::Postamble:
                    edges.add(4.0f, steady);
                    break;
                case Kind::Text:
                    edges.add(4.0f, i % 3 ? steady : reversal);
                    break;
            }
        }
    }
    return edges;
}

struct EdgeCase {
    const char* name;
    std::vector<Stretch> powers;  // oldest first
    int back;                     // the character's last symbol, symbols ago
    bool outside;
};

class Edges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edges, TellNoiseBesideASignalFromTheSignal)
{
    const EdgeCase& c = GetParam();
    EXPECT_EQ(fed(c.powers).outsideSignal(c.back, 8), c.outside);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, Edges,
    ::testing::Values(
        EdgeCase{
            "NoiseJustBeforeAStart", {{Kind::Noise, 100}, {Kind::Preamble, 32}, {Kind::Text, 58}}, 91, true},
        EdgeCase{"TheFirstCharacterOfTheSignal",
                 {{Kind::Noise, 100}, {Kind::Preamble, 32}, {Kind::Text, 58}},
                 57,
                 false},
        EdgeCase{
            "NoiseJustAfterAnEnd", {{Kind::Text, 68}, {Kind::Postamble, 32}, {Kind::Noise, 90}}, 83, true},
        EdgeCase{"TheLastCharacterOfTheSignal",
                 {{Kind::Text, 68}, {Kind::Postamble, 32}, {Kind::Noise, 90}},
                 123,
                 false},
        // Weak symbols with text on either side: a fade, however long.
        EdgeCase{"AFade", {{Kind::Text, 100}, {Kind::Fade, 12}, {Kind::Text, 80}}, 82, false},
        EdgeCase{"TheStartOfALongFade", {{Kind::Text, 100}, {Kind::Fade, 90}}, 83, false},
        EdgeCase{"TheEndOfALongFade", {{Kind::Fade, 100}, {Kind::Text, 90}}, 91, false},
        // A QPSK31 over's last characters in a fade, then its closing idle
        // and postamble: reversals after weak symbols, but not a start.
        EdgeCase{"AFadedQpskOversLastCharacters",
                 {{Kind::Text, 60}, {Kind::Fade, 50}, {Kind::Preamble, 32}, {Kind::Postamble, 32}},
                 65,
                 false},
        EdgeCase{"ASteadySignal", {{Kind::Text, 200}}, 80, false},
        EdgeCase{"NoiseAlone", {{Kind::Noise, 200}}, 80, false},
        // Listening began just before the character: nothing before it to
        // go by, and the signal after it is its own.
        EdgeCase{"TheFirstSymbolsHeard", {{Kind::Preamble, 60}}, 60, false}),
    [](const auto& p) { return std::string(p.param.name); });

// At the end of a recording nothing comes after the last symbols: the noise
// after the signal's end is found from the powers alone.
TEST(SignalEdgesAtTheEnd, FindTheNoiseAfterTheLastSignal)
{
    const Stretch over{Kind::Text, 118}, postamble{Kind::Postamble, 32};
    EXPECT_NEAR(fed({over, postamble, {Kind::Noise, 20}}).noiseAtTheEnd(90), 20, 1);
    EXPECT_EQ(fed({over, postamble, {Kind::Noise, 20}}).noiseAtTheEnd(12), 12);  // no more than asked
    EXPECT_EQ(fed({over, postamble}).noiseAtTheEnd(90), 0);
    EXPECT_EQ(fed({{Kind::Noise, 200}}).noiseAtTheEnd(90), 0);
    EXPECT_EQ(fed({over, {Kind::Fade, 20}}).noiseAtTheEnd(90), 0);  // a recording cut in a fade
}

}  // namespace
}  // namespace psk31
