// Character error rate, the benchmark's measure of a receiver.
#pragma once

#include <cstddef>
#include <string_view>

namespace sim {

// Levenshtein distance: the fewest insertions, deletions and substitutions
// that turn one text into the other.
std::size_t editDistance(std::string_view a, std::string_view b);

// Edit distance from the decoded text to the reference, over the reference's
// length. Garbage printed before or after the message counts against it.
double characterErrorRate(std::string_view reference, std::string_view decoded);

}  // namespace sim
