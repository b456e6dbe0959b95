// Undoing the PNG filters: every set of kernels against the filters' own
// definition, for each filter, pixel size and a range of row lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/PngFilters.hpp"

namespace kivo::detail {
namespace {

// The definition: a is the byte one pixel to the left, b the one above, c
// above and to the left (0 outside the row).
void Reference(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
               std::size_t bpp) {
    // Ascending order matters: the row is undone in place, so row[i - bpp] already holds its final
    // value when it is read as a. The prior row must likewise be unfiltered already.
    for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
        case 1:
            predicted = a;
            break;
        case 2:
            predicted = b;
            break;
        case 3:
            // The sum is taken in int, so it keeps its ninth bit: 200 and 100 give 150, where a
            // sum cut to a byte would give 22.
            predicted = (a + b) / 2;
            break;
        case 4: {
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Ties go to a, then b, then c, and a kernel must keep that order. With a = 20, b =
            // 50, c = 30, p is 40 and the distances are 20, 10, 10, so b wins over c.
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        default:
            break;
        }
        // The cast keeps the sum modulo 256, so 250 + 10 becomes 4. Type 0 predicts 0 and leaves
        // the byte as it is.
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
    }
}

struct Kernels {
    const char* name;
    UnfilterKernels kernels;
};

constexpr Kernels kAll[] = {{"portable", UnfilterKernels::Portable},
                            {"sse2", UnfilterKernels::Sse2},
                            {"sse4.1", UnfilterKernels::Sse41}};

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed, bool flat) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned overflow wraps, so a seed gives the same bytes on each run and a failure can be
        // repeated. Flat output uses the top two bits, which times 85 give 0, 85, 170 or 255.
        seed = seed * 1664525u + 1013904223u;
        // Flat runs make the Paeth ties (pa == pb, pb == pc) common.
        bytes[i] = flat ? static_cast<std::uint8_t>((seed >> 30) * 85)
                        : static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

TEST(PngFilters, EveryKernelMatchesTheDefinition) {
    // Lengths fall on and beside 4, 8, 16 and 32, to reach both whole blocks and tails. Some are
    // shorter than a pixel, so no byte has a left neighbour.
    const std::size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 12, 15, 16, 17, 31, 33, 48, 100, 1027};
    int ran = 0;
    for (const Kernels& k : kAll) {
        if (!CanRun(k.kernels)) {
            continue;
        }
        ++ran;
        for (std::size_t bpp = 1; bpp <= 8; ++bpp) {
            for (const std::size_t length : lengths) {
                for (const bool flat : {false, true}) {
                    for (std::uint8_t type = 0; type < 5; ++type) {
                        SCOPED_TRACE(std::string(k.name) + " bpp " + std::to_string(bpp) +
                                     " length " + std::to_string(length) + " type " +
                                     std::to_string(type) + (flat ? " flat" : ""));
                        const auto seed = static_cast<std::uint32_t>(length * 131 + bpp * 7 + type);
                        // The row and its padding; the bytes past the row must stay as they were.
                        const std::vector<std::uint8_t> prior =
                            Noise(length + kFilterPadding, seed, flat);
                        std::vector<std::uint8_t> row =
                            Noise(length + kFilterPadding, seed + 1, flat);
                        std::vector<std::uint8_t> expected = row;
                        Reference(type, expected.data(), prior.data(), length, bpp);
                        ASSERT_TRUE(UnfilterRowWith(k.kernels, type, row.data(), prior.data(),
                                                    length, bpp));
                        // Compares the padding too: Reference writes only the first length bytes,
                        // so expected still holds the original noise after them.
                        ASSERT_EQ(row, expected);
                    }
                }
            }
        }
    }
    // Without this the test would pass even if every set had been skipped.
    EXPECT_GE(ran, 1);
}

TEST(PngFilters, UnknownTypesAreRefusedAndTheRowKept) {
    for (const Kernels& k : kAll) {
        if (!CanRun(k.kernels)) {
            continue;
        }
        std::vector<std::uint8_t> row(12 + kFilterPadding, 7);
        const std::vector<std::uint8_t> prior(row.size(), 1);
        // 5 is the first value after the valid types 0 to 4; 128 and 255 would turn negative if
        // read as signed bytes.
        for (const int type : {5, 128, 255}) {
            EXPECT_FALSE(UnfilterRowWith(k.kernels, static_cast<std::uint8_t>(type), row.data(),
                                         prior.data(), 12, 4))
                << k.name;
            EXPECT_EQ(row, std::vector<std::uint8_t>(row.size(), 7));
        }
    }
    std::vector<std::uint8_t> row(4 + kFilterPadding);
    EXPECT_FALSE(UnfilterRow(5, row.data(), row.data(), 4, 4));
}

} // namespace
} // namespace kivo::detail
