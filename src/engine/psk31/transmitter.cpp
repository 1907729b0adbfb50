/*
 * Turns queued characters and control codes into audio by running a state machine one symbol at a
 * time. produce() is the driver: it pulls a symbol from nextSymbol() whenever the last one is used
 * up, mixes the blend between two phase points onto the tone, and hands over to cwSample() while
 * Morse is keyed. State changes happen inside those calls, before a sample is written, so
 * produce() looks at state_ again after each. Both keyings share one running tone phase, so the
 * carrier stays continuous between them.
 */
#include "psk31/transmitter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "psk31/morse.h"
#include "psk31/varicode.h"

namespace psk31 {

Transmitter::Transmitter() {
    // Sampled at the middle of each step, so the weights mirror each other: entry i and entry
    // kSamplesPerSymbol - 1 - i add up to 1.
    for (int i = 0; i < kSamplesPerSymbol; ++i)
        blend_[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / kSamplesPerSymbol));
    // One entry more than the ramp has steps: index 0 is exactly silence and the last index
    // exactly full level.
    for (int i = 0; i <= kCwRampSamples; ++i)
        cwEdge_[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / kCwRampSamples));
    setCwWpm(20);
    reset();
}

void Transmitter::reset() {
    state_ = State::Off;
    from_ = to_ = {0, 0};
    // A full count means the symbol is used up, so produce() asks for a new one before it reads
    // blend_.
    sampleInSymbol_ = kSamplesPerSymbol;
    wordBits_ = 0;
    wordLength_ = 0;
    pendingItem_ = -1;
    onAir_ = -1;
    encoder_.reset();
    finished_ = false;
    cwRamp_ = 0;
    cwKey_ = false;
}

void Transmitter::setFrequency(double hz) { phaseStep_ = 2.0 * kPi * hz / kSampleRate; }

void Transmitter::setCwText(std::string_view text) {
    cwLength_ = static_cast<int>(std::min<std::size_t>(text.size(), kMaxCwText));
    std::copy_n(text.begin(), cwLength_, cwText_.begin());
}

void Transmitter::setCwWpm(int wpm) {
    wpm = std::clamp(wpm, 5, 60);
    // At 8000 Hz and 20 WPM this is 48000 / 100 = 480 samples. The clamp above keeps the divisor
    // from being zero, and at 60 WPM a dot still has 160 samples, room for both 40-sample edges.
    cwUnit_ = kSampleRate * 6 / (5 * wpm);  // PARIS: a dot lasts 1.2 s / WPM
}

void Transmitter::start(Mode mode) {
    if (active()) return;
    mode_ = mode;
    encoder_.reset();
    wordLength_ = 0;
    pendingItem_ = -1;
    onAir_ = -1;
    finished_ = false;
    from_ = to_ = {0, 0};
    sampleInSymbol_ = kSamplesPerSymbol;
    state_ = State::Preamble;
    count_ = kPreambleSymbols;
}

void Transmitter::abort() {
    if (!active()) return;
    finish();
}

void Transmitter::finish() {
    state_ = State::Off;
    from_ = to_ = {0, 0};
    wordLength_ = 0;
    pendingItem_ = -1;
    onAir_ = -1;  // cut off, not sent
    finished_ = true;
}

// The gap still to send counts as well: a held character with a 5-bit word adds 7. Idle zeros and
// control codes add nothing.
int Transmitter::bitsInHand() const {
    const bool heldCharacter = pendingItem_ >= 0 && !isTxControlItem(pendingItem_);
    return wordLength_ + (heldCharacter ? varicodeBits(static_cast<uint8_t>(pendingItem_)) : 0);
}

bool Transmitter::takeFinished() {
    const bool f = finished_;
    finished_ = false;
    return f;
}

// A data bit becomes a phase change: BPSK31 reverses on 0; QPSK31 codes the
// bit and turns by the quarter turns of the coded pair (clockwise on LSB,
// where the radio mirrors the audio spectrum).
void Transmitter::sendBit(int bit) {
    std::complex<float> next = to_;
    if (mode_ == Mode::Bpsk) {
        if (!bit) next = -next;
    } else {
        int turns = qpskQuarterTurns(encoder_.push(bit));
        // Negates the turn modulo 4: 1 becomes 3, 3 becomes 1, while 0 and 2 stay as they are.
        if (mode_ == Mode::QpskLsb) turns = (4 - turns) & 3;
        // Each pass multiplies by i, a quarter turn made by swapping and negating, so the
        // amplitude never drifts through rounding.
        for (int i = 0; i < turns; ++i) next = std::complex<float>(-next.imag(), next.real());
    }
    from_ = to_;
    to_ = next;
}

