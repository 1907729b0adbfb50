#include "psk31/signal_edges.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

void SignalEdges::reset() {
    power_.fill(0.0f);
    turn_.fill(Turn::Other);
    count_ = 0;
}

void SignalEdges::add(float power, cf turn) {
    // A quarter turn either way (QPSK31's other symbols) is neither.
    Turn kind = Turn::Other;
    if (turn.real() > std::abs(turn.imag())) kind = Turn::Steady;
    if (turn.real() < -std::abs(turn.imag())) kind = Turn::Reversal;
    power_[count_ % kHistory] = power;
    turn_[count_ % kHistory] = kind;
    ++count_;
}

bool SignalEdges::mean(int64_t newest, int64_t oldest, float& out) const {
    newest = std::max<int64_t>(newest, 1);
    oldest = std::min<int64_t>({oldest, count_, kHistory});
    if (oldest < newest) return false;
    double sum = 0;
    for (int64_t back = newest; back <= oldest; ++back) sum += power_[(count_ - back) % kHistory];
    out = static_cast<float>(sum / static_cast<double>(oldest - newest + 1));
    return true;
}

bool SignalEdges::holdsRun(int64_t newest, int64_t oldest, Turn kind, int misreads) const {
    newest = std::max<int64_t>(newest, 1);
    oldest = std::min<int64_t>({oldest, count_, kHistory});
    const Turn opposite = kind == Turn::Steady ? Turn::Reversal : Turn::Steady;
    int ofKind = 0, ofOpposite = 0;
    for (int64_t back = newest; back <= oldest; ++back) {
        const Turn entering = turn_[(count_ - back) % kHistory];
        ofKind += entering == kind;
        ofOpposite += entering == opposite;
        if (const int64_t leaving = back - kRun; leaving >= newest) {
            const Turn left = turn_[(count_ - leaving) % kHistory];
            ofKind -= left == kind;
            ofOpposite -= left == opposite;
        }
        if (back - newest + 1 >= kRun && ofKind >= kRun - misreads && ofOpposite <= kRunOpposite) return true;
    }
    return false;
}

bool SignalEdges::outsideSignal(int back, int length) const {
    float own = 0;
    if (!mean(back, back + length - 1, own)) return false;
    // A side with nothing in it (the start of listening, the end of a
    // recording) counts as no stronger than the character.
    float after = own, before = own;
    mean(back - kBeside, back - 1, after);
    mean(back + length, back + length + kBeside - 1, before);
    const bool start = after >= kEdgeRatio * own && after >= kEdgeRatio * before;
    const bool end = before >= kEdgeRatio * own && before >= kEdgeRatio * after;
    // QPSK31 ends a transmission with reversals too (the idle that empties a
    // receiver's traceback), but steady carrier follows them; text follows
    // a preamble. So a start needs no postamble anywhere after it in sight.
    if (start)
        return holdsRun(back - kPreambleReach, back - 1, Turn::Reversal, kPreambleMisreads) &&
               !holdsRun(1, back - 1, Turn::Steady, kPostambleMisreads);
    if (end) return holdsRun(back + length, back + length + kBeside - 1, Turn::Steady, kPostambleMisreads);
    return false;
}

int SignalEdges::noiseAtTheEnd(int most) const {
    int found = 0;
    float bestRatio = kEdgeRatio;
    for (int n = kLeastNoise; n <= most; ++n) {
        float noise = 0, signal = 0;
        if (!mean(1, n, noise) || !mean(n + 1, n + kBeside, signal)) break;
        if (signal >= bestRatio * noise) {
            bestRatio = signal / noise;
            found = n;
        }
    }
    return found > 0 && holdsRun(found + 1, found + kBeside, Turn::Steady, kPostambleMisreads) ? found : 0;
}

}  // namespace psk31
