// The channel model is the yardstick for every receiver figure we publish, so
// these tests check that it does what it claims: the noise level behind the
// SNR, the direction and size of frequency shifts, and the statistics of the
// fading.
#include "simulation/channel.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace sim {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<float> tone(double hz, double amplitude, double seconds)
{
    std::vector<float> out(std::size_t(seconds * kSampleRate));
    for (std::size_t n = 0; n < out.size(); ++n)
        out[n] = float(amplitude * std::cos(2.0 * kPi * hz * double(n) / kSampleRate));
    return out;
}

void runChannel(const ChannelConfig& config, std::vector<float>& samples)
{
    Channel channel(config);
    // Odd-sized blocks, so block edges fall anywhere.
    for (std::size_t at = 0; at < samples.size(); at += 1001)
        channel.process(samples.data() + at, std::min<std::size_t>(1001, samples.size() - at));
}

double meanSquare(const float* begin, const float* end)
{
    double sum = 0.0;
    for (const float* p = begin; p != end; ++p)
        sum += double(*p) * *p;
    return sum / double(end - begin);
}

// Welch estimate of the power between two frequencies (Hann window, 1024
// points, half overlap).
double bandPower(const std::vector<float>& x, double lowHz, double highHz)
{
    constexpr int n = 1024;
    std::vector<double> in(n), window(n);
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    double windowEnergy = 0.0;
    for (int i = 0; i < n; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * i / n);
        windowEnergy += window[i] * window[i];
    }
    const int first = int(std::lround(lowHz * n / kSampleRate));
    const int last = int(std::lround(highHz * n / kSampleRate));  // exclusive
    double sum = 0.0;
    int segments = 0;
    for (std::size_t start = 0; start + n <= x.size(); start += n / 2, ++segments) {
        for (int i = 0; i < n; ++i)
            in[i] = x[start + i] * window[i];
        fftw_execute(plan);
        for (int k = first; k < last; ++k)
            sum += out[k][0] * out[k][0] + out[k][1] * out[k][1];
    }
    fftw_destroy_plan(plan);
    // Both halves of the spectrum, and Parseval's 1/n.
    return 2.0 * sum / (n * windowEnergy) / segments;
}

// Frequency of a clean tone from the times of its rising zero crossings
// (interpolated between samples) inside [from, to) seconds.
double measuredFrequency(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const std::size_t begin = std::size_t(fromSeconds * kSampleRate);
    const std::size_t end = std::size_t(toSeconds * kSampleRate);
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (std::size_t n = begin + 1; n < end; ++n) {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f) {
            const double t = double(n - 1) + x[n - 1] / double(x[n - 1] - x[n]);
            if (crossings++ == 0)
                firstCrossing = t;
            lastCrossing = t;
        }
    }
    return (crossings - 1) / ((lastCrossing - firstCrossing) / kSampleRate);
}

// The complex envelope of a tone at `hz`, one value per 10 ms. Averaging 80
// samples nulls every multiple of 100 Hz, the double-frequency product too.
std::vector<std::complex<double>> envelope(const std::vector<float>& x, double hz)
{
    constexpr int block = 80;
    std::vector<std::complex<double>> out;
    for (std::size_t start = 0; start + block <= x.size(); start += block) {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < block; ++i) {
            const double n = double(start + i);
            sum += double(x[start + i]) * std::polar(1.0, -2.0 * kPi * hz * n / kSampleRate);
        }
        out.push_back(2.0 * sum / double(block));
    }
    return out;
}

TEST(ChannelNoise, MeasuredSnrInA3000HzBandMatchesTheRequest)
{
    for (double snrDb : {-16.0, -4.0, 10.0}) {
        SCOPED_TRACE(snrDb);
        ChannelConfig config;
        config.signalPower = 2.0e5;
        config.snrDb = snrDb;
        config.seed = 7;
        std::vector<float> noise(60 * kSampleRate, 0.0f);
        runChannel(config, noise);
        // Any 3000 Hz of the band holds the same noise: white, not shaped.
        const double low = bandPower(noise, 100.0, 3100.0);
        const double high = bandPower(noise, 900.0, 3900.0);
        EXPECT_NEAR(10.0 * std::log10(config.signalPower / low), snrDb, 0.2);
        EXPECT_NEAR(10.0 * std::log10(config.signalPower / high), snrDb, 0.2);
        // ... and the total is 4/3 of a 3000 Hz slice.
        const double total = meanSquare(noise.data(), noise.data() + noise.size());
        EXPECT_NEAR(10.0 * std::log10(total / low), 10.0 * std::log10(4.0 / 3.0), 0.2);
    }
}

