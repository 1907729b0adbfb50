// The receiver bank on real modulated audio: several stations on one
// recording (the simulation's transmitters, noise), each found and decoded
// by a receiver of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "psk31/engine.h"
#include "simulation/band_recording.h"

namespace psk31 {
namespace {

struct Heard {
    Event event;
    std::size_t at = 0;  // samples fed when it was polled
};

struct BandRun {
    std::vector<Heard> events;
    // Per bank receiver: its text and where its characters were decoded.
    std::map<uint32_t, std::string> text;
    std::map<uint32_t, int> frequency;

    std::vector<Heard> of(uint32_t receiver) const
    {
        std::vector<Heard> out;
        for (const Heard& h : events)
            if (h.event.receiver == receiver)
                out.push_back(h);
        return out;
    }
    // The bank receiver whose text holds `line`; 0 if none.
    std::vector<uint32_t> receiversWith(const std::string& line) const
    {
        std::vector<uint32_t> out;
        for (const auto& [r, t] : text)
            if (t.find(line) != std::string::npos)
                out.push_back(r);
        return out;
    }
};

// `stopAt` > 0: the bank is turned off there, the run goes on to the end.
BandRun receive(const std::vector<int16_t>& audio, Mode mode, bool withBank = true, std::size_t stopAt = 0,
                int mainHz = 1000)
{
    Engine engine;
    engine.setRxMode(mode);
    engine.setRxFrequency(mainHz);
    engine.setSquelch(25, 0);
    if (withBank)
        engine.setBand(BandSettings{});
    BandRun run;
    std::size_t at = 0;
    auto drain = [&] {
        Event e;
        while (engine.pollEvent(e)) {
            run.events.push_back({e, at});
            if (e.kind == Event::Kind::Character && e.receiver != 0) {
                run.text[e.receiver].push_back(static_cast<char>(e.code));
                run.frequency[e.receiver] = e.frequency;
            }
        }
    };
    constexpr std::size_t kBlock = 1024;
    bool stopped = false;
    for (; at < audio.size(); at += kBlock) {
        if (stopAt && !stopped && at >= stopAt) {
            engine.setBand(BandSettings{false});
            stopped = true;
        }
        engine.processRx(audio.data() + at, std::min(kBlock, audio.size() - at));
        drain();
    }
    engine.flushRx();
    engine.processRx(nullptr, 0);
    drain();
    return run;
}

sim::BandStation station(int hz, double startSeconds, const std::string& line, double levelDb = 0,
                         double imdDb = 0)
{
    sim::BandStation s;
    s.frequencyHz = hz;
    s.startSeconds = startSeconds;
    s.levelDb = levelDb;
    s.imdDb = imdDb;
    s.text = "\r" + line + "\r";
    return s;
}

std::vector<int16_t> record(const std::vector<sim::BandStation>& stations, Mode mode, double snrDb,
                            uint64_t seed = 7)
{
    sim::BandConfig config;
    config.mode = mode;
    config.snrDb = snrDb;
    config.tailSeconds = 9.0;  // long enough for the receivers to be retired
    config.seed = seed;
    return sim::bandRecording(stations, config).audio.samples;
}

const char* const kLines[] = {"N0CALL>APRS:!4903.50N/07201.75W-first", "K1ABC-9>APRS:>second station here",
                              "VE3XYZ>APRS::N0CALL   :third{12", "G4QRP>APRS:>fourth on the band"};

// Signal before a receiver's first character, at least once a second while
// it is active, SignalGone last (after its LineBroken), nothing after.
void expectSignalOrder(const BandRun& run, uint32_t receiver)
{
    const std::vector<Heard> own = run.of(receiver);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front().event.kind, Event::Kind::Signal) << "receiver " << receiver;
    ASSERT_EQ(own.back().event.kind, Event::Kind::SignalGone) << "receiver " << receiver;
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(own[own.size() - 2].event.kind, Event::Kind::LineBroken) << "receiver " << receiver;
    std::size_t lastSignal = own.front().at;
    for (const Heard& h : own) {
        if (h.event.kind != Event::Kind::Signal)
            continue;
        EXPECT_LE(h.at - lastSignal, static_cast<std::size_t>(kSampleRate + 1024)) << "receiver " << receiver;
        lastSignal = h.at;
    }
}

TEST(ReceiverBank, DecodesEveryStationWithAReceiverOfItsOwn)
{
    // Two of them 60 Hz apart, overlapping in time, one 6 dB down.
    const std::vector<sim::BandStation> stations
        = {station(700, 0.5, kLines[0]), station(1500, 2.0, kLines[1], -6), station(1560, 1.0, kLines[2]),
           station(2300, 3.0, kLines[3])};
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        SCOPED_TRACE(mode == Mode::Bpsk ? "BPSK31" : "QPSK31");
        const BandRun run = receive(record(stations, mode, -6.0), mode);
        std::set<uint32_t> used;
        for (std::size_t s = 0; s < stations.size(); ++s) {
            SCOPED_TRACE(kLines[s]);
            const std::vector<uint32_t> with = run.receiversWith(std::string(kLines[s]) + "\r");
            ASSERT_EQ(with.size(), 1u) << "one receiver, and only one, prints each station's line";
            EXPECT_NEAR(run.frequency.at(with[0]), stations[s].frequencyHz, 3);
            EXPECT_TRUE(used.insert(with[0]).second) << "two stations on one receiver";
            expectSignalOrder(run, with[0]);
        }
        // Every receiver the bank started was retired by the end (a quiet
        // spell after the last station), and none prints another's text.
        std::set<uint32_t> started, gone;
        for (const Heard& h : run.events) {
            if (h.event.kind == Event::Kind::Signal)
                started.insert(h.event.receiver);
            if (h.event.kind == Event::Kind::SignalGone)
                gone.insert(h.event.receiver);
        }
        EXPECT_EQ(started, gone);
        EXPECT_LE(started.size(), 6u);
    }
}

