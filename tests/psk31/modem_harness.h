// Helpers for the engine tests: run an Engine over audio, make audio with
// one, add noise, read recordings, compare text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "psk31/engine.h"
#include "simulation/channel.h"
#include "simulation/edit_distance.h"
#include "simulation/modem_run.h"

namespace psk31::testing {

struct Decoded {
    std::string text;
    std::vector<Event> events;
    std::vector<int> frequencies;  // every DataReady's, in order (evenly through the audio)
    int lastFrequency = 0;
    int lastQuality = 0;
};

// Transmits `text` in `mode` at `hz` (start, text, control code 1) and returns
// the audio up to the block that ended the transmission.
std::vector<int16_t> transmit(const std::string& text, Mode mode, int hz);

// Receives `audio` in blocks of `block` samples, then flushes the decoder.
Decoded receive(const std::vector<int16_t>& audio, Mode mode, int hz, int afcLimit = 50, int squelch = 0,
                std::size_t block = 1000);

// White Gaussian noise over the whole 0..4000 Hz band for the given SNR (signal
// power over noise power in 3000 Hz), the signal's power taken over the
// samples where it is present.
std::vector<int16_t> addNoise(const std::vector<int16_t>& audio, double snrDb, uint32_t seed);
// The simulated channel as `config` sets it (its signal power taken from
// `audio`), scaled to sit well inside 16 bits.
std::vector<int16_t> throughChannel(const std::vector<int16_t>& audio, sim::ChannelConfig config);
// Two-path Watterson fading (the channel model the benchmark uses) and white
// noise at the given SNR.
std::vector<int16_t> throughFading(const std::vector<int16_t>& audio, const sim::FadingProfile& fading,
                                   double snrDb, uint64_t seed);

std::vector<int16_t> readWav(const std::string& path);
std::string readText(const std::string& path);

// The matched filter's sample of BPSK31 symbol `k` (each +1 or -1): the
// symbol and kIsi of each neighbour.
float bpskSample(const std::vector<float>& symbols, std::size_t k);

// Edit distance of `got` from `want`, over the length of `want`.
double characterErrorRate(const std::string& want, const std::string& got);

}  // namespace psk31::testing
