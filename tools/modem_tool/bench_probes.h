// Speed and memory of the receive chain, for the benchmark's last lines.
#pragma once

#include <string>
#include <vector>

#include "simulation/modem_run.h"

namespace modemtool {

// How many times faster than real time the engine's receiver gets through
// `samples`, by the calling thread's CPU time (other load on the machine
// does not count against it).
double receiveSpeed(const std::vector<int16_t>& samples, const sim::RxSettings& rx);

// The process's peak resident memory so far (ru_maxrss), in megabytes.
double peakMegabytes();

// Peak memory of a receiver working as the program's does: transmitter,
// channel and receiver block by block, nothing stored. Measured in a child
// process, so call it before the caller holds big buffers.
double streamingReceiverMegabytes(const std::string& text, const sim::RxSettings& rx);

}  // namespace modemtool
