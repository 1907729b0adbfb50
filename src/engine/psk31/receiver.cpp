#include "psk31/receiver.h"

#include <algorithm>
#include <cmath>

#include "psk31/varicode.h"

namespace psk31 {
namespace {

using Move = CarrierAcquisition::Move;

constexpr int kQuietSymbols = 24;
// The acquisition's slow quality under this: no signal at all (noise alone
// reads 0 half the time; a station at -16 dB SNR reads over 0.02).
constexpr float kNothingHeardQuality = 0.01f;
// The quality scale: Es/N0 (dB) at quality 0 and the span up to 100.
constexpr float kQualityZeroDb = -0.5f;
constexpr float kQualitySpanDb = 26.0f;
constexpr float kQpskQualityDb = 1.5f;

}  // namespace

void Receiver::SquelchGate::onCharacter(int code) {
    if (!owner->squelchOpen() || !out) return;
    // Whatever the squelch, the noise just before a transmission and just
    // after it prints nothing: the quality it is judged by is the signal's.
    // (What a flush releases came of more recent symbols than delay() back;
    // the flush itself drops the noise at the end.)
    const int length = varicodeEncode(static_cast<uint8_t>(code)).length + 2;  // with its "00"
    if (!owner->flushing_ && owner->edges_.outsideSignal(owner->decoder_.delay(), length)) return;
    out->onCharacter(code);
}

Receiver::Receiver() : acquisition_([this](int quarterTurns) { return decoder_.codeFit(quarterTurns); }) {
    gate_.owner = this;
    reset();
}

void Receiver::reset() {
    downconverter_.reset();
    sync_.reset();
    decoder_.reset();
    acquisition_.reset();
    acquisition_.setBand(kLowestCarrierHz - setFrequency_, kHighestCarrierHz - setFrequency_);
    imd_.reset();
    edges_.reset();
    qualityFast_ = qualitySlow_ = 0;
    shownFast_ = shownSlow_ = 0;
    qualityAt_.fill(0);
    symbolCount_ = 0;
    vectors_.fill(cf(0, 0));
    vectorHead_ = 0;
    lastSymbol_ = {0, 0};
    signalPower_ = 0;
    quietSymbols_ = 0;
    // A fresh start: nothing to break off.
    closedSymbols_ = kLineBreakSymbols;
    downconverter_.setFrequency(setFrequency_);
}

void Receiver::setMode(Mode mode) {
    if (mode == decoder_.mode()) return;
    decoder_.setMode(mode);
    acquisition_.setMode(mode);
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
    acquisition_.setLimit(hz);
    apply(Move::Follow);
}

void Receiver::setSquelch(int level, int speed) {
    squelchLevel_ = std::clamp(level, 0, 100);
    squelchSpeed_ = speed ? 1 : 0;
}

int Receiver::quality() const {
    const float q = squelchSpeed_ ? shownSlow_ : shownFast_;
    return std::clamp(static_cast<int>(std::lround(100.0f * q)), 0, 100);
}

// A character leaves the decoder about delay() symbols after its own
// symbols. The quality lags the signal by a second or so (it averages), and
// on a fading channel dips for a second or two where the decoder still
// copies; so a character is judged by the quality held for a second
// (kQualityHeld symbols) somewhere from a second before its own symbols to
// two seconds after them: the settling at the start of a signal costs
// nothing, and neither does a fade, while the moments where noise alone
// reads like a weak signal are too short to count.
//
// On a slowly fading channel (CCIR good, 0.1 Hz) a fade lasts several
// seconds, and QPSK31's code copies through much of it: there the squelch
// cost QPSK31 a tenth of its APRS packets at +4 dB (three recordings of 100:
// 74, 76, 76 exact against 87, 88, 85 with the squelch open). So a character
// also passes where the quality held for a second both within kFadeReach
// symbols (five seconds) before it and within as many after it, or as many
// as have come in since (the decoder's delay: three seconds in BPSK31, five
// in QPSK31): a fade has the signal on both sides, noise beside a
// transmission's start or end only on one. (Noise alone reaching a second's
// worth twice in ten seconds printed no more than before: 7 characters in an
// hour, in QPSK31, both ways.)
int Receiver::releasedQuality() const {
    const int delay = decoder_.delay();
    const int near = heldQuality(delay - kQualityAhead, delay + kQualityBehind, kQualityHeld);
    const int after = heldQuality(delay - kFadeReach, delay, kQualityHeld);
    const int before = heldQuality(delay, delay + kFadeReach, kQualityHeld);
    return std::max(near, std::min(after, before));
}

void Receiver::breakLine(ReceiverSink& sink, LineBreak why) { sink.onLineBroken(why); }

// Even with the squelch open, a stretch with no signal at all (quality 0:
// under about -18 dB SNR) counts as closed: the decoder would only make up
// characters out of noise.
bool Receiver::squelchOpen() const { return releasedQuality() >= std::max(squelchLevel_, 1); }

int Receiver::heldQuality(int newest, int oldest, std::size_t held) const {
    std::array<uint8_t, kQualityHistory> seen{};
    std::size_t n = 0;
    for (int64_t back = newest; back <= oldest; ++back)
        if (back >= 1 && back <= symbolCount_) seen[n++] = qualityAt_[(symbolCount_ - back) % kQualityHistory];
    if (n < held) return 0;
    std::nth_element(seen.begin(), seen.begin() + (held - 1), seen.begin() + n, std::greater<>());
    return seen[held - 1];
}

CarrierAcquisition::LockFacts Receiver::lockFacts() const { return {qualitySlow_, decoder_.coherence(), residualHz()}; }

// The carrier's offset from the mixer, for the frequency loop. QPSK31's
// blind reference measures it at once, but on a weak signal whose window
// holds together poorly (Es/N0 under 9 dB, coherence under 0.6) that
// measure wanders: followed, it walked the mixer up to 0.8 Hz off a station
// on frequency for a minute at a time (APRS traffic at -15 dB, on two
// recordings in eight), and the copy with it. There the slope of the
// refined phase takes over (PhaseSlope). It speaks of the samples some four
// seconds back, so what the mixer has moved since is taken off it; and it
// has a say only while the blind measure reads the carrier within about
// half a hertz. Further off the loop is pulling a signal in or chasing a
// sweep, where that lag holds it back: a carrier sweeping 20 Hz a minute
// moves 1.3 Hz in four seconds, and one such sweep in twelve was lost.
// APRS traffic at -15 dB, eight recordings: 2.56 -> 1.83 % CER.
float Receiver::residualHz() const {
    const float blind = decoder_.residualHz();
    const int lag = SymbolDecoder::kRefinedResidualLag;
    if (!decoder_.refinedResidualReady() || symbolCount_ <= lag) return blind;
    const double then = mixerAt_[(symbolCount_ - lag) % kMixerHistory];
    const double moved = downconverter_.frequency() - then;
    const float refined = decoder_.refinedResidualHz() - static_cast<float>(moved);
    const float incoherent = std::clamp((0.6f - decoder_.coherence()) / 0.3f, 0.0f, 1.0f);
    const float weak = std::clamp((9.0f - decoder_.snrDb()) / 2.0f, 0.0f, 1.0f);
    const float near = std::clamp((0.6f - std::abs(blind)) / 0.3f, 0.0f, 1.0f);
    const float refinedShare = incoherent * weak * near;
    return (1 - refinedShare) * blind + refinedShare * refined;
}

// The mixer goes where the acquisition says; a jump further than the phase
// reference can follow is told to the decoder.
void Receiver::apply(Move move) {
    if (move == Move::None) return;
    downconverter_.setFrequency(setFrequency_ + acquisition_.offset());
    if (move == Move::Return) decoder_.carrierReturned();
    if (move >= Move::Jump) decoder_.carrierJumped();
}

void Receiver::process(const float* samples, std::size_t count, ReceiverSink& sink) {
    gate_.out = &sink;
    for (std::size_t i = 0; i < count; ++i) {
        cf bb;
        if (!downconverter_.process(samples[i], bb)) continue;
        imd_.sample(bb);
        const Move move = acquisition_.process(bb, qualitySlow_);
        apply(move);
        if (move == Move::JumpAndReplay) {
            // What is decoded from here on is heard at the new tuning, from
            // a few seconds back: it does not go on from what was printed
            // at the old one.
            breakLine(sink, LineBreak::Retuned);
            replay(sink);
            continue;
        }
        cf y;
        if (sync_.process(bb, y)) onSymbol(y, sink);
    }
}

// The carrier was found somewhere else: the last seconds are decoded again
// from scratch at the new tuning (CarrierAcquisition::replay()).
void Receiver::replay(ReceiverSink& sink) {
    // Those seconds are heard again at the new tuning.
    mixerAt_.fill(downconverter_.frequency());
    sync_.reset();
    decoder_.reset();
    decoder_.carrierJumped();
    acquisition_.replay([&](cf bb) {
        cf y;
        if (sync_.process(bb, y)) onSymbol(y, sink);
    });
}

void Receiver::flush(ReceiverSink& sink) {
    // A recording that ends in the noise after a transmission: what the
    // decoder made of that noise goes, as it would have with more noise to come.
    release(sink, edges_.noiseAtTheEnd(decoder_.delay()));
}

void Receiver::release(ReceiverSink& sink, int quietSymbols) {
    gate_.out = &sink;
    flushing_ = true;
    decoder_.flush(gate_, quietSymbols);
    flushing_ = false;
}

void Receiver::onSymbol(cf y, ReceiverSink& sink) {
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
    // Over its first few symbols the SNR is a guess (see snrDoubtDb()).
    const float correction = decoder_.mode() == Mode::Bpsk ? 0.0f : kQpskQualityDb;
    const float measured = decoder_.snrDb() - decoder_.snrDoubtDb() + correction;
    const float shown = std::clamp((measured - kQualityZeroDb) / kQualitySpanDb, 0.0f, 1.0f);
    shownFast_ += (shown - shownFast_) * (1.0f / 4.0f);
    shownSlow_ += (shown - shownSlow_) * (1.0f / 16.0f);
    // Where the acquisition's own measure sees nothing at all (under about
    // -18 dB SNR) nothing prints, whatever the squelch: the decoder would
    // only make up characters out of noise.
    const float seen = squelchSpeed_ ? qualitySlow_ : qualityFast_;
    qualityAt_[symbolCount_ % kQualityHistory] = static_cast<uint8_t>(seen < 0.005f ? 0 : quality());
    mixerAt_[symbolCount_ % kMixerHistory] = downconverter_.frequency();
    ++symbolCount_;

    // The squelch judged as for the characters leaving the decoder now:
    // shut for over a second there, the signal they came of has gone (a
    // fade it holds through, an idle carrier, keep it open), and what comes
    // after is no more of its text.
    if (squelchOpen())
        closedSymbols_ = 0;
    else if (closedSymbols_ < kLineBreakSymbols && ++closedSymbols_ == kLineBreakSymbols)
        breakLine(sink, LineBreak::SquelchClosed);

    // Phase display: the turn from the last symbol, at the symbol's strength.
    const float power = std::norm(y);
    meanPower_ += (power - meanPower_) * (1.0f / 16.0f);
    const cf turn = y * std::conj(lastSymbol_);
    edges_.add(power, turn);
    const float scale = std::sqrt(std::max(meanPower_, 1e-30f));
    cf v = std::abs(turn) > 0 ? turn / std::abs(turn) * std::min(std::abs(y) / scale, 1.0f) : cf(0, 0);
    vectors_[vectorHead_] = v;
    vectorHead_ = (vectorHead_ + 1) % 8;
    imd_.symbol(turn.real() < 0);
    lastSymbol_ = y;
    apply(acquisition_.onSymbol(y, turn, lockFacts()));

    // A signal that stops leaves its last characters in the traceback:
    // release them when the power stays far below what the signal had for
    // longer than a fade lasts (0.8 s), and drop what came of that quiet.
    if (qualitySlow_ > 0.3f) signalPower_ += (power - signalPower_) * (1.0f / 16.0f);
    if (signalPower_ > 0 && power < signalPower_ * 0.05f) {
        if (++quietSymbols_ == kQuietSymbols) {
            // The decoder has the quiet symbols before this one: noise,
            // whatever it made of them.
            release(sink, kQuietSymbols - 1);
            // The decoder starts afresh: nothing after goes on from before.
            breakLine(sink, LineBreak::SignalStopped);
            signalPower_ = 0;
            return;
        }
    } else {
        quietSymbols_ = 0;
    }
    if (qualitySlow_ < kNothingHeardQuality) decoder_.hearingNothing();
    decoder_.process(y, gate_);
    apply(acquisition_.onDecoded(lockFacts()));
}

void Receiver::vectors(int32_t* out16) const {
    for (int i = 0; i < 8; ++i) {
        const cf v = vectors_[(vectorHead_ + i) % 8];
        out16[2 * i] = static_cast<int32_t>(std::lround(v.real() * 1000.0f));
        out16[2 * i + 1] = static_cast<int32_t>(std::lround(v.imag() * 1000.0f));
    }
}

}  // namespace psk31
