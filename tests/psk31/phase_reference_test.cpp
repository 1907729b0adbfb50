// The phase reference's fading tests: across the quiet between
// transmissions, a station that comes back after a spell of noise alone gets
// its absolute phase scored at once when the channel was steady, and not when
// it was fading; and a slowly fading BPSK31 signal gets it scored where a
// fast-fading one does not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "modem_harness.h"
#include "psk31/phase_reference.h"
#include "simulation/channel.h"

namespace psk31 {
namespace {

constexpr int kSymbols = 31;  // about a second

// Matched-filter samples: QPSK31 symbols at Es/N0 of about 8 dB (a weak
// station, -12 dB SNR), the strength following `envelope` (1 = steady),
// or noise alone where `on` is false.
class Air {
public:
    explicit Air(unsigned seed) : random_(seed) {}

    void add(int count, bool on, float (*envelope)(int))
    {
        for (int k = 0; k < count; ++k, ++at_) {
            const float a = on ? envelope(at_) : 0.0f;
            const cf symbol = std::polar(a, static_cast<float>(kPi / 2 * quarter_(random_) + 0.3));
            samples_.push_back(symbol + cf(gauss_(random_), gauss_(random_)) * kSigma);
        }
    }
    // The reference's coherent weight for every sample it hands on.
    std::vector<float> weights() const
    {
        PhaseReference reference;
        reference.setOrder(4);
        std::vector<float> out;
        cf z;
        float noise;
        for (cf y : samples_)
            if (reference.process(y, z, noise))
                out.push_back(reference.coherentWeight());
        return out;
    }
    int size() const { return static_cast<int>(samples_.size()); }

private:
    static constexpr float kSigma = 0.28f;  // per dimension: Es/N0 about 8 dB
    std::mt19937 random_;
    std::uniform_int_distribution<int> quarter_{0, 3};
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
    std::vector<cf> samples_;
    int at_ = 0;
};

float steady(int) { return 1.0f; }
// Swings from nearly nothing to half as strong again twice every three
// seconds, as on a CCIR poor channel.
float fading(int k) { return 0.1f + 1.4f * std::abs(std::sin(static_cast<float>(kPi * k / 48.0))); }

float meanOver(const std::vector<float>& v, int from, int to)
{
    float sum = 0;
    for (int k = from; k < to; ++k)
        sum += v[k];
    return sum / static_cast<float>(to - from);
}

TEST(PhaseReference, AStationBackAfterTheQuietKeepsTheSpreadItHad)
{
    struct Case {
        const char* channel;
        float (*envelope)(int);
        bool scoresAbsolutePhase;
    };
    const Case cases[] = {{"steady", steady, true}, {"fading", fading, false}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            Air air(seed);
            air.add(10 * kSymbols, true, c.envelope);
            air.add(3 * kSymbols, false, c.envelope);
            // (The reference hands each sample on half its window later.)
            const int back = air.size() - PhaseReference::kHalfWindowQpsk;
            air.add(4 * kSymbols, true, c.envelope);
            const std::vector<float> weights = air.weights();
            ASSERT_GE(static_cast<int>(weights.size()), back + 3 * kSymbols);
            // The first three seconds back: where the step up from the noise
            // read as fading, the weight stayed near 0 throughout.
            const float mean = meanOver(weights, back, back + 3 * kSymbols);
            if (c.scoresAbsolutePhase)
                EXPECT_GT(mean, 0.8f) << c.channel << " seed " << seed;
            else
                EXPECT_LT(mean, 0.2f) << c.channel << " seed " << seed;
        }
    }
}

// BPSK31 symbols (each neighbour leaking kIsi into a sample) through one
// Watterson path at the symbol rate, at Es/N0 15 dB; the coherent weight the
// reference hands on with each, over the last `tail` of them.
float meanWeightOnFading(double spreadHz, uint64_t seed, int count, int tail)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::bernoulli_distribution bit(0.5);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    sim::FadingTap path(spreadHz, kSymbolRate, seed);
    const float sigma = std::sqrt(0.5f / std::pow(10.0f, 1.5f));
    std::vector<float> symbols(count);
    for (float& x : symbols)
        x = bit(random) ? 1.0f : -1.0f;
    PhaseReference reference;
    std::vector<float> weights;
    for (int k = 0; k < count; ++k) {
        const cf y
            = testing::bpskSample(symbols, k) * cf(path.next()) + sigma * cf(gauss(random), gauss(random));
        cf z;
        float noise;
        if (reference.process(y, z, noise))
            weights.push_back(reference.coherentWeight());
    }
    return meanOver(weights, static_cast<int>(weights.size()) - tail, static_cast<int>(weights.size()));
}

// The absolute phase is worth scoring through the fades of a 0.1 Hz Doppler
// spread, not of 0.5 Hz (CCIR moderate) or 1 Hz (CCIR poor), where the power
// swings just as deep. Judged over the last minute of 100 s, once the
// reference has seen enough fades to tell.
TEST(PhaseReference, ScoresTheAbsolutePhaseOfASlowlyFadingBpskSignal)
{
    struct Case {
        const char* spread;
        double spreadHz;
        bool scoresAbsolutePhase;
    };
    for (const Case c : {Case{"0.1 Hz", 0.1, true}, Case{"0.5 Hz", 0.5, false}, Case{"1 Hz", 1.0, false}}) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            const float mean = meanWeightOnFading(c.spreadHz, seed, 100 * kSymbols, 60 * kSymbols);
            if (c.scoresAbsolutePhase)
                EXPECT_GT(mean, 0.6f) << c.spread << ", seed " << seed;
            else
                EXPECT_LT(mean, 0.15f) << c.spread << ", seed " << seed;
        }
    }
}

}  // namespace
}  // namespace psk31