void Transmitter::takeItem(int item) {
    if (item == kTxEnd) {
        state_ = mode_ == Mode::Bpsk ? State::Postamble : State::Flush;
        count_ = mode_ == Mode::Bpsk ? kPostambleSymbols : kFlushSymbols;
    } else if (item == kTxCwId) {
        state_ = State::RampDown;
        afterRampDown_ = State::Cw;
    } else if (item >= 0 && item < 256) {
        const VaricodeWord w = varicodeEncode(static_cast<uint8_t>(item));
        // A word 11 becomes 1100 with length 4. The longest, 12 bits, grows to 14 and still fits
        // 16.
        wordBits_ = static_cast<uint16_t>(w.bits << 2);  // the "00" gap follows
        wordLength_ = w.length + 2;
        onAir_ = item;
    }
}

void Transmitter::nextSymbol(TxSource& source) {
    sampleInSymbol_ = 0;
    switch (state_) {
        case State::Preamble:
            // Both ends at zero marks the first symbol of a preamble. It counts as one of the
            // kPreambleSymbols, so 31 reversals follow it.
            if (from_ == std::complex<float>{0, 0} && to_ == std::complex<float>{0, 0}) {
                to_ = {1, 0};  // ramp up from silence
            } else {
                from_ = to_;
                to_ = -to_;
            }
            if (--count_ <= 0) state_ = State::Data;
            return;
        case State::Data:
            if (wordLength_ == 0) {
                // The last symbol of the word's gap has been produced.
                if (onAir_ >= 0) source.sent(std::exchange(onAir_, -1));
                // An item held over from the Morse stretch goes before the queue, which keeps the
                // order in which items were taken.
                int item = pendingItem_ >= 0 ? pendingItem_ : source.next();
                pendingItem_ = -1;
                if (item >= 0) takeItem(item);
                if (state_ != State::Data) {
                    // A control code takes no airtime itself, so the new state must supply this
                    // symbol. The call goes one level deep, as none of the states takeItem() sets
                    // calls back.
                    nextSymbol(source);
                    return;
                }
            }
            if (wordLength_ > 0) {
                // Decrementing first makes wordLength_ the index of the bit to send: at length 4,
                // bit 3 goes out first.
                --wordLength_;
                sendBit((wordBits_ >> wordLength_) & 1);
            } else {
                sendBit(0);  // idle
            }
            return;
        case State::Flush:
            sendBit(0);
            if (--count_ <= 0) {
                state_ = State::Postamble;
                count_ = kPostambleSymbols;
            }
            return;
        case State::Postamble:
            // Equal ends blend to a constant, which gives the unmodulated carrier.
            from_ = to_;
            if (--count_ <= 0) {
                state_ = State::RampDown;
                afterRampDown_ = State::End;
            }
            return;
        case State::RampDown:
            from_ = to_;
            to_ = {0, 0};
            // The ramp lasts the whole symbol, so the follow-on state has to wait for the next
            // call.
            state_ = State::RampingDown;
            return;
        case State::RampingDown:
            // The ramp down is over: no PSK31 symbol follows.
            from_ = to_ = {0, 0};
            state_ = afterRampDown_;
            if (state_ == State::Cw) beginCw();
            return;
        default:
            return;
    }
}

void Transmitter::beginCw() {
    cwChar_ = 0;
    cwElement_ = 0;
    cwKey_ = false;
    cwGapPending_ = false;
    cwRemaining_ = cwUnit_ * 2;  // a short pause after the PSK31 ramp down
}

