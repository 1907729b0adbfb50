// The AGWPE protocol's packets: a 36-byte little-endian header and the data
// it announces.
//
//   0  port (byte, 0 = first port), 3 bytes unused
//   4  data kind (an ASCII letter), 1 byte unused
//   6  PID, 1 byte unused
//   8  call from, 10 bytes, NUL-padded
//  18  call to, 10 bytes, NUL-padded
//  28  data length, 32 bits
//  32  user field, 32 bits, unused
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gateway/Ax25Frame.h"

inline constexpr size_t kAgwHeaderLength = 36;
inline constexpr size_t kAgwCallLength = 10;

struct AgwPacket {
    uint8_t port = 0;
    char kind = 0;
    uint8_t pid = 0;
    std::string callFrom;  // up to 10 characters, without the padding
    std::string callTo;
    Bytes data;

    bool operator==(const AgwPacket&) const = default;
};

// Header and data, ready to send (callsigns longer than 10 are cut).
Bytes EncodeAgw(const AgwPacket& packet);

// A callsign field: the text up to its first NUL, without blanks at the ends.
std::string AgwCallField(std::span<const uint8_t> field);

// One connection's unfinished packet. A packet whose data passes kMaxData is
// skipped whole (its header tells how far), without being held in memory.
class AgwReader {
public:
    static constexpr uint32_t kMaxData = 2048;

    // Takes the next bytes and returns the packets they complete, in order.
    std::vector<AgwPacket> Take(std::span<const uint8_t> bytes);
    // Over-long packets skipped so far.
    uint64_t droppedTooLong() const { return m_tooLong; }

private:
    Bytes m_pending;      // a header, then its data, as far as received
    uint64_t m_skip = 0;  // bytes still to skip of an over-long packet
    uint64_t m_tooLong = 0;
};
