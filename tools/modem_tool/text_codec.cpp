/*
 * Converts text between the 8-bit Latin-1 of the engine and the UTF-8 of files and terminals, and
 * adapts line ends in both directions. The two public functions share no state, and each builds
 * its result in one pass over the bytes.
 */
#include "modem_tool/text_codec.h"

#include <cstdint>
#include <optional>

namespace modemtool {
namespace {

// Only lead bytes 0xc2 and 0xc3 encode U+0080 to U+00FF. For 0xc3 0xa9 the low two lead bits give
// 0xc0 and the continuation gives 0x29, together 0xe9. One unconvertible sequence rejects the
// whole input, so the caller never sends half-converted text.
std::optional<std::string> utf8ToLatin1(std::string_view in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = uint8_t(in[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else if ((c == 0xc2 || c == 0xc3) && i + 1 < in.size() && (uint8_t(in[i + 1]) & 0xc0) == 0x80) {
            out.push_back(char(((c & 0x03) << 6) | (uint8_t(in[++i]) & 0x3f)));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string textForTransmit(std::string_view fileBytes)
{
    const std::optional<std::string> latin1 = utf8ToLatin1(fileBytes);
    const std::string_view text = latin1 ? std::string_view(*latin1) : fileBytes;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looking back at the input keeps an existing CR LF from becoming CR CR LF.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string textForTerminal(std::string_view latin1)
{
    std::string out;
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const auto c = uint8_t(latin1[i]);
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < latin1.size() && latin1[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) {
            out.push_back(char(c));
        } else if (c >= 0xa0) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

}  // namespace modemtool
