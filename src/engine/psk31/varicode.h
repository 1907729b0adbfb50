// Varicode: the PSK31 character code. Each character is a run of bits that
// starts and ends with 1 and never holds "00"; characters are separated by
// "00", so a receiver finds character boundaries without any framing.
#pragma once

#include <cstdint>

namespace psk31 {

struct VaricodeWord {
    uint16_t bits;   // first bit sent is the most significant of `length`
    uint8_t length;  // 1..12
};

// The word for an 8-bit character. Codes 0..127 follow the published table;
// codes 128..255 take the unused words in order of length, then binary value.
VaricodeWord varicodeEncode(uint8_t code);

// The character for a received word, or -1 when no character has it.
int varicodeDecode(uint16_t bits, int length);

// The longest word of the table (12 bits).
inline constexpr int kVaricodeMaxLength = 12;

// Bit-by-bit decoder: collects bits until the "00" gap and looks the word up.
class VaricodeDecoder {
public:
    void reset();
    // Returns a character code when the bit completes one, else -1.
    int push(int bit);

private:
    uint32_t bits_ = 0;
    int length_ = 0;
    bool lastWasZero_ = true;
};

}  // namespace psk31
