// PSK31 receiver: 8000 Hz audio in, characters, signal quality and the
// tracked frequency out.
//
// Chain: Downconverter (mix to baseband at the tuned frequency plus the AFC
// offset, 500 Hz) -> SymbolSync (matched filter, timing) -> SymbolDecoder
// (carrier phase, sequence decoding). Alongside: the AFC (a frequency-locked
// loop on the symbols, plus CarrierSearch to find a signal anywhere inside the
// AFC limit), the quality meter, the squelch and the IMD meter.
//
// A quick search (1 s) catches a signal's preamble or idle: BPSK31 squared,
// QPSK31 by the two tones of its reversals. A slow one (4 s) finds weaker
// signals: squared for BPSK31, and for QPSK31 the fourth power, which shows
// its data too but suffers more from noise and folds strong neighbours into
// range. Every jump is checked and undone when no signal follows. QPSK31's
// phase reference pulls in only from a hertz or so, so a third search
// (NearCarrierSearch) measures what is left after a jump, or when a signal
// starts a few hertz off, and nudges the mixer onto it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "psk31/carrier_search.h"
#include "psk31/decimator.h"
#include "psk31/engine.h"
#include "psk31/imd_meter.h"
#include "psk31/near_carrier_search.h"
#include "psk31/symbol_decoder.h"
#include "psk31/symbol_sync.h"

namespace psk31 {

class Receiver {
public:
    Receiver();
    void reset();

    void setMode(Mode mode);
    void setFrequency(double hz);      // the set receive frequency
    void setAfcLimit(double hz);       // 0 turns the AFC off
    void setSquelch(int level, int speed);  // 0..100; speed 0 fast, 1 slow

    // Audio in (full scale 1.0). Characters that pass the squelch go to `sink`.
    void process(const float* samples, std::size_t count, CharacterSink& sink);
    // Releases what the decoder still holds (end of a recording); what the
    // last `quietSymbols` symbols decided (the signal had gone) is dropped.
    void flush(CharacterSink& sink, int quietSymbols = 0);

    double trackedFrequency() const { return downconverter_.frequency(); }
    int quality() const;                // 0..100 at the chosen squelch speed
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
        CharacterSink* out = nullptr;
        void onCharacter(int code) override;
    };
    void onSymbol(cf y, CharacterSink& sink);
    int releasedQuality() const;
    void retune(double offset);
    struct SearchTrack {
        SearchTrack(int size, float prominenceNeeded, int agreeing)
            : search(size), prominence(prominenceNeeded), agreeingNeeded(agreeing) {}
        CarrierSearch search;
        float prominence;     // line over its neighbourhood to be taken seriously
        int agreeingNeeded;   // successive estimates in the same place
        int agreeing = 0;
        double lastLine = 1e9;
    };
    void considerJump(SearchTrack& track);
    void considerAliasLine(const SearchTrack& track, double line);
    bool codeFitsBetter(int quarterTurns);
    void jumpAndReplay(double line);
    void jumpTo(double offset);
    void verifyJump();
    bool locked() const;
    void replay(CharacterSink& sink);
    void trackFrequency();
    void considerNudge();
    void checkQuarterTurnAlias(cf turn);

    Downconverter downconverter_;
    SymbolSync sync_;
    SymbolDecoder decoder_;
    SearchTrack quick_{512, 10.0f, 2};   // 1 s, quick on a preamble or idle
    // 4 s, for weak signals: squared for BPSK31; for QPSK31 the fourth power,
    // which shows its data too and needs the time.
    SearchTrack slow_{2048, 5.0f, 3};
    NearCarrierSearch near_;   // QPSK31 only
    double lastNear_ = 1e9;    // where near_ last saw the carrier, or 1e9
    cf meanTurn_{0, 0};        // QPSK31: mean symbol-to-symbol turn, unit phasors
    int aliasSymbols_ = 0;
    int aliasCooldown_ = 0;    // symbols until a line at an alias is checked again
    ImdMeter imd_;
    SquelchGate gate_;

    double setFrequency_ = 1000.0;
    double afcLimit_ = 50.0;
    double afcOffset_ = 0.0;
    double afcRate_ = 0.0;
    int verifying_ = 0;       // symbols until a jump is judged
    int rejecting_ = 0;       // symbols until a rejected line may be tried again
    double preJumpOffset_ = 0, rejectedLine_ = 0;
    float preJumpQuality_ = 0;
    float coherenceSlow_ = 0;
    // The last seconds of baseband and the AFC offset each was taken at,
    // decoded again after a jump.
    static constexpr int kRecent = 3072;   // 6 s at 500 Hz
    std::array<cf, kRecent> recent_{};
    std::array<float, kRecent> recentOffset_{};
    int recentHead_ = 0, recentCount_ = 0;
    bool replayPending_ = false;

    float qualityFast_ = 0, qualitySlow_ = 0;   // the acquisition's measure, 0..1
    float shownFast_ = 0, shownSlow_ = 0;       // quality() before scaling, 0..1
    int squelchLevel_ = 0;
    int squelchSpeed_ = 0;
    // Quality when each recent symbol arrived (see releasedQuality()).
    static constexpr int kQualityHistory = 128;
    static constexpr int kReleaseDelay = PhaseReference::kMaxHalfWindow + BpskTrellis::kDepth;
    static constexpr int kQualityAhead = 64;   // symbols after a character's own
    static constexpr int kQualityBehind = 40;  // and before them
    static constexpr std::size_t kQualityHeld = 32;  // symbols at a quality, for it to count
    std::array<uint8_t, kQualityHistory> qualityAt_{};
    int64_t symbolCount_ = 0;

    cf lastSymbol_{0, 0};
    std::array<cf, 8> vectors_{};
    int vectorHead_ = 0;
    float meanPower_ = 0;
    int quietSymbols_ = 0;
    float signalPower_ = 0;
};

}  // namespace psk31
