#include "psk31/phase_reference.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {

// A power's spread over its mean squared, from its running means.
float relativeSpread(float mean, float square) { return (square - mean * mean) / std::max(mean * mean, 1e-20f); }

// The running means: a plain mean until this many samples are in, then a
// running mean over about as many.
constexpr int kMeanSamples = 32;
// How far the quality's SNR may read high on the first sample (a single
// sample fits a constant envelope exactly); the doubt falls as one over the
// root of the samples in, to nothing once the mean is full.
constexpr float kFirstSampleDoubtDb = 40.0f;

}  // namespace

PhaseReference::PhaseReference() {
    order_ = 0;
    setOrder(2);
}

void PhaseReference::reset() {
    samples_.fill(cf(0, 0));
    powered_.fill(cf(0, 0));
    count_ = 0;
    head_ = 0;
    draining_ = 0;
    phase_ = 0;
    turn_ = 0;
    settling_ = 0;
    beyondReach_ = false;
    pairTurn_ = pairCoherence_ = 0;
    fading_ = 0;
    short_ = false;
    coherentWeight_ = 1;
    slowSum_ = {0, 0};
    slowTotal_ = slowFilled_ = slowWeight_ = 0;
    localMeans_ = {};
    spreadHistory_.fill({});
    spreadHistoryAt_ = quietSymbols_ = 0;
    holding_ = false;
    steadySpread_ = 0;
    coherence_ = 0;
    snrDb_ = blindSnrDb_ = -20;
    amplitude_ = meanSquare_ = quadrature_ = fourth_ = 0;
    clean_ = {};
    averaged_ = measured_ = sinceReset_ = 0;
    started_ = false;
}

void PhaseReference::setOrder(int m) {
    if (m == order_) return;
    order_ = m;
    half_ = m == 4 ? kHalfWindowQpsk : kHalfWindowBpsk;
    window_ = 2 * half_ + 1;
    for (int i = 0; i < window_; ++i)
        weights_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / (window_ + 1)));
    for (int i = 0; i < 2 * kShortHalf + 1; ++i)
        shortWeights_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * (i + 1) / (2 * kShortHalf + 2)));
    reset();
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
    head_ = (head_ + 1) % window_;
    if (count_ < window_) ++count_;
    if (count_ <= half_) return false;
    return emit(z, noise);
}

bool PhaseReference::drain(cf& z, float& noise) {
    if (count_ <= 0 || draining_ >= half_) return false;
    ++draining_;
    samples_[head_] = cf(0, 0);
    powered_[head_] = cf(0, 0);
    head_ = (head_ + 1) % window_;
    return emit(z, noise);
}

