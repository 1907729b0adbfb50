#include <gtest/gtest.h>

#include <set>

#include "psk31/varicode.h"

namespace psk31 {
namespace {

// Every code must survive encoding, the "00" gap and bit-by-bit decoding,
// and no two codes may share a word.
TEST(Varicode, EveryCodeRoundTripsThroughTheBitDecoder)
{
    VaricodeDecoder decoder;
    std::set<std::pair<int, int>> seen;
    for (int c = 0; c < 256; ++c) {
        const VaricodeWord w = varicodeEncode(static_cast<uint8_t>(c));
        ASSERT_GE(w.length, 1);
        ASSERT_LE(w.length, kVaricodeMaxLength);
        EXPECT_TRUE(seen.insert({w.bits, w.length}).second) << "code " << c;
        int got = -1;
        for (int i = w.length - 1; i >= 0; --i)
            EXPECT_EQ(decoder.push((w.bits >> i) & 1), -1);
        EXPECT_EQ(decoder.push(0), -1);
        got = decoder.push(0);
        EXPECT_EQ(got, c);
        // Idle zeros between characters decode to nothing.
        EXPECT_EQ(decoder.push(0), -1);
    }
}

TEST(Varicode, WordsStartAndEndWithOneAndHoldNoDoubleZero)
{
    for (int c = 0; c < 256; ++c) {
        const VaricodeWord w = varicodeEncode(static_cast<uint8_t>(c));
        EXPECT_EQ(w.bits & 1, 1) << c;
        EXPECT_EQ((w.bits >> (w.length - 1)) & 1, 1) << c;
        for (int i = 0; i + 1 < w.length; ++i)
            EXPECT_NE((w.bits >> i) & 3, 0) << c;
    }
}

struct Known {
    int code;
    const char* word;
};

// A few published words (the reference recordings check all printable ones),
// and the upper half of the table: the unused words in order of length, then
// value, so 128 and 129 take the two smallest unused ten-bit words.
TEST(Varicode, MatchesPublishedWords)
{
    const Known known[]
        = {{' ', "1"},          {'e', "11"},         {'\n', "11101"},     {'\r', "11111"}, {0, "1010101011"},
           {127, "1110110101"}, {128, "1110111101"}, {129, "1110111111"}, {255, nullptr}};
    for (const Known& k : known) {
        const VaricodeWord w = varicodeEncode(static_cast<uint8_t>(k.code));
        if (!k.word) {
            EXPECT_LE(w.length, kVaricodeMaxLength);
            continue;
        }
        std::string text;
        for (int i = w.length - 1; i >= 0; --i)
            text.push_back(((w.bits >> i) & 1) ? '1' : '0');
        EXPECT_EQ(text, k.word) << "code " << k.code;
    }
}

TEST(Varicode, UnknownWordsDecodeToNothing)
{
    VaricodeDecoder decoder;
    // Thirteen ones are no word.
    for (int i = 0; i < 13; ++i)
        decoder.push(1);
    decoder.push(0);
    EXPECT_EQ(decoder.push(0), -1);
    EXPECT_EQ(varicodeDecode(0x1fff, 13), -1);
}

}  // namespace
}  // namespace psk31
