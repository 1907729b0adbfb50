#include "psk31/carrier_acquisition.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace psk31 {
namespace {

using Move = CarrierAcquisition::Move;

constexpr double kJumpHz = 2.5;                // closer than this the loop pulls in itself
constexpr double kSameLineHz = 1.0;            // successive estimates agreeing
constexpr float kLockedQuality = 0.08f;        // slow quality of a held signal (about -16 dB SNR)
constexpr float kLockedCoherenceQpsk = 0.27f;  // noise alone: about 0.22
constexpr int kVerifySymbols = 96;             // 3 s to show a jump found a signal
constexpr int kRejectSymbols = 320;            // a rejected line is left alone 10 s
// BPSK31's reference holding a signal (see beyondReach()); and how far
// off a signal it does not hold is jumped to: its reach.
constexpr float kHeldCoherenceBpsk = 0.3f;
constexpr double kJumpBeyondReachHz = 1.5;
// Slow quality where the loop starts to follow: noise alone reads 0 half
// the time and under 0.03 nineteen times in twenty; a station at -16 dB SNR
// reads over 0.02 (QPSK31) and 0.05 (BPSK31) nineteen times in twenty.
constexpr float kFollowFromQuality = 0.01f;
// Above it the loop follows in proportion to the signal, fully only from
// these: the weaker the signal, the more the turn the phase reference
// measures wanders with the noise (and for QPSK31's fourth power, with the
// data: runs of digits and callsigns lean its phase estimate one way).
// Followed fully from 0.04, QPSK31's walked the mixer 3 to 15 Hz off a
// station at -15 dB SNR through ten minutes of APRS traffic, seconds of copy
// lost each time before the near-carrier search nudged it back; BPSK31's
// sat half a hertz off a station at -13 dB a fifth of the time, and its
// phase reference held together less well for it. BPSK31's quality reads
// 0.5 at about -6 dB SNR, QPSK31's 0.25 at about -10 dB.
constexpr float kFollowFullyQualityBpsk = 0.5f;
constexpr float kFollowFullyQualityQpsk = 0.25f;
// QPSK31's near-carrier line over its median: noise alone reaches about 15
// now and then; a signal at -14 dB SNR stands at 15..45.
constexpr float kNearProminence = 16.0f;
constexpr double kNudgeHz = 0.25;  // less than this the reference follows
constexpr double kSameNearHz = 0.2;
constexpr double kNudgeMaxHz = 3.0;
// A quarter-turn alias: the mean turn at least this long and this far round,
// for this many symbols in a row.
constexpr float kAliasTurnMagnitude = 0.1f;
constexpr float kAliasTurnAngle = 0.6f;  // radians, 34 degrees
constexpr int kAliasSymbols = 64;
constexpr double kAliasFitMargin = 10.0;  // nats over the code-fit window
constexpr double kHeldFitMargin = 30.0;   // the same, for a signal held here
// QPSK31's slow search: a station at -15 dB SNR shows a fourth-power line
// only three or four times stronger than the noise around it, and the
// noise's own lines reach five now and then over a few seconds. Averaged
// over 16 estimates (about 20 s) the station's line holds steady, if at
// times under 3.5; a noise line rarely stays put for four estimates in a
// row over 2.5. (At 3.5 and five in a row, a station 40 Hz off at -15 dB
// was found and kept within 161 s on six of twelve recordings, now on
// eleven, the twelfth found and the jump undone; in forty minutes of noise
// alone the mixer jumped ten times where it jumped once, each jump undone
// within seconds.)
struct SlowSearch {
    int averaging;     // estimates the spectra are averaged over
    float prominence;  // line over its neighbourhood
    int agreeing;      // successive estimates in the same place
};
constexpr SlowSearch kSlowSearchBpsk{4, 5.0f, 3};
constexpr SlowSearch kSlowSearchQpsk{16, 2.5f, 4};
// The receiver's own tuning showing less than this share of the line's
// strength: no signal there.
constexpr float kAliasShareHere = 0.5f;
constexpr int kAliasCheckSymbols = 16;  // between two code-fit checks of a line

}  // namespace

CarrierAcquisition::CarrierAcquisition(CodeFit codeFit) : codeFit_(std::move(codeFit)) { reset(); }

