#include "simulation/channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "psk31/transmitter.h"

namespace sim {

using psk31::Transmitter;
using psk31::TxSource;
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Independent streams for noise and the two fading paths from one seed.
uint64_t splitMix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
uint64_t subSeed(uint64_t seed, uint64_t stream) { return splitMix64(seed ^ splitMix64(stream)); }

// The interferer talks about something else, so its characters never line up
// with the wanted text.
constexpr std::string_view kInterfererText =
    "QRL? QRL? CQ CQ CQ DE OZ7QX OZ7QX PSE K. GM OM TNX FER CALL. UR RST 589 589 "
    "HR IN VEJLE. NAME IS KNUD KNUD. RIG HR IS A HOMEBREW TRANSCEIVER AT 20 WATTS INTO "
    "A LOOP ON THE BALCONY. WX IS COLD AND WINDY WITH SNOW SHOWERS, TEMP MINUS 3 C. "
    "HW CPY? BTU. 1234567890 ... the quick brown fox jumps over the lazy dog; "
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! 73 ES GUD DX. SK ";

// The interferer's transmit queue: its text over and over, so it keeps
// talking however long the wanted signal lasts.
class CyclingText : public TxSource {
public:
    int next() override {
        const int c = uint8_t(kInterfererText[position_]);
        position_ = (position_ + 1) % kInterfererText.size();
        return c;
    }

private:
    std::size_t position_ = 0;
};

// Analytic signal of a real stream: a windowed FIR Hilbert transformer for the
// imaginary part and a matching delay for the real part. Good from about
// 200 Hz to 3800 Hz, which covers every PSK31 carrier worth simulating.
class AnalyticFilter {
public:
    static constexpr int kHalfLength = 63;
    static constexpr int kLength = 2 * kHalfLength + 1;

    AnalyticFilter() {
        for (int m = -kHalfLength; m <= kHalfLength; ++m) {
            double h = 0.0;
            if (m % 2 != 0) {
                const double x = std::numbers::pi * m / (kHalfLength + 1);
                const double blackman = 0.42 + 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
                h = 2.0 / (std::numbers::pi * m) * blackman;
            }
            taps_[m + kHalfLength] = h;
        }
        reset();
    }

    void reset() {
        std::fill(std::begin(history_), std::end(history_), 0.0);
        head_ = 0;
    }

    // Takes x[n], returns the analytic sample for x[n - kHalfLength].
    std::complex<double> process(double x) {
        // Each sample is stored twice so the newest kLength samples are always
        // one contiguous run.
        history_[head_] = x;
        history_[head_ + kLength] = x;
        head_ = (head_ + 1) % kLength;
        const double* window = &history_[head_];  // oldest first
        double imag = 0.0;
        // Only odd offsets from the centre carry weight, and with an odd
        // half length those sit at even indices.
        for (int k = 0; k < kLength; k += 2) imag += taps_[k] * window[kLength - 1 - k];
        return {window[kHalfLength], imag};
    }

private:
    double taps_[kLength];
    double history_[2 * kLength];
    int head_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

double activePower(std::span<const float> samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (peak == 0.0f) return 0.0;
    const float threshold = 0.01f * peak;
    auto above = [threshold](float s) { return std::fabs(s) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), above);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), above).base();
    double sum = 0.0;
    for (auto it = first; it != last; ++it) sum += double(*it) * double(*it);
    return sum / double(last - first);
}

double noisePowerFor(double signalPower, double snrDb) {
    if (std::isinf(snrDb) && snrDb > 0) return 0.0;
    const double inBandNoise = signalPower / std::pow(10.0, snrDb / 10.0);
    return inBandNoise * (double(kSampleRate) / 2.0) / 3000.0;
}

// ---------------------------------------------------------------------------

GaussianSource::GaussianSource(uint64_t seed) : seed_(seed) { reset(); }

void GaussianSource::reset() {
    state_ = seed_;
    hasSpare_ = false;
}

