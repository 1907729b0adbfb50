// Realistic APRS packets for measuring the modem on the traffic the gateway
// carries: callsigns with SSIDs, digits, padded addressees, base-91 and
// Mic-E bytes. Each packet is one monitor line as it goes on the air
// (SOURCE>DEST:payload, the path already trimmed), without its line end.
// The same seed always gives the same packets, on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class AprsKind {
    Position,             // plain, with symbol and comment
    TimestampedPosition,  // '@' with a DHM or HMS time, course/speed
    CompressedPosition,   // base-91, with course/speed or PHG or range
    Message,              // addressee padded to nine characters, '{' id
    Ack,
    Reject,
    Status,
    Object,
    Item,
    Weather,  // positionless and position weather reports
    Telemetry,
    MicE,
    Bulletin,
    Count
};

const char* aprsKindName(AprsKind kind);

class AprsTraffic {
public:
    explicit AprsTraffic(uint64_t seed);
    // The next packet, of a kind picked at random.
    std::string next();
    // The next packet of the given kind.
    std::string next(AprsKind kind);

private:
    uint64_t random();
    int uniform(int lo, int hi);  // lo..hi inclusive
    template <std::size_t N>
    const char* pick(const char* const (&table)[N]) {
        return table[uniform(0, int(N) - 1)];
    }
    std::string callsign(bool withSsid);
    std::string latitude();
    std::string longitude();
    std::string base91(int value, int digits);
    std::string comment(int maxLength);
    std::string digits(int count);
    std::string dhmTime();

    uint64_t state_;
};

// `count` packets from `seed`.
std::vector<std::string> aprsPackets(uint64_t seed, int count);

}  // namespace sim
