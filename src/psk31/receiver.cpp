#include "psk31/receiver.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {

constexpr double kJumpHz = 2.5;              // closer than this the loop pulls in itself
constexpr double kSameLineHz = 1.0;          // successive estimates agreeing
constexpr float kLockedQuality = 0.08f;      // slow quality of a held signal (about -16 dB SNR)
constexpr float kLockedCoherenceQpsk = 0.27f;  // noise alone: about 0.22
constexpr int kQuietSymbols = 24;
// The quality scale: Es/N0 (dB) at quality 0 and the span up to 100.
constexpr float kQualityZeroDb = -0.5f;
constexpr float kQualitySpanDb = 26.0f;
constexpr float kQpskQualityDb = 1.5f;
constexpr int kVerifySymbols = 96;           // 3 s to show a jump found a signal
constexpr int kRejectSymbols = 320;          // a rejected line is left alone 10 s
// QPSK31's near-carrier line over its median: noise alone reaches about 15
// now and then; a signal at -14 dB SNR stands at 15..45.
constexpr float kNearProminence = 16.0f;
constexpr double kNudgeHz = 0.25;            // less than this the reference follows
constexpr double kSameNearHz = 0.2;
constexpr double kNudgeMaxHz = 3.0;
// A quarter-turn alias: the mean turn at least this long and this far round,
// for this many symbols in a row.
constexpr float kAliasTurnMagnitude = 0.1f;
constexpr float kAliasTurnAngle = 0.6f;      // radians, 34 degrees
constexpr int kAliasSymbols = 64;
constexpr double kAliasFitMargin = 10.0;   // nats over the code-fit window
// The receiver's own tuning showing less than this share of the line's
// strength: no signal there.
constexpr float kAliasShareHere = 0.5f;
constexpr int kAliasCheckSymbols = 16;     // between two code-fit checks of a line

}  // namespace

void Receiver::SquelchGate::onCharacter(int code) {
    const int q = owner->releasedQuality();
    // Even with the squelch open, a stretch with no signal at all (quality 0:
    // under about -18 dB SNR) prints nothing; the decoder would only
    // make up characters out of noise.
    if (q >= std::max(owner->squelchLevel_, 1) && out) out->onCharacter(code);
}

Receiver::Receiver() {
    gate_.owner = this;
    reset();
}

void Receiver::reset() {
    downconverter_.reset();
    sync_.reset();
    decoder_.reset();
    for (SearchTrack* t : {&quick_, &slow_}) {
        t->search.reset();
        t->search.setLimit(afcLimit_);
        t->agreeing = 0;
        t->lastLine = 1e9;
    }
    quick_.search.setOrder(decoder_.mode() == Mode::Bpsk ? 2 : 1);
    slow_.search.setOrder(decoder_.mode() == Mode::Bpsk ? 2 : 4);
    imd_.reset();
    afcOffset_ = 0;
    afcRate_ = 0;
    verifying_ = rejecting_ = 0;
    preJumpQuality_ = 0;
    recentHead_ = recentCount_ = 0;
    replayPending_ = false;
    coherenceSlow_ = 0;
    qualityFast_ = qualitySlow_ = 0;
    shownFast_ = shownSlow_ = 0;
    qualityAt_.fill(0);
    symbolCount_ = 0;
    vectors_.fill(cf(0, 0));
    vectorHead_ = 0;
    lastSymbol_ = {0, 0};
    signalPower_ = 0;
    quietSymbols_ = 0;
    near_.reset();
    lastNear_ = 1e9;
    meanTurn_ = {0, 0};
    aliasSymbols_ = 0;
    aliasCooldown_ = 0;
    downconverter_.setFrequency(setFrequency_);
}

void Receiver::setMode(Mode mode) {
    if (mode == decoder_.mode()) return;
    decoder_.setMode(mode);
    slow_.search.setOrder(mode == Mode::Bpsk ? 2 : 4);
    quick_.search.setOrder(mode == Mode::Bpsk ? 2 : 1);
    qualityFast_ = qualitySlow_ = 0;
    shownFast_ = shownSlow_ = 0;
}

void Receiver::setFrequency(double hz) {
    if (hz == setFrequency_) return;
    setFrequency_ = hz;
    const Mode mode = decoder_.mode();
    reset();
    decoder_.setMode(mode);
}

