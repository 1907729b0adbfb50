// The engine as the program drives it: the audio path on a thread of its
// own, every control call on another, sharing nothing but the engine. (Run
// again under ThreadSanitizer by the test command, where a race fails it.)
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "psk31/engine.h"

namespace psk31::testing {
namespace {

// Seconds of audio the audio thread runs once the text is queued: the
// airtime of the line below, and the decoder's delay after it.
constexpr int kAudioSeconds = 30;

TEST(EngineThreads, TextQueuedOnTheControlThreadIsHeardBackFromTheAudioThreadInOrder)
{
    const std::string line = "\rG4ABC-9>APRS,WIDE2-1:!5130.00N/00010.00W-test\r";
    // Two stations (an engine does not hear itself while it transmits),
    // the audio of both on one audio thread, the control of both on this one.
    Engine engine, far;
    engine.setTxFrequency(1000);
    far.setRxFrequency(1000);
    far.setSquelch(0, 0);

    std::atomic<bool> queued{false}, audioDone{false};
    std::thread audio([&] {
        std::vector<int16_t> block(256), silence(256);
        std::size_t afterQueued = 0;
        while (afterQueued < kAudioSeconds * kSampleRate) {
            engine.produceTx(block.data(), block.size());
            engine.processRx(silence.data(), silence.size());
            far.produceTx(silence.data(), silence.size());
            far.processRx(block.data(), block.size());
            if (queued.load())
                afterQueued += block.size();
        }
        audioDone = true;
    });

    // The control thread, meanwhile: the line, character by character as
    // typed, then every reading the displays take while the audio runs.
    engine.startTx(Mode::Bpsk);
    for (const char c : line)
        ASSERT_EQ(engine.sendCharacter(static_cast<unsigned char>(c)), 1u);
    engine.stopTx();
    queued = true;

    std::string heard;
    int ends = 0, dataReady = 0;
    std::vector<int32_t> spectrum(kSpectrumBins), vectors(2 * kVectorCount);
    auto drain = [&] {
        Event e;
        while (engine.pollEvent(e))
            ends += e.transmissionOver();
        while (far.pollEvent(e)) {
            if (e.kind == Event::Kind::Character)
                heard += static_cast<char>(e.code);
            dataReady += e.kind == Event::Kind::DataReady;
        }
    };
    while (!audioDone) {
        drain();
        far.spectrum(spectrum.data(), 0, kSpectrumBins - 1);
        far.vectors(vectors.data());
        engine.txBitsWaiting();
        engine.txSpaceAvailable();
        engine.transmitting();
        std::this_thread::yield();
    }
    audio.join();
    far.flushRx();
    far.processRx(nullptr, 0);
    drain();

    EXPECT_NE(heard.find(line), std::string::npos) << heard;
    EXPECT_EQ(ends, 1) << "one transmission, one end";
    EXPECT_GT(dataReady, 0);
    EXPECT_FALSE(engine.transmitting());
    EXPECT_EQ(engine.txBitsWaiting(), 0u);
}

}  // namespace
}  // namespace psk31::testing