bool PhaseReference::emit(cf& z, float& noise) {
    // The sample half_ back from the newest sits in the window's centre.
    const int centre = (head_ + half_) % window_;
    const cf y = samples_[centre];
    float windowPower = 0;
    for (int i = 0; i < window_; ++i) windowPower += std::norm(samples_[i]);
    windowPower /= static_cast<float>(window_);
    if (!started_) {
        // Leading silence and the first, half-built symbol of a ramp-up look
        // like symbols of their own; a signal starts where the power does.
        if (std::norm(y) < 0.1f * windowPower || windowPower <= 0) return false;
        started_ = true;
    }
    // A signal coming up out of noise: the running means would take 32
    // symbols to forget the noise; start them afresh.
    if (averaged_ >= 8 && windowPower > 3.0f * meanSquare_) averaged_ = 0;
    // The quality starts afresh sooner: a weak station's first characters
    // (its callsign) are judged by it within a second or two.
    if (measured_ >= 8 && windowPower > 2.0f * meanSquare_) measured_ = 0;
    if (!coherent_) {
        // BPSK31: the residual turn per symbol of the squared samples, from
        // successive samples across the window (independent of the phase
        // estimate below, so noise cannot make it feed on itself).
        const float limit = static_cast<float>(order_ * 2 * kPi * 1.5 / kSymbolRate);
        if (order_ == 2) {
            const cf pairs = pairSum();
            if (std::norm(pairs) > 0) turn_ += (std::clamp(std::arg(pairs), -limit, limit) - turn_) * (1.0f / 16.0f);
        }
        // Sum over the window with that turn taken out, so a carrier a little
        // off frequency still adds up in phase; and over the few symbols
        // round the centre alone.
        cf sum(0, 0), shortSum(0, 0);
        float total = 0, shortTotal = 0;
        const cf back = std::polar(1.0f, -turn_);
        cf rot = std::polar(1.0f, turn_ * half_);
        for (int i = 0; i < window_; ++i) {
            const cf p = powered_[(head_ + i) % window_] * rot;
            sum += weights_[i] * p;
            total += weights_[i] * std::abs(p);
            const int fromCentre = i - half_;
            if (fromCentre >= -kShortHalf && fromCentre <= kShortHalf) {
                shortSum += shortWeights_[fromCentre + kShortHalf] * p;
                shortTotal += shortWeights_[fromCentre + kShortHalf] * std::abs(p);
            }
            rot *= back;
        }
        coherence_ = total > 0 ? std::abs(sum) / total : 0.0f;
        // Letting go: on a fading channel the phase moves within the long
        // window and its sum falls apart while the short one holds. Each
        // coherence is measured above what noise alone would give it.
        const float shortCoherence = shortTotal > 0 ? std::abs(shortSum) / shortTotal : 0.0f;
        const float longFloor = std::sqrt(1.5f / window_) * 0.886f;
        const float shortFloor = std::sqrt(1.5f / (2 * kShortHalf + 1)) * 0.886f;
        const float longAbove = (coherence_ - longFloor) / (1 - longFloor);
        const float shortAbove = (shortCoherence - shortFloor) / (1 - shortFloor);
        fading_ += ((shortAbove - longAbove) - fading_) * (1.0f / 16.0f);
        short_ = fading_ > (order_ == 4 ? kLetGoQpsk : kLetGo);
        // A slowly fading signal's absolute phase is scored too (see
        // measureSlowness()), and the long window lags its fades.
        if (short_ || (fading() && slowWeight_ > 0)) sum = shortSum;
        if (std::norm(sum) > 0) {
            // Of the M candidate phases take the one nearest the last, so the
            // reference never jumps by a multiple of 2 pi / M.
            const float step = static_cast<float>(2 * kPi / order_);
            float candidate = std::arg(sum) / order_;
            candidate += step * std::round((phase_ - candidate) / step);
            // QPSK31: fourth powers pair by pair are too noisy; follow how the
            // phase estimate itself moves on, as far as the window holds
            // together (else a burst of noise would walk it, and the AFC with it).
            if (order_ == 4) {
                // Just after the AFC jumped the turn is unknown: learn it fast.
                const float weight =
                    settling_ > 0 ? 1.0f / 8.0f : std::max(coherence_ * coherence_, 0.25f) * (1.0f / 16.0f);
                if (settling_ > 0) --settling_;
                measureBeyondReach(limit);
                turn_ += (order_ * (candidate - phase_) - turn_) * weight;
                turn_ = std::clamp(turn_, -limit, limit);
            }
            phase_ = candidate;
            if (std::abs(phase_) > 1000.0f) phase_ = std::remainder(phase_, static_cast<float>(2 * kPi));
        }
    }
    const cf turned = coherent_ ? y : y * std::polar(1.0f, -phase_);

    // Amplitude from the mean of the turned sample to the M-th power (the
    // noise terms average out), noise from what does not fit.
    cf p = turned * turned;
    if (order_ == 4) p *= p;
    const float power = std::norm(turned);
    averaged_ = std::min(averaged_ + 1, kMeanSamples);
    sinceReset_ = std::min(sinceReset_ + 1, kMeanSamples);
    const float rate = 1.0f / static_cast<float>(averaged_);
    amplitude_ += (p.real() - amplitude_) * rate;  // running mean of A^M
    meanSquare_ += (power - meanSquare_) * rate;
    quadrature_ += (turned.imag() * turned.imag() - quadrature_) * rate;
    fourth_ += (power * power - fourth_) * rate;

    const float longA2 = std::max(order_ == 4 ? std::sqrt(std::max(amplitude_, 0.0f)) : amplitude_, 1e-20f);
    // The signal's strength over the few symbols round the centre, less the
    // noise (which does not fade): fading moves it within a character.
    float localPower = 0, shortWeight = 0;
    for (int k = -kShortHalf; k <= kShortHalf; ++k) {
        const float w = shortWeights_[k + kShortHalf];
        localPower += w * std::norm(samples_[(centre + k + window_) % window_]);
        shortWeight += w;
    }
    localPower /= shortWeight;
    // Fading: the signal's strength over a few symbols swings by a factor of
    // ten within a second, where noise alone moves it by a few per cent
    // (spread over mean squared: under 0.15 on a steady signal down to
    // -14 dB SNR, 0.4 and more on a CCIR moderate or poor channel). The
    // absolute phase is then not worth scoring: the decoder goes by each
    // symbol's turn from the last.
    updateSpreadMeans(localPower);
    spread_ = relativeSpread(localMeans_.mean, localMeans_.square);
    // The running means start from nothing, so for the first three seconds
    // or so spread_ reads every signal (and noise) as fading. The decoder's
    // weighting stays on it (unbiased, the fading channels lost a packet or
    // two); the quality must not read noise as a fading signal (see
    // measureSnr), so it goes by the means scaled up to what they hold.
    steadySpread_ = relativeSpread(localMeans_.mean / localMeans_.filled, localMeans_.square / localMeans_.filled);
    coherentWeight_ = std::clamp((kFadingSpread - spread_) / (kFadingSpread - kSteadySpread), 0.0f, 1.0f);
    if (order_ == 2 && !coherent_) measureSlowness();
    const float longNoise = order_ == 2 ? quadrature_ : std::max(0.5f * (meanSquare_ - longA2), 0.0f);
    float a2 = std::max(localPower - 2 * longNoise, 0.1f * longA2);
    float noiseVar;
    if (order_ == 2) {
        noiseVar = quadrature_;  // all the signal lies on the carrier's axis
    } else {
        // QPSK31 fills both axes: the second and fourth moments of a constant
        // envelope in Gaussian noise give the signal power without any phase.
        const float s2 = std::sqrt(std::max(2 * meanSquare_ * meanSquare_ - fourth_, 0.0f));
        noiseVar = 0.5f * (meanSquare_ - s2);
    }
    measured_ = std::min(measured_ + 1, kMeanSamples);
    measureSnr(centre, coherent_ ? cf(1, 0) : std::polar(1.0f, -phase_), 1.0f / static_cast<float>(measured_));
    // Never trust the fit beyond about 10 dB: timing and filter mismatch stay.
    noiseVar = std::max(noiseVar, 0.05f * a2);
    const float a = std::sqrt(a2);
    z = turned / a;
    noise = noiseVar / a2;
    return true;
}