void CarrierAcquisition::reset() {
    for (SearchTrack* t : {&quick_, &slow_}) {
        t->search.reset();
        t->search.setLimit(limit_);
        t->agreeing = 0;
        t->lastLine = 1e9;
    }
    applyMode();
    offset_ = 0;
    rate_ = 0;
    verifying_ = rejecting_ = 0;
    preJumpOffset_ = rejectedLine_ = 0;
    preJumpQuality_ = 0;
    recentHead_ = recentCount_ = 0;
    coherenceSlow_ = 0;
    near_.reset();
    lastNear_ = 1e9;
    meanTurn_ = {0, 0};
    aliasSymbols_ = 0;
    aliasCooldown_ = 0;
}

void CarrierAcquisition::setMode(Mode mode) {
    bpsk_ = mode == Mode::Bpsk;
    applyMode();
}

void CarrierAcquisition::applyMode() {
    quick_.search.setOrder(bpsk_ ? 2 : 1);
    slow_.search.setOrder(bpsk_ ? 2 : 4);
    slow_.search.setBanded(!bpsk_);
    const SlowSearch& slow = bpsk_ ? kSlowSearchBpsk : kSlowSearchQpsk;
    slow_.search.setAveraging(slow.averaging);
    slow_.require(slow.prominence, slow.agreeing);
}

void CarrierAcquisition::setLimit(double hz) {
    limit_ = std::max(0.0, hz);
    quick_.search.setLimit(limit_);
    slow_.search.setLimit(limit_);
    offset_ = clampOffset(offset_);
}

void CarrierAcquisition::setBand(double lowestOffset, double highestOffset) {
    bandLowest_ = lowestOffset;
    bandHighest_ = highestOffset;
    offset_ = clampOffset(offset_);
}

double CarrierAcquisition::clampOffset(double hz) const {
    const double lowest = std::max(-limit_, bandLowest_);
    return std::clamp(hz, lowest, std::max(lowest, std::min(limit_, bandHighest_)));
}

Move CarrierAcquisition::process(cf baseband, float quality) {
    recent_[recentHead_] = baseband;
    recentOffset_[recentHead_] = static_cast<float>(offset_);
    recentHead_ = (recentHead_ + 1) % kRecent;
    recentCount_ = std::min(recentCount_ + 1, kRecent);
    if (limit_ <= 0) return Move::None;
    Move move = Move::None;
    if (quick_.search.process(baseband, offset_)) move = std::max(move, considerJump(quick_, quality));
    if (slow_.search.process(baseband, offset_)) move = std::max(move, considerJump(slow_, quality));
    return move;
}

// After the search has found the carrier somewhere else, the seconds it took
// need not be lost: the last few seconds of baseband are turned onto the new
// tuning and decoded again from scratch. (Before the jump the receiver held
// nothing, so nothing it printed is repeated: the quality kept it quiet.)
void CarrierAcquisition::replay(const std::function<void(cf)>& decode) {
    // The near-carrier search hears these seconds again too: from scratch,
    // or it would hold them twice on one timeline.
    near_.reset();
    lastNear_ = 1e9;
    // The AFC keeps working through the replay, so each sample is turned by
    // the difference between the offset it was taken at and the one now.
    double phase = 0;
    for (int k = 0; k < recentCount_; ++k) {
        const int at = (recentHead_ - recentCount_ + k + kRecent) % kRecent;
        phase += 2 * kPi * (offset_ - recentOffset_[at]) / kBasebandRate;
        if (phase > kPi) phase -= 2 * kPi;
        if (phase < -kPi) phase += 2 * kPi;
        decode(recent_[at] * std::polar(1.0f, static_cast<float>(-phase)));
    }
    // The live signal carries on from the replayed state; the jump is judged
    // on what comes after.
    recentCount_ = 0;
    verifying_ = kVerifySymbols;
}

