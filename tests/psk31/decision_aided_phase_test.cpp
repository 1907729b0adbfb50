// The decision-aided phase stage on its own: QPSK31 samples of random text
// built from the code, a blind reference that wobbles (and once slips a
// quarter turn), noise at about the limit of copy.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "psk31/convolutional.h"
#include "psk31/decision_aided_phase.h"
#include "psk31/varicode.h"

namespace psk31 {
namespace {

const cf kQuarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

struct Signal {
    std::vector<int> quarters;      // absolute quarter of each symbol
    std::vector<DecoderInput> in;   // as the blind reference hands them on
    std::vector<float> blindError;  // its phase error per sample, radians
};

// `slipAt`: from that sample on the blind reference sits a quarter turn
// further round (as when its fourth-power estimate wandered past 45 degrees).
// `wanderRad`: besides, the blind reference wanders slowly by up to that much
// either way (once in 800 symbols), on a steady carrier.
Signal makeSignal(int count, float wobbleRad, int slipAt, float esN0Db, unsigned seed, float wanderRad = 0)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> character(' ', '~');
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    // Random printable text, as Varicode words each with its "00" gap.
    std::vector<int> bits;
    while (static_cast<int>(bits.size()) < count) {
        const VaricodeWord word = varicodeEncode(static_cast<uint8_t>(character(random)));
        for (int i = word.length - 1; i >= 0; --i)
            bits.push_back((word.bits >> i) & 1);
        bits.insert(bits.end(), {0, 0});
    }
    ConvolutionalEncoder encoder;
    Signal s;
    int quarter = 0;
    for (int k = 0; k < count; ++k) {
        quarter = (quarter + qpskQuarterTurns(encoder.push(bits[k]))) & 3;
        s.quarters.push_back(quarter);
    }
    const float carrier = 0.7f;  // the true carrier phase
    const float sigma = std::sqrt(0.5f / std::pow(10.0f, esN0Db / 10.0f));
    for (int k = 0; k < count; ++k) {
        cf sample = kQuarter[s.quarters[k]];
        if (k > 0)
            sample += kIsi * kQuarter[s.quarters[k - 1]];
        if (k + 1 < count)
            sample += kIsi * kQuarter[s.quarters[k + 1]];
        const cf y = sample * std::polar(1.0f, carrier) + sigma * cf(gauss(random), gauss(random));
        const float wander = wanderRad * std::sin(static_cast<float>(2 * kPi * k / 800));
        const float blind = carrier + wobbleRad * gauss(random) + wander
                            + (k >= slipAt ? static_cast<float>(kPi / 2) : 0.0f);
        s.in.push_back({y * std::polar(1.0f, -blind), sigma * sigma, 1.0f, std::polar(1.0f, blind), 0.0f});
        s.blindError.push_back(blind - carrier);
    }
    return s;
}

std::vector<DecoderInput> runThrough(const std::vector<DecoderInput>& in)
{
    DecisionAidedPhase stage;
    std::vector<DecoderInput> out;
    for (const DecoderInput& x : in)
        if (DecoderInput o; stage.process(x, o))
            out.push_back(o);
    stage.finish();
    for (DecoderInput o; stage.drain(o);)
        out.push_back(o);
    return out;
}

// The carrier phase the stage took off sample k in all (the blind
// reference's and its own turn), less the true one.
float totalError(const Signal& s, const std::vector<DecoderInput>& out, std::size_t k)
{
    return s.blindError[k] - std::arg(out[k].z * std::conj(s.in[k].z));
}

float folded(float radians) { return std::remainder(radians, static_cast<float>(kPi / 2)); }

TEST(DecisionAidedPhase, EverySampleComesOutOnceInOrder)
{
    for (const int count : {0, 1, 5, DecisionAidedPhase::kDelay, DecisionAidedPhase::kDelay + 1, 700}) {
        SCOPED_TRACE(count);
        const Signal s = makeSignal(count, 0.1f, count + 1, 12.0f, 3);
        std::vector<DecoderInput> in = s.in;
        for (int k = 0; k < count; ++k)
            in[k].noise = static_cast<float>(k);  // a tag to follow
        const std::vector<DecoderInput> out = runThrough(in);
        ASSERT_EQ(out.size(), in.size());
        for (int k = 0; k < count; ++k)
            EXPECT_EQ(out[k].noise, static_cast<float>(k));
    }
}

TEST(DecisionAidedPhase, TakesTheBlindReferencesWobbleOut)
{
    // Es/N0 5 dB: about -15 dB SNR in 3000 Hz, where QPSK31 stops copying.
    const Signal s = makeSignal(3000, 0.15f, 1 << 30, 5.0f, 11);
    const std::vector<DecoderInput> out = runThrough(s.in);
    ASSERT_EQ(out.size(), s.in.size());
    double before = 0, after = 0;
    int n = 0;
    for (std::size_t k = 100; k + 100 < out.size(); ++k, ++n) {
        before += std::norm(folded(s.blindError[k]));
        after += std::norm(folded(totalError(s, out, k)));
    }
    const double rmsBefore = std::sqrt(before / n), rmsAfter = std::sqrt(after / n);
    EXPECT_NEAR(rmsBefore, 0.15, 0.02);
    EXPECT_LT(rmsAfter, 0.06) << "before " << rmsBefore;
}

TEST(DecisionAidedPhase, TheDecoderAfterItNeverSeesASlipOfTheBlindReference)
{
    const int slipAt = 1500;
    const Signal s = makeSignal(3000, 0.05f, slipAt, 8.0f, 5);
    const std::vector<DecoderInput> out = runThrough(s.in);
    ASSERT_EQ(out.size(), s.in.size());
    // Going in, the samples turn a quarter at the slip; coming out, every
    // sample has the carrier taken off to the same quarter turn.
    auto quarterOf = [](float radians) { return static_cast<int>(std::lround(radians / (kPi / 2))) & 3; };
    EXPECT_NE(quarterOf(s.blindError[slipAt - 200]), quarterOf(s.blindError[slipAt + 200]));
    const int frame = quarterOf(totalError(s, out, 100));
    int outside = 0;
    for (std::size_t k = 100; k + 100 < out.size(); ++k)
        outside += quarterOf(totalError(s, out, k)) != frame;
    EXPECT_EQ(outside, 0);
}

// Where the blind reference wanders past 45 degrees the first decoder's
// decisions turn a quarter, and it does not always say so where they turned;
// a window across such a point took its phase from two frames at once and
// turned the samples it handed on by up to 45 degrees.
TEST(DecisionAidedPhase, KeepsOneFrameWhileTheBlindReferenceWanders)
{
    int turnedAway = 0, samples = 0;
    for (const unsigned seed : {21u, 22u, 23u, 24u}) {
        // Es/N0 5 dB (about -15 dB SNR); the blind reference wanders 2 rad
        // either way, past 45 degrees five times in each period.
        const Signal s = makeSignal(4000, 0.1f, 1 << 30, 5.0f, seed, 2.0f);
        const std::vector<DecoderInput> out = runThrough(s.in);
        ASSERT_EQ(out.size(), s.in.size());
        for (std::size_t k = 100; k + 100 < out.size(); ++k, ++samples)
            turnedAway += std::abs(folded(totalError(s, out, k))) > 0.4f;
    }
    // Turned 0.4 rad or more: 3.6 % of the samples before the frame was
    // checked on the samples, 0.9 % after (where the blind reference stands
    // near 45 degrees the first decoder's decisions are poor).
    EXPECT_LT(turnedAway, samples / 50) << samples;
}

}  // namespace
}  // namespace psk31
