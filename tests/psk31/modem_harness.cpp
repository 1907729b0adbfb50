#include "modem_harness.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace psk31::testing {

std::vector<int16_t> transmit(const std::string& text, Mode mode, int hz) {
    Engine engine;
    engine.setTxFrequency(hz);
    engine.startTx(mode);
    engine.sendText(text);
    engine.sendControl(TxControl::EndAfterQueued);
    std::vector<int16_t> audio;
    std::vector<int16_t> block(800);
    for (int guard = 0; guard < 100000; ++guard) {
        engine.produceTx(block.data(), block.size());
        audio.insert(audio.end(), block.begin(), block.end());
        Event e;
        bool over = false;
        while (engine.pollEvent(e))
            if (e.transmissionOver()) over = true;
        if (over) break;
    }
    return audio;
}

Decoded receive(const std::vector<int16_t>& audio, Mode mode, int hz, int afcLimit, int squelch,
                std::size_t block) {
    Engine engine;
    engine.setRxMode(mode);
    engine.setRxFrequency(hz);
    engine.setAfcLimit(afcLimit);
    engine.setSquelch(squelch, 0);
    Decoded out;
    auto drain = [&] {
        Event e;
        while (engine.pollEvent(e)) {
            out.events.push_back(e);
            if (e.kind == Event::Kind::Character) out.text.push_back(static_cast<char>(e.code));
            if (e.kind == Event::Kind::DataReady) {
                out.lastFrequency = e.frequency;
                out.lastQuality = e.quality;
            }
        }
    };
    for (std::size_t i = 0; i < audio.size(); i += block) {
        engine.processRx(audio.data() + i, std::min(block, audio.size() - i));
        drain();
    }
    engine.flushRx();
    engine.processRx(nullptr, 0);
    drain();
    return out;
}

std::vector<int16_t> addNoise(const std::vector<int16_t>& audio, double snrDb, uint32_t seed) {
    double power = 0;
    std::size_t present = 0;
    for (int16_t s : audio) {
        power += static_cast<double>(s) * s;
        if (s != 0) ++present;
    }
    power /= std::max<std::size_t>(present, 1);
    if (present == 0) power = 8192.0 * 8192.0;  // silence: noise as for a -12 dBFS signal
    // Noise in 3000 Hz of the 4000 Hz band.
    const double noisePower = power / std::pow(10.0, snrDb / 10.0) * 4000.0 / 3000.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, std::sqrt(noisePower));
    std::vector<int16_t> out(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(audio[i] + gauss(rng)), -32768L, 32767L));
    return out;
}

std::vector<int16_t> throughFading(const std::vector<int16_t>& audio, const FadingProfile& fading, double snrDb,
                                   uint64_t seed) {
    std::vector<float> samples(audio.begin(), audio.end());
    ChannelConfig config;
    config.signalPower = activePower(samples);
    config.snrDb = snrDb;
    config.fading = fading;
    config.seed = seed;
    Channel channel(config);
    channel.process(samples.data(), samples.size());
    // Fading peaks stand several dB above the mean: leave room for them.
    const double scale = 0.1 * 32767.0 / std::sqrt(channel.expectedPower());
    std::vector<int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * scale), -32768L, 32767L));
    return out;
}

std::vector<int16_t> readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<int16_t> audio(static_cast<std::size_t>(info.frames) * info.channels);
    sf_read_short(f, audio.data(), static_cast<sf_count_t>(audio.size()));
    sf_close(f);
    return audio;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

double characterErrorRate(const std::string& want, const std::string& got) {
    std::vector<std::size_t> row(got.size() + 1), next(got.size() + 1);
    for (std::size_t j = 0; j <= got.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= want.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= got.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1,
                                row[j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)});
        std::swap(row, next);
    }
    return want.empty() ? 0.0 : static_cast<double>(row[got.size()]) / want.size();
}

}  // namespace psk31::testing
