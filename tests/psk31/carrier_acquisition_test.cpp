// The acquisition rules on their own: synthetic baseband and symbols in, the
// moves out, with the receiver's lock facts and the code fit set by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "psk31/banded_search.h"
#include "psk31/carrier_acquisition.h"

namespace psk31::testing {
namespace {

using Move = CarrierAcquisition::Move;
using Facts = CarrierAcquisition::LockFacts;

constexpr int kSamplesPerSymbol = 16;           // 500 Hz baseband, 31.25 symbols a second
constexpr double kQuarterHz = kSymbolRate / 4;  // 7.8 Hz: a quarter turn a symbol
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

const Facts kNothingHeld{0.0f, 0.1f, 0.0f};
const Facts kHeld{0.5f, 0.9f, 0.0f};

// A carrier `hz` from the set frequency, sliding by `hzPerSecond`, from
// `startS` seconds on.
struct Carrier {
    double hz;
    double hzPerSecond = 0;
    double startS = 0;
};

// The code fit the decoder would report: 0 as received, `elsewhere` with
// the mixer moved by any whole number of quarter turns.
CarrierAcquisition::CodeFit fitGaining(double elsewhere)
{
    return [elsewhere](int quarterTurns) { return quarterTurns == 0 ? 0.0 : elsewhere; };
}

struct Moved {
    double atS;
    Move move;
    double offset;  // where the mixer went
};

// A receiver around the acquisition, without the decoding: its mixer
// follows every move, the baseband is the carriers as that mixer hears them
// plus a little noise, and each 16th sample is a symbol.
class Drive {
public:
    Drive(Mode mode, double limitHz, CarrierAcquisition::CodeFit fit) : acquisition_(std::move(fit))
    {
        acquisition_.setMode(mode);
        acquisition_.setLimit(limitHz);
    }
    CarrierAcquisition& acquisition() { return acquisition_; }
    double seconds() const { return static_cast<double>(samples_) / kBasebandRate; }

    // Runs for `s` seconds, or until the first jump when `untilJump`.
    void run(double s, bool untilJump = false)
    {
        const long end = samples_ + static_cast<long>(s * kBasebandRate);
        const std::size_t movesBefore = moves.size();
        while (samples_ < end && !(untilJump && moves.size() > movesBefore))
            step();
    }

    std::vector<Carrier> carriers;
    Facts facts = kNothingHeld;
    std::vector<Moved> moves;  // the jumps, not the loop's following
    std::vector<cf> replayed;  // what the latest replay decoded again
    // Sees each baseband sample and the mixer's offset it was taken at.
    std::function<void(cf, double)> tap;

private:
    void step()
    {
        const double t = seconds();
        cf bb(noise_(random_), noise_(random_));
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            if (phases_.size() <= i)
                phases_.push_back(0);
            const Carrier& c = carriers[i];
            if (t < c.startS)
                continue;
            phases_[i] += 2 * kPi * (c.hz + c.hzPerSecond * t - acquisition_.offset()) / kBasebandRate;
            phases_[i] = std::remainder(phases_[i], 2 * kPi);
            bb += std::polar(1.0f, static_cast<float>(phases_[i]));
        }
        ++samples_;
        if (tap)
            tap(bb, acquisition_.offset());
        const Move move = acquisition_.process(bb, facts.quality);
        note(move);
        if (move == Move::JumpAndReplay) {
            replayed.clear();
            acquisition_.replay([this](cf x) { replayed.push_back(x); });
            return;
        }
        if (samples_ % kSamplesPerSymbol != 0)
            return;
        note(acquisition_.onSymbol(bb, bb * std::conj(lastSymbol_), facts));
        lastSymbol_ = bb;
        note(acquisition_.onDecoded(facts));
    }
    void note(Move move)
    {
        if (move >= Move::Return)
            moves.push_back({seconds(), move, acquisition_.offset()});
    }

