#include "psk31/band_bank.h"

#include <algorithm>
#include <cmath>

namespace psk31 {
namespace {

constexpr int kFramesPerSecond = kSampleRate / BandFinder::kHop;
constexpr int kQuietFrames = static_cast<int>(ReceiverBank::kQuietSeconds * kFramesPerSecond);
// A receiver's signal still counts as there a little under where it is
// found: a signal near the threshold neither flickers its receiver away.
constexpr float kStillThereDb = BandFinder::kFoundDb - 1.0f;
// Within this of a receiver's frequency the finder's sum is its signal's.
constexpr double kOwnSignalHz = 12.0;

float ratioOf(float db) { return std::pow(10.0f, db / 10.0f); }
int32_t roundHz(double hz) { return static_cast<int32_t>(std::lround(hz)); }

}  // namespace

void ReceiverBank::Slot::onCharacter(int code) {
    // What a receiver still held as we started transmitting stays off the
    // screen, as the main receiver's does.
    if (bank->transmitting_) return;
    printed = true;
    bank->events_.postBand(Event::character(code, number, roundHz(rx.trackedFrequency())), false);
}

void ReceiverBank::Slot::onLineBroken(LineBreak why) { bank->events_.postBand(Event::lineBroken(why, number), false); }

ReceiverBank::ReceiverBank(BandEvents& events) : events_(events) {}

void ReceiverBank::adopt(Slot* slot) {
    if (!slot || slotCount_ == slots_.size()) return;
    slot->bank = this;
    slot->number = 0;
    slot->rx.setAfcLimit(kAfcLimitHz);
    slots_[slotCount_++] = slot;
}

int ReceiverBank::active() const {
    int n = 0;
    for (std::size_t i = 0; i < slotCount_; ++i) n += slots_[i]->number != 0;
    return n;
}

void ReceiverBank::configure(const BandSettings& band) {
    const bool wasOn = band_.enabled;
    band_ = band;
    band_.lowHz = std::clamp(band.lowHz, kLowestCarrierHz, kHighestCarrierHz);
    band_.highHz = std::clamp(band.highHz, band_.lowHz, kHighestCarrierHz);
    band_.maxSignals = std::clamp(band.maxSignals, 0, kMaxBandSignals);
    if (!band_.enabled) {
        retireAll(LineBreak::Retuned);
        return;
    }
    if (!wasOn) forget();
    finder_.setBand(band_.lowHz, band_.highHz);
    // Receivers outside the new band go, and the newest beyond the new
    // number of signals.
    for (std::size_t i = 0; i < slotCount_; ++i) {
        Slot& s = *slots_[i];
        const double hz = s.rx.trackedFrequency();
        if (s.number && (hz < band_.lowHz || hz > band_.highHz)) retire(s, LineBreak::Retuned);
    }
    while (active() > band_.maxSignals) {
        Slot* newest = nullptr;
        for (std::size_t i = 0; i < slotCount_; ++i)
            if (slots_[i]->number && (!newest || slots_[i]->number > newest->number)) newest = slots_[i];
        retire(*newest, LineBreak::Retuned);
    }
}

void ReceiverBank::setMode(Mode mode) {
    if (mode == mode_) return;
    retireAll(LineBreak::Retuned);
    heard_.fill(Heard{});
    mode_ = mode;
}

void ReceiverBank::setSquelch(int level, int speed) {
    squelchLevel_ = level;
    squelchSpeed_ = speed;
    for (std::size_t i = 0; i < slotCount_; ++i) slots_[i]->rx.setSquelch(squelch(), squelchSpeed_);
}

void ReceiverBank::process(const float* samples, std::size_t count, bool transmitting) {
    if (!band_.enabled || slotCount_ == 0) return;
    if (transmitting) {
        // What we hear while we transmit is ourselves, or nothing: the
        // receivers go with what they held, and what the finder and the
        // history saw of it is forgotten when the transmission ends.
        transmitting_ = true;
        retireAll(LineBreak::Retuned);
        return;
    }
    if (transmitting_) {
        transmitting_ = false;
        forget();
    }
    std::size_t done = 0;
    while (done < count) {
        bool fresh = false;
        const std::size_t n = finder_.add(samples + done, count - done, fresh);
        for (std::size_t i = 0; i < n; ++i) {
            history_[historyHead_] = samples[done + i];
            historyHead_ = (historyHead_ + 1) % kHistory;
        }
        historyFill_ = std::min(kHistory, historyFill_ + n);
        for (std::size_t i = 0; i < slotCount_; ++i)
            if (slots_[i]->number) slots_[i]->rx.process(samples + done, n, *slots_[i]);
        done += n;
        if (fresh) onFrame();
    }
}

void ReceiverBank::flush() {
    for (std::size_t i = 0; i < slotCount_; ++i)
        if (slots_[i]->number) slots_[i]->rx.flush(*slots_[i]);
}

void ReceiverBank::audioStopped() {
    retireAll(LineBreak::AudioStopped);
    forget();
}

void ReceiverBank::forget() {
    finder_.reset();
    historyHead_ = historyFill_ = 0;
}

void ReceiverBank::onFrame() {
    ++frames_;
    const float stillThere = ratioOf(kStillThereDb);
    for (std::size_t i = 0; i < slotCount_; ++i) {
        Slot& s = *slots_[i];
        if (!s.number) continue;
        // Noise alone stands up to 2 dB or so over the floor here now and
        // then: a frame of it does not undo the quiet so far.
        if (finder_.levelAt(s.rx.trackedFrequency(), kOwnSignalHz) >= stillThere)
            s.quietFrames = std::max(0, s.quietFrames - kQuietFrames / 4);
        else if (++s.quietFrames >= kQuietFrames)
            retire(s, LineBreak::SignalStopped);
    }
    // Two receivers come together on one signal (one's AFC followed it
    // onto the other's): the older has its text so far, the newer goes.
    for (std::size_t i = 0; i < slotCount_; ++i) {
        for (std::size_t j = 0; j < slotCount_; ++j) {
            Slot& a = *slots_[i];
            Slot& b = *slots_[j];
            if (!a.number || !b.number || a.number >= b.number) continue;
            if (std::abs(a.rx.trackedFrequency() - b.rx.trackedFrequency()) < kSameSignalHz)
                retire(b, LineBreak::Retuned);
        }
    }
    for (std::size_t i = 0; i < slotCount_; ++i) {
        Slot& s = *slots_[i];
        if (s.number && --s.framesToReport <= 0) report(s, false);
    }
    // A new receiver decodes the last seconds at once (some 2 ms of CPU):
    // a band full of new signals gets its receivers over a few frames, so
    // no one audio block takes long.
    spawnedThisFrame_ = 0;
    for (int p = 0; p < finder_.peakCount() && spawnedThisFrame_ < kMostNewPerFrame; ++p) spawn(finder_.peak(p));
}

bool ReceiverBank::isProduct(const BandFinder::Peak& peak) const {
    const float stronger = ratioOf(kProductDb);
    const float splatter = ratioOf(kSplatterDb);
    for (int p = 0; p < finder_.peakCount(); ++p) {
        const BandFinder::Peak& other = finder_.peak(p);
        if (std::abs(other.hz - peak.hz) < kProductReachHz && other.overFloor > peak.overFloor * stronger) return true;
        if (other.overFloor > peak.overFloor * splatter) return true;
    }
    return false;
}

void ReceiverBank::spawn(const BandFinder::Peak& peak) {
    if (peak.hz < band_.lowHz || peak.hz > band_.highHz) return;
    Slot* idle = nullptr;
    int busy = 0;
    for (std::size_t i = 0; i < slotCount_; ++i) {
        Slot& s = *slots_[i];
        if (!s.number) {
            if (!idle) idle = &s;
            continue;
        }
        ++busy;
        if (std::abs(s.rx.trackedFrequency() - peak.hz) < kSameSignalHz) return;  // it has one
    }
    if (!idle || busy >= band_.maxSignals || isProduct(peak)) return;

    const std::size_t start = (historyHead_ + kHistory - historyFill_) % kHistory;
    const std::size_t first = std::min(historyFill_, kHistory - start);
    const double remembered = rememberedNear(peak.hz);
    const double hz = remembered > 0 ? remembered
                                     : fix_.estimate(history_.data() + start, first, history_.data(),
                                                     historyFill_ - first, peak.hz, mode_);
    Slot& s = *idle;
    ++spawnedThisFrame_;
    s.number = ++lastNumber_;
    s.quietFrames = 0;
    s.printed = false;
    s.rx.setMode(mode_);
    s.rx.setFrequency(hz);
    s.rx.reset();
    s.rx.setSquelch(squelch(), squelchSpeed_);
    report(s, true);
    // The signal has been on for a second or so before it was found: its
    // receiver starts where the history does.
    s.rx.process(history_.data() + start, first, s);
    s.rx.process(history_.data(), historyFill_ - first, s);
}

void ReceiverBank::report(Slot& slot, bool first) {
    slot.framesToReport = kFramesPerSecond;
    events_.postBand(Event::signal(slot.number, roundHz(slot.rx.trackedFrequency()), slot.rx.quality()), !first);
}

double ReceiverBank::rememberedNear(double hz) const {
    const auto reach = static_cast<int64_t>(kRememberSeconds * kFramesPerSecond);
    double best = 0;
    for (const Heard& h : heard_)
        if (h.frame >= 0 && frames_ - h.frame <= reach && std::abs(h.hz - hz) <= kSameStationHz &&
            (best == 0 || std::abs(h.hz - hz) < std::abs(best - hz)))
            best = h.hz;
    return best;
}

void ReceiverBank::retire(Slot& slot, LineBreak why) {
    if (!slot.number) return;
    if (why == LineBreak::SignalStopped && slot.printed) {
        heard_[heardNext_] = {slot.rx.trackedFrequency(), frames_};
        heardNext_ = (heardNext_ + 1) % kRemembered;
    }
    slot.rx.flush(slot);
    events_.postBand(Event::lineBroken(why, slot.number), false);
    events_.postBand(Event::signalGone(slot.number), false);
    slot.number = 0;
}

void ReceiverBank::retireAll(LineBreak why) {
    for (std::size_t i = 0; i < slotCount_; ++i) retire(*slots_[i], why);
}

}  // namespace psk31