// The frequency-locked loop only pulls in from a few hertz (a symbol's M-th
// power must not turn by more than half a turn), so a carrier found by the
// search is jumped to, once the search has seen it in the same place a few
// times; a locked loop sits on the line and never jumps.
Move CarrierAcquisition::considerJump(SearchTrack& track, float quality) {
    const double line = track.search.offset();
    if (track.search.prominence() < track.prominence || verifying_ > 0) {
        track.agreeing = 0;
        return Move::None;
    }
    track.agreeing = std::abs(line - track.lastLine) < kSameLineHz ? track.agreeing + 1 : 1;
    track.lastLine = line;
    // A receiver that holds a signal stays on it, whatever else is near;
    // unless the line says it holds the signal at an alias.
    if (locked(quality)) {
        if (track.agreeing >= track.agreeingNeeded) return considerAliasLine(track, line, quality);
        return Move::None;
    }
    const double jumpHz = beyondReach(quality) ? kJumpBeyondReachHz : kJumpHz;
    if (track.agreeing < track.agreeingNeeded || std::abs(line - offset_) < jumpHz) return Move::None;
    if (rejecting_ > 0 && std::abs(line - rejectedLine_) < kJumpHz) return Move::None;
    // QPSK31's slow search judges each band's line against its own band:
    // a line in the noise of an empty band can stand out further than a
    // weak station's line where the receiver sits, and still be weaker.
    if (track.search.shareAt(offset_) >= 1.0f) return Move::None;
    if (codeHoldsHere()) return Move::None;
    return jumpAndReplay(line, quality);
}

// Holding a signal: its quality says so, and for QPSK31 (whose phase-free
// quality measure is fooled by a carrier sliding past off frequency) the
// phase reference must also hold together.
bool CarrierAcquisition::locked(float quality) const {
    if (quality <= kLockedQuality) return false;
    if (bpsk_) return !beyondReach(quality);
    return coherenceSlow_ > kLockedCoherenceQpsk;
}

// BPSK31's phase reference follows a carrier turn of 1.5 Hz at most. A
// strong station 2.5 to 3.5 Hz off read as held (its squared power alone
// makes the quality), yet the reference, turned by its 1.5 Hz against a
// carrier further off, held together worse than on noise alone: the loop,
// which trusts the reference as far as it holds together, hardly moved, the
// searches left the signal alone as held, and the decoder garbled the
// packets for seconds on end. On a station on frequency the reference holds
// together (its slow coherence over 0.3 from a second after the start, down
// to -16 dB SNR and on the fading channels); beyond its reach it stays
// under 0.2. There the search's line shows where the carrier is.
bool CarrierAcquisition::beyondReach(float quality) const {
    return bpsk_ && quality > kLockedQuality && coherenceSlow_ < kHeldCoherenceBpsk;
}

// QPSK31 near its limit of copy (-14.5 dB SNR) reads as held only four
// fifths of the time: the quality and the coherence dip under what noise
// alone can reach. In those dips the searches found lines in the noise (the
// slow one's fourth power, the near one's few hertz) and moved the mixer off
// the signal, and every such move cost seconds of copy. The code tells: on a
// signal held here the last four seconds fit it far better here than a
// quarter turn a symbol either way or half a turn (60 nats and more at
// -14.5 dB); on noise, or on a carrier a few hertz off, all fit about alike
// (within 10 nats). A move is made only where the code does not say so.
// For a jump just made the half turn is left out: the search's line put
// the carrier within a hertz of here, never 15.6 Hz off, and on a weak
// signal held right the half turn fits within a few nats of here.
bool CarrierAcquisition::codeHoldsHere(Aliases against) {
    if (bpsk_) return false;
    double elsewhere = std::max(codeFit_(1), codeFit_(-1));
    if (against == Aliases::QuarterAndHalfTurns) elsewhere = std::max(elsewhere, codeFit_(2));
    return codeFit_(0) > elsewhere + kHeldFitMargin;
}

Move CarrierAcquisition::onSymbol(cf symbol, cf turn, const LockFacts& facts) {
    if (bpsk_ || limit_ <= 0) return Move::None;
    Move move = checkQuarterTurnAlias(turn);
    if (near_.process(symbol, offset_)) move = std::max(move, considerNudge(facts.quality));
    return move;
}

// QPSK31: the carrier a few hertz from the mixer, where the phase reference
// cannot pull it in and the search does not jump (a jump that lands a hertz
// off, a signal that starts there). A held signal is left to the loop.
// On a fading channel the line smears and wanders: move only to where two
// estimates in a row agree.
Move CarrierAcquisition::considerNudge(float quality) {
    const double where = offset_ + near_.offset();
    const bool agrees = std::abs(where - lastNear_) < kSameNearHz;
    lastNear_ = near_.prominence() >= kNearProminence ? where : 1e9;
    if (!agrees || lastNear_ > 1e8 || locked(quality) || std::abs(near_.offset()) < kNudgeHz) return Move::None;
    // Near the ends of its range the line could as well be an alias from the
    // other end; that far off, the searches jump.
    if (std::abs(near_.offset()) > kNudgeMaxHz) return Move::None;
    if (codeHoldsHere()) return Move::None;
    // (Sampled at the symbol rate, a carrier 7.8 Hz further off looks just
    // the same; checkQuarterTurnAlias() moves off such a lock.)
    offset_ = clampOffset(offset_ + near_.offset());
    rate_ = 0;
    return Move::Jump;
}

