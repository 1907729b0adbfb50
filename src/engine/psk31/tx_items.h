// What a transmitter is fed: 8-bit characters and control codes, one item at
// a time, and the airtime each character takes.
#pragma once

#include <cstdint>
#include <string_view>

#include "psk31/dsp.h"
#include "psk31/varicode.h"

namespace psk31 {

// Control codes, queued among the characters (the modem functions send them
// with the flag -1).
enum class TxControl : int32_t {
    EndAfterQueued = 1,  // end the transmission once everything before it is out
    CwId = 2,            // key the CW identification
};

// Items: characters are 0..255, a control code is kTxControlBase + its number.
inline constexpr int kTxControlBase = 256;
constexpr int txItemOf(TxControl code) { return kTxControlBase + static_cast<int>(code); }
constexpr bool isTxControlItem(int item) { return item >= kTxControlBase; }
inline constexpr int kTxEnd = txItemOf(TxControl::EndAfterQueued);
inline constexpr int kTxCwId = txItemOf(TxControl::CwId);

// Airtime of one character in bits: its Varicode word and the two-bit gap
// after it. One bit a symbol in every mode (QPSK31 codes each bit into one
// of four phases), kSymbolRate a second.
inline int varicodeBits(uint8_t code) { return varicodeEncode(code).length + 2; }
inline int64_t varicodeBits(std::string_view latin1) {
    int64_t bits = 0;
    for (char c : latin1) bits += varicodeBits(static_cast<uint8_t>(c));
    return bits;
}

class TxSource {
public:
    virtual ~TxSource() = default;
    // The next item, or -1 when the queue is empty.
    virtual int next() = 0;
    // A character is out: its last sample has been produced. A character
    // taken by next() is out once its Varicode word and the gap after it
    // are; a character of the CW identification once its last element is
    // keyed (a space as its gap begins; one without a Morse sign is never
    // keyed, nor reported). An abort cuts the character on the air, which
    // is not reported.
    virtual void sent(int /*code*/) {}
};

}  // namespace psk31
