// Frame times of a run, and the mean and percentile that the summary line reports.
#pragma once

#include <cstddef>
#include <vector>

namespace demo {

class FrameStats {
public:
    // Room for `expected` frames up front, so recording does not allocate on the way.
    explicit FrameStats(std::size_t expected) { millis_.reserve(expected); }

    void Add(double milliseconds) { millis_.push_back(milliseconds); }
    std::size_t Count() const { return millis_.size(); }

    // Mean frame time in milliseconds; 0 with no frames.
    double Mean() const;

    // Nearest-rank percentile (0 < p <= 1) in milliseconds; 0 with no frames. Sorts a copy.
    double Percentile(double p) const;

private:
    std::vector<double> millis_;
};

} // namespace demo
