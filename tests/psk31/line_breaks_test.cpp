// Where the received text breaks off (LineBroken), heard on real modulated
// audio: a line a station did not end is never completed, neither by the
// noise after it nor by the next station's text, while a station idling
// with its carrier on, or fading, keeps its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modem_harness.h"
#include "simulation/aprs_traffic.h"

namespace psk31::testing {
namespace {

// What a gateway puts ahead of its packets.
const std::string kFraming = "\rAPRS TEST\r";
const std::string kCutPacket = "N9RX>APRS:>this packet is cut off before its end, and its end never comes";
const std::string kWholePacket = "N0RX>APRS:>next whole packet";

// The lines the events complete: the characters up to each carriage
// return, less whatever came before a LineBroken.
std::vector<std::string> completeLines(const std::vector<Event>& events)
{
    std::vector<std::string> lines;
    std::string line;
    for (const Event& e : events) {
        if (e.kind == Event::Kind::LineBroken)
            line.clear();
        if (e.kind != Event::Kind::Character)
            continue;
        if (e.code == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(e.code));
        }
    }
    return lines;
}

bool anyLineHolds(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The whole packet came as a line of its own (as the decoder copied it: at
// the weaker levels a character may be misread).
bool wholePacketAlone(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return characterErrorRate(kWholePacket, l) <= 0.1; });
}

std::string shown(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "[" + l + "]";
    return out;
}

// `seconds` of silence (noise once addNoise() has been over it).
void appendSilence(std::vector<int16_t>& audio, double seconds)
{
    audio.insert(audio.end(), static_cast<std::size_t>(seconds * kSampleRate), 0);
}

// The cut packet's transmission, up to `fraction` of its samples: the
// station faded out or the receiver lost it there, mid-line.
void appendCut(std::vector<int16_t>& audio, Mode mode, double fraction)
{
    const std::vector<int16_t> over = transmit(kFraming + kCutPacket + "\r", mode, 1500);
    audio.insert(audio.end(), over.begin(),
                 over.begin() + static_cast<std::ptrdiff_t>(over.size() * fraction));
}

void appendWhole(std::vector<int16_t>& audio, Mode mode)
{
    const std::vector<int16_t> over = transmit(kFraming + kWholePacket + "\r", mode, 1500);
    audio.insert(audio.end(), over.begin(), over.end());
}

struct Heard {
    const char* name;
    Mode mode;
    double snrDb;
};

const Heard kHeard[] = {
    {"Bpsk20dB", Mode::Bpsk, 20},    {"Bpsk0dB", Mode::Bpsk, 0},    {"BpskMinus10dB", Mode::Bpsk, -10},
    {"Qpsk20dB", Mode::QpskUsb, 20}, {"Qpsk0dB", Mode::QpskUsb, 0}, {"QpskMinus10dB", Mode::QpskUsb, -10},
};

class CutOffPacket : public ::testing::TestWithParam<Heard> {};

// A station's packet cut off mid-line, 30 s of band noise, another station's
// whole packet: the clients got the two joined, under the first callsign.
// (What the decoder makes of the noise in the second just after the cut still
// passes the squelch, and a carriage return among it can end the cut text;
// that case is not caught here, only that nothing of it reaches the next
// station's line.)
TEST_P(CutOffPacket, IsNotJoinedToTheNextStationsPacket)
{
    const Heard h = GetParam();
    std::vector<int16_t> keyed;
    appendSilence(keyed, 3);  // the gateway has been listening
    appendCut(keyed, h.mode, 0.6);
    appendSilence(keyed, 30);
    appendWhole(keyed, h.mode);
    appendSilence(keyed, 3);
    const std::vector<std::string> lines
        = completeLines(receive(addNoise(keyed, h.snrDb, 11), h.mode, 1500, 50, 25).events);
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("N9RX") != std::string::npos && l.find("N0RX") != std::string::npos;
    })) << shown(lines);
    EXPECT_TRUE(wholePacketAlone(lines)) << shown(lines);
}