void Receiver::setAfcLimit(double hz) {
    afcLimit_ = std::max(0.0, hz);
    quick_.search.setLimit(afcLimit_);
    slow_.search.setLimit(afcLimit_);
    retune(std::clamp(afcOffset_, -afcLimit_, afcLimit_));
}

void Receiver::setSquelch(int level, int speed) {
    squelchLevel_ = std::clamp(level, 0, 100);
    squelchSpeed_ = speed ? 1 : 0;
}

int Receiver::quality() const {
    const float q = squelchSpeed_ ? shownSlow_ : shownFast_;
    return std::clamp(static_cast<int>(std::lround(100.0f * q)), 0, 100);
}

// A character leaves the decoder about kReleaseDelay symbols after its own
// symbols. The quality lags the signal by a second or so (it averages), and
// on a fading channel dips for a second or two where the decoder still
// copies; so a character is judged by the quality held for a second
// (kQualityHeld symbols) somewhere from a second before its own symbols to
// two seconds after them: the settling at the start of a signal costs
// nothing, and neither does a fade, while the moments where noise alone
// reads like a weak signal are too short to count.
int Receiver::releasedQuality() const {
    std::array<uint8_t, kQualityAhead + kQualityBehind + 1> seen{};
    std::size_t n = 0;
    for (int64_t back = kReleaseDelay - kQualityAhead; back <= kReleaseDelay + kQualityBehind; ++back)
        if (back >= 1 && back <= symbolCount_) seen[n++] = qualityAt_[(symbolCount_ - back) % kQualityHistory];
    if (n < kQualityHeld) return 0;
    std::nth_element(seen.begin(), seen.begin() + (kQualityHeld - 1), seen.begin() + n, std::greater<>());
    return seen[kQualityHeld - 1];
}

void Receiver::retune(double offset) {
    afcOffset_ = offset;
    downconverter_.setFrequency(setFrequency_ + afcOffset_);
}

void Receiver::process(const float* samples, std::size_t count, CharacterSink& sink) {
    gate_.out = &sink;
    for (std::size_t i = 0; i < count; ++i) {
        cf bb;
        if (!downconverter_.process(samples[i], bb)) continue;
        imd_.sample(bb);
        recent_[recentHead_] = bb;
        recentOffset_[recentHead_] = static_cast<float>(afcOffset_);
        recentHead_ = (recentHead_ + 1) % kRecent;
        recentCount_ = std::min(recentCount_ + 1, kRecent);
        if (afcLimit_ > 0) {
            if (quick_.search.process(bb, afcOffset_)) considerJump(quick_);
            if (slow_.search.process(bb, afcOffset_)) considerJump(slow_);
            if (replayPending_) {
                replay(sink);
                continue;
            }
        }
        cf y;
        if (sync_.process(bb, y)) onSymbol(y, sink);
    }
}

