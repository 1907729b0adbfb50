#include "simulation/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace sim {

std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the dynamic programme at a time: row[j] is the distance
    // between the first i characters of a and the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({substitute, row[j] + 1, row[j - 1] + 1});
        }
    }
    return row[b.size()];
}

double characterErrorRate(std::string_view reference, std::string_view decoded) {
    if (reference.empty()) return decoded.empty() ? 0.0 : 1.0;
    return double(editDistance(reference, decoded)) / double(reference.size());
}

}  // namespace sim
