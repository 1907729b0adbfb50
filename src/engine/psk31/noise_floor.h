// The noise a receiver hears where there is no signal: the mean power per
// symbol of the quiet seconds (seconds without a symbol read as a clear
// signal), followed down at once and up only slowly.
//
// Taken where no signal is, not from a signal's SNR reading: on a fading
// channel that reading takes the fading for noise (QPSK31's blind one by
// ten dB and more), and the noise would seem far stronger than it is. A
// gateway hears seconds of band noise between its packets. A quiet second
// can also be a signal deep in a fade; so the floor goes up by at most
// kRisePerSecond a quiet second, and only for seconds within
// kFollowUpRatio of it: a long over's fades do not carry it up, and band
// noise that grows slowly is followed. (Where it reads low the receiver
// only breaks its text later; see Receiver.)
#pragma once

namespace psk31 {

class NoiseFloor {
public:
    static constexpr int kSymbolsPerSecond = 32;  // 31.25, near enough
    static constexpr float kRisePerSecond = 1.01f;
    static constexpr float kFollowUpRatio = 4.0f;

    void reset();
    // Every symbol: its power, and whether the receiver reads a clear
    // signal on it.
    void add(float power, bool clearSignal);
    // False until a quiet second has been heard.
    bool known() const { return level_ > 0; }
    // Mean power per symbol.
    float level() const { return level_; }

private:
    float sum_ = 0;
    int symbols_ = 0;
    bool clear_ = false;
    float level_ = 0;
};

}  // namespace psk31
