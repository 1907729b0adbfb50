// Morse code for the CW identification.
#pragma once

#include <string_view>

namespace psk31 {

// Dots and dashes for a character ('.' and '-'), or an empty view when the
// character has no Morse sign (it is then left out). Letters ignore case.
std::string_view morseOf(char c);

}  // namespace psk31
