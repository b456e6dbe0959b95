// Every matrix operation and every normal loop against a committed file of
// inputs and the outputs the release build gave for them, bit for bit (any NaN
// matches any NaN). The same file holds for every build: `make test-bits`
// runs this suite built with -O3 -march=native -ffp-contract=fast.
//
// KIVO_WRITE_BITS=path writes the file anew from this build instead (do that
// only from the release build: `make`, then
// KIVO_WRITE_BITS=tests/bits/data/results.txt build/tests/kivo_tests_bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BitsCases.hpp"

namespace {

using kivo::bits::Case;
using kivo::bits::Floats;

std::string Hex(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", u);
    return text;
}

float FromHex(const std::string& text) {
    const auto u = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// One line per case: operation, inputs, "=", outputs.
std::string Line(const Case& c) {
    std::ostringstream line;
    line << c.operation;
    for (const float f : c.in)
        line << ' ' << Hex(f);
    line << " =";
    for (const float f : c.out)
        line << ' ' << Hex(f);
    return line.str();
}

Case Parse(const std::string& line) {
    std::istringstream words(line);
    Case c;
    words >> c.operation;
    std::vector<float>* into = &c.in;
    for (std::string word; words >> word;) {
        if (word == "=")
            into = &c.out;
        else
            into->push_back(FromHex(word));
    }
    return c;
}

std::string ResultsPath() {
    const char* root = std::getenv("KIVO_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/bits/data/results.txt";
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

std::vector<Case> Committed() {
    std::ifstream file(ResultsPath());
    std::vector<Case> cases;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            cases.push_back(Parse(line));
    return cases;
}

} // namespace

// Writes the file anew from this build's outputs.
static void Write(const char* path) {
    std::ofstream file(path);
    file << "# operation, input floats, =, output floats (bits in hex); see bits_test.cpp\n";
    for (const Case& c : kivo::bits::Generate())
        file << Line(c) << "\n";
    ASSERT_TRUE(file.good()) << path;
}

// The operations whose results pass through detail::SinCos (the rotations,
// and the fed rotations built on them), compared in a test of their own.
bool UsesSinCos(const std::string& operation) {
    return operation == "RotateX" || operation == "RotateY" || operation == "RotateZ" ||
           operation == "Fed:Rotate" || operation == "Matrix4x4::CreateRotation";
}

// Compares every committed case whose operation `wanted` accepts.
void CompareCommitted(const std::function<bool(const std::string&)>& wanted) {
    const std::vector<Case> cases = Committed();
    ASSERT_GT(cases.size(), 100u) << ResultsPath();
    std::map<std::string, int> checked, differing;
    for (const Case& c : cases) {
        if (!wanted(c.operation))
            continue;
        const Floats out = kivo::bits::Run(c.operation, c.in);
        ++checked[c.operation];
        bool same = out.size() == c.out.size();
        for (std::size_t i = 0; same && i < out.size(); ++i)
            same = SameBits(out[i], c.out[i]);
        if (!same && differing[c.operation]++ < 3)
            ADD_FAILURE() << "different bits: " << Line({c.operation, c.in, out}) << "\n"
                          << "committed:      " << Line(c);
    }
    for (const std::string& op : kivo::bits::Operations()) {
        if (wanted(op)) {
            EXPECT_GT(checked[op], 0) << op << " has no committed case";
        }
    }
}

TEST(Bits, EveryOperationGivesTheCommittedBits) {
    if (const char* path = std::getenv("KIVO_WRITE_BITS")) {
        Write(path);
        return;
    }
    CompareCommitted([](const std::string& op) { return !UsesSinCos(op); });
}

TEST(Bits, RotationsGiveTheCommittedBits) {
    CompareCommitted(UsesSinCos);
}
