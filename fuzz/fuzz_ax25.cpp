// The AX.25 codec, both ways. Arbitrary bytes as a frame from a TNC client:
// what decodes is a valid UI frame that encodes back to the same frame, and
// its monitor line comes back as that line through encoding and decoding.
// Arbitrary text as a monitor line heard from the air: what can be written
// as AX.25 encodes and decodes back to the same frame and the same line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gateway/Ax25Frame.h"

#include "fuzz_check.h"

namespace {

void CheckAddress(const Ax25Address& a)
{
    Check(!a.callsign.empty() && a.callsign.size() <= 6, "a callsign has 1 to 6 characters");
    for (const char c : a.callsign)
        Check((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'),
              "a callsign is upper-case letters and digits");
    Check(a.ssid <= 15, "an SSID is 0 to 15");
    const auto parsed = ParseAx25Address(Ax25AddressText(a));
    Check(parsed && parsed->callsign == a.callsign && parsed->ssid == a.ssid,
          "an address reads back from its text");
}

void CheckFrame(const Ax25UiFrame& frame)
{
    CheckAddress(frame.source);
    CheckAddress(frame.destination);
    Check(frame.digipeaters.size() <= kMaxDigipeaters, "at most eight digipeaters");
    for (const Ax25Address& d : frame.digipeaters)
        CheckAddress(d);
}

// What a monitor line makes of the "has been repeated" bits: every
// digipeater before the last one that repeated the frame has repeated it.
Ax25UiFrame AsOnTheLine(Ax25UiFrame frame)
{
    bool repeated = false;
    for (auto it = frame.digipeaters.rbegin(); it != frame.digipeaters.rend(); ++it) {
        repeated = repeated || it->repeated;
        it->repeated = repeated;
    }
    return frame;
}

// A frame and its line, through the codec both ways.
void CheckLineRoundTrip(const Ax25UiFrame& frame)
{
    const std::string line = FrameToMonitorLine(frame);
    const auto fromLine = MonitorLineToFrame(line);
    Check(fromLine.has_value(), "a frame's line reads back");
    Check(*fromLine == AsOnTheLine(frame), "a frame's line reads back as the frame");
    const Ax25Decoded decoded = DecodeAx25(EncodeAx25(*fromLine));
    Check(decoded.frame.has_value() && decoded.error == Ax25Error::None, "an encoded frame decodes");
    Check(*decoded.frame == *fromLine, "an encoded frame decodes to itself");
    Check(FrameToMonitorLine(*decoded.frame) == line, "encoding and decoding give back the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);

    // The bytes as a frame a client sent.
    const Ax25Decoded decoded = DecodeAx25(bytes);
    Check(decoded.frame.has_value() == (decoded.error == Ax25Error::None), "a frame or a reason, never both");
    if (decoded.frame) {
        const Ax25UiFrame& frame = *decoded.frame;
        CheckFrame(frame);
        const std::size_t header = 7 * (2 + frame.digipeaters.size()) + 2;
        Check(size >= header, "the addresses, control and PID were there");
        Check(frame.info == std::string(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end()),
              "the information field is the rest, byte for byte");
        const Bytes encoded = EncodeAx25(frame);
        Check(encoded.size() == size, "a frame encodes to its own length");
        Check(DecodeAx25(encoded).frame == decoded.frame, "a decoded frame encodes back to itself");
        CheckLineRoundTrip(frame);
    }

    // The bytes as a monitor line (8-bit text, as heard).
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (const auto frame = MonitorLineToFrame(line)) {
        CheckFrame(*frame);
        Check(frame->info == line.substr(line.find(':') + 1),
              "the payload is everything after the first colon");
        Check(*frame == AsOnTheLine(*frame), "a line's repeated marks reach back along the path");
        CheckLineRoundTrip(*frame);
    }
    return 0;
}
