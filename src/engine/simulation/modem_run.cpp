/*
 * Runs the modem engine offline, from text to samples and from samples to text, with the simulated
 * channel as an optional step in between. transmit() and receiveEvents() each build a fresh engine
 * and poll its events after every block: the first learns there that the transmission is over, the
 * second collects its characters there. throughChannel() works in floats, then takes out the
 * channel's delay and scales the result to 16 bits.
 */
#include "simulation/modem_run.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sim {
namespace {

constexpr std::size_t kBlock = 1024;

// Loud enough that quantisation never matters, quiet enough that noise peaks
// and fading peaks stay far inside 16 bits (about 20 dB of headroom).
constexpr double kTargetRms = 3000.0;

}  // namespace

std::vector<int16_t> transmit(std::string_view latin1, const TxSettings& settings) {
    psk31::Engine engine;
    engine.setTxFrequency(settings.frequencyHz);
    engine.startTx(settings.mode);

    std::vector<int16_t> out;
    std::vector<int16_t> block(kBlock);
    std::size_t queued = 0;
    bool endQueued = false;
    // A transmission takes well under a second per character; anything
    // longer means the engine never said it was done.
    const std::size_t limit = (latin1.size() + 60) * psk31::kSampleRate;
    bool over = false;
    while (!over) {
        // The engine may accept only part of the text, so each pass offers the rest until all of
        // it is queued.
        if (queued < latin1.size()) queued += engine.sendText(latin1.substr(queued));
        // Sent once, after the last character is in; an empty text gets it on the first pass.
        if (queued == latin1.size() && !endQueued) {
            engine.sendControl(psk31::TxControl::EndAfterQueued);
            endQueued = true;
        }
        const bool keyed = engine.produceTx(block.data(), block.size());
        if (keyed) out.insert(out.end(), block.begin(), block.end());
        psk31::Event event;
        while (engine.pollEvent(event))
            if (event.transmissionOver()) over = true;
        if (out.size() > limit) throw std::runtime_error("the transmitter did not finish");
    }
    // Trim the silent end of the last block.
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
}

std::string receive(const std::vector<int16_t>& samples, const RxSettings& settings) {
    return receiveEvents(samples, settings).text;
}

Reception receiveEvents(const std::vector<int16_t>& samples, const RxSettings& settings, std::size_t block) {
    psk31::Engine engine;
    engine.setRxMode(settings.mode);
    engine.setRxFrequency(settings.frequencyHz);
    engine.setAfcLimit(settings.afcLimitHz);
    engine.setSquelch(settings.squelch, 0);

    Reception out;
    auto drain = [&] {
        psk31::Event event;
        while (engine.pollEvent(event)) {
            out.events.push_back(event);
            if (event.kind == psk31::Event::Kind::Character) out.text.push_back(char(uint8_t(event.code)));
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += block) {
        engine.processRx(samples.data() + at, std::min(block, samples.size() - at));
        drain();
    }
    // Without this last round, events the engine raises only after the recording has ended would
    // be missing from the result.
    engine.flushRx();
    engine.processRx(nullptr, 0);
    drain();
    return out;
}

ChannelOutput throughChannel(const std::vector<int16_t>& keyed, sim::ChannelConfig config, double leadSeconds,
                             double tailSeconds) {
    const std::vector<float> clean(keyed.begin(), keyed.end());
    if (config.signalPower <= 0) config.signalPower = activePower(clean);
    sim::Channel channel(config);

    const std::size_t lead = std::size_t(leadSeconds * psk31::kSampleRate);
    const std::size_t tail = std::size_t(tailSeconds * psk31::kSampleRate);
    const std::size_t latency = std::size_t(channel.latency());
    // The extra silence at the end pushes the delayed tail out of the channel. With a lead of 1 s
    // and a latency of 100, the first keyed sample goes in at x[8000], comes out at x[8100] and is
    // stored at samples[8000].
    std::vector<float> x(lead + keyed.size() + tail + latency, 0.0f);
    std::copy(clean.begin(), clean.end(), x.begin() + std::ptrdiff_t(lead));
    for (std::size_t at = 0; at < x.size(); at += kBlock)
        channel.process(x.data() + at, std::min(kBlock, x.size() - at));

    ChannelOutput out;
    // An expected power of 90000 is an RMS of 300, which gives a gain of 10.
    out.gain = kTargetRms / std::sqrt(channel.expectedPower());
    out.samples.resize(x.size() - latency);
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        const double v = std::round(out.gain * x[i + latency]);
        // A value that rounds to exactly 32767 counts too, in either direction.
        if (std::fabs(v) >= 32767.0) ++out.clipped;
        out.samples[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

}  // namespace sim
