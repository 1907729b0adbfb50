// BPSK31's decision-directed phase stage on its own, fed by the blind
// phase reference as the decoder feeds it: random text at about the limit
// of copy, on a carrier a little off frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "modem_harness.h"
#include "psk31/bpsk_decision_phase.h"
#include "psk31/phase_reference.h"
#include "psk31/varicode.h"

namespace psk31 {
namespace {

struct Signal {
    std::vector<DecoderInput> in;  // as the blind reference hands them on
    std::vector<float> carrier;    // the true carrier phase of each, radians
};

// `turn`: the carrier's residual frequency, radians a symbol.
Signal makeSignal(int count, float esN0Db, float turn, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> character(' ', '~');
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> symbols;
    float sign = 1;
    while (static_cast<int>(symbols.size()) < count) {
        const VaricodeWord word = varicodeEncode(static_cast<uint8_t>(character(random)));
        std::vector<int> bits;
        for (int i = word.length - 1; i >= 0; --i)
            bits.push_back((word.bits >> i) & 1);
        bits.insert(bits.end(), {0, 0});
        for (const int bit : bits)
            symbols.push_back(sign = bit ? sign : -sign);
    }
    symbols.resize(count);
    const float sigma = std::sqrt(0.5f / std::pow(10.0f, esN0Db / 10.0f));
    PhaseReference reference;
    reference.setOrder(2);
    Signal s;
    for (int k = 0; k < count; ++k) {
        s.carrier.push_back(0.7f + turn * static_cast<float>(k));
        const cf y = testing::bpskSample(symbols, k) * std::polar(1.0f, s.carrier.back())
                     + sigma * cf(gauss(random), gauss(random));
        cf z;
        float noise;
        if (reference.process(y, z, noise))
            s.in.push_back({z, noise, reference.coherentWeight(), std::polar(1.0f, reference.phase()),
                            reference.residualTurn(), reference.fading()});
    }
    s.carrier.resize(s.in.size());
    return s;
}

std::vector<DecoderInput> runThrough(BpskDecisionPhase& stage, const std::vector<DecoderInput>& in)
{
    std::vector<DecoderInput> out;
    for (const DecoderInput& x : in)
        if (DecoderInput o; stage.process(x, o))
            out.push_back(o);
    for (DecoderInput o; stage.drain(o);)
        out.push_back(o);
    return out;
}

std::vector<DecoderInput> runThrough(const std::vector<DecoderInput>& in)
{
    BpskDecisionPhase stage;
    return runThrough(stage, in);
}

// How far the phase taken off a sample lies from the carrier's, folded onto
// half a turn either way (BPSK31 cannot tell the two signs apart).
float phaseError(const DecoderInput& x, float carrier)
{
    return std::remainder(std::arg(x.turn) - carrier, static_cast<float>(kPi));
}

TEST(BpskDecisionPhase, EverySampleComesOutOnceInOrder)
{
    for (const int count : {0, 1, 5, BpskDecisionPhase::kDelay, BpskDecisionPhase::kDelay + 1, 700}) {
        SCOPED_TRACE(count);
        std::vector<DecoderInput> in(count);
        for (int k = 0; k < count; ++k)
            in[k] = {cf(k % 3 ? 1.0f : -1.0f, 0.1f), static_cast<float>(k)};  // the noise a tag to follow
        // Twice through one stage: draining leaves it ready for the next signal.
        BpskDecisionPhase stage;
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<DecoderInput> out = runThrough(stage, in);
            ASSERT_EQ(out.size(), in.size());
            for (int k = 0; k < count; ++k)
                EXPECT_EQ(out[k].noise, static_cast<float>(k));
        }
    }
}

// At the limit of copy (Es/N0 6.8 dB, about -13 dB SNR in 3000 Hz) the
// blind reference's measure of the carrier's turn is too noisy to carry a
// window longer than its own; the stage's phase lies closer to the carrier
// than the squared samples put it.
TEST(BpskDecisionPhase, FindsTheCarrierPhaseCloserThanTheBlindReference)
{
    for (const float turn : {0.0f, 0.01f, -0.03f}) {
        SCOPED_TRACE(turn);
        double blind = 0, refined = 0;
        int n = 0;
        for (const unsigned seed : {1u, 2u, 3u}) {
            const Signal s = makeSignal(4000, 6.8f, turn, seed);
            const std::vector<DecoderInput> out = runThrough(s.in);
            ASSERT_EQ(out.size(), s.in.size());
            for (std::size_t k = 300; k + 100 < out.size(); ++k, ++n) {
                blind += std::norm(phaseError(s.in[k], s.carrier[k]));
                refined += std::norm(phaseError(out[k], s.carrier[k]));
            }
        }
        const double rmsBlind = std::sqrt(blind / n), rmsRefined = std::sqrt(refined / n);
        EXPECT_LT(rmsRefined, 0.75 * rmsBlind) << "blind " << rmsBlind;
    }
}

// Where the reference reads the channel as fading, the decoder goes by the
// turns between samples as they came in; the stage leaves those alone.
TEST(BpskDecisionPhase, LeavesSamplesOfAFadingChannelAlone)
{
    Signal s = makeSignal(600, 6.8f, 0.01f, 4);
    for (std::size_t k = 200; k < 400; ++k)
        s.in[k].fading = true;
    const std::vector<DecoderInput> out = runThrough(s.in);
    ASSERT_EQ(out.size(), s.in.size());
    for (std::size_t k = 200; k < 400; ++k) {
        EXPECT_EQ(out[k].z, s.in[k].z);
        EXPECT_EQ(out[k].turn, s.in[k].turn);
    }
}

}  // namespace
}  // namespace psk31
