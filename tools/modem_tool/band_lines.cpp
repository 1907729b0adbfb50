/*
 * Turns character events into finished text lines and checks which of those lines have the form of
 * a packet. receiveBand feeds a whole recording to an engine block by block and drains its event
 * queue after each block; the events go through one BandLines object, which keeps a partial line
 * per receiver number so that receivers talking at once do not mix. The text checks keep no state
 * but have an order: dropNoiseBeforeSource comes before hasValidHeader, since a blank ahead of the
 * source makes the header fail.
 */
#include "modem_tool/band_lines.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace modemtool {
namespace {

constexpr std::size_t kMaxCallsignLength = 9;
constexpr std::size_t kMaxSsidLength = 2;
constexpr std::size_t kMaxLineLength = 300;

bool lettersOrDigits(std::string_view s)
{
    // The cast keeps bytes above 0x7f from reaching isalnum as negative values, which would be
    // undefined.
    return !s.empty()
           && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(uint8_t(c)) != 0; });
}

// The limit of 9 covers the dash and SSID, so AB1CDE-15 just fits. A second dash falls into the
// SSID and fails there, as does a dash with nothing after it.
bool validCallsign(std::string_view call)
{
    if (call.empty() || call.size() > kMaxCallsignLength)
        return false;
    const auto dash = call.find('-');
    if (dash == std::string_view::npos)
        return lettersOrDigits(call);
    const std::string_view ssid = call.substr(dash + 1);
    return lettersOrDigits(call.substr(0, dash)) && ssid.size() <= kMaxSsidLength && lettersOrDigits(ssid);
}

}  // namespace

void BandLines::add(const psk31::Event& event, std::size_t atSample, std::vector<HeardLine>& lines)
{
    using Kind = psk31::Event::Kind;
    if (event.kind == Kind::LineBroken || event.kind == Kind::SignalGone) {
        partial_.erase(event.receiver);
        return;
    }
    if (event.kind != Kind::Character)
        return;
    std::string& line = partial_[event.receiver];
    if (event.code == '\r') {
        lines.push_back({event.receiver, event.frequency, line, atSample});
        line.clear();
    } else if (event.code != '\n' && event.code != '\b') {
        line.push_back(char(uint8_t(event.code)));
        // The 301st character empties the buffer; what follows it gathers afresh and is handed on
        // at the next carriage return.
        if (line.size() > kMaxLineLength)
            line.clear();
    }
}

BandReception receiveBand(const std::vector<int16_t>& samples, psk31::Mode mode,
                          const psk31::BandSettings& band, int squelch, bool withMain, int mainHz,
                          int afcLimitHz)
{
    psk31::Engine engine;
    engine.setRxMode(mode);
    engine.setRxFrequency(mainHz);
    engine.setAfcLimit(afcLimitHz);
    engine.setSquelch(squelch, 0);
    engine.setBand(band);

    BandReception out;
    BandLines gather;
    std::set<uint32_t> active;
    std::size_t at = 0;
    auto drain = [&] {
        psk31::Event event;
        while (engine.pollEvent(event)) {
            if (event.kind == psk31::Event::Kind::Signal)
                active.insert(event.receiver);
            if (event.kind == psk31::Event::Kind::SignalGone)
                active.erase(event.receiver);
            out.mostSignals = std::max(out.mostSignals, int(active.size()));
            if (event.receiver == 0 && !withMain)
                continue;
            gather.add(event, at, out.lines);
        }
    };
    constexpr std::size_t kBlock = 1024;
    for (; at < samples.size(); at += kBlock) {
        engine.processRx(samples.data() + at, std::min(kBlock, samples.size() - at));
        drain();
    }
    // The loop can step past the end, and lines that come out of the flush are stamped with the
    // recording's length.
    at = samples.size();
    engine.flushRx();
    engine.processRx(nullptr, 0);
    drain();
    return out;
}

std::string dropNoiseBeforeSource(std::string_view line)
{
    const auto arrow = line.find('>');
    if (arrow == std::string_view::npos)
        return std::string(line);
    const auto blank = line.rfind(' ', arrow);
    return std::string(blank == std::string_view::npos ? line : line.substr(blank + 1));
}

bool hasValidHeader(std::string_view line)
{
    const auto arrow = line.find('>');
    const auto colon = line.find(':');
    if (arrow == std::string_view::npos || colon == std::string_view::npos || colon < arrow)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (uint8_t(line[i]) < 0x21 || uint8_t(line[i]) > 0x7e)
            return false;
    // The destination ends at a comma, asterisk, second '>' or the colon: in AB1CDE>APRS,WIDE1:x
    // the check covers APRS but not WIDE1.
    std::size_t destinationEnd = arrow + 1;
    while (destinationEnd < colon
           && std::string_view(",*>").find(line[destinationEnd]) == std::string_view::npos)
        ++destinationEnd;
    return validCallsign(line.substr(0, arrow))
           && validCallsign(line.substr(arrow + 1, destinationEnd - arrow - 1));
}

std::string sourceOf(std::string_view line) { return std::string(line.substr(0, line.find('>'))); }

}  // namespace modemtool
