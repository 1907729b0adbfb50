#include "psk31/decision_aided_phase.h"

#include <cmath>

namespace psk31 {
namespace {

const cf kQuarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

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
}

cf DecisionAidedPhase::symbolAt(int64_t index) const {
    if (index < 0 || index >= known_ || index < taken_ - kRing) return {0, 0};
    return held_[index % kRing].symbol;
}

DecoderInput DecisionAidedPhase::refined(int64_t index) const {
    DecoderInput out = held_[index % kRing].in;
    if (out.weight < 1.0f) return out;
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
    // The sum is in the frame of the samples as they came in (the blind
    // reference's own wobble taken back out of each).
    const float size = std::abs(sum);
    if (size > 0) {
        out.z *= out.turn * std::conj(sum) / size;
        out.turn = sum / size;  // what was taken off it now
    }
    return out;
}

}  // namespace psk31
