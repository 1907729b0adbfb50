// AX.25 UI frames and the monitor lines they stand for. Network TNC clients
// (KISS, AGWPE) speak in AX.25 frames; the gateway and the air speak in
// monitor lines, SOURCE>DEST,DIGI1,DIGI2*:info. This is the translation
// between the two, in plain C++ so it is tested without sockets or Qt.
//
// An AX.25 address is one to six upper-case letters or digits and an SSID of
// 0 to 15, written "CALL" for SSID 0 and "CALL-N" otherwise. A digipeater
// that has repeated the frame carries the has-been-repeated bit; a monitor
// line shows it as "*" after the last digipeater that has it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Ax25Address {
    std::string callsign;   // 1 to 6 of A-Z and 0-9
    uint8_t ssid = 0;       // 0 to 15
    bool repeated = false;  // has-been-repeated bit (digipeaters only)

    bool operator==(const Ax25Address&) const = default;
};

struct Ax25UiFrame {
    Ax25Address destination;
    Ax25Address source;
    std::vector<Ax25Address> digipeaters;  // at most kMaxDigipeaters
    std::string info;                      // 8-bit bytes, as on the air

    bool operator==(const Ax25UiFrame&) const = default;
};

inline constexpr size_t kMaxDigipeaters = 8;
inline constexpr uint8_t kControlUi = 0x03;
inline constexpr uint8_t kPidNoLayer3 = 0xF0;

// Why a frame from a client was not taken.
enum class Ax25Error {
    None,
    Truncated,   // ends inside its address field, or before control and PID
    BadAddress,  // an address byte that is no callsign character, or too many digipeaters
    NotUi,       // not a UI frame with PID 0xF0
};

struct Ax25Decoded {
    std::optional<Ax25UiFrame> frame;
    Ax25Error error = Ax25Error::None;
};

// "CALL" or "CALL-N" (with a trailing "*" allowed only where allowRepeated);
// nothing when the text cannot be an AX.25 address.
std::optional<Ax25Address> ParseAx25Address(std::string_view text, bool allowRepeated = false);
// "CALL" for SSID 0, "CALL-N" otherwise (no "*").
std::string Ax25AddressText(const Ax25Address& address);
// "DIGI1,DIGI2*": the digipeaters, "*" after the last that has repeated.
std::string Ax25PathText(const std::vector<Ax25Address>& digipeaters);

// The frame a monitor line stands for; nothing when its addresses cannot be
// written as AX.25 (a callsign longer than six characters or with other
// characters, an SSID above 15, more than eight digipeaters, no ">" before
// the first ":").
std::optional<Ax25UiFrame> MonitorLineToFrame(std::string_view line);
// SOURCE>DEST,DIGI1,DIGI2*:info
std::string FrameToMonitorLine(const Ax25UiFrame& frame);

// The frame's bytes without the frame check sequence (KISS and AGWPE carry
// none): addresses, control 0x03, PID 0xF0, info. The destination carries the
// command bit, as a UI frame sent as a command does.
Bytes EncodeAx25(const Ax25UiFrame& frame);
// The UI frame held in the bytes, or why there is none.
Ax25Decoded DecodeAx25(std::span<const uint8_t> bytes);

// A client's info field becomes part of one monitor line: line ends at its
// end are dropped (some trackers end their text with one); a line end inside
// it would split the line on the air, so such info is refused (false).
bool FitInfoToOneLine(std::string& info);
