// The detection back end on its own, fed ideal matched-filter samples the way
// an ideal yardstick receiver feeds it: one sample per symbol, each carrying
// kIsi of its neighbours.
#include <gtest/gtest.h>

#include <complex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "psk31/bpsk_trellis.h"
#include "psk31/convolutional.h"
#include "psk31/qpsk_trellis.h"
#include "psk31/symbol_decoder.h"
#include "psk31/varicode.h"
#include "simulation/aprs_traffic.h"
#include "simulation/edit_distance.h"

namespace psk31 {
namespace {

using cf = std::complex<float>;

// Idle, `text` as Varicode words each with its "00" gap, idle. With
// `maxPause`, each word is followed by up to that many more idle zeros (the
// number drawn from `seed`), as a keyboard sender's are.
std::vector<int> bitsFor(const std::string& text, int maxPause = 0, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, maxPause);
    std::vector<int> bits(32, 0);
    for (unsigned char c : text) {
        const VaricodeWord w = varicodeEncode(c);
        for (int i = w.length - 1; i >= 0; --i)
            bits.push_back((w.bits >> i) & 1);
        bits.insert(bits.end(), 2 + (maxPause > 0 ? pause(random) : 0), 0);
    }
    bits.insert(bits.end(), 40, 0);
    return bits;
}

// Symbols (unit phasors) for a bit stream, as our transmitter sends them.
std::vector<cf> symbolsFor(const std::vector<int>& bits, Mode mode)
{
    std::vector<cf> symbols;
    cf phase(1, 0);
    ConvolutionalEncoder encoder;
    for (int bit : bits) {
        if (mode == Mode::Bpsk) {
            if (!bit)
                phase = -phase;
        } else {
            int turns = qpskQuarterTurns(encoder.push(bit));
            if (mode == Mode::QpskLsb)
                turns = (4 - turns) & 3;
            for (int t = 0; t < turns; ++t)
                phase *= cf(0, 1);
        }
        symbols.push_back(phase);
    }
    return symbols;
}

std::vector<cf> symbolsFor(const std::string& text, Mode mode) { return symbolsFor(bitsFor(text), mode); }

// Matched-filter samples of symbols: each carries kIsi of its neighbours.
std::vector<cf> withIsi(const std::vector<cf>& symbols)
{
    std::vector<cf> samples(symbols.size());
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        const cf before = k > 0 ? symbols[k - 1] : cf(0, 0);
        const cf after = k + 1 < symbols.size() ? symbols[k + 1] : symbols[k];
        samples[k] = symbols[k] + kIsi * (before + after);
    }
    return samples;
}

class CollectText : public CharacterSink {
public:
    std::string text;
    void onCharacter(int code) override { text.push_back(static_cast<char>(code)); }
};

struct Case {
    const char* name;
    Mode mode;
    bool coherent;  // the caller removed the carrier phase
    float phase;    // carrier phase left in the samples, radians
};

class SymbolDecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(SymbolDecoderTest, DecodesIdealMatchedFilterSamples)
{
    const Case c = GetParam();
    const std::string text = "APRS 73 de G4ABC {|}~";
    SymbolDecoder decoder;
    decoder.setMode(c.mode);
    decoder.setCoherentInput(c.coherent);
    CollectText sink;
    const cf carrier = std::polar(0.37f, c.phase);  // any scale
    for (const cf sample : withIsi(symbolsFor(text, c.mode)))
        decoder.process(carrier * sample, sink);
    decoder.flush(sink);
    EXPECT_EQ(sink.text, text);
}

