#include "band/LineCopies.h"

#include <cmath>

void LineCopies::forgetBefore(int64_t ms)
{
    while (!delivered_.empty() && delivered_.front().endedMs < ms)
        delivered_.pop_front();
}

bool LineCopies::IsNew(std::string_view line, double frequencyHz, int64_t nowMs)
{
    forgetBefore(nowMs - kWindowMs);
    for (const Delivered& d : delivered_) {
        // Only what was delivered counts: a copy merged into it does not
        // stretch the window, so a chain of copies cannot hold back a repeat.
        if (d.line == line && std::abs(d.frequencyHz - frequencyHz) <= kMaxApartHz
            && nowMs - d.endedMs <= kWindowMs)
            return false;
    }
    if (delivered_.size() == kMaxKept)
        delivered_.pop_front();
    delivered_.push_back({std::string(line), frequencyHz, nowMs});
    return true;
}