uint64_t GaussianSource::nextBits() {
    state_ += 0x9e3779b97f4a7c15ULL;
    return splitMix64(state_);
}

double GaussianSource::next() {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // 53 random bits in (0, 1]: never 0, so the logarithm is finite.
    const double u1 = double((nextBits() >> 11) + 1) * 0x1.0p-53;
    const double u2 = double(nextBits() >> 11) * 0x1.0p-53;
    const double radius = std::sqrt(-2.0 * std::log(u1));
    spare_ = radius * std::sin(kTwoPi * u2);
    hasSpare_ = true;
    return radius * std::cos(kTwoPi * u2);
}

// ---------------------------------------------------------------------------

FadingTap::FadingTap(double spreadHz, double sampleRate, uint64_t seed) : noise_(seed) {
    if (spreadHz > 0.0) {
        const double sigma = spreadHz / 2.0;
        // The gain is shaped at 64 samples per Doppler standard deviation (at
        // least 32 Hz): plenty for linear interpolation to be invisible.
        const double targetRate = std::max(32.0, 64.0 * sigma);
        decimation_ = std::max(1, int(sampleRate / targetRate));
        const double rate = sampleRate / decimation_;
        // A Gaussian impulse response with width tau has a Gaussian power
        // spectrum with standard deviation 1 / (2 sqrt(2) pi tau).
        const double tau = rate / (2.0 * std::numbers::sqrt2 * std::numbers::pi * sigma);
        const int half = int(std::ceil(4.5 * tau));
        double energy = 0.0;
        for (int m = -half; m <= half; ++m) {
            const double h = std::exp(-0.5 * (m / tau) * (m / tau));
            filter_.push_back(h);
            energy += h * h;
        }
        for (double& h : filter_) h /= std::sqrt(energy);  // unit-power noise in, unit-power gain out
        history_.resize(2 * filter_.size());
    }
    reset();
}

void FadingTap::reset() {
    noise_.reset();
    head_ = 0;
    phase_ = 0;
    if (filter_.empty()) {
        previous_ = current_ = 1.0;
        return;
    }
    // Fill the filter first so the gain is stationary from the first sample.
    for (std::size_t i = 0; i + 1 < filter_.size(); ++i) shapedSample();
    current_ = shapedSample();
}

std::complex<double> FadingTap::shapedSample() {
    const std::size_t length = filter_.size();
    const std::complex<double> white(noise_.next() * std::numbers::sqrt2 / 2.0,
                                     noise_.next() * std::numbers::sqrt2 / 2.0);
    history_[head_] = white;
    history_[head_ + length] = white;
    head_ = (head_ + 1) % length;
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < length; ++k) sum += filter_[k] * history_[head_ + k];
    return sum;
}

std::complex<double> FadingTap::next() {
    if (filter_.empty()) return 1.0;
    if (phase_ == 0) {
        previous_ = current_;
        current_ = shapedSample();
    }
    const double u = double(phase_) / decimation_;
    if (++phase_ == decimation_) phase_ = 0;
    return previous_ + u * (current_ - previous_);
}

// ---------------------------------------------------------------------------

struct Channel::Impl {
    ChannelConfig config;
    bool needsAnalytic = false;
    bool fading = false;
    AnalyticFilter analytic;
    std::optional<FadingTap> path1, path2;
    std::vector<std::complex<double>> delayLine;  // analytic samples for the late path
    std::size_t delayHead = 0;
    double phase = 0.0;
    uint64_t sampleIndex = 0;
    GaussianSource noise;
    double noiseSigma = 0.0;
    std::unique_ptr<Transmitter> interferer;
    CyclingText interfererText;
    double interfererGain = 0.0;
    double interfererPower = 0.0;  // at the output, keyed
    std::vector<float> interfererBlock;

