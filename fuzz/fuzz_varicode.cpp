// The Varicode decoder fed arbitrary bits: every character it returns is
// 8-bit and is exactly the character whose word it has just seen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "psk31/varicode.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    psk31::VaricodeDecoder decoder;
    uint32_t word = 0;  // bits since the last "00"
    int length = 0;
    int previous = 0;
    for (std::size_t i = 0; i < size * 8; ++i) {
        const int bit = (data[i / 8] >> (i % 8)) & 1;
        const int c = decoder.push(bit);
        Check(c >= -1 && c <= 255, "a character is 8-bit or none");
        if (c >= 0) {
            // The word is what came before this "00", without its first 0.
            const psk31::VaricodeWord w = psk31::varicodeEncode(static_cast<uint8_t>(c));
            Check(length >= 1 && static_cast<uint32_t>(w.bits) == ((word >> 1) & ((1u << w.length) - 1))
                      && w.length == length - 1,
                  "the character's word is the bits just received");
        }
        if (bit == 0 && previous == 0) {
            word = 0;
            length = 0;
        } else {
            word = (word << 1) | static_cast<uint32_t>(bit);
            ++length;
        }
        previous = bit;
    }
    // Direct look-ups of any word.
    if (size >= 3) {
        const int length2 = data[2] % 20;
        const int c = psk31::varicodeDecode(static_cast<uint16_t>(data[0] | data[1] << 8), length2);
        Check(c >= -1 && c <= 255, "a look-up gives an 8-bit character or none");
    }
    return 0;
}
