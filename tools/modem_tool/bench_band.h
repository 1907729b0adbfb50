// The whole-band bench: several APRS stations on one recording, each
// packet counted as the clients would get it from the receiver bank, beside
// today's single receiver with its AFC scan and beside each station heard
// alone by a receiver tuned to it; then the bank's CPU and memory with 24
// signals on.
#pragma once

namespace modemtool {

// `recordings` recordings a point, on `threads` threads; prints the tables.
void runBandBench(int recordings, int threads);

}  // namespace modemtool