// QPSK31 held 7.8 Hz off its carrier gains a quarter turn a symbol, which
// its fourth-power measures cannot see: the quality and the phase reference
// look fine while the decoder prints garbage. The turns from symbol to
// symbol give it away: on the carrier their mean points near 0 degrees
// (text has more steady phases than reversals and the quarter turns either
// way cancel), 7.8 Hz off it points 50 to 90 degrees round. Seen for long
// enough, the mixer moves the 7.8 Hz.
Move CarrierAcquisition::checkQuarterTurnAlias(cf turn) {
    const float mag = std::abs(turn);
    if (mag <= 0) return Move::None;
    meanTurn_ += (turn / mag - meanTurn_) * (1.0f / 128.0f);
    if (verifying_ > 0 || std::abs(meanTurn_) < kAliasTurnMagnitude) {
        aliasSymbols_ = 0;
        return Move::None;
    }
    const float angle = std::arg(meanTurn_);
    if (std::abs(angle) < kAliasTurnAngle || std::abs(angle) > static_cast<float>(kPi) - kAliasTurnAngle) {
        aliasSymbols_ = 0;
        return Move::None;
    }
    if (++aliasSymbols_ < kAliasSymbols) return Move::None;
    const int quarterTurns = angle > 0 ? 1 : -1;
    const double step = kSymbolRate / 4 * quarterTurns;
    if (clampOffset(offset_ + step) != offset_ + step) return Move::None;
    // Text full of digits and callsigns turns one way more often than the
    // other, so the mean turn alone also points round on a signal held
    // right: move only where the code fits better than here.
    if (!codeFitsBetter(quarterTurns)) {
        meanTurn_ = {0, 0};
        aliasSymbols_ = 0;
        return Move::None;
    }
    offset_ += step;
    rate_ = 0;
    meanTurn_ = {0, 0};
    aliasSymbols_ = 0;
    return Move::Jump;
}

// Sampled at the symbol rate, a carrier a whole number of quarter turns per
// symbol away (7.8 Hz steps) looks to QPSK31's fourth-power measures just
// like one on frequency, and half turns (15.6 Hz) to BPSK31's squared ones:
// the quality and the phase reference hold while the decoder prints
// garbage. The search's line, taken on the baseband before any symbol
// sampling, shows where the carrier really is; the code decides whether
// the receiver would copy better there.
Move CarrierAcquisition::considerAliasLine(const SearchTrack& track, double line, float quality) {
    constexpr double kQuarterHz = kSymbolRate / 4;
    const double away = line - offset_;
    const int quarterTurns = static_cast<int>(std::lround(away / kQuarterHz));
    if (quarterTurns == 0 || std::abs(away - quarterTurns * kQuarterHz) > kSameLineHz) return Move::None;
    if (bpsk_ && quarterTurns % 2 != 0) return Move::None;
    if (aliasCooldown_ > 0 || verifying_ > 0) return Move::None;
    aliasCooldown_ = kAliasCheckSymbols;
    // Held right, the signal's own line would be where the receiver is. The
    // code says more (QPSK31's strongly, BPSK31's Varicode only faintly, as
    // every bit turned over still reads as short words): where the line
    // alone makes the case, the code need only not object.
    const bool nothingHere = track.search.shareAt(offset_) < kAliasShareHere;
    const double here = codeFit_(0), there = codeFit_(quarterTurns);
    if (!(there > here + kAliasFitMargin || (nothingHere && there >= here))) return Move::None;
    return jumpAndReplay(line, quality);
}

bool CarrierAcquisition::codeFitsBetter(int quarterTurns) {
    return codeFit_(quarterTurns) > codeFit_(0) + kAliasFitMargin;
}

// Moves onto a carrier the search found and decodes the last seconds again
// there; verifyJump() judges the move a few seconds later.
Move CarrierAcquisition::jumpAndReplay(double line, float quality) {
    // Beyond the band: no carrier the receiver can be tuned to.
    if (line < bandLowest_ || line > bandHighest_) return Move::None;
    preJumpOffset_ = offset_;
    preJumpQuality_ = quality;
    verifying_ = kVerifySymbols;
    jumpTo(clampOffset(line));
    return Move::JumpAndReplay;
}