INSTANTIATE_TEST_SUITE_P(Modes, SymbolDecoderTest,
                         ::testing::Values(Case{"BpskCoherent", Mode::Bpsk, true, 0.0f},
                                           Case{"BpskAnyPhase", Mode::Bpsk, false, 2.2f},
                                           Case{"QpskUsbCoherent", Mode::QpskUsb, true, 0.0f},
                                           Case{"QpskUsbAnyPhase", Mode::QpskUsb, false, -0.9f},
                                           Case{"QpskLsbAnyPhase", Mode::QpskLsb, false, 1.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

// QPSK31's decided bits, as text.
class TextFromBits : public BitSink {
public:
    std::string text;
    void onBit(int bit) override
    {
        if (const int code = varicode.push(bit); code >= 0)
            text.push_back(static_cast<char>(code));
    }
    VaricodeDecoder varicode;
};

// What `trellis` decides for `inputs`, one neutral sample after them (so the
// last is scored) and a flush.
std::string decodeBpsk(const std::vector<DecoderInput>& inputs, BpskTrellis trellis)
{
    CollectText characters;
    for (const DecoderInput& in : inputs)
        trellis.process(in, characters);
    trellis.process({}, characters);
    trellis.flush(characters);
    return characters.text;
}

// The same for the trellis of `mode`.
std::string decodeInputs(Mode mode, const std::vector<DecoderInput>& inputs)
{
    if (mode == Mode::Bpsk)
        return decodeBpsk(inputs, BpskTrellis());
    QpskTrellis qpsk;
    qpsk.setLowerSideband(mode == Mode::QpskLsb);
    TextFromBits bits;
    for (const DecoderInput& in : inputs)
        qpsk.process(in, bits);
    qpsk.process({}, bits);
    qpsk.flush(bits);
    return bits.text;
}

// Turns only (weight 0): each sample with `takenOff[k]` radians taken off.
std::string decodeTurnsOnly(Mode mode, const std::vector<cf>& received, const std::vector<float>& takenOff,
                            float rate)
{
    std::vector<DecoderInput> inputs;
    for (std::size_t k = 0; k < received.size(); ++k)
        inputs.push_back(
            {received[k] * std::polar(1.0f, -takenOff[k]), 0.05f, 0.0f, std::polar(1.0f, takenOff[k]), rate});
    return decodeInputs(mode, inputs);
}

// Where fading has broken the phase reference (weight 0) the trellises go by
// each symbol's turn from the last. That turn is the carrier's, on the
// samples as they came in: how the reference split each one into a turned
// sample and the phase it took off (its own jitter from symbol to symbol, a
// residual frequency it follows) must not change a single decision.
class TurnsOnly : public ::testing::TestWithParam<Mode> {};

TEST_P(TurnsOnly, GoByTheSamplesAsTheyCameInWhateverTheReferenceTookOff)
{
    const Mode mode = GetParam();
    const std::string text = "N0CALL-1>APX218::G4ABC-7  :Net at 19:30 on 14.070 MHz{42";
    const std::vector<cf> s = withIsi(symbolsFor(text, mode));
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::uniform_real_distribution<float> jitter(-0.8f, 0.8f);
    // A carrier 0.3 radians a symbol off (about 1.5 Hz), a little noise.
    const float rate = 0.3f;
    std::vector<cf> received(s.size());
    std::vector<float> none(s.size()), followed(s.size()), jittery(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
        received[k]
            = s[k] * std::polar(1.0f, rate * static_cast<float>(k)) + cf(noise(random), noise(random));
        followed[k] = rate * static_cast<float>(k);
        jittery[k] = followed[k] + jitter(random);
    }
    const std::string steady = decodeTurnsOnly(mode, received, followed, rate);
    EXPECT_EQ(steady, text);
    EXPECT_EQ(decodeTurnsOnly(mode, received, jittery, rate), steady);
    EXPECT_EQ(decodeTurnsOnly(mode, received, none, rate), steady);  // nothing taken off at all
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TurnsOnly, ::testing::Values(Mode::Bpsk, Mode::QpskUsb, Mode::QpskLsb), [](const auto& p) {
        return std::string(p.param == Mode::Bpsk ? "Bpsk" : p.param == Mode::QpskUsb ? "QpskUsb" : "QpskLsb");
    });

// Coherent samples (weight 1), all with the same noise.
std::string decodeCoherent(Mode mode, const std::vector<cf>& samples, float noise)
{
    std::vector<DecoderInput> inputs;
    for (const cf z : samples)
        inputs.push_back({z, noise});
    return decodeInputs(mode, inputs);
}

struct IdleCase {
    const char* name;
    Mode mode;
    char sent;    // a character sent in the middle of a long idle
    float share;  // how far each sample lies from idle towards it (1: all the way)
    float nats;   // how much likelier the character reads than idle
    const char* want;
};

// In text each character follows the "00" gap at once; three zeros or more
// (reversals) come only from a sender with nothing to send. So a symbol in
// such an idle stretch that reads only a little more like a character than
// like idle is noise and prints nothing (at the limit of copy, every
// preamble and pause came out as a scatter of "e"s and spaces); a character
// clearly sent after idle, as typed after a pause, still prints.
class AfterIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(AfterIdle, ACharacterMustStandOutOfTheIdle)
{
    const IdleCase c = GetParam();
    const std::vector<int> withCharacter = bitsFor(std::string(1, c.sent));
    const std::vector<cf> idle = withIsi(symbolsFor(std::vector<int>(withCharacter.size(), 0), c.mode));
    const std::vector<cf> sent = withIsi(symbolsFor(withCharacter, c.mode));
    ASSERT_EQ(idle.back(), sent.back()) << "the character must leave the carrier phase where idle does";
    // Each sample `share` of the way from idle to the character, the noise
    // set so that the character reads `nats` likelier than idle.
    std::vector<cf> received(idle.size());
    float distance = 0;
    for (std::size_t k = 0; k < idle.size(); ++k) {
        received[k] = idle[k] + c.share * (sent[k] - idle[k]);
        distance += std::norm(sent[k] - idle[k]);
    }
    const float noise = distance * (2 * c.share - 1) / (2 * c.nats);
    EXPECT_EQ(decodeCoherent(c.mode, received, noise), c.want);
}

INSTANTIATE_TEST_SUITE_P(Margins, AfterIdle,
                         ::testing::Values(IdleCase{"BpskBarelyAnE", Mode::Bpsk, 'e', 0.6f, 3.0f, ""},
                                           IdleCase{"BpskClearlyAnE", Mode::Bpsk, 'e', 1.0f, 6.0f, "e"},
                                           IdleCase{"BpskPlainlyAnE", Mode::Bpsk, 'e', 1.0f, 40.0f, "e"},
                                           IdleCase{"QpskBarelyAnA", Mode::QpskUsb, 'a', 0.6f, 3.0f, ""},
                                           IdleCase{"QpskClearlyAnA", Mode::QpskUsb, 'a', 1.0f, 6.0f, "a"},
                                           IdleCase{"QpskPlainlyAnA", Mode::QpskUsb, 'a', 1.0f, 40.0f, "a"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A gateway's receiver hears minutes of band noise between packets.
// QPSK31's reference learns its carrier turn from how its own phase estimate
// moves on, and on noise that turn walked: after a minute, 0.3 to 0.75 Hz
// on six of these ten recordings, and the next station, on frequency, was
// turned off by that much until the AFC's near-carrier search put it right.
// Told that nothing is heard (as the receiver tells it while its quality
// reads no signal at all), the reference keeps no turn of its own.
TEST(AMinuteOfNoise, LeavesQpskWithNoTurnOfItsOwn)
{
    for (Mode mode : {Mode::QpskUsb, Mode::QpskLsb}) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            std::mt19937 random(seed);
            std::normal_distribution<float> noise(0.0f, 1.0f);
            SymbolDecoder decoder;
            decoder.setMode(mode);
            CollectText sink;
            for (int k = 0; k < 60 * 31; ++k) {
                decoder.hearingNothing();
                decoder.process(cf(noise(random), noise(random)), sink);
            }
            EXPECT_LT(std::abs(decoder.residualHz()), 0.25f)
                << "mode " << static_cast<int>(mode) << " seed " << seed;
        }
    }
}

// A matched filter shares its noise between neighbouring samples just as it
// shares the signal: a sample carries kIsi of each neighbour's noise too.
// Noise with that correlation, `deviation` per dimension.
std::vector<cf> matchedFilterNoise(std::size_t count, float deviation, uint32_t seed)
{
    // n[k] = a w[k] + b w[k-1] with a^2 + b^2 = 1 and a b = kIsi.
    const float a = 0.5f * (std::sqrt(1 + 2 * kIsi) + std::sqrt(1 - 2 * kIsi));
    const float b = 0.5f * (std::sqrt(1 + 2 * kIsi) - std::sqrt(1 - 2 * kIsi));
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, deviation);
    std::vector<cf> noise(count);
    cf before(gauss(random), gauss(random));
    for (cf& n : noise) {
        const cf w(gauss(random), gauss(random));
        n = a * w + b * before;
        before = w;
    }
    return noise;
}

// `packets` APRS packets of `seed`, one a line, as BPSK31 samples in
// matched-filter noise of `deviation`.
struct NoisyText {
    std::string text;
    std::vector<DecoderInput> inputs;
};

NoisyText noisyBpsk(const std::string& text, float deviation, uint32_t seed, int maxPause = 0)
{
    NoisyText out{text, {}};
    const std::vector<cf> clean = withIsi(symbolsFor(bitsFor(text, maxPause, seed), Mode::Bpsk));
    const std::vector<cf> noise = matchedFilterNoise(clean.size(), deviation, seed);
    for (std::size_t k = 0; k < clean.size(); ++k)
        out.inputs.push_back({clean[k] + noise[k], deviation * deviation});
    return out;
}

std::string aprsLines(uint32_t seed, int packets)
{
    std::string text;
    for (const std::string& packet : sim::aprsPackets(seed, packets))
        text += packet + "\r";
    return text;
}

NoisyText noisyBpskText(uint32_t seed, int packets, float deviation)
{
    return noisyBpsk(aprsLines(seed, packets), deviation, seed);
}

// Near the limit of copy, on APRS traffic: BPSK31's trellis scores the whole
// waveform's likelihood (each symbol by its own sample, less its pulse's
// overlap with the one before), which takes the shared noise into account.
// Scored each sample against the three symbols in it, as if its noise stood
// alone, about a third more characters went wrong here (0.91 % against
// 0.70 %).
TEST(InMatchedFilterNoise, BpskScoresTheWaveform)
{
    constexpr float kDeviation = 0.33f;  // per dimension, the symbols being +-1
    constexpr uint32_t kRecordings = 4;
    double ours = 0, eachSample = 0;
    for (uint32_t seed = 1; seed <= kRecordings; ++seed) {
        const NoisyText s = noisyBpskText(seed, 50, kDeviation);
        ours += sim::characterErrorRate(s.text, decodeBpsk(s.inputs, BpskTrellis())) / kRecordings;
        eachSample += sim::characterErrorRate(s.text, decodeBpsk(s.inputs, BpskTrellis(Scoring::EachSample)))
                      / kRecordings;
    }
    EXPECT_LE(ours, 0.008) << "scored sample by sample: " << eachSample;
}

// The trellis learns two habits of the sender from what it has decoded: a
// sender that has not paused for a while (the gateway's packets) sends
// unbroken text, where a third zero in a row is a misread bit, and one that
// has sent no byte from 128 up sends plain ASCII; both are charged more for
// what they do not send. The dearer charges must not reach a sender that
// does pause (a keyboard, pausing up to three idle bits after each
// character) or one that sends accented letters (UTF-8). Four recordings
// of each near the limit of copy: typed text reads 5.1 % CER and UTF-8 chat
// 2.1 %; with the dearer charges for every sender, 16.6 % and 3.5 %. (What
// the dearer charges gain on unbroken ASCII shows on the real receive chain
// in the bench, APRS traffic at -13 dB 1.01 -> 0.94 % CER over eight
// recordings; on these ideal samples it reads 1.71 -> 1.68 %.)
struct HabitCase {
    const char* name;
    std::string text;
    int maxPause;  // idle zeros after each character, up to
    float deviation;
    double maxCer;
};

void PrintTo(const HabitCase& c, std::ostream* os) { *os << c.name; }

class SenderHabits : public ::testing::TestWithParam<HabitCase> {};

TEST_P(SenderHabits, AreLearntFromWhatWasDecoded)
{
    const HabitCase c = GetParam();
    constexpr uint32_t kRecordings = 4;
    double cer = 0;
    for (uint32_t seed = 1; seed <= kRecordings; ++seed) {
        const NoisyText s = noisyBpsk(c.text, c.deviation, seed, c.maxPause);
        cer += sim::characterErrorRate(s.text, decodeBpsk(s.inputs, BpskTrellis())) / kRecordings;
    }
    EXPECT_LE(cer, c.maxCer);
}

// `line` and a carriage return, `times` over.
std::string lines(const std::string& line, int times)
{
    std::string text;
    for (int n = 0; n < times; ++n)
        text += line + "\r";
    return text;
}

const std::string kUtf8Chat = lines(
    "Gr\u00fc\u00dfe aus M\u00fcnchen, sch\u00f6ne Tage f\u00fcr B\u00e4r und "
    "K\u00e4se. Tr\u00e8s bien, \u00e0 bient\u00f4t, \u00e7a va?",
    12);
const std::string kTypedChat = lines(
    "Good evening and thanks for the call, your signal is 579 here in the valley. "
    "Name here is Ann, QTH near York. Over to you, N0CALL de G4ABC k",
    4);

INSTANTIATE_TEST_SUITE_P(BpskAtTheLimitOfCopy, SenderHabits,
                         ::testing::Values(HabitCase{"TypedWithPauses", kTypedChat, 3, 0.36f, 0.065},
                                           HabitCase{"Utf8Chat", kUtf8Chat, 0, 0.36f, 0.027}),
                         [](const auto& p) { return std::string(p.param.name); });

// Text is what is sent, and noise must not read as anything else: at the
// limit of copy, the characters that noise garbles come out as text, not as
// the control characters and high bytes that text never holds. (Taking
// every byte as equally likely, the trellis printed 27 of them here, and
// 5.1 % CER against 4.5 %.)
TEST(InMatchedFilterNoise, BpskGarblesTextIntoText)
{
    constexpr float kDeviation = 0.4f;  // about 4.5 % CER
    const NoisyText s = noisyBpskText(5, 100, kDeviation);
    const std::string decoded = decodeBpsk(s.inputs, BpskTrellis());
    int notText = 0;
    for (const unsigned char c : decoded)
        notText += (c < 32 && c != '\r') || c >= 127;
    EXPECT_LE(notText, 15) << "CER " << sim::characterErrorRate(s.text, decoded);
}

}  // namespace
}  // namespace psk31
