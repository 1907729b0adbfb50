// Intermodulation distortion measured on idle reversals.
//
// An idle PSK31 signal is exactly two tones 31.25 Hz apart (+/-15.625 Hz
// about the carrier); third-order distortion adds tones at +/-46.875 Hz. The
// ratio of those is the IMD. Noise is read at +/-31.25 and +/-62.5 Hz, where
// neither the signal nor odd-order products fall; a reading is only given
// when the tones stand 26 dB or more above the noise in a 3000 Hz bandwidth,
// because below that the noise, not the transmitter, sets the figure.
#pragma once

#include <array>

#include "psk31/dsp.h"

namespace psk31 {

class ImdMeter {
public:
    static constexpr int kWindow = 256;  // 0.512 s at 500 Hz
    static constexpr double kMinSnrDb = 26.0;

    ImdMeter();
    void reset();
    // Every 500 Hz baseband sample, mixed to the tracked carrier.
    void sample(cf x);
    // Every symbol: whether it reversed the phase (idle).
    void symbol(bool reversal);
    // True once per fresh valid reading.
    bool take(int& db);
    double lastSnrDb() const { return snrDb_; }

private:
    void measure();

    std::array<cf, kWindow> ring_{};
    std::array<float, kWindow> window_{};
    std::array<cf, kWindow> probes_[8];
    int head_ = 0;
    int fresh_ = 0;
    int reversals_ = 0;
    bool ready_ = false;
    int reading_ = 0;
    double snrDb_ = -100;
};

}  // namespace psk31
