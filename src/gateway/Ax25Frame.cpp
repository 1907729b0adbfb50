/*
 * Translates in both directions between monitor-line text and AX.25 bytes, with Ax25UiFrame as the
 * form in the middle. Text passes through MonitorLineToFrame and then EncodeAx25; bytes pass
 * through DecodeAx25 and then FrameToMonitorLine. ParseAx25Address checks addresses in text and
 * ReadAddress those in bytes, both by the same callsign characters. No state is kept between
 * calls. EncodeAx25 does not check its frame, so the addresses given to it must already be in
 * range.
 */
#include "gateway/Ax25Frame.h"

namespace {

constexpr size_t kAddressLength = 7;  // six shifted characters and the SSID byte
constexpr size_t kMaxCallsign = 6;
constexpr size_t kMaxAddresses = 2 + kMaxDigipeaters;
constexpr uint8_t kSsidReserved = 0x60;  // the two reserved bits, set as usual
constexpr uint8_t kCommandOrRepeated = 0x80;
constexpr uint8_t kLastAddress = 0x01;
constexpr uint8_t kPollFinal = 0x10;

bool IsCallsignCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void AppendAddress(Bytes& out, const Ax25Address& address, bool highBit, bool last)
{
    // Short callsigns are filled up with spaces, so every address takes seven bytes. The shift
    // keeps bit 0 clear for the end mark: 'A' (0x41) goes out as 0x82, a space as 0x40.
    for (size_t i = 0; i < kMaxCallsign; ++i) {
        const char c = i < address.callsign.size() ? address.callsign[i] : ' ';
        out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(c) << 1));
    }
    // The SSID sits in bits 1 to 4; one above 15 would spill into the reserved bits. SSID 7 with
    // the high bit and the end mark gives 0x60 | 0x0E | 0x80 | 0x01 = 0xEF.
    out.push_back(static_cast<uint8_t>(kSsidReserved | (address.ssid << 1)
                                       | (highBit ? kCommandOrRepeated : 0) | (last ? kLastAddress : 0)));
}

// One address field of seven bytes; nothing when it holds no callsign.
std::optional<Ax25Address> ReadAddress(std::span<const uint8_t> field)
{
    Ax25Address address;
    bool padding = false;
    for (size_t i = 0; i < kMaxCallsign; ++i) {
        if (field[i] & kLastAddress)  // only the SSID byte may end the field
            return std::nullopt;
        const char c = static_cast<char>(field[i] >> 1);
        if (c == ' ') {
            padding = true;
        } else if (padding || !IsCallsignCharacter(c)) {
            return std::nullopt;  // a character after the padding, or no callsign character
        } else {
            address.callsign.push_back(c);
        }
    }
    // Six spaces pass the loop as plain padding, so an empty callsign is caught only here.
    if (address.callsign.empty())
        return std::nullopt;
    // The mask drops the reserved bits and the high bit: 0xEF shifted is 0x77, which leaves 7.
    address.ssid = static_cast<uint8_t>((field[6] >> 1) & 0x0F);
    address.repeated = (field[6] & kCommandOrRepeated) != 0;
    return address;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = text.find(',');
        // There is always at least one part, since empty text gives one empty part; callers may
        // use front() unchecked. Without a comma the length is npos, which takes all that is left.
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<Ax25Address> ParseAx25Address(std::string_view text, bool allowRepeated)
{
    Ax25Address address;
    // Where "*" is not allowed it stays in the text, and the character or digit check below
    // refuses it.
    if (allowRepeated && !text.empty() && text.back() == '*') {
        address.repeated = true;
        text.remove_suffix(1);
    }
    const size_t dash = text.find('-');
    const std::string_view callsign = text.substr(0, dash);
    if (callsign.empty() || callsign.size() > kMaxCallsign)
        return std::nullopt;
    for (const char c : callsign) {
        if (!IsCallsignCharacter(c))
            return std::nullopt;
    }
    address.callsign = std::string(callsign);
    if (dash == std::string_view::npos)
        return address;
    const std::string_view ssid = text.substr(dash + 1);
    // Two digits at most keep the value under 100, so the sum cannot overflow. "07" is taken as 7,
    // and "-0" gives the same address as no SSID.
    if (ssid.empty() || ssid.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const char c : ssid) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 15)
        return std::nullopt;
    address.ssid = static_cast<uint8_t>(value);
    return address;
}

std::string Ax25AddressText(const Ax25Address& address)
{
    return address.ssid == 0 ? address.callsign : address.callsign + '-' + std::to_string(address.ssid);
}

