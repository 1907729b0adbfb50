// A simulated HF radio channel for 8000 Hz receive audio: the test bench that
// the engine's tests, the command-line tool and the benchmark all share.
//
// What it does to the wanted signal, in order:
//   1. two-path Watterson fading (independent complex Gaussian taps with a
//      Gaussian Doppler spectrum, equal mean power, the second path delayed);
//   2. a frequency offset and a linear drift (both applied to the analytic
//      signal, so the shift is a true single-sideband shift, not a mixer);
//   3. an unrelated PSK31 station from a second transmitter of ours;
//   4. white Gaussian noise.
//
// SNR is signal power over the noise power in a 3000 Hz bandwidth, with the
// noise white over the whole 0..4000 Hz band, so the total noise power is
// 4/3 of that. The signal power is the caller's figure for the wanted signal
// while keyed (see activePower()); a streaming object cannot look ahead.
//
// Everything random comes from the seed: the same configuration and seed give
// the same output, sample for sample, on every machine.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "psk31/engine.h"

namespace sim {

using psk31::kSampleRate;
using psk31::Mode;

// Watterson path parameters. Spread is the CCIR "frequency spread", twice the
// standard deviation of the Gaussian Doppler spectrum. Spread 0 is no fading.
struct FadingProfile {
    double spreadHz = 0.0;
    double delayMs = 0.0;
};
inline constexpr FadingProfile kCcirGood{0.1, 0.5};
inline constexpr FadingProfile kCcirModerate{0.5, 1.0};
inline constexpr FadingProfile kCcirPoor{1.0, 2.0};

struct InterfererConfig {
    bool enabled = false;
    double levelDb = 0.0;   // its keyed power over the wanted signal's
    double offsetHz = 0.0;  // its carrier relative to the wanted carrier
    Mode mode = Mode::Bpsk;
};

struct ChannelConfig {
    double signalPower = 0.0;                                // mean square of the wanted signal while keyed
    double snrDb = std::numeric_limits<double>::infinity();  // infinity: no noise
    double offsetHz = 0.0;
    double driftHzPerMin = 0.0;
    FadingProfile fading;
    double carrierHz = 1000.0;  // the wanted carrier, where the interferer is measured from
    InterfererConfig interferer;
    uint64_t seed = 1;
};

// Mean square over the keyed part of a transmission: from the first to the
// last sample above a small fraction of the peak, so lead-in and trailing
// silence do not dilute it. 0 for silence.
double activePower(std::span<const float> samples);

// Noise power over the whole 0..4000 Hz band for a signal power and an SNR
// referred to 3000 Hz.
double noisePowerFor(double signalPower, double snrDb);

// Deterministic Gaussian numbers (our own generator and Box-Muller transform,
// so a seed means the same numbers with every standard library).
class GaussianSource {
public:
    explicit GaussianSource(uint64_t seed);
    void reset();
    double next();  // zero mean, unit variance

private:
    uint64_t nextBits();
    uint64_t seed_;
    uint64_t state_ = 0;
    double spare_ = 0.0;
    bool hasSpare_ = false;
};

// One Watterson path: a complex gain with mean power 1 and a Gaussian Doppler
// spectrum. White complex noise is shaped by a Gaussian filter at a low rate
// (the gain changes slowly) and interpolated up to the audio rate.
class FadingTap {
public:
    FadingTap(double spreadHz, double sampleRate, uint64_t seed);
    void reset();
    std::complex<double> next();  // the gain for the next audio sample

private:
    std::complex<double> shapedSample();
    GaussianSource noise_;
    std::vector<double> filter_;
    std::vector<std::complex<double>> history_;
    std::size_t head_ = 0;
    int decimation_ = 1;
    int phase_ = 0;
    std::complex<double> previous_, current_;
};

class Channel {
public:
    explicit Channel(const ChannelConfig& config);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Back to the state just after construction: the same seed gives the same
    // output again.
    void reset();
    // Apply the channel in place.
    void process(float* samples, std::size_t count);
    void process(std::span<float> block) { process(block.data(), block.size()); }

    // Samples by which the output lags the input (the Hilbert filter's delay
    // when fading or a frequency shift is on, else 0).
    int latency() const;
    // Expected mean square of the output while the wanted signal is keyed:
    // signal + interferer + noise. Lets callers scale into 16-bit audio.
    double expectedPower() const;
    double noisePower() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sim
