// Recordings of another station's transmitter: our receiver must read them
// exactly, which pins down the Varicode, the QPSK31 code and its phase sense.
#include <gtest/gtest.h>

#include "modem_harness.h"

namespace psk31::testing {
namespace {

struct Recording {
    const char* name;
    Mode mode;
    int hz;
};

class ReferenceRecording : public ::testing::TestWithParam<Recording> {};

TEST_P(ReferenceRecording, DecodesExactly)
{
    const Recording r = GetParam();
    const std::string base = std::string(SONVALE_TESTDATA_DIR) + "/psk31/" + r.name;
    const std::vector<int16_t> audio = readWav(base + ".wav");
    ASSERT_FALSE(audio.empty());
    const Decoded got = receive(audio, r.mode, r.hz);
    EXPECT_EQ(got.text, readText(base + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Psk31, ReferenceRecording,
                         ::testing::Values(Recording{"fldigi-bpsk31-1000hz", Mode::Bpsk, 1000},
                                           Recording{"fldigi-qpsk31-usb-1500hz", Mode::QpskUsb, 1500}),
                         [](const auto& p) {
                             return std::string(p.param.mode == Mode::Bpsk ? "Bpsk" : "QpskUsb");
                         });

}  // namespace
}  // namespace psk31::testing
