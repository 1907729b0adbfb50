// The benchmark's simulated receptions: a text, a channel, the engine's
// receiver (and the ideal one where asked), a character error rate.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modem_tool/yardstick.h"
#include "psk31/engine.h"
#include "simulation/channel.h"
#include "simulation/modem_run.h"

namespace modemtool {

inline constexpr int kBenchCarrierHz = 1500;
inline constexpr int kBenchAfcLimitHz = 50;
// Noise before and after the signal: the receiver prints what it makes of
// it, and that counts against it.
inline constexpr double kBenchLeadSeconds = 0.5;
inline constexpr double kBenchTailSeconds = 0.5;

inline constexpr psk31::Mode kBenchModes[] = {psk31::Mode::Bpsk, psk31::Mode::QpskUsb};
inline constexpr int kBenchModeCount = 2;

// A text and what each mode's transmitter makes of it.
struct Workload {
    std::string reference;
    std::vector<int16_t> keyed[kBenchModeCount];
    std::unique_ptr<Yardstick> yardstick[kBenchModeCount];  // only where the tables show one

    Workload(std::string_view text, bool withYardstick);
    double seconds() const { return double(keyed[0].size()) / psk31::kSampleRate; }
};

// One simulated reception: a channel, a receiver, a CER.
struct Run {
    const Workload* workload = nullptr;
    int mode = 0;  // index into kBenchModes
    sim::ChannelConfig channel;
    bool withYardstick = false;
    bool withDifferential = false;  // BPSK31: the plain differential detector too
    int repeats = 1;                // recordings with different noise, one CER over all
    double cer = NAN;
    double yardstickCer = NAN;
    double differentialCer = NAN;
};

// White noise at `snrDb` on the bench's carrier; other impairments off.
sim::ChannelConfig benchChannel(double snrDb);

// The receiver as the bench sets it up.
sim::RxSettings benchReceiver(int mode);

// Fills in every run's CERs, on `threads` threads.
void runAll(std::vector<Run>& runs, int threads);

}  // namespace modemtool
