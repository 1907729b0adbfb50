// Our transmitter into our receiver, through white noise: every mode.
#include <gtest/gtest.h>

#include "modem_harness.h"
#include "simulation/aprs_traffic.h"

namespace psk31::testing {
namespace {

const std::string kText = "G4ABC-9>APRS,WIDE2-1:!5130.00N/00010.00W-PHG2360 test 73 {|}~";

struct Case {
    const char* name;
    Mode mode;
    double snrDb;  // 99 = no noise
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

// The line is framed as the gateway frames a packet. A clean signal comes
// out exactly as sent; in noise, with the squelch open, the noise before and
// after the transmission may print a stray character (at -9 dB on a third
// of the recordings in BPSK31, one in ten in QPSK31), but the line itself
// must arrive exactly.
TEST_P(RoundTrip, DecodesExactly)
{
    const Case c = GetParam();
    const std::string line = "\r" + kText + "\r";
    std::vector<int16_t> audio = transmit(line, c.mode, 1300);
    if (c.snrDb > 90) {
        EXPECT_EQ(receive(audio, c.mode, 1300).text, line);
        return;
    }
    const std::string got = receive(addNoise(audio, c.snrDb, 7), c.mode, 1300).text;
    EXPECT_NE(got.find(line), std::string::npos) << got;
}

// Noisy cases sit a few dB above where about 1 % of characters go wrong.
INSTANTIATE_TEST_SUITE_P(
    Modes, RoundTrip,
    ::testing::Values(Case{"BpskClean", Mode::Bpsk, 99}, Case{"QpskUsbClean", Mode::QpskUsb, 99},
                      Case{"QpskLsbClean", Mode::QpskLsb, 99}, Case{"BpskMinus9dB", Mode::Bpsk, -9},
                      Case{"QpskUsbMinus9dB", Mode::QpskUsb, -9}, Case{"QpskLsbMinus9dB", Mode::QpskLsb, -9}),
    [](const auto& p) { return std::string(p.param.name); });

// On a fast-fading channel (CCIR poor: 1 Hz Doppler spread) the carrier's
// phase cannot be followed through the fades; the decoder must then go by
// each symbol's turn from the last, or a quarter of the text is lost.
struct FadingCase {
    Mode mode;
    double worstCer;  // the phase-tracking decoder alone: 9 % BPSK31, 13 % QPSK31
};

class OnFadingChannel : public ::testing::TestWithParam<FadingCase> {};

TEST_P(OnFadingChannel, MostOfTheTextGetsThrough)
{
    const std::string text
        = "Good evening and thanks for the call. Your signal is steady here in the valley, with "
          "a little flutter on the peaks. The rig is a small transceiver running 25 watts into an "
          "end-fed wire between the chimney and an apple tree. The weather is cold and clear, "
          "and the band has been open to the south most of the afternoon. Over to you, 73.";
    const FadingCase c = GetParam();
    const std::vector<int16_t> audio = throughFading(transmit(text, c.mode, 1500), sim::kCcirPoor, 4, 7);
    const Decoded got = receive(audio, c.mode, 1500, 50);
    EXPECT_LE(characterErrorRate(text, got.text), c.worstCer) << got.text;
}

INSTANTIATE_TEST_SUITE_P(Modes, OnFadingChannel,
                         ::testing::Values(FadingCase{Mode::Bpsk, 0.075}, FadingCase{Mode::QpskUsb, 0.05}),
                         [](const auto& p) {
                             return std::string(p.param.mode == Mode::Bpsk ? "Bpsk" : "QpskUsb");
                         });

// On a slowly fading channel (CCIR good: 0.1 Hz Doppler spread, 0.5 ms) the
// absolute phase holds through most of each fade, and BPSK31 scores it as
// well as the turns: 30 APRS packets, four recordings at -4 dB, 4.2 % CER;
// by the turns alone 5.2 %.
TEST(OnSlowFading, BpskScoresTheAbsolutePhaseToo)
{
    std::string packets;
    for (const std::string& p : sim::aprsPackets(5, 30))
        packets += p + "\r";
    const std::vector<int16_t> sent = transmit(packets, Mode::Bpsk, 1500);
    std::size_t errors = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::string got = receive(throughFading(sent, sim::kCcirGood, -4, seed), Mode::Bpsk, 1500).text;
        errors += sim::editDistance(packets, got);
    }
    EXPECT_LE(static_cast<double>(errors) / (4.0 * packets.size()), 0.046);
}

// The sideband sense matters: a QPSK31 signal read with the other sense is garbage.
TEST(RoundTrip, WrongSidebandDoesNotDecode)
{
    const std::vector<int16_t> audio = transmit(kText, Mode::QpskUsb, 1300);
    EXPECT_GT(characterErrorRate(kText, receive(audio, Mode::QpskLsb, 1300).text), 0.5);
}

}  // namespace
}  // namespace psk31::testing