// The sound card stopped mid-packet (the watchdog restarts it): whatever the
// receiver held is released, then the line is broken. The first packet after
// the restart arrives whole and alone.
TEST_P(CutOffPacket, IsDroppedWhenTheAudioStops)
{
    const Heard h = GetParam();
    std::vector<int16_t> before;
    appendSilence(before, 3);
    appendCut(before, h.mode, 0.6);
    std::vector<int16_t> after;
    appendSilence(after, 3);  // the card is back; the next station calls
    appendWhole(after, h.mode);
    appendSilence(after, 3);
    const std::vector<int16_t> heardBefore = addNoise(before, h.snrDb, 21);
    const std::vector<int16_t> heardAfter = addNoise(after, h.snrDb, 22);

    Engine engine;
    engine.setRxMode(h.mode);
    engine.setRxFrequency(1500);
    engine.setSquelch(25, 0);
    std::vector<Event> events;
    auto feed = [&](const std::vector<int16_t>& audio) {
        for (std::size_t at = 0; at < audio.size(); at += 1000) {
            engine.processRx(audio.data() + at, std::min<std::size_t>(1000, audio.size() - at));
            for (Event e; engine.pollEvent(e);)
                events.push_back(e);
        }
    };
    feed(heardBefore);
    engine.audioStopped();  // the card stalled; no audio for a while, then a new stream
    feed(heardAfter);
    const std::vector<std::string> lines = completeLines(events);
    EXPECT_FALSE(anyLineHolds(lines, "N9RX")) << shown(lines);
    EXPECT_TRUE(wholePacketAlone(lines)) << shown(lines);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const Event& e) {
        return e.kind == Event::Kind::LineBroken && e.reason == LineBreak::AudioStopped;
    }));
}

