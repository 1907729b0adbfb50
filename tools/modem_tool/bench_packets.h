// The benchmark's headline for a gateway: the share of APRS packets that
// arrive letter for letter, per mode and channel, sent as the gateway
// sends them (its framing, then the packets), both many to a transmission
// and one per transmission.
#pragma once

#include <optional>

namespace modemtool {

struct PacketBenchResult {
    // SNR (dB) where 90 % of packets first arrive exactly, per mode
    // [0 BPSK31, 1 QPSK31] and way [0 long transmissions, 1 one packet each].
    std::optional<double> snrFor90[2][2];
    // SNR where the CER on APRS traffic (long transmissions) falls through 1 %.
    std::optional<double> snrFor1PercentCer[2];
};

// Runs the packet tables on `threads` threads and prints them.
PacketBenchResult runPacketBench(bool quick, int threads);

}  // namespace modemtool
