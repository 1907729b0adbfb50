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

// What the sequence decoders charge (nats) for a character straight out of
// idle. In text every character follows the "00" gap at once; a third zero
// in a row only comes from a sender with nothing to send (a preamble, a
// pause in typing). Charged nothing, a symbol of the idle read a shade more
// steady than reversed printed an "e" or a space (in every preamble at the
// limit of copy), and a character's first bit misread as a zero could be
// explained away as idle and a new start. Charged too much, a character
// typed after a pause lost its first bits instead: at 8 nats, text typed
// with pauses of up to 20 idle bits copied worse than at none (BPSK31 at
// -11 dB 3.6 % CER against 2.7 %). At 4, such text copies better than at
// none (1.4 %), and unbroken text nearly as well as at 8.
inline constexpr float kOutOfIdleCost = 4.0f;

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
