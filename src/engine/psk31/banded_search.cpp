/*
 * Runs carrier searches side by side over slices of the range from -limit_ to +limit_ and answers
 * from the one with the most prominent line. arrange() decides how many of the preallocated
 * searches are in use and sets each one's slice; process() feeds those and, when an estimate is
 * ready, picks the winner that best() serves.
 */
#include "psk31/banded_search.h"

#include <algorithm>
#include <cmath>

namespace psk31 {

BandedSearch::BandedSearch(int size, int maxBands) {
    for (int i = 0; i < std::max(maxBands, 1); ++i) bands_.push_back(std::make_unique<CarrierSearch>(size));
    arrange();
}

void BandedSearch::reset() {
    for (int i = 0; i < count_; ++i) bands_[i]->reset();
    best_ = 0;
}

void BandedSearch::setOrder(int m) {
    // Bands not in use are set too, since a later arrange() may bring them in.
    for (auto& band : bands_) band->setOrder(m);
}

void BandedSearch::setAveraging(int estimates) {
    for (auto& band : bands_) band->setAveraging(estimates);
}

void BandedSearch::setLimit(double hz) {
    limit_ = hz;
    arrange();
}

void BandedSearch::setBanded(bool on) {
    if (on == banded_) return;
    banded_ = on;
    arrange();
}

void BandedSearch::arrange() {
    const int wanted = static_cast<int>(std::ceil(2 * limit_ / kBandHz));
    count_ = banded_ && limit_ > 0 ? std::clamp(wanted, 1, static_cast<int>(bands_.size())) : 1;
    // A limit of 50 Hz gives 100 / 20 = 5 bands, each 20 Hz wide, centred on -40, -20, 0, 20 and
    // 40; with fewer bands made, each is wider.
    const double width = 2 * limit_ / count_;
    for (int i = 0; i < count_; ++i) {
        bands_[i]->setLimit(limit_);
        bands_[i]->setBand(count_ > 1 ? -limit_ + width * (i + 0.5) : 0.0, count_ > 1 ? width / 2 : 0.0);
    }
    best_ = 0;
}

// The bands take the same samples from the same reset, so their estimates
// come together.
bool BandedSearch::process(cf x, double tuning) {
    bool ready = false;
    // process() stands left of the ||, so a band still takes the sample when an earlier one is
    // ready.
    for (int i = 0; i < count_; ++i) ready = bands_[i]->process(x, tuning) || ready;
    if (!ready) return false;
    best_ = 0;
    for (int i = 1; i < count_; ++i)
        if (bands_[i]->prominence() > bands_[best_]->prominence()) best_ = i;
    return true;
}

// Every band filters alike, so their line strengths compare.
float BandedSearch::shareAt(double offset) const {
    if (count_ == 1) return best().shareAt(offset);
    const double width = 2 * limit_ / count_;
    // The clamp puts an offset of exactly +limit_ in the last band rather than one past it.
    const int band = std::clamp(static_cast<int>(std::floor((offset + limit_) / width)), 0, count_ - 1);
    const float line = best().lineStrength();
    return line > 0 ? std::min(bands_[band]->strengthAt(offset) / line, 1.0f) : 0.0f;
}

}  // namespace psk31
