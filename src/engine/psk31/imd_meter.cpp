#include "psk31/imd_meter.h"

#include <cmath>

namespace psk31 {
namespace {
// Tones, IMD products, noise probes (Hz from the carrier).
constexpr double kProbeHz[8] = {15.625, -15.625, 46.875, -46.875, 31.25, -31.25, 62.5, -62.5};
}  // namespace

ImdMeter::ImdMeter() {
    for (int i = 0; i < kWindow; ++i)
        window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kWindow));
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < kWindow; ++i)
            probes_[p][i] = std::polar(window_[i], static_cast<float>(-2 * kPi * kProbeHz[p] * i / kBasebandRate));
    reset();
}

void ImdMeter::reset() {
    ring_.fill(cf(0, 0));
    head_ = fresh_ = reversals_ = 0;
    ready_ = false;
    snrDb_ = -100;
}

void ImdMeter::sample(cf x) {
    ring_[head_] = x;
    head_ = (head_ + 1) % kWindow;
    ++fresh_;
}

void ImdMeter::symbol(bool reversal) {
    reversals_ = reversal ? reversals_ + 1 : 0;
    // The whole window (16 symbols) and the filters' spread must be idle.
    if (reversals_ >= kWindow / kBasebandPerSymbol + 4 && fresh_ >= kWindow) {
        fresh_ = 0;
        measure();
    }
}

void ImdMeter::measure() {
    double power[8];
    for (int p = 0; p < 8; ++p) {
        cf sum(0, 0);
        for (int i = 0; i < kWindow; ++i) sum += ring_[(head_ + i) % kWindow] * probes_[p][i];
        power[p] = std::norm(sum);
    }
    const double tones = 0.5 * (power[0] + power[1]);
    const double products = 0.5 * (power[2] + power[3]);
    const double noise = 0.25 * (power[4] + power[5] + power[6] + power[7]) + 1e-30;
    // Both tones present in equal measure, or it is not an idle PSK31 signal.
    if (power[0] < 0.5 * power[1] || power[1] < 0.5 * power[0]) return;
    // Noise per Hz is the probe power over the window's noise bandwidth.
    const double enbw = 1.5 * kBasebandRate / kWindow;
    snrDb_ = 10 * std::log10(2 * tones / (noise / enbw * 3000.0));
    if (snrDb_ < kMinSnrDb) return;
    reading_ = static_cast<int>(std::lround(10 * std::log10((products + 1e-30) / tones)));
    ready_ = true;
}

bool ImdMeter::take(int& db) {
    if (!ready_) return false;
    ready_ = false;
    db = reading_;
    return true;
}

}  // namespace psk31
