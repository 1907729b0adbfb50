#include "psk31/bpsk_decision_phase.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

BpskDecisionPhase::BpskDecisionPhase() {
    for (int i = 0; i < 2 * kHalfWindow + 1; ++i)
        weights_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / (2 * kHalfWindow + 2)));
    reset();
}

void BpskDecisionPhase::reset() {
    averageTurn_ = 0;
    taken_ = emitted_ = 0;
}

bool BpskDecisionPhase::process(const DecoderInput& in, DecoderInput& out) {
    const int64_t averaged = std::min<int64_t>(taken_ + 1, kTurnAverage);
    averageTurn_ += (in.rate - averageTurn_) / static_cast<float>(averaged);
    held_[taken_ % kRing] = {in, in.z.real() >= 0 ? 1.0f : -1.0f, averageTurn_};
    ++taken_;
    if (emitted_ + kDelay >= taken_) return false;
    out = refined(emitted_++);
    return true;
}

bool BpskDecisionPhase::drain(DecoderInput& out) {
    if (emitted_ >= taken_) {
        reset();
        return false;
    }
    out = refined(emitted_++);
    return true;
}

float BpskDecisionPhase::decision(int64_t index) const {
    if (index < 0 || index >= taken_) return 0;
    return held_[index % kRing].sign;
}

DecoderInput BpskDecisionPhase::refined(int64_t index) const {
    const Held& centre = held_[index % kRing];
    DecoderInput out = centre.in;
    if (out.fading) return out;
    // Each sample against what it should be: its decided symbol plus the
    // part of each neighbour the matched filter lets in, all on the samples
    // as they came in (the blind reference's own wobble taken back out).
    cf sum(0, 0);
    const cf back = std::polar(1.0f, -centre.turn);
    cf rot = std::polar(1.0f, centre.turn * kHalfWindow);
    for (int k = -kHalfWindow; k <= kHalfWindow; ++k, rot *= back) {
        const int64_t j = index + k;
        const float sign = decision(j);
        if (sign == 0) continue;
        const float expected = sign + kIsi * (decision(j - 1) + decision(j + 1));
        const DecoderInput& x = held_[j % kRing].in;
        sum += weights_[k + kHalfWindow] * expected * x.z * x.turn * rot;
    }
    turnOnto(out, sum);
    return out;
}

}  // namespace psk31
