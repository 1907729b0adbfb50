// PSK31 receiver: 8000 Hz audio in, characters, signal quality and the
// tracked frequency out.
//
// Chain: Downconverter (mix to baseband at the tuned frequency plus the AFC
// offset, 500 Hz; decimator.h) -> SymbolSync (matched filter, timing;
// symbol_sync.h) -> SymbolDecoder (carrier phase, sequence decoding;
// symbol_decoder.h). This file also holds the quality figures, the squelch,
// the phase vectors and the release of a signal's last characters when it
// stops; the IMD meter is in imd_meter.h, what tells the noise at a signal's
// edges from the signal in signal_edges.h.
//
// Where the mixer sits and when it moves (the AFC loop, the carrier
// searches, jump verification and undo, the replay of the last seconds after
// a jump, the alias rules) is CarrierAcquisition's business
// (carrier_acquisition.h): the receiver tells it what it knows of the signal
// and applies the moves it answers with.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "psk31/carrier_acquisition.h"
#include "psk31/decimator.h"
#include "psk31/engine.h"
#include "psk31/imd_meter.h"
#include "psk31/signal_edges.h"
#include "psk31/symbol_decoder.h"
#include "psk31/symbol_sync.h"

namespace psk31 {

// What the receiver hands on: the characters that pass its squelch, and
// where the text they make breaks off (Event::Kind::LineBroken).
class ReceiverSink : public CharacterSink {
public:
    virtual void onLineBroken(LineBreak why) = 0;
};

class Receiver {
public:
    Receiver();
    // Its parts call back into it (the squelch, the code fit).
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    void reset();

    void setMode(Mode mode);
    void setFrequency(double hz);           // the set receive frequency
    void setAfcLimit(double hz);            // 0 turns the AFC off
    void setSquelch(int level, int speed);  // 0..100; speed 0 fast, 1 slow

    // Audio in (full scale 1.0). Characters that pass the squelch go to
    // `sink`, and so does each break in their text: where the squelch
    // stayed closed for over a second, where the signal stopped (nothing but
    // noise for a second after a character; the decoder released at a
    // signal's end), where the AFC jumped onto a carrier elsewhere. (A new
    // frequency or mode is a break too; the caller, who sets it, says so.)
    void process(const float* samples, std::size_t count, ReceiverSink& sink);
    // Releases what the decoder still holds (end of a recording), but for
    // what it made of the noise after a transmission's end.
    void flush(ReceiverSink& sink);

    double trackedFrequency() const { return downconverter_.frequency(); }
    int quality() const;  // 0..100 at the chosen squelch speed
    // Last eight phase vectors as x, y pairs, +/-1000.
    void vectors(int32_t* out16) const;
    // IMD in dB when a fresh, valid reading came in since the last call.
    bool takeImd(int& db) { return imd_.take(db); }
    Mode mode() const { return decoder_.mode(); }
    float symbolTiming() const { return sync_.timing(); }

private:
    class SquelchGate : public CharacterSink {
    public:
        Receiver* owner = nullptr;
        ReceiverSink* out = nullptr;
        void onCharacter(int code) override;
    };
    void onSymbol(cf y, ReceiverSink& sink);
    int releasedQuality() const;
    // Whether a character leaving the decoder now would pass the squelch.
    bool squelchOpen() const;
    void breakLine(ReceiverSink& sink, LineBreak why);
    // The quality held for `held` symbols among those from `newest` to
    // `oldest` symbols back; 0 if fewer are in.
    int heldQuality(int newest, int oldest, std::size_t held) const;
    // Releases what the decoder holds but for what the last `quietSymbols`
    // symbols (after the signal had gone) decided.
    void release(ReceiverSink& sink, int quietSymbols);
    CarrierAcquisition::LockFacts lockFacts() const;
    float residualHz() const;
    void apply(CarrierAcquisition::Move move);
    void replay(ReceiverSink& sink);

    Downconverter downconverter_;
    SymbolSync sync_;
    SymbolDecoder decoder_;
    CarrierAcquisition acquisition_;
    ImdMeter imd_;
    SignalEdges edges_;
    SquelchGate gate_;

    double setFrequency_ = 1000.0;
    float qualityFast_ = 0, qualitySlow_ = 0;  // the acquisition's measure, 0..1
    float shownFast_ = 0, shownSlow_ = 0;      // quality() before scaling, 0..1
    int squelchLevel_ = 0;
    int squelchSpeed_ = 0;
    // Quality when each recent symbol arrived (see releasedQuality()).
    static constexpr int kQualityHistory = 512;
    static constexpr int kQualityAhead = 64;         // symbols after a character's own
    static constexpr int kQualityBehind = 40;        // and before them
    static constexpr std::size_t kQualityHeld = 32;  // symbols at a quality, for it to count
    static constexpr int kFadeReach = 160;           // symbols either side, through a long fade
    // The squelch closed this long (over a second) where the characters
    // leave the decoder: their text breaks off.
    static constexpr int kLineBreakSymbols = 32;
    int closedSymbols_ = 0;
    static_assert(kQualityHistory > SymbolDecoder::kMaxDelay + std::max(kQualityBehind, kFadeReach));
    static_assert(SignalEdges::kHistory > SymbolDecoder::kMaxDelay + kVaricodeMaxLength + 2 + SignalEdges::kBeside);
    std::array<uint8_t, kQualityHistory> qualityAt_{};
    // Where the mixer sat when each recent symbol arrived (see residualHz()).
    static constexpr int kMixerHistory = 256;
    static_assert(kMixerHistory > SymbolDecoder::kRefinedResidualLag);
    std::array<double, kMixerHistory> mixerAt_{};
    int64_t symbolCount_ = 0;

    cf lastSymbol_{0, 0};
    std::array<cf, 8> vectors_{};
    int vectorHead_ = 0;
    float meanPower_ = 0;
    int quietSymbols_ = 0;
    float signalPower_ = 0;
    bool flushing_ = false;
};

}  // namespace psk31
