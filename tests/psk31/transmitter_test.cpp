// Transmit sequencing through the engine: end of transmission, abort,
// clearing, CW identification, tuning while keyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "modem_harness.h"

namespace psk31::testing {
namespace {

constexpr std::size_t kBlock = 512;

struct TxRun {
    std::vector<int16_t> audio;
    std::size_t statusAt = 0;  // samples produced when Status 0 was seen; 0 = never
};

// Produces blocks until Status 0 (or `maxBlocks`), noting when it came.
TxRun runUntilStatus(Engine& engine, int maxBlocks = 20000)
{
    TxRun run;
    std::vector<int16_t> block(kBlock);
    for (int i = 0; i < maxBlocks && run.statusAt == 0; ++i) {
        engine.produceTx(block.data(), block.size());
        run.audio.insert(run.audio.end(), block.begin(), block.end());
        Event e;
        while (engine.pollEvent(e))
            if (e.transmissionOver())
                run.statusAt = run.audio.size();
    }
    return run;
}

class EndOfTransmission : public ::testing::TestWithParam<Mode> {};

// Control code 1: everything queued before it goes out, then the carrier
// stops, then Status 0 (and not a block earlier).
TEST_P(EndOfTransmission, ComesAfterTheLastQueuedCharacter)
{
    Engine engine;
    engine.setTxFrequency(1100);
    engine.startTx(GetParam());
    engine.sendText("TEST DE G4ABC");
    engine.sendControl(TxControl::EndAfterQueued);
    engine.sendText("NOT SENT");  // after the end: waits for the next transmission
    const TxRun run = runUntilStatus(engine);
    ASSERT_GT(run.statusAt, 0u);
    EXPECT_FALSE(engine.transmitting());
    // The block that brought Status 0 holds the last transmit samples; the
    // ones before it are not silent.
    const auto lastBlock = run.audio.end() - kBlock;
    EXPECT_TRUE(std::any_of(run.audio.end() - 2 * kBlock, lastBlock, [](int16_t s) { return s != 0; }));
    EXPECT_EQ(receive(run.audio, GetParam(), 1100).text, "TEST DE G4ABC");
    std::vector<int16_t> after(kBlock);
    EXPECT_FALSE(engine.produceTx(after.data(), after.size()));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

// A second packet queued with its own end before the first end is reached
// goes out in the same transmission, and only the last end stops it.
TEST_P(EndOfTransmission, LaterPacketExtendsTheTransmission)
{
    Engine engine;
    engine.setTxFrequency(1100);
    engine.startTx(GetParam());
    engine.sendText("ONE ");
    engine.sendControl(TxControl::EndAfterQueued);
    engine.sendText("TWO");
    engine.sendControl(TxControl::EndAfterQueued);
    const TxRun run = runUntilStatus(engine);
    ASSERT_GT(run.statusAt, 0u);
    EXPECT_EQ(receive(run.audio, GetParam(), 1100).text, "ONE TWO");
    EXPECT_FALSE(engine.transmitting());
}

INSTANTIATE_TEST_SUITE_P(Modes, EndOfTransmission,
                         ::testing::Values(Mode::Bpsk, Mode::QpskUsb, Mode::QpskLsb));

TEST(Transmitter, AbortSilencesTheNextBlockAndReportsTheEnd)
{
    Engine engine;
    engine.startTx(Mode::Bpsk);
    engine.sendText("A LONG MESSAGE THAT WILL NOT GET OUT");
    std::vector<int16_t> block(kBlock);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(engine.produceTx(block.data(), block.size()));
    engine.abortTx();
    EXPECT_FALSE(engine.produceTx(block.data(), block.size()));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }));
    bool status = false;
    Event e;
    while (engine.pollEvent(e))
        status |= e.transmissionOver();
    EXPECT_TRUE(status);
    EXPECT_FALSE(engine.transmitting());
}

// The operator aborts and starts again before the audio thread has run: the
// new transmission goes out and the engine says it is transmitting.
TEST(Transmitter, StartRightAfterAbortTransmits)
{
    Engine engine;
    engine.startTx(Mode::Bpsk);
    engine.sendText("FIRST");
    std::vector<int16_t> block(kBlock);
    engine.produceTx(block.data(), block.size());
    engine.abortTx();
    engine.startTx(Mode::Bpsk);
    engine.sendText("SECOND");
    engine.sendControl(TxControl::EndAfterQueued);
    EXPECT_TRUE(engine.produceTx(block.data(), block.size()));
    EXPECT_TRUE(engine.transmitting());
    Event e;
    int statuses = 0;  // the abort's
    while (engine.pollEvent(e))
        statuses += e.kind == Event::Kind::Status;
    EXPECT_EQ(statuses, 1);
    const TxRun run = runUntilStatus(engine);
    ASSERT_GT(run.statusAt, 0u);
    std::vector<int16_t> audio(block);
    audio.insert(audio.end(), run.audio.begin(), run.audio.end());
    EXPECT_EQ(receive(audio, Mode::Bpsk, 1000).text, "SECOND");
    EXPECT_FALSE(engine.transmitting());
}