// After the search has found the carrier somewhere else, the seconds it took
// need not be lost: the last few seconds of baseband are turned onto the new
// tuning and decoded again from scratch. (Before the jump the receiver held
// nothing, so nothing it printed is repeated: the quality kept it quiet.)
void Receiver::replay(CharacterSink& sink) {
    replayPending_ = false;
    sync_.reset();
    decoder_.reset();
    decoder_.carrierJumped();
    // The near-carrier search hears these seconds again too: from scratch,
    // or it would hold them twice on one timeline.
    near_.reset();
    lastNear_ = 1e9;
    // The AFC keeps working through the replay, so each sample is turned by
    // the difference between the offset it was taken at and the one now.
    double phase = 0;
    for (int k = 0; k < recentCount_; ++k) {
        const int at = (recentHead_ - recentCount_ + k + kRecent) % kRecent;
        phase += 2 * kPi * (afcOffset_ - recentOffset_[at]) / kBasebandRate;
        if (phase > kPi) phase -= 2 * kPi;
        if (phase < -kPi) phase += 2 * kPi;
        const cf bb = recent_[at] * std::polar(1.0f, static_cast<float>(-phase));
        cf y;
        if (sync_.process(bb, y)) onSymbol(y, sink);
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
void Receiver::considerJump(SearchTrack& track) {
    const double line = track.search.offset();
    if (track.search.prominence() < track.prominence || verifying_ > 0) {
        track.agreeing = 0;
        return;
    }
    track.agreeing = std::abs(line - track.lastLine) < kSameLineHz ? track.agreeing + 1 : 1;
    track.lastLine = line;
    // A receiver that holds a signal stays on it, whatever else is near;
    // unless the line says it holds the signal at an alias.
    if (locked()) {
        if (track.agreeing >= track.agreeingNeeded) considerAliasLine(track, line);
        return;
    }
    if (track.agreeing < track.agreeingNeeded || std::abs(line - afcOffset_) < kJumpHz) return;
    if (rejecting_ > 0 && std::abs(line - rejectedLine_) < kJumpHz) return;
    jumpAndReplay(line);
}

// Holding a signal: its quality says so, and for QPSK31 (whose phase-free
// quality measure is fooled by a carrier sliding past off frequency) the
// phase reference must also hold together.
bool Receiver::locked() const {
    if (qualitySlow_ <= kLockedQuality) return false;
    return decoder_.mode() == Mode::Bpsk || coherenceSlow_ > kLockedCoherenceQpsk;
}

// QPSK31: the carrier a few hertz from the mixer, where the phase reference
// cannot pull it in and the search does not jump (a jump that lands a hertz
// off, a signal that starts there). A held signal is left to the loop.
// On a fading channel the line smears and wanders: move only to where two
// estimates in a row agree.
void Receiver::considerNudge() {
    const double where = afcOffset_ + near_.offset();
    const bool agrees = std::abs(where - lastNear_) < kSameNearHz;
    lastNear_ = near_.prominence() >= kNearProminence ? where : 1e9;
    if (!agrees || lastNear_ > 1e8 || locked() || std::abs(near_.offset()) < kNudgeHz) return;
    // Near the ends of its range the line could as well be an alias from the
    // other end; that far off, the searches jump.
    if (std::abs(near_.offset()) > kNudgeMaxHz) return;
    // (Sampled at the symbol rate, a carrier 7.8 Hz further off looks just
    // the same; checkQuarterTurnAlias() moves off such a lock.)
    retune(std::clamp(afcOffset_ + near_.offset(), -afcLimit_, afcLimit_));
    afcRate_ = 0;
    decoder_.carrierJumped();
}

// QPSK31 held 7.8 Hz off its carrier gains a quarter turn a symbol, which
// its fourth-power measures cannot see: the quality and the phase reference
// look fine while the decoder prints garbage. The turns from symbol to
// symbol give it away: on the carrier their mean points near 0 degrees
// (text has more steady phases than reversals and the quarter turns either
// way cancel), 7.8 Hz off it points 50 to 90 degrees round. Seen for long
// enough, the mixer moves the 7.8 Hz.
void Receiver::checkQuarterTurnAlias(cf turn) {
    const float mag = std::abs(turn);
    if (mag <= 0) return;
    meanTurn_ += (turn / mag - meanTurn_) * (1.0f / 128.0f);
    if (verifying_ > 0 || std::abs(meanTurn_) < kAliasTurnMagnitude) {
        aliasSymbols_ = 0;
        return;
    }
    const float angle = std::arg(meanTurn_);
    if (std::abs(angle) < kAliasTurnAngle || std::abs(angle) > static_cast<float>(kPi) - kAliasTurnAngle) {
        aliasSymbols_ = 0;
        return;
    }
    if (++aliasSymbols_ < kAliasSymbols) return;
    const int quarterTurns = angle > 0 ? 1 : -1;
    const double step = kSymbolRate / 4 * quarterTurns;
    if (std::abs(afcOffset_ + step) > afcLimit_) return;
    // Text full of digits and callsigns turns one way more often than the
    // other, so the mean turn alone also points round on a signal held
    // right: move only where the code fits better than here.
    if (!codeFitsBetter(quarterTurns)) {
        meanTurn_ = {0, 0};
        aliasSymbols_ = 0;
        return;
    }
    retune(afcOffset_ + step);
    afcRate_ = 0;
    decoder_.carrierJumped();
    meanTurn_ = {0, 0};
    aliasSymbols_ = 0;
}

// Sampled at the symbol rate, a carrier a whole number of quarter turns per
// symbol away (7.8 Hz steps) looks to QPSK31's fourth-power measures just
// like one on frequency, and half turns (15.6 Hz) to BPSK31's squared ones:
// the quality and the phase reference hold while the decoder prints
// garbage. The search's line, taken on the baseband before any symbol
// sampling, shows where the carrier really is; the code decides whether
// the receiver would copy better there.
void Receiver::considerAliasLine(const SearchTrack& track, double line) {
    constexpr double kQuarterHz = kSymbolRate / 4;
    const double away = line - afcOffset_;
    const int quarterTurns = static_cast<int>(std::lround(away / kQuarterHz));
    if (quarterTurns == 0 || std::abs(away - quarterTurns * kQuarterHz) > kSameLineHz) return;
    if (decoder_.mode() == Mode::Bpsk && quarterTurns % 2 != 0) return;
    if (aliasCooldown_ > 0 || verifying_ > 0) return;
    aliasCooldown_ = kAliasCheckSymbols;
    // Held right, the signal's own line would be where the receiver is. The
    // code says more (QPSK31's strongly, BPSK31's Varicode only faintly, as
    // every bit turned over still reads as short words): where the line
    // alone makes the case, the code need only not object.
    const bool nothingHere = track.search.shareAt(afcOffset_) < kAliasShareHere;
    const double here = decoder_.codeFit(0), there = decoder_.codeFit(quarterTurns);
    if (!(there > here + kAliasFitMargin || (nothingHere && there >= here))) return;
    jumpAndReplay(line);
}

bool Receiver::codeFitsBetter(int quarterTurns) {
    return decoder_.codeFit(quarterTurns) > decoder_.codeFit(0) + kAliasFitMargin;
}

// Moves onto a carrier the search found and decodes the last seconds again
// there; verifyJump() judges the move a few seconds later.
void Receiver::jumpAndReplay(double line) {
    preJumpOffset_ = afcOffset_;
    preJumpQuality_ = qualitySlow_;
    verifying_ = kVerifySymbols;
    jumpTo(std::clamp(line, -afcLimit_, afcLimit_));
    replayPending_ = true;
}

void Receiver::jumpTo(double offset) {
    retune(offset);
    afcRate_ = 0;
    decoder_.carrierJumped();
    // What the searches have averaged was taken at the old tuning: start
    // over, which also gives the loop a second to settle before any further jump.
    for (SearchTrack* t : {&quick_, &slow_}) {
        t->search.reset();
        t->agreeing = 0;
    }
}

// A few seconds after a jump: if the phase reference holds together no
// better than before, the line was not a signal for us (a neighbour's
// modulation, QPSK31's own squared spectrum): go back, and leave that line
// alone for a while.
void Receiver::verifyJump() {
    if (verifying_ <= 0 || --verifying_ > 0) return;
    if (qualitySlow_ > kLockedQuality) return;
    // A weak signal (about -14 dB) may sit just under that, but it still
    // stands clearly above what the receiver had where it came from.
    if (qualitySlow_ > kLockedQuality / 2 && qualitySlow_ > 2 * preJumpQuality_) return;
    rejectedLine_ = afcOffset_;
    rejecting_ = kRejectSymbols;
    jumpTo(preJumpOffset_);
}

void Receiver::flush(CharacterSink& sink, int quietSymbols) {
    gate_.out = &sink;
    decoder_.flush(gate_, quietSymbols);
}

// A frequency-locked loop: the carrier phase reference measures the
// residual turn per symbol over its window (far less noisy than symbol by
// symbol); the mixer follows it with a second-order loop, so a steady drift
// is followed without lag.
void Receiver::trackFrequency() {
    if (afcLimit_ <= 0) return;
    // Trust the measurement as far as the reference holds together.
    const double trust = std::clamp((decoder_.coherence() - 0.1) / 0.4, 0.0, 1.0);
    const double errorHz = decoder_.residualHz() * trust;
    // QPSK31's fourth-power reference is noisier: a narrower loop.
    // Right after a jump both pull in at BPSK31's pace.
    const bool wide = decoder_.mode() == Mode::Bpsk || verifying_ > 0;
    const bool bpsk = decoder_.mode() == Mode::Bpsk;
    const double k1 = wide ? 0.03 : 0.01, k2 = wide ? 0.0004 : 0.00005;
    // The rate term covers 60 Hz/min (BPSK31) and 20 Hz/min (QPSK31) with room.
    const double maxRate = bpsk ? 0.05 : 0.02;
    afcRate_ = std::clamp((afcRate_ + k2 * errorHz) * (1.0 - 0.002), -maxRate, maxRate);
    retune(std::clamp(afcOffset_ + k1 * errorHz + afcRate_, -afcLimit_, afcLimit_));
}

void Receiver::onSymbol(cf y, CharacterSink& sink) {
    // The acquisition's own measure of the signal: the symbol SNR the
    // carrier phase reference sees (the spread of the samples about the
    // carrier phase), 0 at 2 dB Es/N0 or less, 1 at 27 dB.
    const float measure = std::clamp((decoder_.snrDb() - 2.0f) / 25.0f, 0.0f, 1.0f);
    qualityFast_ += (measure - qualityFast_) * (1.0f / 4.0f);
    qualitySlow_ += (measure - qualitySlow_) * (1.0f / 16.0f);
    // The quality shown and squelched on: the same SNR on one scale for both
    // modes (QPSK31's fourth-power reference reads about 1.5 dB low). 25,
    // the default squelch, sits near -16 dB SNR in 3000 Hz: below where
    // either mode copies at 1 % CER, above what noise alone reaches. 100 at
    // about +6 dB SNR.
    const float correction = decoder_.mode() == Mode::Bpsk ? 0.0f : kQpskQualityDb;
    const float shown =
        std::clamp((decoder_.snrDb() + correction - kQualityZeroDb) / kQualitySpanDb, 0.0f, 1.0f);
    shownFast_ += (shown - shownFast_) * (1.0f / 4.0f);
    shownSlow_ += (shown - shownSlow_) * (1.0f / 16.0f);
    // Where the acquisition's own measure sees nothing at all (under about
    // -18 dB SNR) nothing prints, whatever the squelch: the decoder would
    // only make up characters out of noise.
    const float seen = squelchSpeed_ ? qualitySlow_ : qualityFast_;
    qualityAt_[symbolCount_ % kQualityHistory] = static_cast<uint8_t>(seen < 0.005f ? 0 : quality());
    ++symbolCount_;

    // Phase display: the turn from the last symbol, at the symbol's strength.
    const float power = std::norm(y);
    meanPower_ += (power - meanPower_) * (1.0f / 16.0f);
    const cf turn = y * std::conj(lastSymbol_);
    const float scale = std::sqrt(std::max(meanPower_, 1e-30f));
    cf v = std::abs(turn) > 0 ? turn / std::abs(turn) * std::min(std::abs(y) / scale, 1.0f)
                              : cf(0, 0);
    vectors_[vectorHead_] = v;
    vectorHead_ = (vectorHead_ + 1) % 8;
    imd_.symbol(turn.real() < 0);
    lastSymbol_ = y;
    if (decoder_.mode() != Mode::Bpsk && afcLimit_ > 0) checkQuarterTurnAlias(turn);
    if (decoder_.mode() != Mode::Bpsk && afcLimit_ > 0 && near_.process(y, afcOffset_)) considerNudge();


    // A signal that stops leaves its last characters in the traceback:
    // release them when the power stays far below what the signal had for
    // longer than a fade lasts (0.8 s), and drop what came of that quiet.
    if (qualitySlow_ > 0.3f) signalPower_ += (power - signalPower_) * (1.0f / 16.0f);
    if (signalPower_ > 0 && power < signalPower_ * 0.05f) {
        if (++quietSymbols_ == kQuietSymbols) {
            // The decoder has the quiet symbols before this one: noise,
            // whatever it made of them.
            flush(sink, kQuietSymbols - 1);
            signalPower_ = 0;
            return;
        }
    } else {
        quietSymbols_ = 0;
    }
    decoder_.process(y, gate_);
    coherenceSlow_ += (decoder_.coherence() - coherenceSlow_) * (1.0f / 32.0f);
    if (rejecting_ > 0) --rejecting_;
    if (aliasCooldown_ > 0) --aliasCooldown_;
    verifyJump();
    trackFrequency();
}

void Receiver::vectors(int32_t* out16) const {
    for (int i = 0; i < 8; ++i) {
        const cf v = vectors_[(vectorHead_ + i) % 8];
        out16[2 * i] = static_cast<int32_t>(std::lround(v.real() * 1000.0f));
        out16[2 * i + 1] = static_cast<int32_t>(std::lround(v.imag() * 1000.0f));
    }
}

}  // namespace psk31
