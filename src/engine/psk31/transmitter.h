// PSK31 transmitter: characters and control codes in, 8000 Hz audio out.
//
// A transmission is: a ramp up into a preamble of reversals (idle zeros),
// the queued characters (Varicode, "00" after each; idle zeros while the
// queue is empty), and on control code 1 a flush of idle symbols (QPSK31 only,
// so a receiver's Viterbi traceback empties), a postamble of steady carrier
// and a ramp down. Control code 2 keys the CW identification in Morse on the
// same frequency between two PSK31 stretches.
//
// Each character is reported to the source as it is out (TxSource::sent),
// from within produce(), at the sample after its last one.
//
// Symbols change with a raised-cosine blend from one phase to the next over
// a whole symbol, which is the published PSK31 shaping: a reversal becomes a
// cosine-shaped dip through zero amplitude.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <string_view>

#include "psk31/convolutional.h"
#include "psk31/dsp.h"
#include "psk31/engine.h"
#include "psk31/tx_items.h"

namespace psk31 {

class Transmitter {
public:
    static constexpr int kPreambleSymbols = 32;
    static constexpr int kPostambleSymbols = 32;
    static constexpr int kFlushSymbols = 32;  // QPSK31: idle zeros before the postamble
    static constexpr int kMaxCwText = 127;
    static constexpr float kDefaultPeak = 0.5f;  // -6 dBFS

    Transmitter();
    void reset();

    void setFrequency(double hz);
    void setPeak(float peak) { peak_ = peak; }
    // CW identification text (copied into fixed storage, longer text is cut)
    // and speed in words per minute (PARIS timing).
    void setCwText(std::string_view text);
    void setCwWpm(int wpm);

    // Starts a transmission; ignored while one is running.
    void start(Mode mode);
    // Silence from the next sample on.
    void abort();
    bool active() const { return state_ != State::Off; }
    // Fills `count` samples (full scale 1.0). Returns true when the block
    // holds transmit signal.
    bool produce(float* out, std::size_t count, TxSource& source);
    // True once after a transmission ended: its last sample has been produced.
    bool takeFinished();
    // Bits taken from the queue and not yet sent: the rest of the character
    // on the air, and one held back while a fresh preamble goes out.
    int bitsInHand() const;

private:
    enum class State { Off, Preamble, Data, Flush, Postamble, RampDown, RampingDown, Cw, Resume, End };

    void nextSymbol(TxSource& source);
    void sendBit(int bit);
    void takeItem(int item);
    void finish();
    void beginCw();
    bool nextCwSegment(TxSource& source);
    float cwSample(TxSource& source);

    Mode mode_ = Mode::Bpsk;
    State state_ = State::Off;
    State afterRampDown_ = State::Off;
    int count_ = 0;  // symbols left in the current stretch
    std::complex<float> from_{0, 0}, to_{0, 0};
    int sampleInSymbol_ = kSamplesPerSymbol;
    uint16_t wordBits_ = 0;  // bits still to send, first in bit (wordLength_ - 1)
    int wordLength_ = 0;
    int pendingItem_ = -1;
    int onAir_ = -1;  // the character whose word is going out, -1: none
    ConvolutionalEncoder encoder_;
    double phase_ = 0, phaseStep_ = 0;
    float peak_ = kDefaultPeak;
    bool finished_ = false;

    // CW keying
    std::array<char, kMaxCwText + 1> cwText_{};
    int cwLength_ = 0;
    int cwUnit_ = 480;  // samples per dot (20 WPM)
    int cwChar_ = 0, cwElement_ = 0;
    bool cwKey_ = false;
    bool cwGapPending_ = false;
    int cwRemaining_ = 0;
    int cwRamp_ = 0;

    static constexpr int kCwRampSamples = 40;  // 5 ms raised-cosine edges
    std::array<float, kSamplesPerSymbol> blend_{};
    std::array<float, kCwRampSamples + 1> cwEdge_{};
};

}  // namespace psk31