// BPSK31 on a fading channel goes by each symbol's turn from the last, and
// where the fading is fast that is the best it can do: the absolute phase
// moves within any window long enough to measure it. Where the fading is slow
// (a spread of 0.1 to 0.3 Hz, as on a good ionospheric path) the absolute
// phase on the short window holds through most of each fade, and scoring it
// gains what coherent detection gains in noise: with a 0.1 Hz spread and
// 0.5 ms delay, four recordings a point, CER at -4 / 0 / +4 dB 5.20 / 1.99 /
// 0.91 % by the turns alone, 3.79 / 1.23 / 0.58 % so; plain differential
// detection 6.11 / 2.45 / 1.05 %. Where it is not slow it costs: on CCIR
// poor (1 Hz, 2 ms) at +4 dB the absolute phase scored on the short window
// read 6.55 % against 3.17 % by the turns, on the long window 10.5 %. So the
// weight goes by how alike the modulation-free samples are kSlownessLag
// symbols (half a second) apart, the residual carrier turn taken out, over
// about 16 s of signal (the quiet between transmissions left out, as for the
// spread). A 0.5 Hz spread still reads slow now and then; a ramp from 0.55
// cost it 5 % more errors at +4 dB (2.24 against 2.14 %), from kFast nothing.
void PhaseReference::measureSlowness() {
    static_assert(kSlownessLag < 2 * kHalfWindowBpsk + 1);
    constexpr float kRate = 1.0f / 512.0f;
    constexpr float kFast = 0.65f, kSlow = 0.85f;
    // Half filled: until then the means rest on too few fades to tell.
    constexpr float kFilled = 0.5f;
    const cf newest = powered_[(head_ + window_ - 1) % window_];
    const cf older = powered_[(head_ + window_ - 1 - kSlownessLag) % window_];
    if (holding_ || std::norm(newest) == 0 || std::norm(older) == 0) return;
    slowSum_ += (newest * std::conj(older) * std::polar(1.0f, -kSlownessLag * turn_) - slowSum_) * kRate;
    slowTotal_ += (std::abs(newest) * std::abs(older) - slowTotal_) * kRate;
    slowFilled_ += (1 - slowFilled_) * kRate;
    slowWeight_ = slowFilled_ < kFilled ? 0.0f : std::clamp((slowness() - kFast) / (kSlow - kFast), 0.0f, 1.0f);
}

