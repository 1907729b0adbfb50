// Halting the transmitter while no audio thread runs: what was given before
// is carried out and undone at once, nothing is left to go out later.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "psk31/engine.h"

namespace psk31::testing {
namespace {

TEST(HaltTx, DropsEverythingQueuedWithoutTheAudioThread)
{
    Engine engine;
    for (int i = 0; i < 1000; ++i) {  // far more commands than the queue holds
        engine.abortTx();
        engine.startTx(Mode::Bpsk);
        engine.sendText("STALE");
        engine.sendControl(TxControl::EndAfterQueued);
        if (i % 100 == 99)
            engine.haltTx();
    }
    engine.haltTx();
    EXPECT_FALSE(engine.transmitting());
    EXPECT_EQ(engine.txBitsWaiting(), 0u);
    std::vector<int16_t> block(4096);
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(engine.produceTx(block.data(), block.size()));
        ASSERT_TRUE(std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }));
    }
}

TEST(HaltTx, EndsARunningTransmissionWithItsStatusAndTheEngineGoesOn)
{
    Engine engine;
    engine.setCwIdText("T");
    engine.startTx(Mode::Bpsk);
    engine.sendText("ON AIR");
    std::vector<int16_t> block(2048);
    ASSERT_TRUE(engine.produceTx(block.data(), block.size()));
    EXPECT_GT(engine.txBitsWaiting(), 0u);
    engine.haltTx();
    EXPECT_EQ(engine.txBitsWaiting(), 0u);
    Event e;
    int ends = 0;
    while (engine.pollEvent(e))
        ends += e.transmissionOver();
    EXPECT_EQ(ends, 1);
    // The engine works as before afterwards, CW text included.
    engine.startTx(Mode::Bpsk);
    engine.sendControl(TxControl::CwId);
    engine.sendControl(TxControl::EndAfterQueued);
    bool keyed = false;
    for (int i = 0; i < 200 && !keyed; ++i)
        keyed = engine.produceTx(block.data(), block.size());
    EXPECT_TRUE(keyed);
}

}  // namespace
}  // namespace psk31::testing
