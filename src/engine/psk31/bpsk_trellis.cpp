#include "psk31/bpsk_trellis.h"

#include <algorithm>
#include <limits>

#include "psk31/varicode.h"

namespace psk31 {
namespace {

constexpr float kNotAWordPenalty = 8.0f;  // nats
// A hair's preference for staying idle: where a lone first symbol cannot tell
// a reversal from a steady phase (the start of a signal), do not invent a space.
constexpr float kStartWordCost = 0.01f;
constexpr float kMinusInf = -std::numeric_limits<float>::infinity();
// Tree keys: a prefix of `length` bits with a marker bit above it.
constexpr int kKeySpace = 1 << (kVaricodeMaxLength + 2);

// What a character costs for being seldom sent, in nats. Both the gateway's
// packets and keyboard chat are text: printable ASCII, line ends, a tab or a
// backspace. Noise at the limit of copy reads as long words as readily as
// short ones, and most long words are the bytes text never holds, so a
// trellis that takes every byte as equally likely prints them for noise:
// BPSK31 at -13 dB read 1.21 % CER on APRS traffic and 0.76 % on prose
// without this, 1.05 % and 0.64 % with it (eight recordings); on CCIR poor
// at +4 dB 4.08 % without, 3.57 % with (six). Bytes from 128 up (accented
// letters in some chat) cost less than control characters, and what they
// cost depends on the sender (highByteCost()). Every byte still copies
// exactly on a clean signal.
constexpr float kControlCost = 5.0f;
float seldomCost(int code) {
    if ((code >= 32 && code < 127) || code == '\r' || code == '\n' || code == '\t' || code == '\b') return 0.0f;
    return code >= 128 ? 0.0f : kControlCost;  // high bytes: highByteCost()
}

// The trellis learns two habits of the sender from what it has decoded.
//
// A character straight out of idle costs kOutOfIdleCost as a rule: a
// keyboard sender pauses between characters, and a character typed after a
// pause must not lose its first bits. A sender that has not paused for
// kUnbrokenCharacters characters (the gateway's packets, a macro) is sending
// unbroken text, where a third zero in a row is a misread bit, not a pause:
// there leaving idle costs kOutOfIdleUnbrokenCost. APRS traffic at -13 dB,
// eight recordings: 1.01 -> 0.96 % CER (a fixed 8 nats: the same there, but
// text typed with pauses of up to three idle bits at -11 dB 1.68 -> 6.26 %;
// here 1.68 as before).
//
// A byte from 128 up costs kHighByteCost from a sender that sends them (UTF-8
// or a code page's accented letters), kHighByteUnseenCost from one that has
// sent none in its last kPlainCharacters characters or since the start. APRS
// traffic at -13 dB, eight recordings, 0.96 -> 0.94 % CER (the same at a fixed
// 4 nats, but UTF-8 text with an accented letter in every ten characters
// 1.17 -> 1.88 % there; here 1.21 %); a stream of random bytes at -12 dB
// 1.01 -> 1.05 % (0.47 % taking every byte as equally likely).
constexpr float kOutOfIdleUnbrokenCost = 8.0f;
constexpr int kUnbrokenCharacters = 16;
constexpr float kHighByteCost = 2.0f;
constexpr float kHighByteUnseenCost = 4.0f;
constexpr int kPlainCharacters = 64;

}  // namespace

BpskTrellis::BpskTrellis(Scoring scoring) : scoring_(scoring) {
    buildTree();
    states_ = static_cast<int>(tree_.size()) * 4;
    metric_.resize(states_);
    next_.resize(states_);
    from_.resize(static_cast<std::size_t>(kDepth) * states_);
    emitted_.resize(static_cast<std::size_t>(kDepth) * states_);
    reset();
}

// Nodes: 0 is the gap between characters; then every prefix of every word
// followed by its first gap zero; then two "not a word" nodes (last bit 1, 0);
// then idle (three zeros or more), out of which a word costs what
// outOfIdleCost() says (its transition marked kLeavesIdle).
void BpskTrellis::buildTree() {
    std::vector<int> nodeOfKey(kKeySpace, -1);
    std::vector<int> keys{1};  // the gap: empty prefix
    nodeOfKey[1] = 0;
    for (int c = 0; c < 256; ++c) {
        const VaricodeWord w = varicodeEncode(static_cast<uint8_t>(c));
        const uint32_t withZero = static_cast<uint32_t>(w.bits) << 1;
        for (int len = 1; len <= w.length + 1; ++len) {
            const uint32_t key = (1u << len) | (withZero >> (w.length + 1 - len));
            if (nodeOfKey[key] < 0) {
                nodeOfKey[key] = static_cast<int>(keys.size());
                keys.push_back(static_cast<int>(key));
            }
        }
    }
    const uint16_t junkOne = static_cast<uint16_t>(keys.size());
    const uint16_t junkZero = static_cast<uint16_t>(keys.size() + 1);
    idleNode_ = static_cast<uint16_t>(keys.size() + 2);
    const uint16_t firstBit = static_cast<uint16_t>(nodeOfKey[3]);
    tree_.assign(keys.size() + 3, {});
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const uint32_t key = static_cast<uint32_t>(keys[n]);
        for (int bit = 0; bit < 2; ++bit) {
            Transition t{bit ? junkOne : junkZero, -1, kNotAWordPenalty};
            if (n == 0) {
                t = bit ? Transition{firstBit, -1, kStartWordCost} : Transition{idleNode_, -1, 0};
            } else if (bit == 0 && (key & 1) == 0) {
                // The second zero in a row: the word before the first one ends.
                int length = 0;
                while ((key >> (length + 1)) != 0) ++length;
                const int code = varicodeDecode(static_cast<uint16_t>(key >> 1), length - 1);
                if (code >= 0) t = Transition{0, static_cast<int16_t>(code), seldomCost(code)};
            } else {
                const uint32_t child = (key << 1) | static_cast<uint32_t>(bit);
                if (child < static_cast<uint32_t>(kKeySpace) && nodeOfKey[child] >= 0)
                    t = Transition{static_cast<uint16_t>(nodeOfKey[child]), -1, 0};
            }
            tree_[n][bit] = t;
        }
    }
    tree_[junkOne][1] = {junkOne, -1, 0};
    tree_[junkOne][0] = {junkZero, -1, 0};
    tree_[junkZero][1] = {junkOne, -1, 0};
    tree_[junkZero][0] = {0, -1, 0};
    tree_[idleNode_][1] = {firstBit, kLeavesIdle, 0};
    tree_[idleNode_][0] = {idleNode_, -1, 0};
}

