// The operations of the bit-equality suite and the inputs it commits.
#pragma once

#include <string>
#include <vector>

namespace kivo::bits {

using Floats = std::vector<float>;

struct Case {
    std::string operation;
    Floats in, out;
};

// The name of every operation Run knows.
std::vector<std::string> Operations();

// The outputs of `operation` for its inputs in this build.
Floats Run(const std::string& operation, const Floats& in);

// Deterministic inputs for every operation (the same on any machine), with
// this build's outputs.
std::vector<Case> Generate();

} // namespace kivo::bits