TEST(Transmitter, ClearDropsTextQueuedBeforeItButKeepsTheEnd)
{
    Engine engine;
    engine.startTx(Mode::Bpsk);
    engine.sendText("DROPPED");
    engine.sendControl(TxControl::EndAfterQueued);
    engine.clearTx();
    const TxRun run = runUntilStatus(engine);
    ASSERT_GT(run.statusAt, 0u);
    EXPECT_EQ(receive(run.audio, Mode::Bpsk, 1000).text, "");
}

TEST(Transmitter, StartWhileTransmittingIsHarmless)
{
    Engine engine;
    engine.startTx(Mode::Bpsk);
    engine.sendText("ONE");
    std::vector<int16_t> block(kBlock);
    engine.produceTx(block.data(), block.size());
    engine.startTx(Mode::QpskUsb);
    engine.sendText(" TWO");
    engine.sendControl(TxControl::EndAfterQueued);
    const TxRun run = runUntilStatus(engine);
    std::vector<int16_t> audio(block);
    audio.insert(audio.end(), run.audio.begin(), run.audio.end());
    EXPECT_EQ(receive(audio, Mode::Bpsk, 1000).text, "ONE TWO");
}

// "T" in Morse is one dash: three dot lengths keyed, 180 ms at 20 WPM
// (speed index 2), with 5 ms raised-cosine edges.
TEST(Transmitter, CwIdentificationKeysMorseAtTheSetSpeed)
{
    Engine engine;
    engine.setTxFrequency(800);
    engine.setCwIdText("T");
    engine.setCwIdSpeed(2);
    engine.startTx(Mode::Bpsk);
    engine.sendControl(TxControl::CwId);
    engine.sendControl(TxControl::EndAfterQueued);
    const TxRun run = runUntilStatus(engine);
    ASSERT_GT(run.statusAt, 0u);
    // Envelope over 2 ms steps, from the end of the PSK31 preamble on.
    const std::size_t start = 33 * 256;
    int keyed = 0;
    int lastOn = 0;
    for (std::size_t i = start; i + 16 <= run.audio.size(); i += 16) {
        int peak = 0;
        for (std::size_t j = i; j < i + 16; ++j)
            peak = std::max(peak, std::abs(static_cast<int>(run.audio[j])));
        if (peak > kTxPeak / 2) {
            keyed += 16;
            lastOn = static_cast<int>(i);
        }
    }
    EXPECT_NEAR(keyed, 0.180 * kSampleRate, 0.01 * kSampleRate);
    EXPECT_GT(lastOn, 0);
}

// Retuning while keyed must not jump the phase: no step in the waveform
// larger than the carrier itself can make between two samples.
TEST(Transmitter, FrequencyChangeIsPhaseContinuous)
{
    Engine engine;
    engine.setTxFrequency(1000);
    engine.startTx(Mode::Bpsk);
    std::vector<int16_t> audio;
    std::vector<int16_t> block(300);
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0)
            engine.setTxFrequency(i % 8 == 0 ? 1000 : 1731);
        engine.produceTx(block.data(), block.size());
        audio.insert(audio.end(), block.begin(), block.end());
    }
    const double maxStep = kTxPeak * 2 * 3.14159265 * 1731 / kSampleRate * 1.05;
    for (std::size_t i = 1; i < audio.size(); ++i)
        ASSERT_LE(std::abs(audio[i] - audio[i - 1]), maxStep) << "at sample " << i;
    EXPECT_LE(*std::max_element(audio.begin(), audio.end()), kTxPeak + 1);
}

TEST(Transmitter, FullQueueRefusesTextInsteadOfDroppingIt)
{
    Engine engine;
    const std::string chunk(1000, 'x');
    std::size_t taken = 0;
    for (int i = 0; i < 80; ++i)
        taken += engine.sendText(chunk);
    EXPECT_LT(taken, 80000u);
    EXPECT_EQ(engine.txSpaceAvailable(), 0u);
    EXPECT_EQ(engine.sendCharacter('y'), 0u);
}

}  // namespace
}  // namespace psk31::testing
