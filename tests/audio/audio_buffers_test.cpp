// The audio thread's queue and the rate converters between the card and the
// modem's 8000 Hz.
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/Resampler.h"
#include "audio/SampleRing.h"

namespace {

// Frequency of a tone by counting upward zero crossings over the middle of
// the signal (skipping the converters' start-up).
double ToneFrequency(const std::vector<float>& signal, double rate)
{
    const std::size_t from = signal.size() / 4, to = signal.size() * 3 / 4;
    std::size_t first = 0, last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / static_cast<double>(last - first) : 0;
}

float Peak(const std::vector<float>& signal)
{
    float peak = 0;
    for (std::size_t i = signal.size() / 4; i < signal.size() * 3 / 4; ++i)
        peak = std::max(peak, std::fabs(signal[i]));
    return peak;
}

}  // namespace

TEST(SampleRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit)
{
    SampleRing ring(8);
    int16_t out[8];
    const int16_t first[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ring.write(first, 6), 6u);
    ASSERT_EQ(ring.read(out, 4), 4u);  // the next write wraps around the end
    const int16_t second[8] = {7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_EQ(ring.write(second, 8), 6u) << "only six places were free";
    EXPECT_EQ(ring.read(out, 8), 8u);
    EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(ring.read(out, 8), 0u);
}

// A 1000 Hz tone must come out as 1000 Hz at the same level whichever common
// rate the card runs at, in both directions.
TEST(Resampler, ToneKeepsFrequencyAndLevelBothWays)
{
    for (double cardRate : {8000.0, 11025.0, 44100.0, 48000.0}) {
        SCOPED_TRACE(cardRate);
        // Card to modem, in the card's block size.
        const std::size_t block = static_cast<std::size_t>(cardRate * 0.032);
        InputResampler in(cardRate, block);
        std::vector<float> cardTone(block * 40), received;
        for (std::size_t i = 0; i < cardTone.size(); ++i)
            cardTone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / cardRate));
        for (std::size_t at = 0; at < cardTone.size(); at += block) {
            for (int16_t s : in.process(cardTone.data() + at, block))
                received.push_back(SampleToFloat(s));
        }
        EXPECT_NEAR(received.size(), cardTone.size() * 8000 / cardRate, 100);
        EXPECT_NEAR(ToneFrequency(received, 8000), 1000, 2);
        EXPECT_NEAR(Peak(received), 0.5, 0.02);

        // Modem to card: the source is asked for exactly what is needed.
        std::size_t phase = 0;
        OutputResampler out(cardRate, [&](int16_t* o, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i, ++phase)
                o[i] = FloatToSample(
                    0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * phase / 8000.0)));
        });
        std::vector<float> played(block * 40);
        for (std::size_t at = 0; at < played.size(); at += block)
            out.render(played.data() + at, block);
        EXPECT_NEAR(ToneFrequency(played, cardRate), 1000, 2);
        EXPECT_NEAR(Peak(played), 0.5, 0.02);
        EXPECT_NEAR(static_cast<double>(phase), played.size() * 8000 / cardRate, 200)
            << "the source must be pulled at the modem's rate, not more";
    }
}

// Every float a card or a recording gives becomes a 16-bit sample: clipped
// past full scale, NaN (no value at all) as silence, never undefined.
TEST(FloatToSample, ClipsAndTakesNaNAsSilence)
{
    const struct {
        float in;
        int16_t out;
    } cases[] = {{0.5f, 16384},      {-0.5f, -16384},     {1.0f, 32767},     {-1.0f, -32768},
                 {2.0f, 32767},      {-2.0f, -32768},     {INFINITY, 32767}, {-INFINITY, -32768},
                 {std::nanf(""), 0}, {-std::nanf(""), 0}, {3e38f, 32767},    {-3e38f, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(FloatToSample(c.in), c.out) << c.in;
}
