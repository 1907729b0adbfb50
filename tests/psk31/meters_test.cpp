// The receiver's meters: IMD, spectrum, overload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "modem_harness.h"

namespace psk31::testing {
namespace {

// Idle reversals (no text) for `seconds`.
std::vector<int16_t> idleSignal(double seconds, int hz)
{
    Engine engine;
    engine.setTxFrequency(hz);
    engine.startTx(Mode::Bpsk);
    std::vector<int16_t> audio(static_cast<std::size_t>(seconds * kSampleRate));
    engine.produceTx(audio.data(), audio.size());
    return audio;
}

std::vector<int> imdReadings(const std::vector<int16_t>& audio, int hz)
{
    std::vector<int> readings;
    for (const Event& e : receive(audio, Mode::Bpsk, hz).events)
        if (e.kind == Event::Kind::Imd)
            readings.push_back(e.imd);
    return readings;
}

TEST(Imd, CleanIdleSignalReadsBetterThanMinus25dB)
{
    const std::vector<int> readings = imdReadings(idleSignal(8, 1000), 1000);
    ASSERT_FALSE(readings.empty());
    for (int db : readings)
        EXPECT_LT(db, -25);
}

// y = x + c x^3 on two tones of amplitude a gives third-order products of
// 3/4 c a^3 beside tones grown to a (1 + 9/4 c a^2).
TEST(Imd, ReadsTheThirdOrderDistortionThatWasAdded)
{
    std::vector<int16_t> audio = idleSignal(8, 1500);
    const double c = 2.0;
    for (int16_t& s : audio) {
        const double x = s / 32768.0;
        s = static_cast<int16_t>(std::lround((x + c * x * x * x) * 32768.0));
    }
    const double a = 0.5 * kTxPeak / 32768.0;
    const double expected = 20 * std::log10(0.75 * c * a * a / (1 + 2.25 * c * a * a));
    const std::vector<int> readings = imdReadings(audio, 1500);
    ASSERT_FALSE(readings.empty());
    EXPECT_NEAR(readings.back(), expected, 1.5);
}

// Below about 26 dB S/N the noise would set the figure: no reading at all.
TEST(Imd, NoReadingOnAWeakSignal)
{
    EXPECT_TRUE(imdReadings(addNoise(idleSignal(8, 1000), 15, 9), 1000).empty());
}

// A steady tone and the spectrum's shape and scale.
struct Tone {
    double hz;
    double amplitude;  // of full scale
    int expectedBin;
    int expectedValue;  // 0..255 = -100..0 dBFS
};

TEST(Spectrum, PutsAToneInItsBinAtItsLevel)
{
    const Tone tones[] = {{1000, 0.5, 256, 239}, {2500, 0.05, 640, 189}};
    for (const Tone& t : tones) {
        Engine engine;
        std::vector<int16_t> audio(8000);
        for (std::size_t i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<int16_t>(
                std::lround(t.amplitude * 32767 * std::sin(2 * 3.14159265358979 * t.hz * i / kSampleRate)));
        engine.processRx(audio.data(), audio.size());
        std::vector<int32_t> spectrum(kSpectrumBins);
        EXPECT_EQ(engine.spectrum(spectrum.data(), 0, kSpectrumBins - 1), 0);
        const auto peak = std::max_element(spectrum.begin(), spectrum.end());
        EXPECT_NEAR(peak - spectrum.begin(), t.expectedBin, 1) << t.hz;
        EXPECT_NEAR(*peak, t.expectedValue, 3) << t.hz;
        EXPECT_LT(spectrum[100], 40);  // far from the tone: the window's skirt
    }
}

TEST(Spectrum, ReportsOverloadOnlyWhileTheInputClips)
{
    Engine engine;
    std::vector<int16_t> audio(4000);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<int16_t>(std::clamp(std::lround(40000 * std::sin(0.7 * i)), -32768L, 32767L));
    engine.processRx(audio.data(), audio.size());
    std::vector<int32_t> spectrum(kSpectrumBins);
    EXPECT_NE(engine.spectrum(spectrum.data(), 0, kSpectrumBins - 1), 0);
    for (int16_t& s : audio)
        s = static_cast<int16_t>(s / 4);
    engine.processRx(audio.data(), audio.size());
    EXPECT_EQ(engine.spectrum(spectrum.data(), 0, kSpectrumBins - 1), 0);
}

TEST(Vectors, ShowReversalsOnTheRealAxis)
{
    Engine engine;
    engine.setRxFrequency(1000);
    const std::vector<int16_t> audio = idleSignal(3, 1000);
    engine.processRx(audio.data(), audio.size());
    int32_t v[2 * kVectorCount];
    engine.vectors(v);
    for (int i = 0; i < kVectorCount; ++i) {
        EXPECT_LT(v[2 * i], -900) << i;  // a half turn each symbol
        EXPECT_LT(std::abs(v[2 * i + 1]), 100) << i;
    }
}

}  // namespace
}  // namespace psk31::testing
