// A clean signal must come out letter for letter, whatever it carries and
// wherever it sits inside the AFC range. APRS traffic is the case that
// matters: callsigns, digits, padded addressees and base-91 bytes turn the
// phase in patterns prose never does, and once fooled the AFC into moving
// off a perfectly good QPSK31 signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "modem_harness.h"
#include "simulation/aprs_traffic.h"

namespace psk31::testing {
namespace {

// The gateway's framing of a transmission: carriage return, preamble text,
// carriage return, then the packets.
const std::string kFraming = "\rAPRS TEST\r";

std::string aprsText(uint64_t seed, int packets)
{
    std::string text;
    for (const std::string& packet : sim::aprsPackets(seed, packets))
        text += packet + "\r";
    return text;
}

// Lines of random bytes: every value from 0 to 255 shows up.
std::string randomBytes(uint64_t seed, int length)
{
    std::string text;
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 7;
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        text.push_back(static_cast<char>(i < 256 ? i : static_cast<int>(x & 0xFF)));
    }
    return text + "\r";
}

struct Case {
    Mode mode;
    int carrierHz;
    int afcLimitHz;
    double offsetHz;
    bool framed;
};

std::string describe(const Case& c)
{
    return std::string(c.mode == Mode::Bpsk      ? "BPSK31"
                       : c.mode == Mode::QpskUsb ? "QPSK31 USB"
                                                 : "QPSK31 LSB")
           + " at " + std::to_string(c.carrierHz) + " Hz, AFC " + std::to_string(c.afcLimitHz)
           + " Hz, offset " + std::to_string(c.offsetHz)
           + (c.framed ? " Hz, framed" : " Hz, straight after the idle");
}

// What the receiver printed must be the text sent, but for a stray
// character or two in front that BPSK31 makes of a signal's first moments
// out of digital silence (harmless ahead of the framing's line break, which
// is what it is for).
void expectExactCopy(const std::string& sent, const std::string& got, const std::string& what)
{
    const std::size_t stray = got.size() - std::min(got.size(), sent.size());
    if (stray <= 2 && got.compare(stray, std::string::npos, sent) == 0
        && got.find('\r') >= std::min<std::size_t>(stray, got.size()))
        return;
    ADD_FAILURE() << what << "\nsent: " << sent << "\n got: " << got;
}

std::string receiveClean(const std::string& text, const Case& c)
{
    const std::vector<int16_t> keyed = sim::transmit(text, {c.mode, c.carrierHz});
    sim::ChannelConfig channel;
    channel.offsetHz = c.offsetHz;
    const sim::ChannelOutput air = sim::throughChannel(keyed, channel, 0.5, 0.5);
    return sim::receive(air.samples, {c.mode, c.carrierHz, c.afcLimitHz, 0});
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    const Mode modes[] = {Mode::Bpsk, Mode::QpskUsb, Mode::QpskLsb};
    // Set frequency, AFC limit, the signal's offset as a share of the limit
    // (the signal itself between 300 and 2700 Hz).
    const struct {
        int carrier, limit;
        double share;
    } tunings[] = {{1000, 50, 0.0}, {1500, 0, 0.0},     {340, 50, -0.8}, {2610, 100, 0.9},
                   {1200, 25, 0.5}, {2000, 100, -0.45}, {700, 50, 0.31}};
    int n = 0;
    for (Mode mode : modes)
        for (const auto& t : tunings)
            out.push_back({mode, t.carrier, t.limit, t.share * t.limit, (n++ % 2) == 0});
    return out;
}

TEST(CleanCopy, AprsTrafficComesOutLetterForLetter)
{
    uint64_t seed = 1;
    for (const Case& c : cases()) {
        const std::string packets = aprsText(seed++, 12);
        const std::string sent = (c.framed ? kFraming : "") + packets;
        expectExactCopy(sent, receiveClean(sent, c), describe(c));
    }
}

TEST(CleanCopy, EveryByteValueComesOutLetterForLetter)
{
    uint64_t seed = 100;
    for (const Case& c : cases()) {
        if (c.carrierHz != 1000 && c.carrierHz != 2610 && c.carrierHz != 340)
            continue;
        const std::string sent = (c.framed ? kFraming : "") + randomBytes(seed++, 400);
        expectExactCopy(sent, receiveClean(sent, c), describe(c));
    }
}

}  // namespace
}  // namespace psk31::testing
