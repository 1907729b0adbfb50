/*
 * Adds up the counts per reason and joins those above zero into one line of text. Each text is
 * looked up by the numeric value of its TncDrop, so the table must keep the order of the
 * enumerators.
 */
#include "gateway/TncDrops.h"

#include <iterator>

namespace {

constexpr const char* kReasonText[] = {
    "frames longer than 2 KB",
    "truncated frames",
    "frames with a malformed address field",
    "frames that are not UI frames",
    "frames with a line end inside the information field",
    "heard lines whose addresses cannot be AX.25 (sent to line clients only)",
    "requests not offered",
    "clients closed for not reading",
};
// Stops the build when a reason is added without its text; it cannot notice two texts swapped.
static_assert(std::size(kReasonText) == static_cast<size_t>(TncDrop::Count));

}  // namespace

uint64_t TncDrops::total() const
{
    uint64_t sum = 0;
    for (const uint64_t n : m_counts)
        sum += n;
    return sum;
}

std::string TncDrops::Summary() const
{
    std::string text;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i] == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(m_counts[i]) + ' ' + kReasonText[i];
    }
    return text;
}
