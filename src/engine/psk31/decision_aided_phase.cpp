#include "psk31/decision_aided_phase.h"

#include <array>
#include <cmath>

namespace psk31 {
namespace {

const cf kQuarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// The frame check: the latest kRecent decisions against the kCheckSpan
// before them; kAgreeing of the latest a quarter (or half) turn round from
// those puts the frame right.
constexpr int kRecent = 8;
constexpr int kCheckSpan = 24;
constexpr int kAgreeing = 5;
using CheckedFits = std::array<cf, kCheckSpan + kRecent>;

struct FrameOffsets {
    int quarters[kRecent] = {};
    int count[4] = {};
};

// How many of the latest decisions sit each quarter turn round from the ones
// before them, the samples taken as turning `rate` radians a symbol (each
// turned on to where the newest stands).
FrameOffsets frameOffsets(const CheckedFits& fits, float rate) {
    const cf step = std::polar(1.0f, -rate);
    cf onward = std::polar(1.0f, rate * static_cast<float>(kCheckSpan + kRecent - 1));
    CheckedFits turned;
    for (int k = 0; k < kCheckSpan + kRecent; ++k, onward *= step) turned[k] = fits[k] * onward;
    cf before(0, 0);
    for (int k = 0; k < kCheckSpan; ++k) before += turned[k];
    FrameOffsets out;
    for (int i = 0; i < kRecent; ++i) {
        const cf turn = turned[kCheckSpan + i] * std::conj(before);
        out.quarters[i] = static_cast<int>(std::lround(std::arg(turn) / (kPi / 2))) & 3;
        ++out.count[out.quarters[i]];
    }
    return out;
}

struct Discard : BitSink {
    void onBit(int) override {}
};

}  // namespace

DecisionAidedPhase::DecisionAidedPhase() {
    for (int i = 0; i < 2 * kHalfWindow + 1; ++i)
        weights_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / (2 * kHalfWindow + 2)));
    reset();
}

void DecisionAidedPhase::reset() {
    qpsk_.reset();
    qpsk_.setLowerSideband(lsb_);
    held_.fill({});
    taken_ = known_ = emitted_ = 0;
    frame_ = 0;
}

void DecisionAidedPhase::setLowerSideband(bool lsb) {
    lsb_ = lsb;
    reset();
}

bool DecisionAidedPhase::process(const DecoderInput& in, DecoderInput& out) {
    held_[taken_ % kRing] = {in, cf(0, 0)};
    ++taken_;
    Discard discard;
    // The first decoder decides the sample depth - 1 before the newest.
    const int64_t decidedIndex = taken_ - kPilotDepth;
    qpsk_.process(in, discard);
    if (int quarter, slip; qpsk_.takeDecision(quarter, slip)) decided(decidedIndex, quarter, slip);
    if (emitted_ + kHalfWindow >= known_ || emitted_ >= taken_) return false;
    out = refined(emitted_++);
    return true;
}

void DecisionAidedPhase::finish() {
    std::array<int, kPilotDepth> quarters{}, slips{};
    const int count = qpsk_.heldDecisions(quarters.data(), slips.data());
    for (int i = 0; i < count; ++i) decided(taken_ - count + i, quarters[i], slips[i]);
    known_ = taken_;
}

bool DecisionAidedPhase::drain(DecoderInput& out) {
    if (emitted_ >= taken_) {
        reset();
        return false;
    }
    out = refined(emitted_++);
    return true;
}

// Where the first decoder followed a slip of the blind reference, its
// decisions from there on are a quarter turn round from those before; the
// carrier itself did not move. Held in one frame, they keep the sum over a
// window whole across the slip, and the decoder after this stage never sees it.
void DecisionAidedPhase::decided(int64_t index, int quarter, int slip) {
    frame_ = (frame_ + slip) & 3;
    if (index < 0 || index >= taken_ || index < taken_ - kRing) return;
    held_[index % kRing].symbol = kQuarter[(quarter - frame_) & 3];
    known_ = index + 1;
    checkFrame(index);
}

// At the limit of copy the blind reference wanders past 45 degrees now and
// then, and the first decoder's decisions turn a quarter there. Where it
// did not say so where they turned, a window summed across that point took
// the samples' phase from two frames at once and turned them by up to 45
// degrees for some 40 symbols: on APRS traffic at -15 dB about one such
// stretch a minute, each a few characters lost. So each new decision is
// checked against the samples: where most of the latest sit the same quarter
// turn round from those before, the frame (and those decisions) are turned
// back. The samples may turn between the two groups with the carrier's
// residual frequency, and the blind reference's measure of that wanders at
// this SNR (taken alone it made false fixes on a steady carrier; leaving it
// out, on a carrier sweeping 20 Hz a minute): the frame is moved only where
// both readings agree.
void DecisionAidedPhase::checkFrame(int64_t index) {
    if (index < kRecent + kCheckSpan || index - kRecent - kCheckSpan < taken_ - kRing) return;
    // Each decision's sample as it came in, turned back by its symbol.
    const int64_t first = index - kRecent - kCheckSpan + 1;
    CheckedFits fits;
    for (int k = 0; k < kCheckSpan + kRecent; ++k) {
        const Held& h = held_[(first + k) % kRing];
        fits[k] = h.in.z * h.in.turn * std::conj(h.symbol);
    }
    const FrameOffsets steady = frameOffsets(fits, 0.0f);
    const FrameOffsets turning = frameOffsets(fits, held_[index % kRing].in.rate);
    for (int k = 1; k < 4; ++k) {
        if (steady.count[k] < kAgreeing || turning.count[k] < kAgreeing) continue;
        frame_ = (frame_ - k) & 3;
        for (int i = 0; i < kRecent; ++i)
            if (steady.quarters[i] == k) held_[(index - kRecent + 1 + i) % kRing].symbol *= kQuarter[k];
        return;
    }
}

cf DecisionAidedPhase::symbolAt(int64_t index) const {
    if (index < 0 || index >= known_ || index < taken_ - kRing) return {0, 0};
    return held_[index % kRing].symbol;
}

DecoderInput DecisionAidedPhase::refined(int64_t index) const {
    DecoderInput out = held_[index % kRing].in;
    if (out.fading) return out;
    // Each sample against what it should be: its decided symbol plus the
    // part of each neighbour the matched filter lets in.
    cf sum(0, 0);
    // The carrier's residual frequency turns the samples across the window.
    const cf back = std::polar(1.0f, -out.rate);
    cf rot = std::polar(1.0f, out.rate * kHalfWindow);
    for (int k = -kHalfWindow; k <= kHalfWindow; ++k, rot *= back) {
        const int64_t j = index + k;
        const cf symbol = symbolAt(j);
        if (symbol == cf(0, 0)) continue;
        const cf expected = symbol + kIsi * (symbolAt(j - 1) + symbolAt(j + 1));
        const DecoderInput& x = held_[j % kRing].in;
        sum += weights_[k + kHalfWindow] * x.z * x.turn * std::conj(expected) * rot;
    }
    turnOnto(out, sum);
    return out;
}

}  // namespace psk31
