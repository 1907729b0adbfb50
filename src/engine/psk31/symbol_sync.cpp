#include "psk31/symbol_sync.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {
// A second: longer than a fade on CCIR poor or moderate lasts, shorter than
// the quiet between two packets sent as their own transmissions.
constexpr int kQuietSymbols = 32;
}  // namespace

SymbolSync::SymbolSync() {
    float sum = 0;
    for (int i = 0; i < kFilterTaps; ++i) {
        taps_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kFilterTaps));
        sum += taps_[i];
    }
    for (auto& t : taps_) t /= sum;
    for (int i = 0; i < kBasebandPerSymbol; ++i)
        harmonic_[i] = std::polar(1.0f, static_cast<float>(-2 * kPi * i / kBasebandPerSymbol));
    reset();
}

void SymbolSync::reset() {
    history_.fill(cf(0, 0));
    power_.fill(0.0f);
    pos_ = 0;
    n_ = 0;
    next_ = kBasebandPerSymbol;
    timing_ = 0;
    symbols_ = 0;
    fastPower_ = slowPower_ = 0;
    quiet_ = true;
    quietSymbols_ = 0;
    heldPower_ = 0;
    last_ = previous_ = cf(0, 0);
}

bool SymbolSync::process(cf x, cf& symbol) {
    history_[pos_] = history_[pos_ + kFilterTaps] = x;
    if (++pos_ == kFilterTaps) pos_ = 0;
    const cf* h = &history_[pos_];
    float re = 0, im = 0;
    for (int i = 0; i < kFilterTaps; ++i) {
        re += taps_[i] * h[i].real();
        im += taps_[i] * h[i].imag();
    }
    previous_ = last_;
    last_ = cf(re, im);
    const int slot = static_cast<int>(n_ % kBasebandPerSymbol);
    power_[slot] += (std::norm(last_) - power_[slot]) * (symbols_ < 16 ? 0.125f : 1.0f / 128.0f);
    ++n_;

    const double now = static_cast<double>(n_ - 1);
    if (now < next_) return false;
    // Interpolate between the last two outputs at the symbol centre.
    const float frac = static_cast<float>(1.0 - (now - next_));
    symbol = previous_ + (last_ - previous_) * frac;

    cf sum(0, 0);
    for (int i = 0; i < kBasebandPerSymbol; ++i) sum += power_[i] * harmonic_[i];
    float peak = -std::arg(sum) * kBasebandPerSymbol / static_cast<float>(2 * kPi);
    if (peak < 0) peak += kBasebandPerSymbol;
    timing_ = peak;
    // Aim the next sample at the averaged peak, moving at most one sample a symbol.
    const double target = next_ + kBasebandPerSymbol;
    double err = peak - std::fmod(target, kBasebandPerSymbol);
    if (err > kBasebandPerSymbol / 2) err -= kBasebandPerSymbol;
    if (err < -kBasebandPerSymbol / 2) err += kBasebandPerSymbol;
    // A signal coming up out of noise or silence: learn its timing afresh.
    // Only after the channel has gone quiet: within a signal the power at the
    // symbol centres also rises fourfold where the preamble's reversals (each
    // neighbour taking a sixth off) give way to text, and relearning there
    // costs the first characters, the callsign, on a weak signal. Quiet means
    // under a third of the signal's level (as it stood when the power fell)
    // for kQuietSymbols: a fade on a fading channel drops as far for a few
    // tenths of a second, and relearning after each one, from a few symbols,
    // threw the timing about. On CCIR poor fading that cost more than all the
    // rest of the receiver's front end: relearning after any drop, +4 dB SNR
    // read 3.57 % CER against 3.02 % with the timing known; after a second's
    // quiet, 3.27 % (0 dB: 5.02 -> 4.64 %, known 4.40 %; six recordings).
    const float p = std::norm(symbol);
    fastPower_ += (p - fastPower_) * 0.25f;
    slowPower_ += (p - slowPower_) * (1.0f / 64.0f);
    const float level = quietSymbols_ > 0 ? heldPower_ : slowPower_;
    if (fastPower_ < level / 3.0f) {
        if (quietSymbols_ == 0) heldPower_ = slowPower_;
        if (++quietSymbols_ >= kQuietSymbols) quiet_ = true;
    } else {
        quietSymbols_ = 0;
    }
    if (quiet_ && symbols_ >= 32 && fastPower_ > 3.0f * slowPower_) {
        symbols_ = 0;
        slowPower_ = fastPower_;
        quiet_ = false;
        quietSymbols_ = 0;
    }
    // Settle at once on a new signal; after that move at most a sample a symbol.
    const double reach = symbols_ < 8 ? kBasebandPerSymbol / 2.0 : 1.0;
    next_ = target + std::clamp(err, -reach, reach);
    ++symbols_;
    return true;
}

}  // namespace psk31