// A strong QPSK31 station drifting away faster than the frequency loop
// followed (a carrier sweeping 20 Hz a minute, right after the search jumped
// onto it): once the carrier turns further than turn_ may follow, the window
// no longer holds together, the loop trusts the measure as little, and the
// mixer fell further behind until the search jumped again; three sweeps in
// twelve were lost for most of their 26 s. On such a signal the fourth powers
// pair by pair still measure the turn cleanly (they agreed 0.4 to 0.7 there,
// at -8 dB SNR), so there the loop is told what they measure. Only on a
// steady envelope with a settled Es/N0 over 9 dB, and only while turn_ sits
// at its limit the same way: on a fading channel the pairs follow the
// fading's own turn (learning turn_ from them wherever they held together
// better than the window cost CCIR moderate at 0 dB a tenth more errors).
void PhaseReference::measureBeyondReach(float limit) {
    constexpr float kPairsSnrDb = 9.0f;
    constexpr float kPairsAgree = 0.4f;
    beyondReach_ = false;
    if (coherentWeight_ < 1.0f || sinceReset_ < kMeanSamples || averaged_ < kMeanSamples ||
        blindSnrDb_ <= kPairsSnrDb || std::abs(turn_) < 0.9f * limit)
        return;
    float total = 0;
    const cf pairs = pairSum(&total);
    pairCoherence_ = total > 0 ? std::abs(pairs) / total : 0.0f;
    pairTurn_ = std::arg(pairs);
    beyondReach_ = pairCoherence_ > kPairsAgree && std::abs(pairTurn_) > limit && (pairTurn_ > 0) == (turn_ > 0);
}

// Each modulation-free phasor against the one before it, weighted over the
// window: the turn per symbol of the M-th power, measured without any phase
// estimate. `total`, if given, gets the sum of the terms' sizes.
cf PhaseReference::pairSum(float* total) const {
    cf sum(0, 0);
    for (int i = 1; i < window_; ++i) {
        const cf pair = weights_[i] * powered_[(head_ + i) % window_] * std::conj(powered_[(head_ + i - 1) % window_]);
        sum += pair;
        if (total) *total += std::abs(pair);
    }
    return sum;
}

// Between one transmission and the next the local power drops to the noise
// and steps up again, and over the means' two seconds that reads as fading:
// the decoder then scored only each symbol's turn through the next
// station's first characters (its callsign). Where the blind SNR has read no
// signal for half a second, the means go back to where they stood two
// seconds before (before the signal went) and hold there until it reads a
// signal again; so the next transmission starts with the spread the channel
// had, steady or fading. (A fade that long keeps a fading spread the same way.)
void PhaseReference::updateSpreadMeans(float localPower) {
    constexpr int kQuietSymbols = 16;
    // Noise alone reads 0-3 dB, a -16 dB signal 4: a hold starts under the
    // first and ends over the second.
    constexpr float kNoSignalDb = 1.5f, kSignalDb = 3.0f;
    SpreadMeans& now = spreadHistory_[spreadHistoryAt_];
    spreadHistoryAt_ = (spreadHistoryAt_ + 1) % kSpreadHistory;
    const SpreadMeans& before = spreadHistory_[spreadHistoryAt_];  // the oldest held
    const bool quiet = blindSnrDb_ < (holding_ ? kSignalDb : kNoSignalDb) && sinceReset_ >= kMeanSamples;
    quietSymbols_ = quiet ? std::min(quietSymbols_ + 1, kQuietSymbols) : 0;
    if (quietSymbols_ < kQuietSymbols) {
        holding_ = false;
        localMeans_.mean += (localPower - localMeans_.mean) * (1.0f / 64.0f);
        localMeans_.square += (localPower * localPower - localMeans_.square) * (1.0f / 64.0f);
        localMeans_.filled += (1 - localMeans_.filled) * (1.0f / 64.0f);
    } else if (!holding_) {
        holding_ = true;
        if (before.filled > 0) localMeans_ = before;
    }
    now = localMeans_;
}

