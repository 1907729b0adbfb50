// Receiver behaviour around the decoding itself: AFC and squelch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "modem_harness.h"
#include "simulation/aprs_traffic.h"
#include "simulation/channel.h"

namespace psk31::testing {
namespace {

const std::string kText = "CQ CQ DE G4ABC G4ABC K";

struct AfcCase {
    const char* name;
    Mode mode;
    int offsetHz;
    int limitHz;
    bool pulls;  // the carrier lies inside the limit
};

class Afc : public ::testing::TestWithParam<AfcCase> {};

// Inside the limit the receiver pulls onto the carrier and reports where it
// is; outside it stays within the limit of the set frequency and hears nothing.
TEST_P(Afc, PullsInsideTheLimitOnly)
{
    const AfcCase c = GetParam();
    const std::vector<int16_t> audio = addNoise(transmit(kText, c.mode, 1500 + c.offsetHz), 0, 3);
    const Decoded got = receive(audio, c.mode, 1500, c.limitHz);
    if (c.pulls) {
        // The search takes a second or two; what went by meanwhile is decoded
        // again at the new tuning, so hardly anything is lost.
        EXPECT_LE(characterErrorRate(kText, got.text), 0.1) << got.text;
        EXPECT_NEAR(got.lastFrequency, 1500 + c.offsetHz, 1);
    } else {
        EXPECT_LE(std::abs(got.lastFrequency - 1500), c.limitHz);
        EXPECT_GT(characterErrorRate(kText, got.text), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, Afc,
                         ::testing::Values(AfcCase{"BpskPlus35", Mode::Bpsk, 35, 50, true},
                                           AfcCase{"BpskMinus40", Mode::Bpsk, -40, 50, true},
                                           AfcCase{"QpskPlus30", Mode::QpskUsb, 30, 50, true},
                                           AfcCase{"BpskPlus90Outside", Mode::Bpsk, 90, 50, false},
                                           AfcCase{"BpskPlus30AfcOff", Mode::Bpsk, 30, 0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Tuned near an end of the band with an AFC limit wider than the way left,
// the AFC followed a carrier out of it: data notifications gave -12 Hz. It
// stays inside the band the receiver can be tuned to, at either end.
TEST(Afc, KeepsTheReceiverInsideTheBand)
{
    struct End {
        int tunedHz;
        double carrierOffsetHz;  // of the signal from where it is tuned
    };
    for (End end : {End{kLowestCarrierHz, -60}, End{kHighestCarrierHz, 60}}) {
        SCOPED_TRACE(end.tunedHz);
        sim::ChannelConfig channel;
        channel.snrDb = 10;
        channel.offsetHz = end.carrierOffsetHz;
        const std::vector<int16_t> audio = throughChannel(transmit(kText, Mode::Bpsk, end.tunedHz), channel);
        const Decoded got = receive(audio, Mode::Bpsk, end.tunedHz, 200);
        ASSERT_FALSE(got.frequencies.empty());
        const auto [lowest, highest] = std::minmax_element(got.frequencies.begin(), got.frequencies.end());
        EXPECT_GE(*lowest, kLowestCarrierHz);
        EXPECT_LE(*highest, kHighestCarrierHz);
    }
}

// The packets of `sent` the receiver's text holds whole, each at the end of
// a line of its own (what came before it on the line is noise the gateway drops).
int packetsCopied(const std::vector<std::string>& sent, const std::string& text)
{
    int copied = 0;
    for (const std::string& packet : sent) {
        for (std::size_t end = text.find('\n'), start = 0; end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() >= packet.size()
                && line.compare(line.size() - packet.size(), packet.size(), packet) == 0) {
                ++copied;
                break;
            }
        }
    }
    return copied;
}

// A receiver started a few hertz off a strong station, as a click on the
// waterfall leaves it, two packets in one over. BPSK31's phase reference
// follows a turn of 1.5 Hz at most; 2.5 to 3.5 Hz off it held together
// worse than on noise, so the loop hardly moved, while the quality, made by
// the squared power alone, read the station as held and kept the searches
// from jumping to it: half the packets came out garbled, at either AFC
// limit, where 2 Hz and 4 Hz off copied them all.
TEST(Afc, StartedAFewHertzOffCopiesEveryPacket)
{
    const std::vector<std::string> packets = {"G4CCC>APRS:>third at 160 s", "G4CCC>APRS:>again at 1600"};
    const std::string text = "\r\n" + packets[0] + "\r\n\r\n\r\n\r\n" + packets[1] + "\r\n";
    const std::vector<int16_t> silence(8000, 0);
    const struct {
        Mode mode;
        double offsetHz;
    } cases[] = {{Mode::Bpsk, -3.5}, {Mode::Bpsk, -3.0}, {Mode::Bpsk, -2.5},
                 {Mode::Bpsk, 2.5},  {Mode::Bpsk, 3.0},  {Mode::Bpsk, 3.5}};
    for (const auto& c : cases) {
        std::vector<int16_t> keyed = silence;
        const std::vector<int16_t> sent = transmit(text, c.mode, 1500);
        keyed.insert(keyed.end(), sent.begin(), sent.end());
        keyed.insert(keyed.end(), silence.begin(), silence.end());
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            sim::ChannelConfig channel;
            channel.snrDb = 15;
            channel.offsetHz = c.offsetHz;
            channel.carrierHz = 1500;
            channel.seed = seed;
            const std::vector<int16_t> audio = throughChannel(keyed, channel);
            for (int limit : {25, 50}) {
                const Decoded got = receive(audio, c.mode, 1500, limit);
                EXPECT_EQ(packetsCopied(packets, got.text), 2)
                    << "mode " << static_cast<int>(c.mode) << ", " << c.offsetHz << " Hz off, seed " << seed
                    << ", AFC limit " << limit << ":\n"
                    << got.text;
            }
        }
    }
}

// QPSK31's phase reference pulls in only from a hertz or so; a weak signal a
// few hertz off (too close for the search to jump to) must still be pulled
// onto, soon enough that little of the text is lost.
class QpskNearlyOnFrequency : public ::testing::TestWithParam<double> {};

TEST_P(QpskNearlyOnFrequency, IsPulledInAtLowSnr)
{
    const std::string text
        = "The wire is an end-fed half wave strung from the chimney to the old apple tree, "
          "about ten metres up at the far end. Conditions have been fair this week, with "
          "the band open to the south most evenings. Thanks for the report, 73.";
    const double offset = GetParam();
    const std::vector<int16_t> audio = addNoise(transmit(text, Mode::QpskUsb, 1500 + offset), -12, 5);
    const Decoded got = receive(audio, Mode::QpskUsb, 1500, 50);
    EXPECT_LE(characterErrorRate(text, got.text), 0.1) << got.text;
    EXPECT_NEAR(got.lastFrequency, 1500 + offset, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Offsets, QpskNearlyOnFrequency, ::testing::Values(1.5, -2.0, 3.0),
                         [](const auto& p) {
                             return std::string(p.param < 0 ? "Minus" : "Plus")
                                    + std::to_string(static_cast<int>(std::abs(p.param) * 10)) + "Tenths";
                         });

// Tuned to a QPSK31 station part way through its over, a few hertz off (no
// preamble to find it by): sampled at the symbol rate, a carrier 7.8 Hz away
// looks the same, and holding that alias would print garbage for the rest
// of the over. It must end up on the carrier itself.
class QpskJoinedMidOver : public ::testing::TestWithParam<double> {};

TEST_P(QpskJoinedMidOver, EndsUpOnTheCarrier)
{
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "The band has been open to the south most evenings this week, with good signals. ";
    const double offset = GetParam();
    std::vector<int16_t> audio = addNoise(transmit(text, Mode::QpskUsb, 1500 + offset), -10, 3);
    audio.erase(audio.begin(), audio.begin() + 8 * 8000);  // join 8 s in
    const Decoded got = receive(audio, Mode::QpskUsb, 1500, 50);
    const std::string tail = text.substr(text.size() - 60);
    EXPECT_NE(got.text.find(tail.substr(0, 40)), std::string::npos) << got.text;
    EXPECT_NEAR(got.lastFrequency, 1500 + offset, 1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, QpskJoinedMidOver, ::testing::Values(6.0, -6.0, 9.0, 2.0),
                         [](const auto& p) {
                             return std::string(p.param < 0 ? "Minus" : "Plus")
                                    + std::to_string(static_cast<int>(std::abs(p.param))) + "Hz";
                         });

// A weak station right on frequency, near the limit of copy, through ten
// minutes of APRS traffic: the mixer must stay within a hertz of it, and
// mostly within half a hertz. QPSK31's quality and coherence dip
// now and then to what noise alone reads, and the searches then found
// lines in the noise hertz away and moved the mixer off the station, where
// the loop could lose it for good (on to the quarter-turn alias 7.8 Hz
// off): before the code had its say, three of the twelve at -13.5 dB went
// further than 3 Hz. Before the loop followed a weak signal in proportion
// to its strength, its measured turn walked the mixer 3 to 15 Hz off on all
// six at -15 dB (QPSK31), and half a hertz off a fifth of the time at
// -13 dB (BPSK31). Before QPSK31's loop went by the refined phase's slope
// where the blind reference's coherence is low, the blind measure still
// walked the mixer over half a hertz off for seconds at a time: at -15 dB
// on four of the six, 11 to 16 % of the reports, and at -13.5 dB on one of
// the twelve (2 %).
TEST(NearTheLimitOfCopy, TheMixerStaysOnTheStation)
{
    std::string text;
    for (const std::string& packet : sim::aprsPackets(7, 40))
        text += packet + "\r\n";
    const struct {
        Mode mode;
        double snr;
        uint32_t recordings;
        double mostOffShare;  // of the reports a hertz or more off
    } cases[] = {{Mode::QpskUsb, -13.5, 12, 0.01}, {Mode::QpskUsb, -15, 6, 0.08}, {Mode::Bpsk, -13, 4, 0.05}};
    for (const auto& c : cases) {
        const std::vector<int16_t> clean = transmit(text, c.mode, 1500);
        for (uint32_t seed = 1; seed <= c.recordings; ++seed) {
            const Decoded got = receive(addNoise(clean, c.snr, seed), c.mode, 1500, 50);
            int furthest = 0;
            std::size_t off = 0;
            for (int hz : got.frequencies) {
                furthest = std::max(furthest, std::abs(hz - 1500));
                off += hz != 1500;
            }
            const double offShare = static_cast<double>(off) / static_cast<double>(got.frequencies.size());
            EXPECT_LE(furthest, 1) << "mode " << static_cast<int>(c.mode) << ", " << c.snr << " dB, seed "
                                   << seed;
            EXPECT_LE(offShare, c.mostOffShare)
                << "mode " << static_cast<int>(c.mode) << ", " << c.snr << " dB, seed " << seed;
        }
    }
}

// A weak QPSK31 station 40 Hz off, joined eight seconds into its over.
std::vector<int16_t> fortyHertzOffJoinedMidOver()
{
    std::string text;
    for (const std::string& packet : sim::aprsPackets(11, 12))
        text += packet + "\r\n";
    const std::vector<int16_t> clean = transmit(text, Mode::QpskUsb, 1540);
    return {clean.begin() + 8 * 8000, clean.end()};
}

// Seconds into `audio` at which the receiver first reported the station.
double secondsUntilFound(const Decoded& got, const std::vector<int16_t>& audio)
{
    const std::vector<int>& reported = got.frequencies;
    const auto found
        = std::find_if(reported.begin(), reported.end(), [](int hz) { return std::abs(hz - 1540) <= 1; });
    const double seconds = static_cast<double>(audio.size()) / kSampleRate;
    return seconds * static_cast<double>(found - reported.begin()) / reported.size();
}

// A weak QPSK31 station 40 Hz off, tuned to part way through its over: no
// preamble for the quick search, so the slow one must find its carrier in
// the fourth power, where the noise over the whole AFC range used to bury
// it for minutes (none of these six recordings found it at all). Searched
// band by band it is found within seconds.
TEST(QpskWeakStationFortyHertzOff, IsFoundWithoutItsPreamble)
{
    const std::vector<int16_t> joined = fortyHertzOffJoinedMidOver();
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Decoded got = receive(addNoise(joined, -13, seed), Mode::QpskUsb, 1500, 50);
        EXPECT_LT(secondsUntilFound(got, joined), 20) << "noise seed " << seed;
        EXPECT_NEAR(got.lastFrequency, 1540, 1) << "noise seed " << seed;
    }
}

// The same at the limit of copy (-15 dB): the line stands under 3.5 times
// its neighbourhood much of the time, and the search waited for that five
// estimates in a row: three of these six recordings were not found within
// 100 s (one not in the whole 161 s). Found, a jump there may still be undone
// (the code fit over the four seconds after it can read too little).
TEST(QpskWeakStationFortyHertzOff, IsFoundAtTheLimitOfCopy)
{
    const std::vector<int16_t> joined = fortyHertzOffJoinedMidOver();
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Decoded got = receive(addNoise(joined, -15, seed), Mode::QpskUsb, 1500, 50);
        EXPECT_LT(secondsUntilFound(got, joined), 100) << "noise seed " << seed;
    }
}

// A strong QPSK31 station whose carrier sweeps 20 Hz a minute through the
// set frequency (the drift good decoders are said to hold), heard after half
// a second of noise. Right after the search jumped onto it the frequency
// loop could fall behind until the carrier turned further than the phase
// reference may follow, and then not catch up: three of these twelve sweeps
// lost a third to a half of their text. A few characters lost round the
// jump are allowed.
TEST(QpskDriftingTwentyHertzAMinute, IsFollowedThroughTheSweep)
{
    std::string text;
    for (const std::string& packet : sim::aprsPackets(5, 2))
        text += packet + "\r\n";
    const std::vector<int16_t> clean = transmit(text, Mode::QpskUsb, 1500);
    std::vector<int16_t> keyed(kSampleRate / 2, 0);
    keyed.insert(keyed.end(), clean.begin(), clean.end());
    const double minutes = static_cast<double>(keyed.size()) / kSampleRate / 60.0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        sim::ChannelConfig config;
        config.snrDb = -8;
        config.offsetHz = -20.0 * minutes / 2;
        config.driftHzPerMin = 20;
        config.seed = seed;
        const std::vector<int16_t> audio = throughChannel(keyed, config);
        const double cer = characterErrorRate(text, receive(audio, Mode::QpskUsb, 1500, 50).text);
        EXPECT_LT(cer, 0.25) << "seed " << seed;
    }
}

struct SquelchCase {
    const char* name;
    bool signal;  // a signal at 0 dB SNR, else noise alone
    int level;
    bool expectText;
};

class Squelch : public ::testing::TestWithParam<SquelchCase> {};

// Noise alone would decode to garbage: it never prints, even with the
// squelch open; a real signal passes a squelch below its quality and is held
// back by one above it.
TEST_P(Squelch, HoldsBackCharactersBelowTheThreshold)
{
    const SquelchCase c = GetParam();
    std::vector<int16_t> audio = transmit(kText, Mode::Bpsk, 1200);
    if (!c.signal)
        std::fill(audio.begin(), audio.end(), int16_t{0});
    audio = addNoise(audio, c.signal ? 0.0 : -1000.0, 5);
    if (!c.signal)
        audio = addNoise(std::vector<int16_t>(audio.size(), 0), 0, 5);
    const Decoded got = receive(audio, Mode::Bpsk, 1200, 50, c.level);
    if (c.expectText) {
        EXPECT_FALSE(got.text.empty());
    } else {
        EXPECT_EQ(got.text, "");
    }
    if (c.signal && c.expectText) {
        EXPECT_EQ(got.text, kText);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Squelch,
                         ::testing::Values(SquelchCase{"NoiseOpen", false, 0, false},
                                           SquelchCase{"NoiseClosed", false, 40, false},
                                           SquelchCase{"SignalPasses", true, 40, true},
                                           SquelchCase{"SignalShut", true, 100, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// DataReady comes often enough for a lively display and carries the quality.
TEST(Receiver, ReportsAtLeastFourTimesASecond)
{
    const std::vector<int16_t> audio = transmit(kText, Mode::Bpsk, 1200);
    const Decoded got = receive(audio, Mode::Bpsk, 1200);
    int reports = 0;
    for (const Event& e : got.events)
        reports += e.kind == Event::Kind::DataReady;
    EXPECT_GE(reports, static_cast<int>(4 * audio.size() / kSampleRate));
    EXPECT_GE(got.lastQuality, 0);
    EXPECT_LE(got.lastQuality, 100);
}

}  // namespace
}  // namespace psk31::testing

namespace psk31::testing {
namespace {

// A station 10 dB stronger 60 Hz away (its carrier just outside the AFC
// range, its idle side lines inside it) must neither pull the receiver over
// nor spoil the copy.
TEST(Receiver, StrongerNeighbourOutsideTheRangeDoesNotCaptureTheAfc)
{
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        // The neighbour is on the air half a second before the wanted station.
        const std::vector<int16_t> wanted = transmit(kText, mode, 1500);
        std::vector<int16_t> mix = transmit(std::string(120, 'x'), Mode::Bpsk, 1560);
        for (int16_t& s : mix)
            s = static_cast<int16_t>(s * 0.79);
        mix.resize(4000 + wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i)
            mix[i + 4000] = static_cast<int16_t>(mix[i + 4000] + wanted[i] / 4);
        // Noise over the mix: the wanted signal sits at about -6 dB SNR.
        const Decoded got = receive(addNoise(mix, 4, 4), mode, 1500, 50);
        EXPECT_NE(got.text.find(kText), std::string::npos) << got.text;
        EXPECT_LE(got.text.size(), kText.size() + 4) << got.text;
        EXPECT_NEAR(got.lastFrequency, 1500, 2);
    }
}

// The quality is a statement about the signal, not about the text: a
// strong signal reads strong on APRS traffic (callsigns, digits, padded
// addressees) as on the preamble. (QPSK31 once read a clean signal as half
// strength on such text, and a weak one under the squelch.)
TEST(Quality, ReadsAStrongSignalAsStrongWhateverItCarries)
{
    const std::string text
        = "N0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42\r"
          "KD9XYZ-9>APDR16:@092345z4903.50N/07201.75W>088/036/A=001234\r";
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        const Decoded got = receive(addNoise(transmit(text, mode, 1500), 10, 2), mode, 1500);
        // From four seconds in (the readings settled on the preamble) to the
        // end of the text.
        std::vector<int> readings;
        for (const Event& e : got.events)
            if (e.kind == Event::Kind::DataReady)
                readings.push_back(e.quality);
        ASSERT_GT(readings.size(), 80u);
        const int weakest = *std::min_element(readings.begin() + 32, readings.end() - 8);
        EXPECT_GE(weakest, 90) << "mode " << static_cast<int>(mode);
    }
}

// Noise alone at the default squelch, from the moment the receiver starts
// listening: a hundred starts print nothing in either mode. The first second
// is where QPSK31 went wrong: its SNR, read from the few samples in so far,
// swings far above what noise reads later, and stretches of noise read as a
// fading signal (by the noise across the symbol, which on noise alone reads
// 5 dB or so of signal): five of the first twelve starts printed garbage,
// and after the first mend still several of these hundred.
TEST(Quality, NoiseAloneKeepsTheDefaultSquelchShut)
{
    const std::vector<int16_t> silence(15 * kSampleRate, 0);
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        for (uint32_t seed = 1; seed <= 100; ++seed) {
            EXPECT_EQ(receive(addNoise(silence, 0, seed), mode, 1500, 50, 25).text, "")
                << "mode " << static_cast<int>(mode) << " seed " << seed;
        }
    }
}

// At the default squelch a weak station's packets come through as the
// decoder copies them: the squelch opens on the preamble, in time for the
// callsign, and holds through the text.
TEST(Quality, TheDefaultSquelchCostsNoPacketTheDecoderCopies)
{
    const std::vector<std::string> packets = {
        "N0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42",
        "W6ABC>APRS::BLN1     :Club meeting Sunday 10:00",
    };
    std::string text = "\r";
    for (const std::string& p : packets)
        text += p + "\r";
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        const double snr = mode == Mode::Bpsk ? -11 : -12;
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            // The receiver has been listening to the band for a while.
            std::vector<int16_t> keyed(2 * 8000, 0);
            const std::vector<int16_t> over = transmit(text, mode, 1500);
            keyed.insert(keyed.end(), over.begin(), over.end());
            const std::vector<int16_t> audio = addNoise(keyed, snr, seed);
            const std::string open = receive(audio, mode, 1500, 50, 0).text;
            const std::string squelched = receive(audio, mode, 1500, 50, 25).text;
            for (const std::string& p : packets) {
                if (open.find(p + "\r") == std::string::npos)
                    continue;
                EXPECT_NE(squelched.find(p + "\r"), std::string::npos)
                    << "mode " << static_cast<int>(mode) << " seed " << seed << ":\n"
                    << squelched;
            }
        }
    }
}

// On a slowly fading channel (CCIR good: 0.1 Hz, 0.5 ms) a fade lasts
// several seconds, longer than the quality a character is judged by used to
// reach, and QPSK31's code copies through much of it: at the default squelch
// packets the decoder copied in a long fade were lost (11 over these three
// recordings of 30); now at most one.
TEST(Quality, TheDefaultSquelchHoldsThroughALongFade)
{
    std::string text = "\r";
    const std::vector<std::string> packets = sim::aprsPackets(3, 30);
    for (const std::string& p : packets)
        text += p + "\r";
    const std::vector<int16_t> over = transmit(text, Mode::QpskUsb, 1500);
    int lost = 0;
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        const std::vector<int16_t> audio = throughFading(over, sim::kCcirGood, 4, seed);
        const std::string open = receive(audio, Mode::QpskUsb, 1500, 50, 0).text;
        const std::string squelched = receive(audio, Mode::QpskUsb, 1500, 50, 25).text;
        for (const std::string& p : packets)
            lost += open.find(p + "\r") != std::string::npos && squelched.find(p + "\r") == std::string::npos;
    }
    EXPECT_LE(lost, 1);
}

// Where a transmission starts and ends, the noise beside it prints nothing,
// live or at the end of a recording: the quality a character is judged by
// reaches across the edge to the signal, so before the edges were told by
// the symbol power each over came out with a handful of characters made of
// the noise around it. Heard at the default squelch after seconds of
// listening, and with the squelch open and the noise only half a second
// either side (as the benchmark sends it): with the squelch open, noise
// further from a signal prints as it always did. Twelve overs per row; before,
// 36 to 172 characters too many per row, now a few (some of them misread
// characters of the packet).
TEST(SignalEdges, TheNoiseAroundAnOverPrintsNothing)
{
    const std::string text = "\rN0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42\r";
    struct Listening {
        int squelch;
        double quietSeconds;
    };
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        for (Listening listening : {Listening{25, 3.0}, Listening{0, 0.5}}) {
            const std::vector<int16_t> quiet(static_cast<std::size_t>(listening.quietSeconds * kSampleRate),
                                             0);
            const std::vector<int16_t> over = transmit(text, mode, 1500);
            std::vector<int16_t> keyed = quiet;
            keyed.insert(keyed.end(), over.begin(), over.end());
            keyed.insert(keyed.end(), quiet.begin(), quiet.end());
            std::size_t errors = 0;
            for (double snr : {-9.0, 0.0}) {
                for (uint32_t seed = 1; seed <= 6; ++seed) {
                    const std::string got
                        = receive(addNoise(keyed, snr, seed), mode, 1500, 50, listening.squelch).text;
                    errors += sim::editDistance(text, got);
                }
            }
            EXPECT_LE(errors, 12u) << "mode " << static_cast<int>(mode) << " squelch " << listening.squelch;
        }
    }
}

// A gateway hears a packet now and then, with minutes of band noise between.
// On noise alone the phase reference still holds together now and then, and
// the frequency loop followed what it made of it: after a minute of quiet the
// mixer had walked up to 50 Hz off the set frequency (BPSK31), and the next
// station, on frequency, lost its first characters far more often than one
// heard two seconds after the last (BPSK31 at -10 dB: 9 of 10 overs against
// 2; QPSK31 at -12 dB: 7 against 1).
TEST(AMinuteOfQuiet, LeavesTheMixerWhereItWasAndTheNextCallsignWhole)
{
    const std::string text = "\rN0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42\r";
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        const double snr = mode == Mode::Bpsk ? -10 : -12;
        const std::vector<int16_t> over = transmit(text, mode, 1500);
        int lost[2] = {0, 0};  // after two seconds, after a minute
        for (int quietSeconds : {2, 60}) {
            std::vector<int16_t> keyed(static_cast<std::size_t>(quietSeconds) * kSampleRate, 0);
            keyed.insert(keyed.end(), over.begin(), over.end());
            for (uint32_t seed = 1; seed <= 10; ++seed) {
                const Decoded got = receive(addNoise(keyed, snr, seed), mode, 1500, 50, 25);
                lost[quietSeconds == 60] += got.text.find("\rN0CALL-1>") == std::string::npos;
                // The reports come evenly through the audio: the last one before the over.
                const std::size_t quietEnds
                    = got.frequencies.size() * quietSeconds * kSampleRate / keyed.size() - 1;
                ASSERT_LT(quietEnds, got.frequencies.size());
                EXPECT_NEAR(got.frequencies[quietEnds], 1500, 10)
                    << "mode " << static_cast<int>(mode) << " seed " << seed << " after " << quietSeconds
                    << " s";
            }
        }
        // QPSK31 loses a few more after the minute on these ten (4 against 1),
        // by chance: on forty recordings 14 against 11 (BPSK31 7 against 5).
        const int allowance = mode == Mode::Bpsk ? 1 : 3;
        EXPECT_LE(lost[1], lost[0] + allowance) << "mode " << static_cast<int>(mode);
    }
}

}  // namespace
}  // namespace psk31::testing
