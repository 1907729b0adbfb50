// The modem engine's receiver, and on half the inputs its receiver bank too,
// fed arbitrary audio with arbitrary settings: it never crashes and every
// event it reports is in range.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "psk31/engine.h"

#include "fuzz_check.h"

// Each input gets a fresh engine, so nothing carries over between runs and a failing input
// reproduces by itself. The leading bytes choose the settings, the audio is played through, and
// only then are the queued events drained and checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Settings are read up to data[5], so six bytes are the least that can be used; that still
    // leaves one 16-bit sample.
    if (size < 6)
        return 0;
    psk31::Engine engine;
    engine.setRxMode(static_cast<psk31::Mode>(data[0] % 3));
    // Gives 100 to 3925 Hz in steps of 15.
    engine.setRxFrequency(100 + data[1] * 15);
    engine.setAfcLimit(data[2] % 201);
    engine.setSquelch(data[3] % 101, data[3] & 1);
    psk31::BandSettings band;
    band.enabled = data[5] & 1;
    band.lowHz = 300;
    band.highHz = 2700;
    // Bit 0 already switches the bank, so the bits above it give the limit, 1 to 8: a byte of 11
    // means bank on and 1 + 5 % 8 = 6 signals.
    band.maxSignals = 1 + (data[5] >> 1) % 8;
    engine.setBand(band);
    // The audio, repeated so short inputs still run the receiver through
    // acquisition (about two seconds), cut into blocks of varying size.
    std::vector<int16_t> audio((size - 4) / 2);
    // The audio starts at byte 4, so bytes 4 and 5 serve both as settings and as the first sample.
    // Copying avoids reading int16_t from a possibly unaligned pointer; an odd last byte is left
    // out.
    std::memcpy(audio.data(), data + 4, audio.size() * 2);
    if (audio.empty())
        return 0;
    // One byte tops out at 255, so blocks run from 1 to 256 samples.
    const std::size_t block = 1 + data[4] % 512;
    std::size_t fed = 0;
    // The total is tested only between passes, so a long input is always played to its end. A
    // single sample is fed 16000 times.
    while (fed < 16000) {
        for (std::size_t at = 0; at < audio.size(); at += block) {
            const std::size_t n = std::min(block, audio.size() - at);
            engine.processRx(audio.data() + at, n);
            fed += n;
        }
    }
    engine.flushRx();
    // An empty block with a null pointer must be accepted, even after the flush.
    engine.processRx(nullptr, 0);
    int32_t spectrum[psk31::kSpectrumBins];
    // The array is uninitialised and the last index is inclusive: the engine has to fill every bin
    // before the loop reads it.
    engine.spectrum(spectrum, 0, psk31::kSpectrumBins - 1);
    for (int32_t v : spectrum)
        Check(v >= 0 && v <= 255, "spectrum values are 0..255");
    psk31::Event e;
    while (engine.pollEvent(e)) {
        switch (e.kind) {
            case psk31::Event::Kind::Character:
                Check(e.code >= 0 && e.code <= 255, "characters are 8-bit");
                // Receiver 0 is the main one; other numbers belong to the bank.
                Check(e.receiver == 0 || band.enabled, "only the main receiver hears with the bank off");
                break;
            case psk31::Event::Kind::Signal:
                Check(band.enabled && e.receiver != 0, "signals are the bank's, and only while it is on");
                Check(e.quality >= 0 && e.quality <= 100, "quality is 0..100");
                // With the 100 Hz margin, this accepts 200 to 2800 Hz.
                Check(e.frequency >= band.lowHz - 100 && e.frequency <= band.highHz + 100,
                      "a bank receiver stays near the band it searches");
                break;
            case psk31::Event::Kind::SignalGone:
                Check(band.enabled && e.receiver != 0, "signals are the bank's, and only while it is on");
                break;
            case psk31::Event::Kind::DataReady:
                Check(e.quality >= 0 && e.quality <= 100, "quality is 0..100");
                Check(e.frequency >= psk31::kLowestCarrierHz && e.frequency <= psk31::kHighestCarrierHz,
                      "the frequency is inside the band the receiver can be tuned to");
                break;
            case psk31::Event::Kind::Status:
                Check(false, "no transmit status while only receiving");
                break;
            case psk31::Event::Kind::Sent:
                Check(false, "nothing sent while only receiving");
                break;
            case psk31::Event::Kind::Imd:
                break;
            case psk31::Event::Kind::LineBroken:
                Check(e.reason == psk31::LineBreak::SquelchClosed
                          || e.reason == psk31::LineBreak::SignalStopped
                          || e.reason == psk31::LineBreak::Retuned,
                      "the receiver breaks a line for what it hears; the audio never stopped");
                break;
        }
    }
    return 0;
}