void CarrierAcquisition::jumpTo(double offset) {
    offset_ = offset;
    rate_ = 0;
    // What the searches have averaged was taken at the old tuning: start
    // over, which also gives the loop a second to settle before any further jump.
    for (SearchTrack* t : {&quick_, &slow_}) {
        t->search.reset();
        t->agreeing = 0;
    }
}

Move CarrierAcquisition::onDecoded(const LockFacts& facts) {
    coherenceSlow_ += (facts.coherence - coherenceSlow_) * (1.0f / 32.0f);
    if (rejecting_ > 0) --rejecting_;
    if (aliasCooldown_ > 0) --aliasCooldown_;
    const Move verdict = verifyJump(facts.quality);
    if (verdict < Move::Return) return std::max(verdict, trackFrequency(facts));
    // Told of the jump, the phase reference forgets the turn it measured at
    // the old tuning: the loop has nothing to follow yet.
    LockFacts afterJump = facts;
    afterJump.residualHz = 0;
    return std::max(verdict, trackFrequency(afterJump));
}

// A few seconds after a jump: if the phase reference holds together no
// better than before, the line was not a signal for us (a neighbour's
// modulation, QPSK31's own squared spectrum): go back, and leave that line
// alone for a while.
Move CarrierAcquisition::verifyJump(float quality) {
    if (verifying_ <= 0 || --verifying_ > 0) return Move::None;
    if (quality > kLockedQuality) return Move::None;
    // A weak signal (about -14 dB) may sit just under that, but it still
    // stands clearly above what the receiver had where it came from.
    if (quality > kLockedQuality / 2 && quality > 2 * preJumpQuality_) return Move::None;
    // QPSK31 at its limit of copy (-15 dB SNR) may still read under that
    // three seconds on; but its code tells: it fits far better here than a
    // quarter turn a symbol either way, where on noise all fit alike.
    if (codeHoldsHere(Aliases::QuarterTurns)) return Move::None;
    rejectedLine_ = offset_;
    rejecting_ = kRejectSymbols;
    jumpTo(preJumpOffset_);
    return Move::Return;
}

// A frequency-locked loop: the carrier phase reference measures the
// residual turn per symbol over its window (far less noisy than symbol by
// symbol); the mixer follows it with a second-order loop, so a steady drift
// is followed without lag.
Move CarrierAcquisition::trackFrequency(const LockFacts& facts) {
    if (limit_ <= 0) return Move::None;
    // Trust the measurement as far as the reference holds together, and as
    // far as there is a signal at all: on noise alone the reference still
    // holds together now and then (BPSK31's coherence reads 0.27 there half
    // the time), and the loop followed what it made of the noise, so that
    // after a minute of quiet the mixer had walked 10 to 50 Hz off the set
    // frequency, where the next station's first characters were lost.
    const float fully = bpsk_ ? kFollowFullyQualityBpsk : kFollowFullyQualityQpsk;
    const double presence = std::clamp((facts.quality - kFollowFromQuality) / (fully - kFollowFromQuality), 0.0f, 1.0f);
    const double trust = std::clamp((facts.coherence - 0.1) / 0.4, 0.0, 1.0) * presence;
    const double errorHz = facts.residualHz * trust;
    // QPSK31's fourth-power reference is noisier: a narrower loop.
    // Right after a jump both pull in at BPSK31's pace.
    const bool wide = bpsk_ || verifying_ > 0;
    const double k1 = wide ? 0.03 : 0.01, k2 = wide ? 0.0004 : 0.00005;
    // The rate term covers 60 Hz/min (BPSK31) and 20 Hz/min (QPSK31) with room.
    const double maxRate = bpsk_ ? 0.05 : 0.02;
    // With no signal at all the drift term lets go within seconds (a fade
    // is over sooner): left to itself it carried the mixer off after every
    // over.
    const double letGo = presence > 0 ? 0.002 : 1.0 / 64.0;
    rate_ = std::clamp((rate_ + k2 * errorHz) * (1.0 - letGo), -maxRate, maxRate);
    offset_ = clampOffset(offset_ + k1 * errorHz + rate_);
    return Move::Follow;
}

}  // namespace psk31
