/*
 * Averages symbol power over blocks of 32 and lets each block without a clear symbol move the
 * floor once.
 */
#include "psk31/noise_floor.h"

#include <algorithm>

namespace psk31 {

void NoiseFloor::reset() {
    sum_ = 0;
    symbols_ = 0;
    clear_ = false;
    level_ = 0;
}

void NoiseFloor::add(float power, bool clearSignal) {
    sum_ += power;
    clear_ = clear_ || clearSignal;
    if (++symbols_ < kSymbolsPerSecond) return;
    const float second = sum_ / kSymbolsPerSecond;
    const bool quiet = !clear_;
    // Cleared before the return below, so a rejected block leaves nothing in the next.
    sum_ = 0;
    symbols_ = 0;
    clear_ = false;
    // Digital silence (a muted input) is no noise to measure by.
    if (!quiet || second <= 0) return;
    // From a level of 1.0, a block at 0.6 gives 0.8, 3.0 gives 1.01, and 5.0 changes nothing.
    if (!known())
        level_ = second;
    else if (second < level_)
        level_ = 0.5f * (level_ + second);
    else if (second <= kFollowUpRatio * level_)
        level_ = std::min(second, level_ * kRisePerSecond);
}

}  // namespace psk31
