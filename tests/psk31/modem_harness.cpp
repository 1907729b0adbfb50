/*
 * Makes and degrades test audio as plain vectors of 16-bit samples, and turns receptions into
 * something tests can inspect. Modulating, receiving and text comparison are handed to the
 * simulation library. A signal usually passes from the transmit step through noise or a fading
 * channel into the receive step. No state is kept between calls, and the random parts take their
 * seed from the caller.
 */
#include "modem_harness.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace psk31::testing {

std::vector<int16_t> transmit(const std::string& text, Mode mode, int hz)
{
    return sim::transmit(text, {mode, hz});
}

Decoded receive(const std::vector<int16_t>& audio, Mode mode, int hz, int afcLimit, int squelch,
                std::size_t block)
{
    sim::Reception reception = sim::receiveEvents(audio, {mode, hz, afcLimit, squelch}, block);
    Decoded out;
    out.text = std::move(reception.text);
    out.events = std::move(reception.events);
    // Later readings overwrite earlier ones, so the last values are those of the final DataReady;
    // without one they stay 0.
    for (const Event& e : out.events) {
        if (e.kind == Event::Kind::DataReady) {
            out.frequencies.push_back(e.frequency);
            out.lastFrequency = e.frequency;
            out.lastQuality = e.quality;
        }
    }
    return out;
}

std::vector<int16_t> addNoise(const std::vector<int16_t>& audio, double snrDb, uint32_t seed)
{
    // The sum is divided by the count of nonzero samples, so silent gaps around a transmission
    // don't dilute its power and skew the SNR.
    double power = 0;
    std::size_t present = 0;
    for (int16_t s : audio) {
        power += static_cast<double>(s) * s;
        if (s != 0)
            ++present;
    }
    power /= std::max<std::size_t>(present, 1);
    if (present == 0)
        power = 8192.0 * 8192.0;  // silence: noise as for a -12 dBFS signal
    // Noise in 3000 Hz of the 4000 Hz band.
    const double noisePower = power / std::pow(10.0, snrDb / 10.0) * 4000.0 / 3000.0;
    std::mt19937 rng(seed);
    // At 10 dB the variance is power / 10 * 4 / 3, about 0.133 of the signal's power.
    std::normal_distribution<double> gauss(0.0, std::sqrt(noisePower));
    std::vector<int16_t> out(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(audio[i] + gauss(rng)), -32768L, 32767L));
    return out;
}

std::vector<int16_t> throughChannel(const std::vector<int16_t>& audio, sim::ChannelConfig config)
{
    std::vector<float> samples(audio.begin(), audio.end());
    // Must be set before the channel is built from the config; the caller's copy stays unchanged.
    config.signalPower = sim::activePower(samples);
    sim::Channel channel(config);
    channel.process(samples.data(), samples.size());
    // Fading peaks stand several dB above the mean: leave room for them.
    const double scale = 0.1 * 32767.0 / std::sqrt(channel.expectedPower());
    // The expected RMS lands at 3276.7, so peaks can reach ten times that, 20 dB, before the clamp
    // acts.
    std::vector<int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * scale), -32768L, 32767L));
    return out;
}

std::vector<int16_t> throughFading(const std::vector<int16_t>& audio, const sim::FadingProfile& fading,
                                   double snrDb, uint64_t seed)
{
    sim::ChannelConfig config;
    config.snrDb = snrDb;
    config.fading = fading;
    config.seed = seed;
    return throughChannel(audio, config);
}

std::vector<int16_t> readWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    // Frames times channels: multichannel samples stay interleaved.
    std::vector<int16_t> audio(static_cast<std::size_t>(info.frames) * info.channels);
    sf_read_short(f, audio.data(), static_cast<sf_count_t>(audio.size()));
    sf_close(f);
    return audio;
}

std::string readText(const std::string& path)
{
    // Binary mode keeps carriage returns as they are.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

float bpskSample(const std::vector<float>& symbols, std::size_t k)
{
    // Requires k < symbols.size(). Among all +1 symbols an inner one gives 1 + 2 * kIsi, an end
    // one 1 + kIsi.
    float sample = symbols[k];
    if (k > 0)
        sample += kIsi * symbols[k - 1];
    if (k + 1 < symbols.size())
        sample += kIsi * symbols[k + 1];
    return sample;
}

double characterErrorRate(const std::string& want, const std::string& got)
{
    return sim::characterErrorRate(want, got);
}

}  // namespace psk31::testing
