#include "simulation/band_recording.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// As throughChannel(): the whole recording at this RMS, about -20 dBFS, so
// many stations and their noise fit 16 bits.
constexpr double kTargetRms = 3000.0;

// A cubic transfer curve whose products beside a two-tone signal of peak 1
// come `imdDb` under each tone: two tones of amplitude A through
// y = x - k x^3 give products of 3/4 k A^3 beside tones of about A.
std::vector<float> distorted(const std::vector<int16_t>& keyed, double imdDb) {
    std::vector<float> x(keyed.begin(), keyed.end());
    if (imdDb >= 0.0) return x;
    float peak = 1.0f;
    for (float s : x) peak = std::max(peak, std::fabs(s));
    const double amplitude = 0.5;  // each tone of a two-tone signal of peak 1
    const double k = 4.0 / 3.0 * std::pow(10.0, imdDb / 20.0) / (amplitude * amplitude);
    for (float& s : x) {
        const double v = s / peak;
        s = float((v - k * v * v * v) * peak);
    }
    return x;
}

}  // namespace

BandRecording bandRecording(const std::vector<BandStation>& stations, const BandConfig& config) {
    std::vector<std::vector<float>> signals;
    double referencePower = 0.0;
    std::size_t length = 0;
    BandRecording out;
    for (const BandStation& s : stations) {
        const std::vector<int16_t> keyed = transmit(s.text, {config.mode, s.frequencyHz});
        // Every transmitter of ours keys the same power: the level is set on
        // the clean signal, so distortion costs what it costs on the air.
        const std::vector<float> clean(keyed.begin(), keyed.end());
        referencePower = std::max(referencePower, activePower(clean));
        signals.push_back(distorted(keyed, s.imdDb));
        BandSpan span;
        span.begin = std::size_t(std::max(0.0, s.startSeconds) * kSampleRate);
        span.end = span.begin + keyed.size();
        out.spans.push_back(span);
        length = std::max(length, span.end);
    }
    length += std::size_t(config.tailSeconds * kSampleRate);

    std::vector<double> mix(length, 0.0);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double gain = std::pow(10.0, stations[i].levelDb / 20.0);
        for (std::size_t n = 0; n < signals[i].size(); ++n) mix[out.spans[i].begin + n] += gain * signals[i][n];
    }
    GaussianSource noise(config.seed);
    const double sigma = std::sqrt(noisePowerFor(referencePower, config.snrDb));
    if (sigma > 0)
        for (double& v : mix) v += sigma * noise.next();

    double power = 0.0;
    for (double v : mix) power += v * v;
    power /= double(std::max<std::size_t>(length, 1));
    out.audio.gain = power > 0 ? kTargetRms / std::sqrt(power) : 1.0;
    out.audio.samples.resize(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double v = std::round(out.audio.gain * mix[n]);
        if (std::fabs(v) >= 32767.0) ++out.audio.clipped;
        out.audio.samples[n] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

}  // namespace sim
