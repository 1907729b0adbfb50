// The band-by-band carrier search: the bands cover the whole AFC range,
// edges included, and the line found is the carrier's, wherever the mixer sits.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "psk31/banded_search.h"

namespace psk31::testing {
namespace {

struct BandCase {
    const char* name;
    double limitHz;
    double carrierHz;  // from the set frequency
    double tuningHz;   // where the mixer sits
};

class BandedSearchFinds : public ::testing::TestWithParam<BandCase> {};

// A QPSK31-like carrier (a random quarter turn every symbol) in noise,
// as the mixer at `tuningHz` hears it, for eight seconds.
TEST_P(BandedSearchFinds, TheCarrierAnywhereInTheRange)
{
    const BandCase c = GetParam();
    BandedSearch search(2048, 8);
    search.setOrder(4);
    search.setLimit(c.limitHz);
    search.setBanded(true);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    std::uniform_int_distribution<int> quarter(0, 3);
    double phase = 0;
    bool found = false;
    for (int n = 0; n < 8 * kBasebandRate; ++n) {
        if (n % kBasebandPerSymbol == 0)
            phase += quarter(random) * kPi / 2;
        phase = std::remainder(phase + 2 * kPi * (c.carrierHz - c.tuningHz) / kBasebandRate, 2 * kPi);
        const cf x = std::polar(1.0f, static_cast<float>(phase)) + cf(noise(random), noise(random));
        if (search.process(x, c.tuningHz))
            found = search.prominence() > 5 && std::abs(search.offset() - c.carrierHz) < 0.3;
    }
    EXPECT_TRUE(found) << "line at " << search.offset() << " Hz, prominence " << search.prominence();
    EXPECT_GT(search.shareAt(c.carrierHz), 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Carriers, BandedSearchFinds,
                         ::testing::Values(BandCase{"InTheMiddle", 50, 3, 0},
                                           BandCase{"OnABandEdge", 50, 30, 0},
                                           BandCase{"NearTheLimit", 50, -48, 0},
                                           BandCase{"MixerElsewhere", 50, -25, 20},
                                           // Wider than eight bands of 20 Hz: eight wider ones.
                                           BandCase{"WideLimit", 100, -90, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace psk31::testing