TEST(ChannelShift, OffsetAndDriftMoveAToneByTheRightAmount)
{
    struct Case {
        double offsetHz, driftHzPerMin;
    };
    for (const Case c : {Case{40.0, 0.0}, Case{-37.5, 0.0}, Case{0.0, 60.0}, Case{10.0, -30.0}}) {
        SCOPED_TRACE(testing::Message() << c.offsetHz << " Hz, " << c.driftHzPerMin << " Hz/min");
        ChannelConfig config;
        config.offsetHz = c.offsetHz;
        config.driftHzPerMin = c.driftHzPerMin;
        std::vector<float> x = tone(1000.0, 1000.0, 60.0);
        runChannel(config, x);
        for (double from : {1.0, 49.0}) {
            const double expected = 1000.0 + c.offsetHz + c.driftHzPerMin / 60.0 * (from + 5.0);
            EXPECT_NEAR(measuredFrequency(x, from, from + 10.0), expected, 0.02) << "at " << from << " s";
        }
        // A single-sideband shift keeps the level (no mixer image eating half).
        const double power = meanSquare(x.data() + kSampleRate, x.data() + x.size());
        EXPECT_NEAR(10.0 * std::log10(power / (1000.0 * 1000.0 / 2.0)), 0.0, 0.05);
    }
}

TEST(ChannelFading, CcirPathsHaveTheRequestedPowerDopplerWidthAndRayleighDepth)
{
    for (const FadingProfile profile : {kCcirModerate, kCcirPoor}) {
        SCOPED_TRACE(testing::Message() << profile.spreadHz << " Hz spread");
        ChannelConfig config;
        config.fading = profile;
        config.seed = 11;
        const double amplitude = 1000.0;
        std::vector<float> x = tone(1000.0, amplitude, 1500.0);
        runChannel(config, x);

        const double power = meanSquare(x.data(), x.data() + x.size());
        EXPECT_NEAR(10.0 * std::log10(power / (amplitude * amplitude / 2.0)), 0.0, 0.5);

        const std::vector<std::complex<double>> g = envelope(x, 1000.0);
        double meanPower = 0.0;
        for (auto v : g)
            meanPower += std::norm(v);
        meanPower /= double(g.size());

        // A Gaussian Doppler spectrum with standard deviation sigma (half the
        // spread) has autocorrelation exp(-2 pi^2 sigma^2 lag^2); read sigma
        // back at the lag where that has fallen to about 0.3.
        const double sigma = profile.spreadHz / 2.0;
        const int lag = int(std::lround(100.0 / (4.0 * sigma)));  // envelope steps of 10 ms
        std::complex<double> correlation = 0.0;
        for (std::size_t k = 0; k + lag < g.size(); ++k)
            correlation += g[k + lag] * std::conj(g[k]);
        correlation /= double(g.size() - lag) * meanPower;
        const double lagSeconds = lag / 100.0;
        const double measuredSigma
            = std::sqrt(-std::log(correlation.real())) / (std::numbers::sqrt2 * kPi * lagSeconds);
        EXPECT_NEAR(measuredSigma / sigma, 1.0, 0.1);

        // Rayleigh fading: the power is below a tenth of its mean for
        // 1 - exp(-0.1) = 9.5 % of the time.
        int deep = 0;
        for (auto v : g)
            deep += std::norm(v) < 0.1 * meanPower;
        EXPECT_NEAR(double(deep) / double(g.size()), 0.095, 0.025);
    }
}

TEST(ChannelInterferer, AnotherStationSitsAtItsDistanceAndLevel)
{
    ChannelConfig config;
    config.signalPower = 1.0e6;
    config.carrierHz = 1000.0;
    config.interferer.enabled = true;
    config.interferer.levelDb = 10.0;
    config.interferer.offsetHz = 100.0;
    std::vector<float> x(60 * kSampleRate, 0.0f);  // the wanted station is silent
    runChannel(config, x);

    const double total = meanSquare(x.data(), x.data() + x.size());
    EXPECT_NEAR(10.0 * std::log10(total / config.signalPower), 10.0, 0.5);
    // A PSK31 signal is about 60 Hz wide: nearly all of it around 1100 Hz,
    // nothing on the wanted carrier.
    EXPECT_GT(bandPower(x, 1060.0, 1140.0) / total, 0.95);
    EXPECT_LT(bandPower(x, 970.0, 1030.0) / total, 1e-3);
}

TEST(ChannelSeed, SameSeedRepeatsAfterResetAndAnotherSeedDiffers)
{
    ChannelConfig config;
    config.signalPower = 1.0e6;
    config.snrDb = 0.0;
    config.offsetHz = 12.0;
    config.fading = kCcirPoor;
    config.seed = 3;
    const std::vector<float> input = tone(1500.0, 1000.0, 5.0);

    Channel channel(config);
    std::vector<float> first = input;
    channel.process(first);
    channel.reset();
    std::vector<float> again = input;
    channel.process(again);
    EXPECT_EQ(first, again);

    std::vector<float> freshObject = input;
    runChannel(config, freshObject);
    EXPECT_EQ(first, freshObject);

    config.seed = 4;
    std::vector<float> otherSeed = input;
    runChannel(config, otherSeed);
    EXPECT_NE(first, otherSeed);
}

TEST(ChannelSignalPower, ActivePowerIgnoresLeadInAndTrailingSilence)
{
    std::vector<float> burst(2 * kSampleRate, 0.0f);
    const std::vector<float> t = tone(1000.0, 300.0, 1.0);
    std::copy(t.begin(), t.end(), burst.begin() + kSampleRate / 2);
    EXPECT_NEAR(activePower(burst), 300.0 * 300.0 / 2.0, 300.0 * 300.0 / 2.0 * 0.01);
    EXPECT_EQ(activePower(std::vector<float>(100, 0.0f)), 0.0);
}

}  // namespace
}  // namespace sim