// Noise alone reads anything from 27 dB on the first sample down to 5 dB or
// so over the first second; a second of such readings opened the squelch on
// noise. A clean signal reads far above that from its first symbols. (Where
// the means start afresh later, on a signal coming up, the doubt would cost
// a fading channel's packets: a fade's end starts them afresh.)
float PhaseReference::snrDoubtDb() const {
    if (sinceReset_ >= kMeanSamples) return 0.0f;
    const auto spread = [](int samples) { return 1.0f / std::sqrt(static_cast<float>(std::max(samples, 1))); };
    return kFirstSampleDoubtDb * (spread(sinceReset_) - spread(kMeanSamples));
}

// The symbol SNR shown as the quality, from the sample with its neighbours'
// leakage taken out (kIsi of each; the inverse of that over two symbols each
// side). The matched-filter sample itself swings with what its neighbours
// are: two thirds of a steady carrier's on the preamble's reversals, and on
// text, whose turns depend on the characters, up and down in a way the
// moments read as noise. Callsigns and digits read weaker than prose, and
// the preamble worst of all, so a weak station's first characters (its
// callsign) stayed under the squelch.
void PhaseReference::measureSnr(int centre, cf unturn, float rate) {
    static const float k = kIsi;
    static const float root = (-1.0f + std::sqrt(1.0f - 4 * k * k)) / (2 * k);
    static const float gain = 1.0f / std::sqrt(1.0f - 4 * k * k);
    static const float taps[3] = {gain, gain * root, gain * root * root};
    cf y = taps[0] * samples_[centre];
    for (int n = 1; n <= 2; ++n)
        y += taps[n] * (samples_[(centre + n) % window_] + samples_[(centre - n + window_) % window_]);
    const cf turned = y * unturn;
    cf p = turned * turned;
    if (order_ == 4) p *= p;
    const float power = std::norm(turned);
    // Off the nearest axis: the noise across the symbol (QPSK31).
    const float across = std::abs(turned.real()) > std::abs(turned.imag()) ? turned.imag() : turned.real();
    clean_.amplitude += (p.real() - clean_.amplitude) * rate;
    clean_.meanSquare += (power - clean_.meanSquare) * rate;
    clean_.quadrature += (turned.imag() * turned.imag() - clean_.quadrature) * rate;
    clean_.fourth += (power * power - clean_.fourth) * rate;
    clean_.across += (across * across - clean_.across) * rate;

    const float a2 = std::max(order_ == 4 ? std::sqrt(std::max(clean_.amplitude, 0.0f)) : clean_.amplitude, 1e-20f);
    // Es/N0 (dB) for a noise variance per dimension; never beyond 27 dB.
    const auto snrDb = [a2](float noiseVar) {
        return 10.0f * std::log10(a2 / (2.0f * std::max(noiseVar, 1e-3f * a2)));
    };
    float noiseVar;
    if (order_ == 2) {
        noiseVar = clean_.quadrature;  // all the signal lies on the carrier's axis
    } else {
        // The second and fourth moments of a constant envelope: blind to the
        // phase, and on noise alone they read nothing. A fading signal's
        // envelope is anything but constant, and they read its swings as
        // noise (a CCIR poor channel at +4 dB read under the squelch); there,
        // once the reference holds the faded signal on its short window, the
        // noise across the symbol says more.
        const float s2 = std::sqrt(std::max(2 * clean_.meanSquare * clean_.meanSquare - clean_.fourth, 0.0f));
        noiseVar = 0.5f * (clean_.meanSquare - s2);
        blindSnrDb_ = snrDb(noiseVar);
        const float fading = short_ ? std::clamp((steadySpread_ - kFadingSpread) / 0.2f, 0.0f, 1.0f) : 0.0f;
        // Folded onto the nearest axis, noise alone leaves only about a
        // third of its power across it and reads 5 dB or so of signal; noise
        // alone lets the short window go a fifth of the time, and then rode
        // that reading through the default squelch every hour or two. A
        // fading signal the short window holds reads far clearer: the across
        // figure counts from kAcrossClearDb up, fully 4 dB above it.
        if (fading > 0) {
            const float share = fading * std::clamp((snrDb(clean_.across) - kAcrossClearDb) / 4.0f, 0.0f, 1.0f);
            noiseVar = (1 - share) * noiseVar + share * clean_.across;
        }
    }
    snrDb_ = snrDb(noiseVar);
    if (order_ == 2) blindSnrDb_ = snrDb_;
}

}  // namespace psk31
