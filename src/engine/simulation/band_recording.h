// Several stations on one recording: the whole band as a receiver bank hears
// it. Each station keys its own transmitter at its own carrier, start time
// and level; white noise over all of it, its SNR referred to a 0 dB station.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "psk31/engine.h"
#include "simulation/modem_run.h"

namespace sim {

struct BandStation {
    int frequencyHz = 1000;
    double startSeconds = 0.0;  // from the start of the recording
    double levelDb = 0.0;       // its keyed power over a 0 dB station's
    std::string text;           // Latin-1, as the transmitter is given it
    // Third-order distortion in its transmitter: the level of the products
    // beside a two-tone (idle) signal, dB under each tone; 0 = a clean
    // transmitter. -20 is a badly overdriven one.
    double imdDb = 0.0;
};

struct BandConfig {
    psk31::Mode mode = psk31::Mode::Bpsk;
    double snrDb = std::numeric_limits<double>::infinity();  // a 0 dB station's, in 3000 Hz
    double tailSeconds = 1.0;                                // after the last station stops
    uint64_t seed = 1;
};

// Where each station's keyed signal starts and ends in the recording, in samples.
struct BandSpan {
    std::size_t begin = 0, end = 0;
};

struct BandRecording {
    ChannelOutput audio;  // scaled as throughChannel() scales: the whole at about -20 dBFS
    std::vector<BandSpan> spans;
};

BandRecording bandRecording(const std::vector<BandStation>& stations, const BandConfig& config);

}  // namespace sim
