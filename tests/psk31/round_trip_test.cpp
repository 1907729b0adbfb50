// Our transmitter into our receiver, through white noise: every mode.
#include <gtest/gtest.h>

#include "modem_harness.h"

namespace psk31::testing {
namespace {

const std::string kText = "G4ABC-9>APRS,WIDE2-1:!5130.00N/00010.00W-PHG2360 test 73 {|}~";

struct Case {
    const char* name;
    Mode mode;
    double snrDb;  // 99 = no noise
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, DecodesExactly) {
    const Case c = GetParam();
    std::vector<int16_t> audio = transmit(kText, c.mode, 1300);
    if (c.snrDb < 90) audio = addNoise(audio, c.snrDb, 7);
    EXPECT_EQ(receive(audio, c.mode, 1300).text, kText);
}

// Noisy cases sit a few dB above where about 1 % of characters go wrong.
INSTANTIATE_TEST_SUITE_P(Modes, RoundTrip,
                         ::testing::Values(Case{"BpskClean", Mode::Bpsk, 99},
                                           Case{"QpskUsbClean", Mode::QpskUsb, 99},
                                           Case{"QpskLsbClean", Mode::QpskLsb, 99},
                                           Case{"BpskMinus9dB", Mode::Bpsk, -9},
                                           Case{"QpskUsbMinus9dB", Mode::QpskUsb, -9},
                                           Case{"QpskLsbMinus9dB", Mode::QpskLsb, -9}),
                         [](const auto& p) { return std::string(p.param.name); });

// The sideband sense matters: a QPSK31 signal read with the other sense is garbage.
TEST(RoundTrip, WrongSidebandDoesNotDecode) {
    const std::vector<int16_t> audio = transmit(kText, Mode::QpskUsb, 1300);
    EXPECT_GT(characterErrorRate(kText, receive(audio, Mode::QpskLsb, 1300).text), 0.5);
}

}  // namespace
}  // namespace psk31::testing
