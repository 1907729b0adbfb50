// Carrier acquisition: where the receiver's mixer sits inside the AFC limit,
// and when it moves. The receiver feeds it the baseband and the symbols and
// tells it what it knows of the signal it holds (LockFacts); it answers
// with a Move, which the receiver applies to its mixer and decoder.
//
// The rules, each beside its code in carrier_acquisition.cpp:
// - The AFC: a frequency-locked loop on the phase reference's residual
//   turn follows a signal held within a hertz or two, drift included.
// - A quick search (1 s) catches a signal's preamble or idle: BPSK31
//   squared, QPSK31 by the two tones of its reversals. A slow one (4 s)
//   finds weaker signals: squared for BPSK31, and for QPSK31 the fourth
//   power, which shows its data too but suffers more from noise and folds
//   strong neighbours into range; so QPSK31's is searched band by band
//   (BandedSearch), each band filtered down to what one signal occupies.
//   A line both agree on a few times in a row is jumped to, and the last
//   seconds of baseband are decoded again there (replay()); not where the
//   carrier the receiver sits on shows as strong.
// - Every jump is checked a few seconds later and undone when no signal
//   follows; the rejected line is then left alone for a while.
// - A held signal is never jumped off, except to where the search's line
//   and the code both say it is really held at an alias (7.8 Hz steps for
//   QPSK31, 15.6 Hz for BPSK31). A weak QPSK31 signal whose quality dips
//   still counts as held where its code fits here far better than at the
//   aliases.
// - QPSK31's phase reference pulls in only from a hertz or so, so a third
//   search (NearCarrierSearch) measures what is left after a jump, or when
//   a signal starts a few hertz off, and nudges the mixer onto it; and the
//   mean turn from symbol to symbol gives away a signal held a quarter turn
//   a symbol off.
#pragma once

#include <array>
#include <functional>

#include "psk31/banded_search.h"
#include "psk31/engine.h"
#include "psk31/near_carrier_search.h"

namespace psk31 {

class CarrierAcquisition {
public:
    // What the receiver knows of the signal it holds, at the moment of a call.
    struct LockFacts {
        float quality = 0;     // the acquisition's slow quality measure, 0..1
        float coherence = 0;   // how well the phase reference holds together now, 0..1
        float residualHz = 0;  // the carrier turn the phase reference tracks, Hz
    };
    // How well the decoder's latest symbols fit the code with the mixer
    // `quarterTurns` x 7.8 Hz higher; a log-likelihood, only compared
    // (SymbolDecoder::codeFit()).
    using CodeFit = std::function<double(int quarterTurns)>;

    // What the receiver does after a call; from Follow on the mixer goes to
    // offset().
    enum class Move {
        None,
        Follow,         // the mixer follows to offset(); the phase reference keeps up
        Return,         // the mixer goes back to where it was before a jump that
                        // found nothing: the loop had the carrier turn taken out
                        // there, so the phase reference starts from none
        Jump,           // the mixer moves to offset(), further than the phase
                        // reference can follow: the decoder is told
        JumpAndReplay,  // as Jump, then the decoder starts afresh and replay()
    };

    explicit CarrierAcquisition(CodeFit codeFit);
    void reset();
    void setMode(Mode mode);
    // The AFC limit each side of the set frequency; 0 turns the AFC off. The
    // offset is kept inside it (apply offset() to the mixer).
    void setLimit(double hz);
    double limit() const { return limit_; }
    // The offsets that keep the mixer inside the band of carriers the
    // receiver can be tuned to (kLowestCarrierHz..kHighestCarrierHz, less
    // the set frequency); within the limit, the offset stays inside them.
    void setBand(double lowestOffset, double highestOffset);
    // Where the mixer belongs: Hz from the set frequency.
    double offset() const { return offset_; }

    // One 500 Hz baseband sample as the mixer delivered it; `quality` as
    // in LockFacts (the searches ask nothing else of the signal held).
    Move process(cf baseband, float quality);
    // One symbol and its turn from the one before, before the decoder takes it.
    Move onSymbol(cf symbol, cf turn, const LockFacts& facts);
    // After the decoder took the symbol (the facts as it left them). A
    // symbol the receiver drops at the end of a signal does not come here.
    Move onDecoded(const LockFacts& facts);
    // After JumpAndReplay: the last seconds of baseband, turned onto the new
    // tuning, go to `decode` one sample at a time. The Moves of the symbols
    // decoded meanwhile apply as they come.
    void replay(const std::function<void(cf)>& decode);

private:
    struct SearchTrack {
        SearchTrack(int size, int maxBands, float prominenceNeeded, int agreeing)
            : search(size, maxBands), prominence(prominenceNeeded), agreeingNeeded(agreeing) {}
        void require(float prominenceNeeded, int agreeing) {
            prominence = prominenceNeeded;
            agreeingNeeded = agreeing;
        }
        BandedSearch search;
        float prominence;    // line over its neighbourhood to be taken seriously
        int agreeingNeeded;  // successive estimates in the same place
        int agreeing = 0;
        double lastLine = 1e9;
    };
    void applyMode();
    // `hz` moved inside the limit and the band.
    double clampOffset(double hz) const;
    bool locked(float quality) const;
    bool beyondReach(float quality) const;
    Move considerJump(SearchTrack& track, float quality);
    Move considerAliasLine(const SearchTrack& track, double line, float quality);
    bool codeFitsBetter(int quarterTurns);
    // The tunings a held signal's code is weighed against.
    enum class Aliases { QuarterTurns, QuarterAndHalfTurns };
    bool codeHoldsHere(Aliases against = Aliases::QuarterAndHalfTurns);
    Move jumpAndReplay(double line, float quality);
    void jumpTo(double offset);
    Move verifyJump(float quality);
    Move trackFrequency(const LockFacts& facts);
    Move considerNudge(float quality);
    Move checkQuarterTurnAlias(cf turn);

    CodeFit codeFit_;
    bool bpsk_ = true;
    double limit_ = 50.0;
    double bandLowest_ = -1e9, bandHighest_ = 1e9;
    double offset_ = 0.0;
    double rate_ = 0.0;  // the loop's drift term, Hz a symbol

    SearchTrack quick_{512, 1, 10.0f, 2};  // 1 s, quick on a preamble or idle
    // 4 s, for weak signals: squared for BPSK31; for QPSK31 the fourth power,
    // which shows its data too and needs the time, band by band (its
    // averaging and what it must show: applyMode()).
    SearchTrack slow_{2048, 8, 5.0f, 3};
    NearCarrierSearch near_;  // QPSK31 only
    double lastNear_ = 1e9;   // where near_ last saw the carrier, or 1e9
    cf meanTurn_{0, 0};       // QPSK31: mean symbol-to-symbol turn, unit phasors
    int aliasSymbols_ = 0;
    int aliasCooldown_ = 0;  // symbols until a line at an alias is checked again

    int verifying_ = 0;  // symbols until a jump is judged
    int rejecting_ = 0;  // symbols until a rejected line may be tried again
    double preJumpOffset_ = 0, rejectedLine_ = 0;
    float preJumpQuality_ = 0;
    float coherenceSlow_ = 0;
    // The last seconds of baseband and the offset each was taken at,
    // decoded again after a jump.
    static constexpr int kRecent = 3072;  // 6 s at 500 Hz
    std::array<cf, kRecent> recent_{};
    std::array<float, kRecent> recentOffset_{};
    int recentHead_ = 0, recentCount_ = 0;
};

}  // namespace psk31