std::optional<Ax25UiFrame> MonitorLineToFrame(std::string_view line)
{
    const size_t colon = line.find(':');
    const size_t arrow = line.find('>');
    // This must come before the substr calls, which compute their ranges from both positions. Only
    // the first ">" and ":" count, so later ones in the info do no harm.
    if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon)
        return std::nullopt;
    Ax25UiFrame frame;
    const auto source = ParseAx25Address(line.substr(0, arrow));
    const std::vector<std::string_view> rest = SplitAtCommas(line.substr(arrow + 1, colon - arrow - 1));
    const auto destination = ParseAx25Address(rest.front());
    // The first part is the destination, so the rest are digipeaters. The subtraction cannot wrap,
    // because the split returns at least one part.
    if (!source || !destination || rest.size() - 1 > kMaxDigipeaters)
        return std::nullopt;
    frame.source = *source;
    frame.destination = *destination;
    for (size_t i = 1; i < rest.size(); ++i) {
        const auto digipeater = ParseAx25Address(rest[i], true);
        if (!digipeater)
            return std::nullopt;
        frame.digipeaters.push_back(*digipeater);
    }
    // "*" marks the last digipeater that has repeated the frame: all before
    // it have repeated it too.
    bool repeated = false;
    // Going backwards carries the mark towards the front: D1,D2*,D3 leaves D3 clear and sets D2
    // and D1.
    for (auto it = frame.digipeaters.rbegin(); it != frame.digipeaters.rend(); ++it) {
        repeated = repeated || it->repeated;
        it->repeated = repeated;
    }
    frame.info = std::string(line.substr(colon + 1));
    return frame;
}

std::string Ax25PathText(const std::vector<Ax25Address>& digipeaters)
{
    // The size stands for "none": no index reaches it, so no "*" is written.
    size_t lastRepeated = digipeaters.size();
    for (size_t i = 0; i < digipeaters.size(); ++i) {
        if (digipeaters[i].repeated)
            lastRepeated = i;
    }
    std::string text;
    for (size_t i = 0; i < digipeaters.size(); ++i) {
        if (i > 0)
            text += ',';
        text += Ax25AddressText(digipeaters[i]);
        if (i == lastRepeated)
            text += '*';
    }
    return text;
}

std::string FrameToMonitorLine(const Ax25UiFrame& frame)
{
    std::string line = Ax25AddressText(frame.source) + '>' + Ax25AddressText(frame.destination);
    if (!frame.digipeaters.empty())
        line += ',' + Ax25PathText(frame.digipeaters);
    return line + ':' + frame.info;
}

Bytes EncodeAx25(const Ax25UiFrame& frame)
{
    Bytes out;
    out.reserve(kAddressLength * (2 + frame.digipeaters.size()) + 2 + frame.info.size());
    // The bytes hold the destination before the source, the reverse of the text. Exactly one
    // address has the end mark: the source when there are no digipeaters, otherwise the last
    // digipeater.
    AppendAddress(out, frame.destination, true, false);
    AppendAddress(out, frame.source, false, frame.digipeaters.empty());
    for (size_t i = 0; i < frame.digipeaters.size(); ++i)
        AppendAddress(out, frame.digipeaters[i], frame.digipeaters[i].repeated,
                      i + 1 == frame.digipeaters.size());
    out.push_back(kControlUi);
    out.push_back(kPidNoLayer3);
    out.insert(out.end(), frame.info.begin(), frame.info.end());
    return out;
}

Ax25Decoded DecodeAx25(std::span<const uint8_t> bytes)
{
    std::vector<Ax25Address> addresses;
    size_t at = 0;
    for (;;) {
        if (at + kAddressLength > bytes.size())
            return {std::nullopt, Ax25Error::Truncated};
        const std::span<const uint8_t> field = bytes.subspan(at, kAddressLength);
        const auto address = ReadAddress(field);
        if (!address)
            return {std::nullopt, Ax25Error::BadAddress};
        addresses.push_back(*address);
        at += kAddressLength;
        if (field[6] & kLastAddress)
            break;
        // Tested after the end mark, so a tenth address is accepted when it closes the field and
        // refused when another would follow.
        if (addresses.size() == kMaxAddresses)
            return {std::nullopt, Ax25Error::BadAddress};
    }
    if (addresses.size() < 2)
        return {std::nullopt, Ax25Error::BadAddress};
    // Here "at" points to the control byte, with the PID after it. Each length check must precede
    // its read.
    if (at >= bytes.size())
        return {std::nullopt, Ax25Error::Truncated};
    // The poll/final bit is ignored, so 0x13 passes like 0x03.
    if ((bytes[at] & ~kPollFinal) != kControlUi)
        return {std::nullopt, Ax25Error::NotUi};
    if (at + 1 >= bytes.size())
        return {std::nullopt, Ax25Error::Truncated};
    if (bytes[at + 1] != kPidNoLayer3)
        return {std::nullopt, Ax25Error::NotUi};

    Ax25UiFrame frame;
    frame.destination = addresses[0];
    frame.source = addresses[1];
    // The command/response bits of the first two addresses are no "*".
    frame.destination.repeated = frame.source.repeated = false;
    frame.digipeaters.assign(addresses.begin() + 2, addresses.end());
    // The checks above ensure that at + 2 is at most the size, so a frame without info gives an
    // empty string.
    frame.info.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 2), bytes.end());
    return {std::move(frame), Ax25Error::None};
}

bool FitInfoToOneLine(std::string& info)
{
    // The info is trimmed in place even when the answer is false: "A\rB\n" becomes "A\rB" and is
    // refused.
    while (!info.empty() && (info.back() == '\r' || info.back() == '\n'))
        info.pop_back();
    return info.find_first_of("\r\n") == std::string::npos;
}
