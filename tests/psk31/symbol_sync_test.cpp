// Symbol timing through a fade and across the quiet between transmissions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "psk31/symbol_sync.h"

namespace psk31 {
namespace {

using cf = std::complex<float>;

// BPSK31 at 500 Hz with its symbol edges `shift` samples into the 16-sample
// grid: random reversals, each symbol a raised cosine two symbols long,
// times `envelope` (its amplitude at each symbol; 0 for noise alone), in
// complex noise of `deviation` per dimension and sample.
std::vector<cf> bpskAtBaseband(const std::vector<float>& envelope, int shift, float deviation, uint32_t seed)
{
    std::mt19937 random(seed);
    std::bernoulli_distribution reversal(0.5);
    std::normal_distribution<float> gauss(0.0f, deviation);
    const int n = static_cast<int>(envelope.size()) * kBasebandPerSymbol;
    std::vector<cf> out(static_cast<std::size_t>(n + kBasebandPerSymbol), cf(0, 0));
    float sign = 1;
    for (std::size_t k = 0; k < envelope.size(); ++k) {
        if (reversal(random))
            sign = -sign;
        for (int i = 0; i < 2 * kBasebandPerSymbol; ++i) {
            const int at = static_cast<int>(k) * kBasebandPerSymbol + i + shift - kBasebandPerSymbol / 2;
            if (at < 0 || at >= static_cast<int>(out.size()))
                continue;
            const float pulse
                = 0.5f - 0.5f * std::cos(static_cast<float>(kPi) * (i + 0.5f) / kBasebandPerSymbol);
            out[static_cast<std::size_t>(at)] += sign * envelope[k] * pulse;
        }
    }
    for (cf& x : out)
        x += cf(gauss(random), gauss(random));
    return out;
}

// The timing after every symbol.
std::vector<float> timings(const std::vector<cf>& baseband)
{
    SymbolSync sync;
    std::vector<float> out;
    cf symbol;
    for (const cf x : baseband)
        if (sync.process(x, symbol))
            out.push_back(sync.timing());
    return out;
}

// How far apart two timings are on the 16-sample circle.
float apart(float a, float b)
{
    const float d = std::fmod(std::abs(a - b), static_cast<float>(kBasebandPerSymbol));
    return std::min(d, kBasebandPerSymbol - d);
}

// A fade on CCIR poor drops the signal to a twentieth for a few tenths of a
// second, and it often comes back stronger than it went. It is the same
// signal, and its timing is the one learnt over the seconds before. Relearnt
// from the few noisy symbols after each such fade, the timing strayed by
// half a symbol here; on CCIR poor at +4 dB SNR that cost more than all the
// rest of the receiver's front end. (The station comes up out of noise, as
// on the air.)
TEST(SymbolTiming, HoldsThroughAFade)
{
    constexpr float kDeviation = 0.5f;
    float worst = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::vector<float> envelope(40, 0.0f);
        envelope.insert(envelope.end(), 250, 0.6f);
        envelope.insert(envelope.end(), 10, 0.05f);
        envelope.insert(envelope.end(), 100, 1.5f);
        const std::vector<float> t = timings(bpskAtBaseband(envelope, 5, kDeviation, seed));
        const float before = t[285];
        for (std::size_t k = 300; k < 340; ++k)
            worst = std::max(worst, apart(t[k], before));
    }
    EXPECT_LT(worst, 1.0f);
}

// After a long quiet the next transmission is another station's (or the
// next packet's), its timing anything: learnt afresh within half a second
// of its start.
TEST(SymbolTiming, IsLearntAfreshAfterAQuiet)
{
    constexpr float kDeviation = 0.35f;
    std::vector<float> first(40, 0.0f);  // one station up out of noise
    first.insert(first.end(), 200, 1.0f);
    first.insert(first.end(), 320, 0.0f);  // then ten seconds of noise alone
    std::vector<cf> baseband = bpskAtBaseband(first, 3, kDeviation, 1);
    baseband.resize(first.size() * kBasebandPerSymbol);
    const std::vector<cf> next = bpskAtBaseband(std::vector<float>(200, 1.0f), 11, kDeviation, 2);
    baseband.insert(baseband.end(), next.begin(), next.end());
    const std::vector<float> t = timings(baseband);
    const float settled = timings(next).back();
    for (std::size_t k = first.size() + 16; k < first.size() + 190; ++k)
        EXPECT_LT(apart(t[k], settled), 1.5f) << "symbol " << k - first.size();
}

}  // namespace
}  // namespace psk31
