// The paired timing of the matrix operations: "Paired/<operation>" runs a
// block of calls of every library in turn, round after round, and reports for
// each library the median time per call and for each peer the median over the
// rounds of KIVO's time over the peer's in the same round. The processor of
// this machine can change speed by 2x from one tenth of a second to the next
// (a virtual machine sharing host cores with other work); the blocks of one
// round lie a few microseconds apart and see the same speed, so the ratios of
// a round hold where the ratio of two medians timed seconds apart does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "Inputs.hpp"

namespace bench {

namespace {

// Calls per block: 1,024 calls take 1.5 to 20 us, so the two clock reads of a
// block cost about 1% of the shortest.
constexpr std::size_t kBlock = 1024;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Library {
    std::string name;
    void (*block)(Calls&);
};

std::map<std::string, std::vector<Library>>& Registry() {
    static std::map<std::string, std::vector<Library>> registry;
    return registry;
}

void Paired(benchmark::State& state, const std::string& operation) {
    const std::vector<Library>& libraries = Registry().at(operation);
    const std::size_t count = libraries.size();
    std::vector<std::vector<double>> seconds(count);
    for (auto& s : seconds)
        s.reserve(static_cast<std::size_t>(state.max_iterations));
    std::size_t round = 0;
    for (auto _ : state) {
        // Each round starts with the next library, so that none always
        // follows the same one.
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t j = (round + k) % count;
            Calls calls(kBlock);
            libraries[j].block(calls);
            seconds[j].push_back(calls.Seconds());
        }
        ++round;
    }
    std::size_t kivo = count;
    for (std::size_t j = 0; j < count; ++j) {
        state.counters[libraries[j].name + " ns"] = Median(seconds[j]) * 1e9 / kBlock;
        if (libraries[j].name == "KIVO")
            kivo = j;
    }
    if (kivo == count || round == 0)
        return;
    for (std::size_t j = 0; j < count; ++j) {
        if (j == kivo)
            continue;
        std::vector<double> ratios(round);
        for (std::size_t r = 0; r < round; ++r)
            ratios[r] = seconds[kivo][r] / seconds[j][r];
        state.counters["KIVO over " + libraries[j].name] = Median(std::move(ratios));
    }
}

} // namespace

double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

Calls::Iterator Calls::begin() {
    start_ = Now();
    return {this, count_};
}

void Calls::Stop() {
    seconds_ = static_cast<double>(Now() - start_) * 1e-9;
}

int AddPaired(const char* operation, const char* library, void (*block)(Calls&)) {
    std::vector<Library>& libraries = Registry()[operation];
    if (libraries.empty())
        benchmark::RegisterBenchmark((std::string("Paired/") + operation).c_str(), &Paired,
                                     std::string(operation));
    libraries.push_back({library, block});
    return 0;
}

} // namespace bench