    CarrierAcquisition acquisition_;
    std::mt19937 random_{7};
    std::normal_distribution<float> noise_{0.0f, 0.1f};
    std::vector<double> phases_;
    long samples_ = 0;
    cf lastSymbol_{0, 0};
};

// When a line the searches show is jumped to: only a steady one, inside the
// limit, far enough off for the loop not to pull in by itself, and only
// while the receiver holds nothing: neither by its quality nor, for QPSK31,
// by its code.
struct JumpCase {
    const char* name;
    Mode mode;
    double limitHz;
    Carrier carrier;
    Facts facts;
    double seconds;
    double jumpsTo;             // kNone: stays where it is
    double fitElsewhere = 0.0;  // the code fit at any alias, against 0 here
};

class Jumps : public ::testing::TestWithParam<JumpCase> {};

TEST_P(Jumps, OnlyToASteadyLineWhileNothingIsHeld)
{
    const JumpCase c = GetParam();
    Drive drive(c.mode, c.limitHz, fitGaining(c.fitElsewhere));
    drive.carriers = {c.carrier};
    drive.facts = c.facts;
    drive.run(c.seconds);
    if (std::isnan(c.jumpsTo)) {
        EXPECT_TRUE(drive.moves.empty()) << "moved to " << drive.moves.front().offset << " Hz";
        EXPECT_EQ(drive.acquisition().offset(), 0.0);
        return;
    }
    // (QPSK31's near-carrier search may nudge first: a tone 25 Hz off
    // looks a hertz or two off at the symbol rate.)
    const auto jump = std::find_if(drive.moves.begin(), drive.moves.end(),
                                   [](const Moved& m) { return m.move == Move::JumpAndReplay; });
    ASSERT_NE(jump, drive.moves.end());
    EXPECT_NEAR(jump->offset, c.jumpsTo, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Jumps,
    ::testing::Values(
        JumpCase{"BpskAbove", Mode::Bpsk, 50, {30}, kNothingHeld, 4, 30},
        JumpCase{"BpskBelow", Mode::Bpsk, 50, {-42}, kNothingHeld, 4, -42},
        JumpCase{"QpskBySlowSearch", Mode::QpskUsb, 50, {25}, kNothingHeld, 10, 25},
        // A line sliding 10 Hz a second neither stands out nor stays put.
        JumpCase{"LineThatWillNotStayPut", Mode::Bpsk, 50, {-40, 10}, kNothingHeld, 8, kNone},
        JumpCase{"HeldSignalIsNotLeft", Mode::Bpsk, 50, {30}, kHeld, 8, kNone},
        // A weak QPSK31 signal in a dip of its quality: the code still fits
        // far better here than at the aliases. Only a little better is noise.
        JumpCase{"QpskTheCodeHoldsIsNotLeft", Mode::QpskUsb, 50, {25}, kNothingHeld, 10, kNone, -100},
        JumpCase{"QpskCodeFitOnlyALittleBetter", Mode::QpskUsb, 50, {25}, kNothingHeld, 10, 25, -20},
        JumpCase{"CloseLineLeftToTheLoop", Mode::Bpsk, 50, {1.5}, kNothingHeld, 8, kNone},
        JumpCase{"OutsideTheLimit", Mode::Bpsk, 20, {35}, kNothingHeld, 8, kNone},
        JumpCase{"AfcOff", Mode::Bpsk, 0, {30}, kNothingHeld, 8, kNone}),
    [](const auto& p) { return std::string(p.param.name); });

// A line is jumped to only once the search has shown it in the same place,
// standing out, several times in a row: twice for the quick search, five
// times for QPSK31's slow one (which averages longer and asks less of a
// line). A search like the one inside, fed the same baseband, counts the
// showings.
struct AgreementCase {
    const char* name;
    Mode mode;
    double carrierHz;
    int searchSize;    // the search that finds it: its length,
    int order;         // power,
    bool banded;       // band by band (QPSK31's slow search),
    int averaging;     // estimates its spectra are averaged over,
    float prominence;  // and how far a line must stand out for it
    int showingsNeeded;
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, JumpsOnlyAfterTheLineShowedInPlaceSeveralTimes)
{
    const AgreementCase c = GetParam();
    Drive drive(c.mode, 50, fitGaining(0));
    drive.carriers = {{c.carrierHz}};
    BandedSearch search(c.searchSize, 8);
    search.setOrder(c.order);
    search.setLimit(50);
    search.setBanded(c.banded);
    search.setAveraging(c.averaging);
    std::vector<int> showings;  // in a row, as of each sample
    drive.tap = [&](cf bb, double tuning) {
        const int before = showings.empty() ? 0 : showings.back();
        if (!search.process(bb, tuning)) {
            showings.push_back(before);
            return;
        }
        const bool shows = search.prominence() >= c.prominence && std::abs(search.offset() - c.carrierHz) < 1;
        showings.push_back(shows ? before + 1 : 0);
    };
    drive.run(15);
    const auto jump = std::find_if(drive.moves.begin(), drive.moves.end(),
                                   [](const Moved& m) { return m.move == Move::JumpAndReplay; });
    ASSERT_NE(jump, drive.moves.end());
    const int atJump = showings[static_cast<std::size_t>(std::lround(jump->atS * kBasebandRate)) - 1];
    EXPECT_GE(atJump, c.showingsNeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, Agreement,
    ::testing::Values(AgreementCase{"QuickBpsk", Mode::Bpsk, 30, 512, 2, false, 4, 10.0f, 2},
                      AgreementCase{"SlowQpsk", Mode::QpskUsb, 25, 2048, 4, true, 16, 2.5f, 4}),
    [](const auto& p) { return std::string(p.param.name); });

// A few seconds after a jump the quality says whether a signal was found
// there; if not, the mixer goes back where it was. QPSK31 at its limit of
// copy may read no better than noise by then: its code fitting far better
// here than a quarter turn a symbol either way says a signal was found.
struct VerifyCase {
    const char* name;
    float qualityBefore;
    float qualityAfter;
    bool kept;
    Mode mode = Mode::Bpsk;
    // The code fit after the jump, a quarter turn a symbol either way and
    // half a turn, against 0 here (before it, all alike).
    double quarterTurnFit = 0;
    double halfTurnFit = 0;
};

class JumpVerification : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(JumpVerification, KeepsAJumpOnlyWhenASignalFollows)
{
    const VerifyCase c = GetParam();
    bool jumped = false;
    Drive drive(c.mode, 50, [&](int quarterTurns) {
        if (!jumped || quarterTurns == 0)
            return 0.0;
        return std::abs(quarterTurns) == 2 ? c.halfTurnFit : c.quarterTurnFit;
    });
    drive.carriers = {{30}};
    drive.facts = {c.qualityBefore, 0.1f, 0.0f};
    // (QPSK31's near-carrier search may nudge the mixer a hertz or two first.)
    while (drive.seconds() < 15 && (drive.moves.empty() || drive.moves.back().move != Move::JumpAndReplay))
        drive.run(15 - drive.seconds(), true);
    ASSERT_FALSE(drive.moves.empty());
    ASSERT_EQ(drive.moves.back().move, Move::JumpAndReplay);
    const double before = drive.moves.size() > 1 ? drive.moves[drive.moves.size() - 2].offset : 0.0;
    const double jumpedAt = drive.moves.back().atS;
    drive.moves.clear();
    jumped = true;
    drive.facts.quality = c.qualityAfter;
    drive.run(5);
    if (c.kept) {
        EXPECT_TRUE(drive.moves.empty());
        EXPECT_NEAR(drive.acquisition().offset(), 30, 0.5);
        return;
    }
    ASSERT_EQ(drive.moves.size(), 1u);
    EXPECT_EQ(drive.moves[0].move, Move::Return);
    EXPECT_EQ(drive.moves[0].offset, before);
    // Judged on a few seconds of what came after, not at once.
    EXPECT_GT(drive.moves[0].atS - jumpedAt, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Quality, JumpVerification,
    ::testing::Values(VerifyCase{"SignalFound", 0.0f, 0.5f, true},
                      VerifyCase{"NothingThere", 0.0f, 0.0f, false},
                      // Weak, but clearly more than the receiver had before.
                      VerifyCase{"WeakSignalFound", 0.02f, 0.06f, true},
                      VerifyCase{"NoBetterThanBefore", 0.035f, 0.06f, false},
                      VerifyCase{"TooWeakToTell", 0.0f, 0.03f, false},
                      VerifyCase{"QpskTheCodeSaysSignal", 0.0f, 0.03f, true, Mode::QpskUsb, -100, -100},
                      // On noise every tuning fits about alike.
                      VerifyCase{"QpskTheCodeSaysNoise", 0.0f, 0.03f, false, Mode::QpskUsb, -5, -5},
                      // On a weak signal held right the half turn fits nearly as well.
                      VerifyCase{"QpskOnlyTheHalfTurnClose", 0.0f, 0.03f, true, Mode::QpskUsb, -100, -5}),
    [](const auto& p) { return std::string(p.param.name); });

// After an undone jump the line that fooled the search is left alone for
// ten seconds, and only that line.
struct RejectCase {
    const char* name;
    double nextLineHz;  // the line the search shows after the undo
    double earliestS;   // how soon after the undo it may be jumped to
    double latestS;     // and by when it must have been
};

class RejectedLine : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedLine, IsLeftAloneForAWhile)
{
    const RejectCase c = GetParam();
    Drive drive(Mode::Bpsk, 50, fitGaining(0));
    drive.carriers = {{30}};
    drive.run(4, true);
    drive.run(5, true);
    ASSERT_EQ(drive.moves.size(), 2u);
    ASSERT_EQ(drive.moves[1].offset, 0.0);
    const double undoneAt = drive.moves[1].atS;
    drive.moves.clear();
    drive.carriers = {{c.nextLineHz, 0, drive.seconds()}};
    drive.run(c.latestS + 1, true);
    ASSERT_FALSE(drive.moves.empty()) << "never tried";
    EXPECT_NEAR(drive.moves.front().offset, c.nextLineHz, 0.5);
    EXPECT_GE(drive.moves.front().atS - undoneAt, c.earliestS);
    EXPECT_LE(drive.moves.front().atS - undoneAt, c.latestS);
}

INSTANTIATE_TEST_SUITE_P(Lines, RejectedLine,
                         ::testing::Values(RejectCase{"SameLineAfterTenSeconds", 30, 10, 13},
                                           RejectCase{"OtherLineAtOnce", -35, 0, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

// While it holds a signal the receiver moves only to a confirmed alias:
// the search's line a whole number of quarter turns a symbol away (half
// turns for BPSK31, whose squared measures are not fooled by a quarter
// turn), and the code fitting there at least as well (better, where the
// line alone does not make the case).
struct AliasCase {
    const char* name;
    Mode mode;
    double lineHz;
    double fitGain;  // the code fit elsewhere over the code fit here
    double movesTo;  // kNone: stays
};

class HeldSignal : public ::testing::TestWithParam<AliasCase> {};

TEST_P(HeldSignal, MovesOnlyToAConfirmedAlias)
{
    const AliasCase c = GetParam();
    Drive drive(c.mode, 50, fitGaining(c.fitGain));
    drive.carriers = {{c.lineHz}};
    drive.facts = kHeld;
    drive.run(10);
    if (std::isnan(c.movesTo)) {
        EXPECT_TRUE(drive.moves.empty()) << "moved to " << drive.moves.front().offset << " Hz";
        EXPECT_EQ(drive.acquisition().offset(), 0.0);
        return;
    }
    ASSERT_FALSE(drive.moves.empty());
    EXPECT_NEAR(drive.moves.front().offset, c.movesTo, 0.5);
    // The facts say it copies there: it stays.
    EXPECT_EQ(drive.moves.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, HeldSignal,
    ::testing::Values(AliasCase{"BpskHalfTurnCodeBetter", Mode::Bpsk, 2 * kQuarterHz, 20, 2 * kQuarterHz},
                      AliasCase{"BpskHalfTurnCodeNoWorse", Mode::Bpsk, 2 * kQuarterHz, 0, 2 * kQuarterHz},
                      AliasCase{"BpskHalfTurnCodeWorse", Mode::Bpsk, 2 * kQuarterHz, -20, kNone},
                      AliasCase{"BpskQuarterTurnIsNoAlias", Mode::Bpsk, kQuarterHz, 50, kNone},
                      AliasCase{"BpskLineBetweenAliases", Mode::Bpsk, 20, 50, kNone},
                      AliasCase{"QpskQuarterTurnCodeBetter", Mode::QpskUsb, kQuarterHz, 20, kQuarterHz},
                      AliasCase{"QpskQuarterTurnCodeWorse", Mode::QpskUsb, kQuarterHz, -20, kNone}),
    [](const auto& p) { return std::string(p.param.name); });

// QPSK31 held a quarter turn a symbol off: the mean turn from symbol to
// symbol points well round, and the mixer moves a quarter turn's worth that
// way, but only where the code fits clearly better.
struct TurnCase {
    const char* name;
    double turnDegrees;
    double fitGain;
    double movesBy;  // 0: stays
};

class QuarterTurnGuard : public ::testing::TestWithParam<TurnCase> {};

TEST_P(QuarterTurnGuard, MovesOnlyWhereTheCodeFitsClearlyBetter)
{
    const TurnCase c = GetParam();
    CarrierAcquisition acquisition(fitGaining(c.fitGain));
    acquisition.setMode(Mode::QpskUsb);
    acquisition.setLimit(50);
    std::mt19937 random(3);
    std::normal_distribution<float> wobble(0.0f, 0.4f);  // radians
    std::optional<double> movedTo;
    const cf symbol(1, 0);
    for (int k = 0; k < 300 && !movedTo; ++k) {
        const float angle = static_cast<float>(c.turnDegrees * kPi / 180) + wobble(random);
        if (acquisition.onSymbol(symbol, std::polar(1.0f, angle), kHeld) >= Move::Jump)
            movedTo = acquisition.offset();
        acquisition.onDecoded(kHeld);
    }
    EXPECT_NEAR(movedTo.value_or(0.0), c.movesBy, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Turns, QuarterTurnGuard,
                         ::testing::Values(TurnCase{"AheadCodeBetter", 70, 20, kQuarterHz},
                                           TurnCase{"BehindCodeBetter", -70, 20, -kQuarterHz},
                                           TurnCase{"AheadCodeLittleBetter", 70, 5, 0},
                                           TurnCase{"AheadCodeWorse", 70, -20, 0},
                                           // Text held right: turns mostly none or reversals.
                                           TurnCase{"SmallTurns", 20, 20, 0},
                                           TurnCase{"Reversals", 170, 20, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// QPSK31 a few hertz off, too close for a jump: the near-carrier search
// nudges the mixer onto it, unless the receiver already holds the signal.
struct NudgeCase {
    const char* name;
    double carrierHz;
    Facts facts;
    double endsAt;
    double fitElsewhere = 0.0;  // as in JumpCase
};

class Nudge : public ::testing::TestWithParam<NudgeCase> {};

TEST_P(Nudge, OntoACarrierAFewHertzOff)
{
    const NudgeCase c = GetParam();
    CarrierAcquisition acquisition(fitGaining(c.fitElsewhere));
    acquisition.setMode(Mode::QpskUsb);
    acquisition.setLimit(50);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    double phase = 0;
    cf last(1, 0);
    for (int k = 0; k < 10 * 31; ++k) {
        phase = std::remainder(phase + 2 * kPi * (c.carrierHz - acquisition.offset()) / kSymbolRate, 2 * kPi);
        const cf y = std::polar(1.0f, static_cast<float>(phase)) + cf(noise(random), noise(random));
        acquisition.onSymbol(y, y * std::conj(last), c.facts);
        acquisition.onDecoded(c.facts);
        last = y;
    }
    EXPECT_NEAR(acquisition.offset(), c.endsAt, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Offsets, Nudge,
                         ::testing::Values(NudgeCase{"TwoHertzAbove", 2.0, kNothingHeld, 2.0},
                                           NudgeCase{"OneAndAHalfBelow", -1.5, kNothingHeld, -1.5},
                                           NudgeCase{"HeldIsLeftToTheLoop", 2.0, kHeld, 0.0},
                                           NudgeCase{"HeldByTheCodeIsLeftToTheLoop", 2.0, kNothingHeld, 0.0,
                                                     -100}),
                         [](const auto& p) { return std::string(p.param.name); });

// After a jump the last seconds are decoded again: as much as was kept (six
// seconds at most), turned onto the new tuning, where the carrier that spun
// at 30 Hz now stands still.
struct ReplayCase {
    const char* name;
    double carrierStartS;
    bool holdsSixSeconds;  // else everything since the start
};

class Replay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replay, TurnsTheLastSecondsOntoTheNewTuning)
{
    const ReplayCase c = GetParam();
    Drive drive(Mode::Bpsk, 50, fitGaining(0));
    drive.carriers = {{30, 0, c.carrierStartS}};
    drive.run(c.carrierStartS + 4, true);
    ASSERT_FALSE(drive.moves.empty());
    const double jumpedAt = drive.moves.front().atS;
    const std::size_t expected
        = c.holdsSixSeconds ? 3072u : static_cast<std::size_t>(std::lround(jumpedAt * kBasebandRate));
    ASSERT_EQ(drive.replayed.size(), expected);
    // The last second, all carrier: its turn per sample is what is left
    // between the carrier and the new tuning.
    cf turn(0, 0);
    for (std::size_t i = drive.replayed.size() - kBasebandRate; i < drive.replayed.size(); ++i)
        turn += drive.replayed[i] * std::conj(drive.replayed[i - 1]);
    const double residualHz = std::arg(turn) * kBasebandRate / (2 * kPi);
    EXPECT_NEAR(residualHz, 30 - drive.moves.front().offset, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Replay,
                         ::testing::Values(ReplayCase{"SignalFromTheStart", 0, false},
                                           ReplayCase{"AfterLongNoise", 7, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The loop follows what the phase reference measures, as far as it holds
// together and as far as there is a signal at all, and never beyond the limit.
// (Noise alone reads a quality of 0 half the time, and its phase reference
// holds together now and then: followed, that walked the mixer tens of hertz
// off in a minute of quiet.)
TEST(FrequencyLoop, FollowsATrustedResidualWithinTheLimit)
{
    struct {
        float quality;
        float coherence;
        float residualHz;
        double endsAt;
    } const cases[]
        = {{0.5f, 0.9f, 1.0f, 20}, {0.5f, 0.9f, -1.0f, -20}, {0.5f, 0.05f, 1.0f, 0}, {0.0f, 0.9f, 1.0f, 0}};
    for (const auto& c : cases) {
        CarrierAcquisition acquisition(fitGaining(0));
        acquisition.setLimit(20);
        const Facts facts{c.quality, c.coherence, c.residualHz};
        Move last = Move::None;
        for (int k = 0; k < 2000; ++k)
            last = acquisition.onDecoded(facts);
        EXPECT_EQ(last, Move::Follow);
        EXPECT_EQ(acquisition.offset(), c.endsAt)
            << "quality " << c.quality << ", coherence " << c.coherence << ", residual " << c.residualHz;
    }
}

// A drifting station goes: the loop's drift term, left to itself, carried the
// mixer on through the quiet after every over. Once nothing is heard it lets
// go within seconds: in half a minute of quiet the mixer travels no further
// than the station's drift would have taken it in 3 s (before: about 15 s'
// worth in BPSK31, 12 s' in QPSK31).
TEST(FrequencyLoop, StopsDriftingWhenTheSignalGoes)
{
    for (Mode mode : {Mode::Bpsk, Mode::QpskUsb}) {
        CarrierAcquisition acquisition(fitGaining(0));
        acquisition.setMode(mode);
        acquisition.setLimit(50);
        // A minute of a station drifting up: the residual the loop sees.
        for (int k = 0; k < 60 * 31; ++k)
            acquisition.onDecoded({0.5f, 0.9f, 0.1f});
        const double whenItWent = acquisition.offset();
        ASSERT_GT(whenItWent, 1.0);
        const double driftPerSecond = whenItWent / 60;
        for (int k = 0; k < 30 * 31; ++k)
            acquisition.onDecoded({0.0f, 0.2f, 0.0f});
        EXPECT_LT(std::abs(acquisition.offset() - whenItWent), 3 * driftPerSecond)
            << "mode " << static_cast<int>(mode);
    }
}

}  // namespace
}  // namespace psk31::testing
