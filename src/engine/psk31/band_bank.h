// The receiver bank: a receiver of its own on every PSK31 signal in the
// band, besides the engine's main receiver (see BandSettings in engine.h).
//
// BandFinder says where the signals are, eight times a second. A signal
// with no receiver within kSameSignalHz gets one, tuned to it and allowed
// kAfcLimitHz of AFC, which first decodes the last kHistorySeconds of audio:
// the second or so it took to find the signal holds the preamble and the
// start of the text. It is tuned where CarrierFix puts the carrier in that
// audio. A receiver is retired when nothing has stood over the
// noise at its frequency for kQuietSeconds, when it has come within
// kSameSignalHz of an older one (two on one signal: the newer goes), or
// when the band, the mode or the transmitter says so.
//
// What a strong station's distortion puts beside it (its sidebands, IMD
// products: copies of its own keying, garbled) gets no receiver: a signal
// within kProductReachHz of one kProductDb or more stronger is taken for
// such a product. Stations are 60 Hz apart and more, and a clean one 10 dB
// weaker than its neighbour is still heard. A station 50 dB over the noise
// (in 3000 Hz) keys sidebands over it across the whole band, with peaks
// of their own: nothing kSplatterDb or more under the strongest signal is
// taken for a station (a weak one at -15 dB SNR beside a local one at +20
// dB is still heard).
//
// Everything here runs on the audio thread: the bank and its receivers are
// made on the control thread (Engine::setBand) and handed over; nothing
// allocates, locks or blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "psk31/band_finder.h"
#include "psk31/band_tuning.h"
#include "psk31/engine.h"
#include "psk31/receiver.h"

namespace psk31 {

// Where the bank's events go (the engine's event queue).
class BandEvents {
public:
    virtual ~BandEvents() = default;
    // Every event of the bank; `droppable` ones may give way to the rest.
    virtual void postBand(const Event& event, bool droppable) = 0;
};

class ReceiverBank {
public:
    static constexpr double kAfcLimitHz = 25.0;
    static constexpr double kSameSignalHz = 30.0;
    static constexpr double kProductReachHz = 56.0;
    static constexpr float kProductDb = 13.0f;
    static constexpr float kSplatterDb = 45.0f;
    static constexpr double kQuietSeconds = 4.0;
    static constexpr double kHistorySeconds = 3.0;
    static_assert(kHistorySeconds * 500 < CarrierFix::kMaxBaseband);
    static constexpr int kLeastSquelch = 25;
    static constexpr int kMostNewPerFrame = 4;

    // One receiver and what the bank knows of it.
    class Slot : public ReceiverSink {
    public:
        void onCharacter(int code) override;
        void onLineBroken(LineBreak why) override;

    private:
        friend class ReceiverBank;
        Receiver rx;
        ReceiverBank* bank = nullptr;
        uint32_t number = 0;  // 0: idle
        int quietFrames = 0;
        int framesToReport = 0;
        bool printed = false;
    };

    explicit ReceiverBank(BandEvents& events);
    // A receiver made on the control thread, from now on the bank's.
    void adopt(Slot* slot);

    void configure(const BandSettings& band);
    void setMode(Mode mode);
    void setSquelch(int level, int speed);

    // The receive audio (full scale 1.0), after the main receiver has had it.
    void process(const float* samples, std::size_t count, bool transmitting);
    // The end of a recording: what the receivers hold is released.
    void flush();
    // The audio stopped: every receiver retires; what comes next is new.
    void audioStopped();

    int active() const;
    std::size_t slots() const { return slotCount_; }

private:
    void onFrame();
    void spawn(const BandFinder::Peak& peak);
    bool isProduct(const BandFinder::Peak& peak) const;
    void retire(Slot& slot, LineBreak why);
    void retireAll(LineBreak why);
    void report(Slot& slot, bool first);
    void forget();
    double rememberedNear(double hz) const;
    int squelch() const { return squelchLevel_ > kLeastSquelch ? squelchLevel_ : kLeastSquelch; }

    BandEvents& events_;
    BandFinder finder_;
    CarrierFix fix_;
    std::array<Slot*, kMaxBandSignals> slots_{};
    std::size_t slotCount_ = 0;
    BandSettings band_{false, 300, 2700, 0};
    Mode mode_ = Mode::Bpsk;
    int squelchLevel_ = 0, squelchSpeed_ = 0;
    uint32_t lastNumber_ = 0;
    int64_t frames_ = 0;
    // Where receivers that copied a station were when it went quiet: the
    // station's next transmission is tuned there at once (an APRS station
    // keeps its frequency), which the carrier fix can only come near on a
    // weak QPSK31 signal.
    struct Heard {
        double hz = 0;
        int64_t frame = -1;
    };
    static constexpr int kRemembered = 64;
    static constexpr double kRememberSeconds = 600.0;
    static constexpr double kSameStationHz = 6.0;
    std::array<Heard, kRemembered> heard_{};
    int heardNext_ = 0;
    int spawnedThisFrame_ = 0;
    bool transmitting_ = false;

    static constexpr std::size_t kHistory = static_cast<std::size_t>(kHistorySeconds * kSampleRate);
    std::array<float, kHistory> history_{};
    std::size_t historyHead_ = 0, historyFill_ = 0;
};

}  // namespace psk31
