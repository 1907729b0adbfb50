// The engine speaks 8-bit Latin-1; terminals and text files speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace modemtool {

// Text for the transmitter: UTF-8 that stays inside Latin-1 is converted;
// anything else is taken byte for byte. Line ends become CR LF, as PSK31
// stations send them.
std::string textForTransmit(std::string_view fileBytes);

// Received characters for a terminal: Latin-1 to UTF-8, CR LF and lone CR to
// one newline, other control codes (noise makes plenty) left out.
std::string textForTerminal(std::string_view latin1);

}  // namespace modemtool
