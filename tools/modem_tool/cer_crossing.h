// Where a CER-against-SNR curve falls through a target, the figure the
// benchmark compares receivers by.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace modemtool {

// The SNR where the CER first falls through the target on the way up,
// interpolated on log CER between the two points that straddle it. Without a
// crossing the CER stays on one side over the whole sweep, and `edge` says
// where. Points above the crossing that climb over the target again (lost
// lock, a slow start) are listed as relapses.
struct Crossing {
    std::optional<double> snr;
    bool belowSweep = false;  // under the target everywhere: the crossing lies below `edge`
    double edge = 0.0;
    bool measured = false;  // false: no points at all
    std::vector<double> relapses;
};

// `snrs` ascending; a CER of 0 counts as half an error in `textLength`
// characters, so the logarithm stays finite.
Crossing snrAtCer(const std::vector<double>& snrs, const std::vector<double>& cers, double target,
                  std::size_t textLength);

// "-12.3", "<-16", ">-4" (a "*" when it relapses) for a table cell;
// "-12.34 dB", "below -16 dB" for a sentence (a point a hair over a goal
// must not read as the goal).
std::string formatCrossing(const Crossing& c, bool sentence);

}  // namespace modemtool
