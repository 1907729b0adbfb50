/*
 * Turns one character into its Morse sign by table lookup for letters and digits and by a switch
 * for punctuation.
 */
#include "psk31/morse.h"

namespace psk31 {

std::string_view morseOf(char c) {
    // The views point at string literals, so a caller may keep a result for the life of the
    // program.
    static constexpr std::string_view kLetters[26] = {
        ".-", "-...", "-.-.", "-..",  ".",   "..-.", "--.", "....", "..",   ".---", "-.-",  ".-..", "--",
        "-.", "---",  ".--.", "--.-", ".-.", "...",  "-",   "..-",  "...-", ".--",  "-..-", "-.--", "--.."};
    static constexpr std::string_view kDigits[10] = {"-----", ".----", "..---", "...--", "....-",
                                                     ".....", "-....", "--...", "---..", "----."};
    // The offset from the first letter is the index: 'c' and 'C' both give 2, which is "-.-.".
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    switch (c) {
        case '/':
            return "-..-.";
        case '?':
            return "..--..";
        case '.':
            return ".-.-.-";
        case ',':
            return "--..--";
        case '=':
            return "-...-";
        case '-':
            return "-....-";
        case '+':
            return ".-.-.";
        case '@':
            return ".--.-.";
        default:
            return {};
    }
}

}  // namespace psk31
