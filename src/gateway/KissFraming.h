// KISS framing as network TNC clients use it over TCP. A frame is sent
// between two FEND bytes; inside it FEND is written FESC TFEND and FESC is
// written FESC TFESC. The first byte of a frame names the TNC port (high
// nibble) and the command (low nibble): command 0 is data, an AX.25 frame
// without its frame check sequence; 1 to 6 set radio parameters (TX delay,
// persistence, slot time, TX tail, duplex, hardware), which a PSK31 channel
// keyed by its own rules has no use for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gateway/Ax25Frame.h"

inline constexpr uint8_t kFend = 0xC0;
inline constexpr uint8_t kFesc = 0xDB;
inline constexpr uint8_t kTfend = 0xDC;
inline constexpr uint8_t kTfesc = 0xDD;
inline constexpr uint8_t kKissData = 0x00;

struct KissFrame {
    uint8_t port = 0;
    uint8_t command = 0;
    Bytes data;  // what follows the command byte, unescaped

    bool operator==(const KissFrame&) const = default;
};

// A data frame on port 0, with its FENDs, ready to send.
Bytes KissEncodeData(std::span<const uint8_t> frame);

// One connection's unfinished frame. A frame whose unescaped length passes
// kMaxFrame is dropped up to its next FEND, so a client that never ends a
// frame cannot grow memory without end. Empty frames (FEND FEND, as senders
// use to open a frame) are no frames.
class KissDecoder {
public:
    static constexpr size_t kMaxFrame = 2048;

    // Takes the next bytes and returns the frames they complete, in order.
    std::vector<KissFrame> Take(std::span<const uint8_t> bytes);
    // Over-long frames dropped so far.
    uint64_t droppedTooLong() const { return m_tooLong; }

private:
    Bytes m_frame;              // command byte and data, unescaped
    bool m_escaped = false;     // the last byte was FESC
    bool m_discarding = false;  // skipping an over-long frame up to its FEND
    uint64_t m_tooLong = 0;
};
