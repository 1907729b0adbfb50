/*
 * Converts between 8-bit characters and Varicode words, and picks characters out of a running bit
 * stream. Both directions read one pair of tables, filled together on first use from the published
 * words and from words generated for the upper half of the codes. The stream decoder collects bits
 * until two zeros in a row close a word, then looks it up through varicodeDecode. Each decoder
 * keeps its own bits and length; the tables are shared and constant once built.
 */
#include "psk31/varicode.h"

#include <array>
#include <string_view>

namespace psk31 {
namespace {

// Codes 0..127 as published with the mode.
constexpr std::array<std::string_view, 128> kAsciiWords = {
    "1010101011", "1011011011", "1011101101", "1101110111", "1011101011", "1101011111", "1011101111", "1011111101",
    "1011111111", "11101111", "11101", "1101101111", "1011011101", "11111", "1101110101", "1110101011", "1011110111",
    "1011110101", "1110101101", "1110101111", "1101011011", "1101101011", "1101101101", "1101010111", "1101111011",
    "1101111101", "1110110111", "1101010101", "1101011101", "1110111011", "1011111011", "1101111111",
    // space ! " # $ % & ' ( ) * + , - . /
    "1", "111111111", "101011111", "111110101", "111011011", "1011010101", "1010111011", "101111111", "11111011",
    "11110111", "101101111", "111011111", "1110101", "110101", "1010111", "110101111",
    // 0..9
    "10110111", "10111101", "11101101", "11111111", "101110111", "101011011", "101101011", "110101101", "110101011",
    "110110111",
    // : ; < = > ? @
    "11110101", "110111101", "111101101", "1010101", "111010111", "1010101111", "1010111101",
    // A..Z
    "1111101", "11101011", "10101101", "10110101", "1110111", "11011011", "11111101", "101010101", "1111111",
    "111111101", "101111101", "11010111", "10111011", "11011101", "10101011", "11010101", "111011101", "10101111",
    "1101111", "1101101", "101010111", "110110101", "101011101", "101110101", "101111011", "1010101101",
    // [ \ ] ^ _ `
    "111110111", "111101111", "111111011", "1010111111", "101101101", "1011011111",
    // a..z
    "1011", "1011111", "101111", "101101", "11", "111101", "1011011", "101011", "1101", "111101011", "10111111",
    "11011", "111011", "1111", "111", "111111", "110111111", "10101", "10111", "101", "110111", "1111011", "1101011",
    "11011111", "1011101", "111010101",
    // { | } ~ DEL
    "1010110111", "110111011", "1010110101", "1011010111", "1110110101"};

constexpr VaricodeWord wordOf(std::string_view text) {
    VaricodeWord w{0, static_cast<uint8_t>(text.size())};
    for (char c : text) w.bits = static_cast<uint16_t>((w.bits << 1) | (c == '1' ? 1 : 0));
    return w;
}

// A valid word starts and ends with 1 and holds no "00".
constexpr bool isValidWord(uint16_t bits, int length) {
    if ((bits & 1) == 0 || ((bits >> (length - 1)) & 1) == 0) return false;
    // Stops below the top bit, so the empty bits above the word never count as a pair. For 1001
    // the pair at i = 1 is 00 and the word is refused.
    for (int i = 0; i + 1 < length; ++i)
        if (((bits >> i) & 3) == 0) return false;
    return true;
}

struct Tables {
    std::array<VaricodeWord, 256> encode{};
    // Index: (1 << length) | bits, i.e. the word with a leading marker bit.
    std::array<int16_t, 1 << (kVaricodeMaxLength + 1)> decode{};

    Tables() {
        // Negative means free. The fill comes first and the published words next, because the
        // search below takes whatever word is still negative.
        decode.fill(-1);
        for (int c = 0; c < 128; ++c) add(c, wordOf(kAsciiWords[c]));
        // Lengths 1 to 12 hold 376 valid words, so the codes run out before the lengths do.
        int next = 128;
        for (int length = 1; length <= kVaricodeMaxLength && next < 256; ++length)
            for (uint32_t bits = 0; bits < (1u << length) && next < 256; ++bits)
                if (isValidWord(static_cast<uint16_t>(bits), length) && decode[(1u << length) | bits] < 0)
                    add(next++, VaricodeWord{static_cast<uint16_t>(bits), static_cast<uint8_t>(length)});
    }
    void add(int code, VaricodeWord w) {
        encode[code] = w;
        // With the marker, 1011 of length 4 lands at 16 + 11 = 27.
        decode[(1u << w.length) | w.bits] = static_cast<int16_t>(code);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

VaricodeWord varicodeEncode(uint8_t code) { return tables().encode[code]; }

int varicodeDecode(uint16_t bits, int length) {
    // The length sets the shift and the index, so it is checked first. The largest index is then
    // 4096 + 4095 = 8191, the last entry.
    if (length < 1 || length > kVaricodeMaxLength) return -1;
    return tables().decode[(1u << length) | (bits & ((1u << length) - 1))];
}

void VaricodeDecoder::reset() {
    bits_ = 0;
    length_ = 0;
    lastWasZero_ = true;
}

int VaricodeDecoder::push(int bit) {
    int result = -1;
    if (bit) {
        // A run without a gap stops counting at 31, still far above 12, so it is refused at its
        // gap.
        if (length_ < 31) {
            bits_ = (bits_ << 1) | 1u;
            ++length_;
        }
        lastWasZero_ = false;
        return -1;
    }
    if (lastWasZero_) {
        // Second zero: the gap. The word is everything before the first zero.
        if (length_ > 1) {
            // The gap's first zero is already stored: 1011 followed by 00 arrives here as 10110
            // with length 5, and dropping the last bit leaves 1011, an "a".
            const int wordLength = length_ - 1;
            if (wordLength <= kVaricodeMaxLength)
                result = varicodeDecode(static_cast<uint16_t>(bits_ >> 1), wordLength);
        }
        bits_ = 0;
        length_ = 0;
        return result;
    }
    lastWasZero_ = true;
    // A single zero may belong to the word, so it is stored until the next bit decides. Zeros of
    // an idle find length 0 and store nothing.
    if (length_ > 0 && length_ < 31) {
        bits_ <<= 1;
        ++length_;
    }
    return -1;
}

}  // namespace psk31
