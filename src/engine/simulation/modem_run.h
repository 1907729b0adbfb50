// The engine driven as a file tool drives it: a whole transmission rendered
// to samples, a whole recording decoded to text, the channel model in between.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "psk31/engine.h"
#include "simulation/channel.h"

namespace sim {

struct TxSettings {
    psk31::Mode mode = psk31::Mode::Bpsk;
    int frequencyHz = 1000;
};

// Preamble, the text, postamble: everything the transmitter keys, nothing
// before or after. `latin1` may be longer than the transmit queue.
std::vector<int16_t> transmit(std::string_view latin1, const TxSettings& settings);

struct RxSettings {
    psk31::Mode mode = psk31::Mode::Bpsk;
    int frequencyHz = 1000;
    int afcLimitHz = 50;
    int squelch = 0;  // 0: print whatever the receiver makes of the signal
};

// Every character the receiver prints for the recording, in order, including
// what its decoder still holds when the recording ends.
std::string receive(const std::vector<int16_t>& samples, const RxSettings& settings);

// The same reception with every event the engine reported, fed to it in
// blocks of `block` samples.
struct Reception {
    std::string text;
    std::vector<psk31::Event> events;
};
Reception receiveEvents(const std::vector<int16_t>& samples, const RxSettings& settings, std::size_t block = 1024);

struct ChannelOutput {
    std::vector<int16_t> samples;
    double gain = 1.0;        // applied after the channel: the whole at about -20 dBFS
    std::size_t clipped = 0;  // samples that still hit full scale
};

// The keyed signal with `leadSeconds` of silence before and `tailSeconds`
// after, through the channel model. The channel's signal power is measured on
// `keyed` unless `config` gives it (several transmissions with silence
// between); its delay is taken out, so the signal starts where it did.
ChannelOutput throughChannel(const std::vector<int16_t>& keyed, sim::ChannelConfig config, double leadSeconds,
                             double tailSeconds);

}  // namespace sim
