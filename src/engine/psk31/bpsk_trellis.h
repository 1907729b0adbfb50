// Sequence decoder for BPSK31: a Viterbi search over the transmitted phases
// and the Varicode itself.
//
// State: the last two symbols' signs (the matched filter lets each neighbour
// leak kIsi into a sample, so a sample depends on three symbols) and the node
// reached in the tree of Varicode words. Only bit sequences made of table words
// separated by "00" are followed, each word at what its byte's rarity in text
// costs (nothing for printable ASCII and line ends); anything else (a steady
// carrier, noise) passes through a penalised "not a word" state, and a word
// straight out of idle costs kOutOfIdleCost (varicode.h), more from a sender
// that does not pause; a byte from 128 up costs more from a sender that has
// sent none. Decisions come out a fixed number of symbols late, as
// characters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "psk31/decoder_input.h"
#include "psk31/dsp.h"

namespace psk31 {

class CharacterSink {
public:
    virtual ~CharacterSink() = default;
    virtual void onCharacter(int code) = 0;
};

class BpskTrellis {
public:
    static constexpr int kDepth = 64;  // symbols of traceback

    explicit BpskTrellis(Scoring scoring = Scoring::Waveform);
    void reset();
    // in.z: sample turned onto the carrier's axis, unit amplitude; in.noise:
    // variance per dimension. in.weight: 1 scores each sample on that axis
    // (a steady carrier phase); 0 only by its turn from the sample before
    // (a phase reference that fading has broken; turnBetween()); between, a
    // blend.
    void process(const DecoderInput& in, CharacterSink& sink);
    // Releases every character still inside the traceback and starts afresh;
    // what the last `dropSteps` samples decided (noise after a signal ended)
    // is dropped.
    void flush(CharacterSink& sink, int dropSteps = 0);
    // The best path's score since the last reset (log-likelihood, nats):
    // how well the samples fit the Varicode, to compare tunings by.
    double pathScore() const { return pathScore_; }

private:
    struct Transition {
        uint16_t node;
        int16_t emit;  // character completed by this bit, -1, or kLeavesIdle
        float cost;    // nats: leaving the Varicode is dear
    };
    // The transition out of idle: it emits nothing, and its cost depends on
    // the sender's habit (outOfIdleCost()), as a high byte's does
    // (highByteCost()).
    static constexpr int16_t kLeavesIdle = -2;
    void buildTree();
    float outOfIdleCost() const;
    float highByteCost() const;

    std::vector<std::array<Transition, 2>> tree_;  // per node, per bit
    uint16_t idleNode_ = 0;
    int states_ = 0;
    std::vector<float> metric_, next_;
    std::vector<uint16_t> from_;    // [kDepth][states]
    std::vector<int16_t> emitted_;  // [kDepth][states]
    int step_ = 0;                  // steps since reset
    double pathScore_ = 0;
    DecoderInput last_;    // the sample waiting for its right neighbour
    DecoderInput before_;  // the sample before it
    bool haveLast_ = false;
    // The sender's habits, from the characters released since the reset:
    // how many since the path last left idle, and since the last high byte
    // (both counted up to what they are compared with).
    int sincePause_ = 0;
    int sinceHighByte_ = 0;
    Scoring scoring_;
};

}  // namespace psk31
