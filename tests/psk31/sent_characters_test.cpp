// The engine's word of each character it has sent: when it comes (by the
// samples made, not when the text was queued), in what order, and where it
// ends on the count of airtime handed over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "psk31/engine.h"
#include "psk31/transmitter.h"

namespace psk31::testing {
namespace {

// Small blocks, so a report's sample is known to within one.
constexpr std::size_t kStep = 16;

struct Report {
    char code;
    std::size_t after;  // samples produced when it came
    uint32_t end;
};

struct Recorded {
    std::vector<int16_t> audio;
    std::vector<Report> sent;
    bool sentAfterEnd = false;
    bool ended = false;
};

// Runs the transmission until its Status 0 (or maxSamples).
Recorded record(Engine& engine, std::size_t maxSamples = 60 * kSampleRate)
{
    Recorded r;
    std::vector<int16_t> block(kStep);
    while (!r.ended && r.audio.size() < maxSamples) {
        engine.produceTx(block.data(), block.size());
        r.audio.insert(r.audio.end(), block.begin(), block.end());
        Event e;
        while (engine.pollEvent(e)) {
            if (e.kind == Event::Kind::Sent) {
                r.sent.push_back({static_cast<char>(e.code), r.audio.size(), e.end});
                r.sentAfterEnd |= r.ended;
            }
            r.ended |= e.transmissionOver();
        }
    }
    return r;
}

std::string codes(const std::vector<Report>& sent)
{
    std::string text;
    for (const Report& s : sent)
        text += s.code;
    return text;
}

bool keyedAround(const std::vector<int16_t>& audio, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < audio.size(); ++i)
        if (std::abs(audio[i]) > kTxPeak / 4)
            return true;
    return false;
}

class SentCharacters : public ::testing::TestWithParam<Mode> {};

// Each character comes at the sample after the last one of its Varicode
// word and gap, behind the preamble's reversals: never when it was
// queued, never before it is out. Its end is where the airtime handed over
// stood once it was queued, text handed over after it (and before it was
// sent) not counted.
TEST_P(SentCharacters, EachComesAsItsLastSampleIsMade)
{
    const std::string text = "CQ de G4ABC\r";
    Engine engine;
    engine.startTx(GetParam());
    engine.sendText("NOT SENT");
    engine.clearTx();  // its airtime still counts, as handed over
    std::vector<uint64_t> ends;
    for (char c : text) {
        engine.sendCharacter(c);
        ends.push_back(engine.txBitsHanded());
    }
    engine.sendControl(TxControl::EndAfterQueued);
    engine.sendText("NEXT TIME");  // after the end: waits for another transmission
    const Recorded r = record(engine);
    ASSERT_TRUE(r.ended);
    EXPECT_FALSE(r.sentAfterEnd);
    ASSERT_EQ(codes(r.sent), text);
    int64_t bits = Transmitter::kPreambleSymbols;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        bits += varicodeBits(static_cast<uint8_t>(text[i]));
        const auto lastSample = static_cast<std::size_t>(bits * kSamplesPerSymbol);
        EXPECT_GT(r.sent[i].after, lastSample);
        EXPECT_LE(r.sent[i].after, lastSample + kStep);
        EXPECT_EQ(r.sent[i].end, ends[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SentCharacters, ::testing::Values(Mode::Bpsk, Mode::QpskUsb, Mode::QpskLsb));

// The identification's characters come in the order keyed, each when its
// last element has been keyed (a space as its gap begins); one without a
// Morse sign is not keyed and never comes. They end where the text before
// the identification does.
TEST(SentCharactersOfTheIdentification, ComeAsEachIsKeyed)
{
    Engine engine;
    engine.setCwIdText("K1 A#");
    engine.setCwIdSpeed(2);  // 20 WPM: a dot is 480 samples
    engine.startTx(Mode::Bpsk);
    engine.sendText("AB");
    engine.sendControl(TxControl::CwId);
    engine.sendText("C");
    engine.sendControl(TxControl::EndAfterQueued);
    const Recorded r = record(engine);
    ASSERT_TRUE(r.ended);
    ASSERT_EQ(codes(r.sent), "ABK1 AC");
    const auto bitsOfAB = static_cast<uint32_t>(varicodeBits("AB"));
    for (std::size_t i = 1; i < r.sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(r.sent[i].after, r.sent[i - 1].after);
        EXPECT_EQ(r.sent[i].end, i < 6 ? bitsOfAB : bitsOfAB + varicodeBits('C'));
    }
    constexpr std::size_t kDot = 480;
    for (std::size_t i : {2u, 3u, 5u}) {  // K, 1, A
        SCOPED_TRACE(r.sent[i].code);
        const std::size_t at = r.sent[i].after;
        EXPECT_TRUE(keyedAround(r.audio, at - kDot / 2, at - kStep - 40)) << "its last element ends there";
        EXPECT_FALSE(keyedAround(r.audio, at + 40, at + 2 * kDot)) << "the gap after it follows";
    }
}

// An abort cuts the character on the air: it never comes, nor anything
// after it.
TEST(SentCharactersOfAnAbortedTransmission, StopAtTheLastWholeOne)
{
    const std::string text = "ABCDEFGHIJ";
    Engine engine;
    engine.startTx(Mode::Bpsk);
    engine.sendText(text);
    std::vector<int16_t> block(kStep);
    std::string sent;
    Event e;
    while (sent.size() < 3) {
        engine.produceTx(block.data(), block.size());
        while (engine.pollEvent(e))
            if (e.kind == Event::Kind::Sent)
                sent += static_cast<char>(e.code);
    }
    engine.produceTx(block.data(), block.size());  // part of the next character
    engine.abortTx();
    const Recorded r = record(engine);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(sent + codes(r.sent), "ABC");
}

}  // namespace
}  // namespace psk31::testing
