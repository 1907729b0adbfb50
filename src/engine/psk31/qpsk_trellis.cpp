#include "psk31/qpsk_trellis.h"

#include <algorithm>
#include <limits>

#include "psk31/convolutional.h"
#include "psk31/varicode.h"

namespace psk31 {
namespace {
constexpr float kMinusInf = -std::numeric_limits<float>::infinity();
constexpr float kSlipPenalty = 6.0f;     // nats, to follow a quarter-turn slip
constexpr float kCarrierPenalty = 6.0f;  // nats, into or out of a steady carrier
const cf kQuarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
}  // namespace

QpskTrellis::QpskTrellis(int depth) : depth_(std::clamp(depth, 2, kDepth)) { reset(); }

// A signal starts with idle zeros in the code register.
void QpskTrellis::reset() {
    metric_.fill(-8.0f);
    std::fill(metric_.begin(), metric_.begin() + 16, 0.0f);
    step_ = 0;
    pathScore_ = 0;
    decided_ = -1;
    haveLast_ = false;
}

// State index: register (4 bits) << 4 | previous quarter << 2 | current quarter.
void QpskTrellis::process(const DecoderInput& in, BitSink& sink) {
    decided_ = -1;
    if (!haveLast_) {
        before_ = {cf(0, 0), 1.0f};
        last_ = in;
        haveLast_ = true;
        return;
    }
    const cf sample = last_.z;
    const float inv = 1.0f / std::max(last_.noise, 1e-6f);
    // The turn from the sample before, scored against each quarter turn:
    // its noise is that of both samples.
    const cf turn = turnBetween(before_, last_, 1);
    const float invTurn = 1.0f / std::max(last_.noise + before_.noise, 1e-6f);
    float differential[4];
    for (int d = 0; d < 4; ++d) differential[d] = dot(turn, kQuarter[d]) * invTurn;
    // Digital silence (a recording's, or the zeros that drain the decoder
    // at the end) has no turn to score: without a phase to go by either, the
    // trellis would wander off into made-up characters.
    const float a = std::norm(turn) > 0 ? last_.weight : 1.0f;
    // And the turn over two symbols, from the sample before to the newest
    // (whose quarter each branch hypothesises): a second look at the phase
    // from further off, which the fading is slow enough to allow. (Tried on
    // BPSK31 too, where it cost more on fading than it gained.)
    const cf two = turnBetween(before_, in, 2);
    const float invTwo = 1.0f / std::max(in.noise + before_.noise, 1e-6f);
    float twoTurn[4];
    for (int d = 0; d < 4; ++d) twoTurn[d] = dot(two, kQuarter[d]) * invTwo;
    float branch[64];
    for (int k = 0; k < 64; ++k) {
        const float coherent =
            sampleScore(Scoring::EachSample, sample, kQuarter[k >> 4], kQuarter[(k >> 2) & 3], kQuarter[k & 3], inv);
        branch[k] = a * coherent +
                    (1 - a) * (differential[(((k >> 2) & 3) - (k >> 4)) & 3] + twoTurn[((k & 3) - (k >> 4)) & 3]);
    }
    before_ = last_;
    last_ = in;

    const int slot = step_ % depth_;
    next_.fill(kMinusInf);
    auto relax = [&](int target, float cand, int source, uint8_t bit) {
        if (cand > next_[target]) {
            next_[target] = cand;
            from_[slot][target] = static_cast<uint16_t>(source);
            bit_[slot][target] = bit;
            slip_[slot][target] = 0;
        }
    };
    for (int s = 0; s < kCodeStates; ++s) {
        const float m = metric_[s];
        if (m == kMinusInf) continue;
        const unsigned reg = static_cast<unsigned>(s) >> 4;
        const int q12 = s & 15;
        const int q2 = s & 3;
        for (int u = 0; u < 2; ++u) {
            const unsigned full = (reg << 1) | static_cast<unsigned>(u);
            int turns = qpskQuarterTurns(convolutionalOutput(full));
            if (lsb_) turns = (4 - turns) & 3;
            const int q3 = (q2 + turns) & 3;
            const int target = static_cast<int>((full & 15u) << 4) | (q2 << 2) | q3;
            // A one after three zeros or more starts a character out of idle.
            const float prior = u == 1 && (reg & 7u) == 0 ? kOutOfIdleCost : 0.0f;
            relax(target, m + branch[(q12 << 2) | q3] - prior, s, static_cast<uint8_t>(u));
        }
        // Into a steady carrier.
        relax(kCodeStates + (q2 << 2) + q2, m + branch[(q12 << 2) | q2] - kCarrierPenalty, s, kNoBit);
    }
    for (int c = 0; c < 16; ++c) {
        const int s = kCodeStates + c;
        const float m = metric_[s];
        if (m == kMinusInf) continue;
        const int q2 = c & 3;
        relax(kCodeStates + (q2 << 2) + q2, m + branch[(c << 2) | q2], s, kNoBit);
        // Out of it, into a code register of idle zeros.
        for (int u = 0; u < 2; ++u) {
            int turns = qpskQuarterTurns(convolutionalOutput(static_cast<unsigned>(u)));
            if (lsb_) turns = (4 - turns) & 3;
            const int q3 = (q2 + turns) & 3;
            relax((u << 4) | (q2 << 2) | q3, m + branch[(c << 2) | q3] - kCarrierPenalty, s, static_cast<uint8_t>(u));
        }
    }
    // A quarter-turn slip of the reference: any state may take over the
    // survivor of its rotated twin, at a price.
    for (int reg = 0; reg < 16; ++reg) {
        for (int diff = 0; diff < 4; ++diff) {
            int bestRot = 0;
            float bestMetric = kMinusInf;
            int idx[4];
            for (int r = 0; r < 4; ++r) {
                idx[r] = (reg << 4) | (r << 2) | ((r + diff) & 3);
                if (next_[idx[r]] > bestMetric) {
                    bestMetric = next_[idx[r]];
                    bestRot = r;
                }
            }
            const float slipped = bestMetric - kSlipPenalty;
            for (int r = 0; r < 4; ++r) {
                if (next_[idx[r]] < slipped) {
                    next_[idx[r]] = slipped;
                    from_[slot][idx[r]] = from_[slot][idx[bestRot]];
                    bit_[slot][idx[r]] = bit_[slot][idx[bestRot]];
                    slip_[slot][idx[r]] = static_cast<uint8_t>((r - bestRot) & 3);
                }
            }
        }
    }
    int best = 0;
    for (int s = 1; s < kStates; ++s)
        if (next_[s] > next_[best]) best = s;
    const float top = next_[best];
    for (int s = 0; s < kStates; ++s) metric_[s] = next_[s] - top;
    pathScore_ += top;
    ++step_;
    if (step_ < depth_) return;
    int s = best;
    for (int back = 0; back < depth_ - 1; ++back) s = from_[(step_ - 1 - back) % depth_][s];
    // Every state's last two bits are the quarter of the newest sample it
    // stepped to.
    decided_ = s & 3;
    decidedSlip_ = slip_[(step_ - depth_) % depth_][s];
    const uint8_t bit = bit_[(step_ - depth_) % depth_][s];
    if (bit != kNoBit) sink.onBit(bit);
}

bool QpskTrellis::takeDecision(int& quarter, int& slip) const {
    if (decided_ < 0) return false;
    quarter = decided_;
    slip = decidedSlip_;
    return true;
}

// The best path through the steps still inside the traceback: the state it
// reached at each, oldest first; returns how many.
int QpskTrellis::heldPath(int* states) const {
    const int held = std::min(step_, depth_ - 1);
    if (held <= 0) return 0;
    int s = static_cast<int>(std::max_element(metric_.begin(), metric_.end()) - metric_.begin());
    for (int back = 0; back < held; ++back) {
        states[held - 1 - back] = s;
        s = from_[(step_ - 1 - back) % depth_][s];
    }
    return held;
}

int QpskTrellis::heldDecisions(int* quarters, int* slips) const {
    int states[kDepth];
    const int held = heldPath(states);
    for (int i = 0; i < held; ++i) {
        quarters[i] = states[i] & 3;
        slips[i] = slip_[(step_ - held + i) % depth_][states[i]];
    }
    return held;
}

void QpskTrellis::flush(BitSink& sink, int dropSteps) {
    int states[kDepth];
    const int held = heldPath(states);
    for (int i = 0; i < held - std::max(dropSteps, 0); ++i) {
        const uint8_t bit = bit_[(step_ - held + i) % depth_][states[i]];
        if (bit != kNoBit) sink.onBit(bit);
    }
    reset();
}

}  // namespace psk31