TEST(ReceiverBank, NeverGivesANumberTwice)
{
    // One station, quiet long enough for its receiver to go, then again on
    // the same frequency; and a third transmission there.
    const std::vector<sim::BandStation> stations
        = {station(1200, 0.5, kLines[0]), station(1200, 25.0, kLines[1]), station(1200, 50.0, kLines[2])};
    const BandRun run = receive(record(stations, Mode::Bpsk, -3.0), Mode::Bpsk);
    std::vector<uint32_t> order;  // receivers in the order they first spoke
    std::set<uint32_t> gone;
    for (const Heard& h : run.events) {
        const uint32_t r = h.event.receiver;
        if (r == 0)
            continue;
        EXPECT_FALSE(gone.count(r)) << "receiver " << r << " spoke after its SignalGone";
        if (h.event.kind == Event::Kind::SignalGone)
            gone.insert(r);
        if (std::find(order.begin(), order.end(), r) == order.end())
            order.push_back(r);
    }
    std::vector<uint32_t> printers;
    for (const char* line : {kLines[0], kLines[1], kLines[2]}) {
        const std::vector<uint32_t> with = run.receiversWith(std::string(line) + "\r");
        ASSERT_EQ(with.size(), 1u) << line;
        printers.push_back(with[0]);
    }
    EXPECT_LT(printers[0], printers[1]);
    EXPECT_LT(printers[1], printers[2]);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "numbers are handed out in order";
    EXPECT_EQ(order.front(), 1u);
}

TEST(ReceiverBank, AStrongStationsDistortionStartsNoPrintingReceiver)
{
    // A local station 50 dB over the noise in 3000 Hz with products 20 dB
    // under its tones (an overdriven transmitter): its sidebands and their
    // ripples stand far over the noise, near it and across the band. A
    // station 30 dB weaker is a station all the same.
    const std::string longer = std::string(kLines[0]) + " with a longer comment to keep it on the air";
    const std::vector<sim::BandStation> stations
        = {station(1500, 0.5, longer, 0, -20), station(2300, 1.0, kLines[1], -30)};
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        SCOPED_TRACE(mode == Mode::Bpsk ? "BPSK31" : "QPSK31");
        const BandRun run = receive(record(stations, mode, 50.0), mode);
        ASSERT_EQ(run.receiversWith(longer + "\r").size(), 1u);
        ASSERT_EQ(run.receiversWith(std::string(kLines[1]) + "\r").size(), 1u);
        for (const auto& [receiver, text] : run.text) {
            const int hz = run.frequency.at(receiver);
            EXPECT_TRUE(std::abs(hz - 1500) <= 5 || std::abs(hz - 2300) <= 5)
                << "receiver " << receiver << " at " << hz << " Hz printed: " << text;
        }
    }
}