// A signal starts between characters, idle (the preamble is idle zeros);
// starting anywhere else costs as much as leaving the Varicode.
void BpskTrellis::reset() {
    std::fill(metric_.begin(), metric_.end(), -kNotAWordPenalty);
    std::fill(metric_.begin(), metric_.begin() + 4, 0.0f);
    std::fill(metric_.begin() + idleNode_ * 4, metric_.begin() + idleNode_ * 4 + 4, 0.0f);
    step_ = 0;
    pathScore_ = 0;
    haveLast_ = false;
    sincePause_ = 0;
    sinceHighByte_ = kPlainCharacters;
}

float BpskTrellis::outOfIdleCost() const {
    return sincePause_ >= kUnbrokenCharacters ? kOutOfIdleUnbrokenCost : kOutOfIdleCost;
}

float BpskTrellis::highByteCost() const {
    return sinceHighByte_ >= kPlainCharacters ? kHighByteUnseenCost : kHighByteCost;
}

// The state index is node * 4 + (previous sign << 1) + current sign, sign 1 = +1.
void BpskTrellis::process(const DecoderInput& in, CharacterSink& sink) {
    if (!haveLast_) {
        before_ = {cf(0, 0), 1.0f};
        last_ = in;
        haveLast_ = true;
        return;
    }
    // Score the waiting sample now that its right neighbour is hypothesised:
    // on the carrier's axis, and by its turn from the sample before (whose
    // noise is that of both samples).
    const float inv = 1.0f / std::max(last_.noise, 1e-6f);
    const cf turnFromBefore = turnBetween(before_, last_, 1);
    const float turn = turnFromBefore.real() / std::max(last_.noise + before_.noise, 1e-6f);
    // Digital silence (a recording's, or the zeros that drain the decoder at
    // the end) has no turn to score: go by the phase alone there.
    const float a = std::norm(turnFromBefore) > 0 ? last_.weight : 1.0f;
    float branch[8];
    for (int k = 0; k < 8; ++k) {
        const float d1 = (k & 4) ? 1.0f : -1.0f, d2 = (k & 2) ? 1.0f : -1.0f, d3 = (k & 1) ? 1.0f : -1.0f;
        const float coherent = sampleScore(scoring_, last_.z, cf(d1, 0), cf(d2, 0), cf(d3, 0), inv);
        branch[k] = a * coherent + (1 - a) * turn * d1 * d2;
    }
    before_ = last_;
    last_ = in;

    const int slot = step_ % kDepth;
    uint16_t* from = &from_[static_cast<std::size_t>(slot) * states_];
    int16_t* emitted = &emitted_[static_cast<std::size_t>(slot) * states_];
    std::fill(next_.begin(), next_.end(), kMinusInf);
    const int nodes = static_cast<int>(tree_.size());
    const float leaveIdle = outOfIdleCost();
    const float highByte = highByteCost();
    for (int n = 0; n < nodes; ++n) {
        for (int signs = 0; signs < 4; ++signs) {
            const int s = n * 4 + signs;
            const float m = metric_[s];
            if (m == kMinusInf) continue;
            const int d2 = signs & 1;
            for (int d3 = 0; d3 < 2; ++d3) {
                const Transition& t = tree_[n][d3 == d2 ? 1 : 0];
                const int target = t.node * 4 + (d2 << 1) + d3;
                float cost = t.cost;
                if (t.emit >= 128)
                    cost = highByte;
                else if (t.emit == kLeavesIdle)
                    cost = leaveIdle;
                const float cand = m + branch[(signs << 1) | d3] - cost;
                if (cand > next_[target]) {
                    next_[target] = cand;
                    from[target] = static_cast<uint16_t>(s);
                    emitted[target] = t.emit;
                }
            }
        }
    }
    int best = 0;
    for (int s = 1; s < states_; ++s)
        if (next_[s] > next_[best]) best = s;
    const float top = next_[best];
    for (int s = 0; s < states_; ++s) metric_[s] = next_[s] - top;
    pathScore_ += top;
    ++step_;

    if (step_ < kDepth) return;
    // Follow the best path back to the oldest step held and release its decision.
    int s = best;
    for (int back = 0; back < kDepth - 1; ++back)
        s = from_[static_cast<std::size_t>((step_ - 1 - back) % kDepth) * states_ + s];
    const int oldest = (step_ - kDepth) % kDepth;
    const int code = emitted_[static_cast<std::size_t>(oldest) * states_ + s];
    if (code == kLeavesIdle) sincePause_ = 0;
    if (code >= 0) {
        sink.onCharacter(code);
        sincePause_ = std::min(sincePause_ + 1, kUnbrokenCharacters);
        sinceHighByte_ = code >= 128 ? 0 : std::min(sinceHighByte_ + 1, kPlainCharacters);
    }
}

void BpskTrellis::flush(CharacterSink& sink, int dropSteps) {
    const int held = std::min(step_, kDepth - 1);
    if (held > 0) {
        int best = 0;
        for (int s = 1; s < states_; ++s)
            if (metric_[s] > metric_[best]) best = s;
        int path[kDepth];
        int s = best;
        for (int back = 0; back < held; ++back) {
            const std::size_t slot = static_cast<std::size_t>((step_ - 1 - back) % kDepth);
            path[back] = emitted_[slot * states_ + s];
            s = from_[slot * states_ + s];
        }
        for (int back = held - 1; back >= std::max(dropSteps, 0); --back)
            if (path[back] >= 0) sink.onCharacter(path[back]);
    }
    reset();
}

}  // namespace psk31
