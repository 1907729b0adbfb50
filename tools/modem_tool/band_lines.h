// The lines the receiver bank hears, gathered per receiver as the program
// gathers them, and the gateway's checks on them (a packet's header), for
// the skimmer and the bench.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "psk31/engine.h"

namespace modemtool {

struct HeardLine {
    uint32_t receiver = 0;  // 0 the main receiver
    int frequencyHz = 0;
    std::string text;  // as received, without its carriage return
    std::size_t endSample = 0;
};

// A carriage return ends a receiver's line; where it says its signal broke
// off (LineBroken) or was retired (SignalGone) the unfinished line goes.
// Line feeds and backspaces are no part of a line.
class BandLines {
public:
    void add(const psk31::Event& event, std::size_t atSample, std::vector<HeardLine>& lines);

private:
    std::map<uint32_t, std::string> partial_;
};

struct BandReception {
    std::vector<HeardLine> lines;  // in the order they ended
    int mostSignals = 0;           // bank receivers active at once, at most
};

// A whole recording through an engine with the bank on (and the main
// receiver at `mainHz`, its lines kept only when `withMain`).
BandReception receiveBand(const std::vector<int16_t>& samples, psk31::Mode mode,
                          const psk31::BandSettings& band, int squelch, bool withMain, int mainHz,
                          int afcLimitHz);

// The gateway's rules, as the program applies them to a received line:
// what came before the source callsign dropped (up to the last blank before
// the first '>'), and a sound header (SOURCE>DEST before the first ':',
// printable, valid callsigns).
std::string dropNoiseBeforeSource(std::string_view line);
bool hasValidHeader(std::string_view line);
std::string sourceOf(std::string_view line);  // up to the first '>'

}  // namespace modemtool