TEST(ReceiverBank, TurnedOffRetiresEveryReceiver)
{
    const std::vector<sim::BandStation> stations
        = {station(800, 0.5, kLines[0]), station(1600, 0.5, kLines[1])};
    const std::vector<int16_t> audio = record(stations, Mode::Bpsk, -3.0);
    const std::size_t off = 5 * kSampleRate;  // both mid-line
    const BandRun run = receive(audio, Mode::Bpsk, true, off);
    std::set<uint32_t> started;
    for (const Heard& h : run.events)
        if (h.event.kind == Event::Kind::Signal)
            started.insert(h.event.receiver);
    EXPECT_GE(started.size(), 2u);
    for (uint32_t r : started) {
        SCOPED_TRACE(r);
        expectSignalOrder(run, r);
        EXPECT_LT(run.of(r).back().at, off + 2048) << "retired as the bank was turned off";
    }
    for (const Heard& h : run.events) {
        EXPECT_TRUE(h.at <= off + 2048 || h.event.receiver == 0) << "the bank spoke after it was turned off";
    }
}

TEST(ReceiverBank, PrintsNothingWhileTransmitting)
{
    const std::vector<sim::BandStation> stations
        = {station(800, 0.5, kLines[0]), station(1600, 0.5, kLines[1])};
    const std::vector<int16_t> audio = record(stations, Mode::Bpsk, -3.0);
    Engine engine;
    engine.setSquelch(25, 0);
    engine.setBand(BandSettings{});
    std::vector<int16_t> tx(1024);
    std::set<uint32_t> started, gone;
    bool keyed = false;
    for (std::size_t at = 0; at < audio.size(); at += tx.size()) {
        if (!keyed && at >= 6 * kSampleRate) {  // both stations mid-line, their receivers printing
            ASSERT_GE(started.size(), 2u);
            engine.startTx(Mode::Bpsk);
            engine.sendText("CQ CQ CQ de G4ABC G4ABC G4ABC pse k");
            keyed = true;
        }
        engine.processRx(audio.data() + at, std::min(tx.size(), audio.size() - at));
        if (keyed)
            engine.produceTx(tx.data(), tx.size());
        Event e;
        while (engine.pollEvent(e)) {
            if (e.receiver == 0)
                continue;
            if (e.kind == Event::Kind::Signal && !keyed)
                started.insert(e.receiver);
            if (e.kind == Event::Kind::SignalGone)
                gone.insert(e.receiver);
            EXPECT_FALSE(keyed && e.kind == Event::Kind::Character)
                << "receiver " << e.receiver << " while transmitting";
        }
    }
    EXPECT_EQ(started, gone) << "every receiver retired as the transmission began";
}

// The bank changes nothing the main receiver says: its events with the
// bank on are those without it, one for one.
TEST(ReceiverBank, LeavesTheMainReceiverAlone)
{
    const std::vector<sim::BandStation> stations
        = {station(1000, 0.5, kLines[0]), station(1060, 1.5, kLines[1]), station(2000, 0.0, kLines[2])};
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        const std::vector<int16_t> audio = record(stations, mode, -6.0);
        auto mainOnly = [](const BandRun& run) {
            std::vector<Heard> out = run.of(0);
            for (const Heard& h : out) {
                EXPECT_NE(h.event.kind, Event::Kind::Signal);
                EXPECT_NE(h.event.kind, Event::Kind::SignalGone);
            }
            return out;
        };
        const std::vector<Heard> with = mainOnly(receive(audio, mode, true));
        const std::vector<Heard> without = mainOnly(receive(audio, mode, false));
        ASSERT_EQ(with.size(), without.size());
        std::string text;
        for (std::size_t i = 0; i < with.size(); ++i) {
            const Event& a = with[i].event;
            const Event& b = without[i].event;
            ASSERT_EQ(a.kind, b.kind) << i;
            EXPECT_EQ(a.code, b.code) << i;
            EXPECT_EQ(a.frequency, b.frequency) << i;
            EXPECT_EQ(a.quality, b.quality) << i;
            EXPECT_EQ(a.reason, b.reason) << i;
            EXPECT_EQ(with[i].at, without[i].at) << i;
            if (a.kind == Event::Kind::Character)
                text.push_back(static_cast<char>(a.code));
        }
        EXPECT_NE(text.find(std::string(kLines[0]) + "\r"), std::string::npos);
    }
}

}  // namespace
}  // namespace psk31