// The next station calls within a second of the cut, a few tens of hertz
// away: too soon for the squelch to close, and its leading carriage return
// completed the cut packet (or its text joined it). The AFC jumps onto it
// and decodes its first seconds again: the line breaks there.
TEST(CutOffPacketThenAStationElsewhere, IsNotCompletedByItsText)
{
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        for (double gapSeconds : {0.2, 0.5}) {
            for (int awayHz : {25, -35}) {
                std::vector<int16_t> keyed;
                appendSilence(keyed, 3);
                appendCut(keyed, mode, 0.6);
                appendSilence(keyed, gapSeconds);
                const std::vector<int16_t> next
                    = transmit(kFraming + kWholePacket + "\r", mode, 1500 + awayHz);
                keyed.insert(keyed.end(), next.begin(), next.end());
                appendSilence(keyed, 3);
                const std::vector<std::string> lines
                    = completeLines(receive(addNoise(keyed, 10, 11), mode, 1500, 50, 25).events);
                EXPECT_FALSE(anyLineHolds(lines, "N9RX"))
                    << "mode " << static_cast<int>(mode) << ", " << gapSeconds << " s, " << awayHz
                    << " Hz away: " << shown(lines);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, CutOffPacket, ::testing::ValuesIn(kHeard),
                         [](const auto& p) { return std::string(p.param.name); });

// The operator retunes (or changes the mode) while a packet is coming in:
// what the receiver hears at the new setting does not go on from it.
TEST(ARetune, DropsThePacketComingIn)
{
    const struct {
        const char* name;
        int hz;
        Mode mode;
    } retunes[] = {{"another frequency", 1800, Mode::Bpsk}, {"another mode", 1500, Mode::QpskUsb}};
    for (const auto& r : retunes) {
        SCOPED_TRACE(r.name);
        std::vector<int16_t> before;
        appendSilence(before, 3);
        appendCut(before, Mode::Bpsk, 0.6);
        std::vector<int16_t> after;
        appendSilence(after, 3);
        const std::vector<int16_t> next = transmit(kFraming + kWholePacket + "\r", r.mode, r.hz);
        after.insert(after.end(), next.begin(), next.end());
        appendSilence(after, 3);

        Engine engine;
        engine.setRxFrequency(1500);
        engine.setSquelch(25, 0);
        std::vector<Event> events;
        auto feed = [&](const std::vector<int16_t>& audio) {
            for (std::size_t at = 0; at < audio.size(); at += 1000) {
                engine.processRx(audio.data() + at, std::min<std::size_t>(1000, audio.size() - at));
                for (Event e; engine.pollEvent(e);)
                    events.push_back(e);
            }
        };
        feed(addNoise(before, 10, 31));
        engine.setRxFrequency(r.hz);
        engine.setRxMode(r.mode);
        feed(addNoise(after, 10, 32));
        const std::vector<std::string> lines = completeLines(events);
        EXPECT_FALSE(anyLineHolds(lines, "N9RX")) << shown(lines);
        EXPECT_TRUE(wholePacketAlone(lines)) << shown(lines);
    }
}

// A station typing by hand: each piece of text as it is typed, then
// `idleSeconds` with the carrier on and nothing to send, in one over.
std::vector<int16_t> typedByHand(const std::vector<std::string>& pieces, double idleSeconds, Mode mode)
{
    Engine tx;
    tx.setTxFrequency(1500);
    tx.startTx(mode);
    std::vector<int16_t> out;
    std::vector<int16_t> block(1000);
    auto produce = [&] {
        if (tx.produceTx(block.data(), block.size()))
            out.insert(out.end(), block.begin(), block.end());
    };
    for (const std::string& piece : pieces) {
        tx.sendText(piece);
        do
            produce();
        while (tx.txBitsWaiting() > 0);
        for (double t = 0; t < idleSeconds; t += double(block.size()) / kSampleRate)
            produce();
    }
    tx.sendControl(TxControl::EndAfterQueued);
    for (bool over = false; !over;) {
        produce();
        for (Event e; tx.pollEvent(e);)
            over = over || e.transmissionOver();
    }
    return out;
}

// Idle is no end: the carrier stays on while the operator thinks, and the
// line goes on when the typing does.
TEST(TypedByHand, LongIdlePausesKeepTheLine)
{
    const std::vector<std::string> pieces = {"\rN9RX>APRS:>typed ", "by hand, ", "with long pauses\r"};
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        for (double snr : {10.0, -8.0}) {
            std::vector<int16_t> keyed;
            appendSilence(keyed, 3);
            const std::vector<int16_t> over = typedByHand(pieces, 12, mode);
            keyed.insert(keyed.end(), over.begin(), over.end());
            appendSilence(keyed, 3);
            const std::vector<std::string> lines
                = completeLines(receive(addNoise(keyed, snr, 5), mode, 1500, 50, 25).events);
            EXPECT_TRUE(anyLineHolds(lines, "N9RX>APRS:>typed by hand, with long pauses"))
                << "mode " << static_cast<int>(mode) << " at " << snr << " dB: " << shown(lines);
        }
    }
}

// On fading channels the text breaks off only where the signal is really
// gone: every packet the decoder copies is still a whole line. (A noise
// level taken from a fading signal's own SNR reading cost half the packets
// QPSK31 copied on CCIR moderate.)
TEST(Fading, EveryPacketTheDecoderCopiesIsStillAWholeLine)
{
    const std::vector<std::string> packets = sim::aprsPackets(7, 16);
    std::string text = kFraming;
    for (const std::string& p : packets)
        text += p + "\r";
    struct Channel {
        sim::FadingProfile fading;
        double snrDb;
    };
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        const std::vector<int16_t> over = transmit(text, mode, 1500);
        for (Channel c :
             {Channel{sim::kCcirGood, 4}, Channel{sim::kCcirModerate, 4}, Channel{sim::kCcirPoor, 6}}) {
            for (uint64_t seed = 1; seed <= 2; ++seed) {
                std::vector<int16_t> keyed(3 * kSampleRate, 0);
                keyed.insert(keyed.end(), over.begin(), over.end());
                appendSilence(keyed, 3);
                const Decoded got
                    = receive(throughFading(keyed, c.fading, c.snrDb, seed), mode, 1500, 50, 25);
                const std::vector<std::string> lines = completeLines(got.events);
                for (const std::string& p : packets) {
                    if (got.text.find("\r" + p + "\r") == std::string::npos)
                        continue;  // not copied
                    EXPECT_TRUE(std::find(lines.begin(), lines.end(), p) != lines.end())
                        << "mode " << static_cast<int>(mode) << ", fading " << c.fading.spreadHz
                        << " Hz, seed " << seed << ": " << p;
                }
            }
        }
    }
}

}  // namespace
}  // namespace psk31::testing