// Advances the keying to the next on or off segment; false when the text is done.
bool Transmitter::nextCwSegment(TxSource& source) {
    while (cwChar_ < cwLength_) {
        const char c = cwText_[cwChar_];
        const std::string_view sign = morseOf(c);
        // Tested before anything else because cwElement_ already points at the next element. For
        // ".-" the segments are 1 unit on, 1 off, 3 on, then 3 off.
        if (cwGapPending_) {
            cwGapPending_ = false;
            cwKey_ = false;
            cwRemaining_ = cwUnit_;  // between two elements
            return true;
        }
        if (c == ' ') {
            source.sent(c);
            ++cwChar_;
            cwKey_ = false;
            cwRemaining_ = cwUnit_ * 4;  // with the 3 after the last sign: a word gap of 7
            return true;
        }
        if (cwElement_ < static_cast<int>(sign.size())) {
            cwKey_ = true;
            cwRemaining_ = cwUnit_ * (sign[cwElement_] == '-' ? 3 : 1);
            ++cwElement_;
            cwGapPending_ = cwElement_ < static_cast<int>(sign.size());
            return true;
        }
        const bool hadSign = !sign.empty();
        ++cwChar_;
        cwElement_ = 0;
        // A character with no sign makes no segment, and the loop moves straight on to the next
        // one.
        if (hadSign) {
            source.sent(static_cast<uint8_t>(c));  // its last element is keyed
            cwKey_ = false;
            cwRemaining_ = cwUnit_ * 3;  // between two characters
            return true;
        }
    }
    return false;
}

float Transmitter::cwSample(TxSource& source) {
    if (cwRemaining_ <= 0 && !nextCwSegment(source)) {
        cwKey_ = false;
        // With the text done, the key stays up and the ramp runs down one step a sample; the state
        // changes only at silence, so the tone is not chopped.
        if (cwRamp_ == 0) {
            state_ = State::Resume;
            return 0.0f;
        }
    }
    --cwRemaining_;
    // Moving one step a sample gives both edges the same shape, and a change of key in mid-ramp
    // continues from the current level.
    cwRamp_ = std::clamp(cwRamp_ + (cwKey_ ? 1 : -1), 0, kCwRampSamples);
    return cwEdge_[cwRamp_];
}

bool Transmitter::produce(float* out, std::size_t count, TxSource& source) {
    // Read before the loop, so a block in which the transmission ends still counts as keyed.
    const bool keyed = active();
    std::size_t i = 0;
    while (i < count) {
        if (state_ == State::End) finish();
        if (state_ == State::Resume) {
            // After CW: end, more CW, or back to PSK31 with a fresh preamble.
            const int item = source.next();
            if (item == kTxEnd) {
                finish();
            } else if (item == kTxCwId) {
                beginCw();
                state_ = State::Cw;
            } else {
                // May be -1 when the queue is empty; the preamble then leads into idle zeros. A
                // character waits here until Data takes it.
                pendingItem_ = item;
                state_ = State::Preamble;
                count_ = kPreambleSymbols;
                from_ = to_ = {0, 0};
                sampleInSymbol_ = kSamplesPerSymbol;
                encoder_.reset();
            }
        }
        if (state_ == State::Off) {
            std::fill(out + i, out + count, 0.0f);
            break;
        }
        float s;
        if (state_ == State::Cw) {
            s = cwSample(source) * static_cast<float>(std::cos(phase_));
            // No sample is stored and i stays put, so the next state fills this same slot.
            if (state_ != State::Cw) continue;  // the identification is over
        } else {
            if (sampleInSymbol_ >= kSamplesPerSymbol) {
                nextSymbol(source);
                if (state_ == State::Cw || state_ == State::Resume || state_ == State::End) continue;
            }
            const float w = blend_[sampleInSymbol_++];
            // For a reversal from 1 to -1 this is 1 - 2w: it crosses zero at mid-symbol, where w
            // is one half.
            const std::complex<float> v = from_ * (1.0f - w) + to_ * w;
            s = v.real() * static_cast<float>(std::cos(phase_)) - v.imag() * static_cast<float>(std::sin(phase_));
        }
        out[i++] = peak_ * s;
        phase_ += phaseStep_;
        // Keeps the phase small so that it loses no precision in a long transmission; one
        // subtraction is enough while a step is under a full turn.
        if (phase_ > 2.0 * kPi) phase_ -= 2.0 * kPi;
    }
    return keyed;
}

}  // namespace psk31
