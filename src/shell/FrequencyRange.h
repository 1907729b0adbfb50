// The audio frequencies the program tunes over and the waterfall's scale:
// one definition for the displays, tuning, the frequency bars and the
// profile's limits.
#pragma once

#include <cstdint>

inline constexpr int32_t kLowestTuningHz = 0;
inline constexpr int32_t kHighestTuningHz = 3000;
// One waterfall pixel is one fixed frequency step: 512 pixels span the range.
inline constexpr int kWaterfallWidth = 512;
inline constexpr double kHzPerWaterfallPixel = double(kHighestTuningHz - kLowestTuningHz) / kWaterfallWidth;
static_assert(kHzPerWaterfallPixel == 5.859375);
