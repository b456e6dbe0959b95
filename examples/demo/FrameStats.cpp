/*
 * Reduces the recorded frame times to a mean and a nearest-rank percentile, both computed afresh
 * on each call.
 */
#include "FrameStats.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace demo {

double FrameStats::Mean() const {
    if (millis_.empty()) {
        return 0;
    }
    return std::accumulate(millis_.begin(), millis_.end(), 0.0) /
           static_cast<double>(millis_.size());
}

double FrameStats::Percentile(double p) const {
    if (millis_.empty()) {
        return 0;
    }
    std::vector<double> sorted = millis_;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    // Ranks count from 1: ten frames at p = 0.95 give ceil(9.5) = 10, so index 9. The clamp keeps
    // a rank of 0 from wrapping below the first element.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace demo