    explicit Impl(const ChannelConfig& c) : config(c), noise(subSeed(c.seed, 1)) {
        fading = c.fading.spreadHz > 0.0;
        needsAnalytic = fading || c.offsetHz != 0.0 || c.driftHzPerMin != 0.0;
        if (fading) {
            path1.emplace(c.fading.spreadHz, kSampleRate, subSeed(c.seed, 2));
            path2.emplace(c.fading.spreadHz, kSampleRate, subSeed(c.seed, 3));
            const int delay = std::max(0, int(std::lround(c.fading.delayMs * kSampleRate / 1000.0)));
            delayLine.assign(std::size_t(delay) + 1, 0.0);
        }
        noiseSigma = std::sqrt(noisePowerFor(c.signalPower, c.snrDb));
        if (c.interferer.enabled) calibrateInterferer();
    }

    void startInterferer(Transmitter& transmitter, CyclingText& text) const {
        text = CyclingText{};
        transmitter.reset();
        transmitter.setFrequency(config.carrierHz + config.interferer.offsetHz);
        transmitter.start(config.interferer.mode);
    }

    // The interferer's level is set against the wanted signal's keyed power, so
    // measure what our transmitter puts out over its first half minute.
    void calibrateInterferer() {
        Transmitter probe;
        CyclingText text;
        startInterferer(probe, text);
        std::vector<float> samples(30 * kSampleRate);
        probe.produce(samples.data(), samples.size(), text);
        const double raw = activePower(samples);
        interfererPower = config.signalPower * std::pow(10.0, config.interferer.levelDb / 10.0);
        interfererGain = raw > 0.0 ? std::sqrt(interfererPower / raw) : 0.0;
        interferer = std::make_unique<Transmitter>();
    }

    void reset() {
        analytic.reset();
        if (path1) {
            path1->reset();
            path2->reset();
        }
        std::fill(delayLine.begin(), delayLine.end(), 0.0);
        delayHead = 0;
        phase = 0.0;
        sampleIndex = 0;
        noise.reset();
        if (interferer) startInterferer(*interferer, interfererText);
    }

    double shiftAndFade(double x) {
        std::complex<double> z = analytic.process(x);
        if (fading) {
            delayLine[delayHead] = z;
            delayHead = (delayHead + 1) % delayLine.size();
            const std::complex<double> late = delayLine[delayHead];  // oldest: delayed by size - 1
            z = std::numbers::sqrt2 / 2.0 * (path1->next() * z + path2->next() * late);
        }
        const double t = double(sampleIndex) / kSampleRate;
        const double frequency = config.offsetHz + config.driftHzPerMin / 60.0 * t;
        const double y = (z * std::polar(1.0, phase)).real();
        phase = std::fmod(phase + kTwoPi * frequency / kSampleRate, kTwoPi);
        return y;
    }

    void addInterferer(float* samples, std::size_t count) {
        interfererBlock.resize(count);
        interferer->produce(interfererBlock.data(), count, interfererText);
        for (std::size_t i = 0; i < count; ++i) samples[i] += float(interfererGain) * interfererBlock[i];
    }

    void process(float* samples, std::size_t count) {
        if (needsAnalytic) {
            for (std::size_t i = 0; i < count; ++i, ++sampleIndex) samples[i] = float(shiftAndFade(samples[i]));
        } else {
            sampleIndex += count;
        }
        if (interferer) addInterferer(samples, count);
        if (noiseSigma > 0.0) {
            for (std::size_t i = 0; i < count; ++i) samples[i] += float(noiseSigma * noise.next());
        }
    }
};

Channel::Channel(const ChannelConfig& config) : d(std::make_unique<Impl>(config)) { d->reset(); }
Channel::~Channel() = default;

void Channel::reset() { d->reset(); }
void Channel::process(float* samples, std::size_t count) { d->process(samples, count); }

int Channel::latency() const { return d->needsAnalytic ? AnalyticFilter::kHalfLength : 0; }

double Channel::noisePower() const { return d->noiseSigma * d->noiseSigma; }

double Channel::expectedPower() const { return d->config.signalPower + d->interfererPower + noisePower(); }

}  // namespace sim
