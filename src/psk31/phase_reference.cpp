#include "psk31/phase_reference.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

PhaseReference::PhaseReference() {
    for (int i = 0; i < kWindow; ++i)
        weights_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / (kWindow + 1)));
    reset();
}

void PhaseReference::reset() {
    samples_.fill(cf(0, 0));
    powered_.fill(cf(0, 0));
    count_ = 0;
    head_ = 0;
    draining_ = 0;
    phase_ = 0;
    turn_ = 0;
    coherence_ = 0;
    snrDb_ = -20;
    amplitude_ = meanSquare_ = quadrature_ = 0;
    averaged_ = 0;
    started_ = false;
}

void PhaseReference::setOrder(int m) {
    if (m != order_) {
        order_ = m;
        reset();
    }
}

// y^M scaled back to |y|: the modulation is gone and strong samples weigh more.
cf PhaseReference::modulationFree(cf y) const {
    const float mag = std::abs(y);
    if (mag <= 0) return {0, 0};
    cf u = y / mag;
    cf p = u * u;
    if (order_ == 4) p *= p;
    return p * mag;
}

bool PhaseReference::process(cf y, cf& z, float& noise) {
    samples_[head_] = y;
    powered_[head_] = modulationFree(y);
    head_ = (head_ + 1) % kWindow;
    if (count_ < kWindow) ++count_;
    if (count_ <= kHalfWindow) return false;
    return emit(z, noise);
}

bool PhaseReference::drain(cf& z, float& noise) {
    if (count_ <= 0 || draining_ >= kHalfWindow) return false;
    ++draining_;
    samples_[head_] = cf(0, 0);
    powered_[head_] = cf(0, 0);
    head_ = (head_ + 1) % kWindow;
    return emit(z, noise);
}

bool PhaseReference::emit(cf& z, float& noise) {
    // The sample kHalfWindow back from the newest sits in the window's centre.
    const int centre = (head_ + kHalfWindow) % kWindow;
    const cf y = samples_[centre];
    if (!started_) {
        // Leading silence and the first, half-built symbol of a ramp-up look
        // like symbols of their own; a signal starts where the power does.
        float mean = 0;
        for (const cf& s : samples_) mean += std::norm(s);
        mean /= kWindow;
        if (std::norm(y) < 0.1f * mean || mean <= 0) return false;
        started_ = true;
    }
    if (!coherent_) {
        // Sum over the window with the residual rotation taken out, so a
        // carrier a little off frequency still adds up in phase.
        cf sum(0, 0);
        float total = 0;
        const cf back = std::polar(1.0f, -turn_);
        cf rot = std::polar(1.0f, turn_ * kHalfWindow);
        for (int i = 0; i < kWindow; ++i) {
            const cf& p = powered_[(head_ + i) % kWindow];
            sum += weights_[i] * p * rot;
            total += weights_[i] * std::abs(p);
            rot *= back;
        }
        coherence_ = total > 0 ? std::abs(sum) / total : 0.0f;
        if (std::norm(sum) > 0) {
            // Of the M candidate phases take the one nearest the last, so the
            // reference never jumps by a multiple of 2 pi / M.
            const float step = static_cast<float>(2 * kPi / order_);
            float candidate = std::arg(sum) / order_;
            candidate += step * std::round((phase_ - candidate) / step);
            // The turn per symbol of the M-th power, smoothed.
            turn_ += (order_ * (candidate - phase_) - turn_) * (1.0f / 16.0f);
            phase_ = candidate;
            if (std::abs(phase_) > 1000.0f) phase_ = std::remainder(phase_, step * 1.0f);
        }
    }
    const cf turned = coherent_ ? y : y * std::polar(1.0f, -phase_);

    // Amplitude from the mean of the turned sample to the M-th power (the
    // noise terms average out), noise from what does not fit.
    cf p = turned * turned;
    if (order_ == 4) p *= p;
    const float power = std::norm(turned);
    // A plain mean until 32 samples are in, then a running mean over about 32.
    const float rate = 1.0f / static_cast<float>(std::min(++averaged_, 32));
    amplitude_ += (p.real() - amplitude_) * rate;   // running mean of A^M
    meanSquare_ += (power - meanSquare_) * rate;
    quadrature_ += (turned.imag() * turned.imag() - quadrature_) * rate;

    const float a2 =
        std::max(order_ == 4 ? std::sqrt(std::max(amplitude_, 0.0f)) : amplitude_, 1e-20f);
    float noiseVar;
    if (order_ == 2)
        noiseVar = quadrature_;
    else
        noiseVar = 0.5f * (meanSquare_ - a2 * (1 + 2 * kIsi * kIsi));
    snrDb_ = 10.0f * std::log10(a2 / (2.0f * std::max(noiseVar, 1e-6f * a2)));
    // Never trust the fit beyond about 10 dB: timing and filter mismatch stay.
    noiseVar = std::max(noiseVar, 0.05f * a2);
    const float a = std::sqrt(a2);
    z = turned / a;
    noise = noiseVar / a2;
    return true;
}

}  // namespace psk31
