/*
 * Finds where an error-rate curve first drops to a target and formats the answer for a table or a
 * sentence. The search walks up the SNRs to the first point at or under the target, interpolates
 * between it and the point before, then goes on to collect later points that rise over the target
 * again. The two lists run in parallel, so there must be a CER for each SNR.
 */
#include "modem_tool/cer_crossing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace modemtool {

Crossing snrAtCer(const std::vector<double>& snrs, const std::vector<double>& cers, double target,
                  std::size_t textLength)
{
    Crossing c;
    if (snrs.empty())
        return c;
    c.measured = true;
    const double floor = 0.5 / double(textLength);
    auto logCer = [&](double cer) { return std::log10(std::max(cer, floor)); };
    std::size_t i = 0;
    while (i < snrs.size() && cers[i] > target)
        ++i;
    // The target was never reached: snr stays empty and belowSweep false, which the formatter
    // prints as above the last SNR.
    if (i == snrs.size()) {
        c.edge = snrs.back();
        return c;
    }
    // Already at or under the target at the lowest SNR, so there is no earlier point to
    // interpolate from.
    if (i == 0) {
        c.belowSweep = true;
        c.edge = snrs.front();
    } else {
        // With a target of 0.01 and CERs of 0.1 at -12 dB and 0.001 at -11 dB, t is (-1 + 2) / (-1
        // + 3) = 0.5 and the crossing lies at -11.5 dB.
        const double t = (logCer(cers[i - 1]) - std::log10(target)) / (logCer(cers[i - 1]) - logCer(cers[i]));
        c.snr = snrs[i - 1] + t * (snrs[i] - snrs[i - 1]);
    }
    for (; i < snrs.size(); ++i)
        if (cers[i] > target)
            c.relapses.push_back(snrs[i]);
    return c;
}

std::string formatCrossing(const Crossing& c, bool sentence)
{
    if (!c.measured)
        return "-";
    char text[48];
    if (c.snr)
        std::snprintf(text, sizeof text, sentence ? "%.2f dB" : "%.1f", *c.snr);
    else if (sentence)
        std::snprintf(text, sizeof text, "%s %.0f dB", c.belowSweep ? "below" : "above", c.edge);
    else
        std::snprintf(text, sizeof text, "%s%.0f", c.belowSweep ? "<" : ">", c.edge);
    std::string out = text;
    // Sentences carry no mark for relapses, so a caller that prints one has to report them itself.
    if (!sentence && !c.relapses.empty())
        out += "*";
    return out;
}

}  // namespace modemtool
