// The Adler-32 loops against zlib's own, over lengths around every block and
// vector boundary, continued from one call to the next as the decoders do.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "drawing/Adler32.hpp"

namespace kivo::detail {
namespace {

TEST(Adler32, EveryLoopMatchesZlib) {
    std::vector<std::uint8_t> bytes(3 * 5552 + 100);
    const std::vector<std::uint8_t>& random = bytes;
    std::uint32_t state = 7;
    for (std::uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    // All 255: the sums grow fastest, so a loop that reduces too late overflows.
    const std::vector<std::uint8_t> high(bytes.size(), 255);
    const std::size_t lengths[] = {0,  1,  15,   16,   17,   31,   32,   33,         63,
                                   64, 65, 5551, 5552, 5553, 5583, 5584, 11104 + 40, 16756};
    for (const Adler32Kernels kernels : {Adler32Kernels::Baseline, Adler32Kernels::Avx2}) {
        if (!CanRun(kernels)) {
            continue;
        }
        for (const std::vector<std::uint8_t>* data : {&random, &high}) {
            for (const std::size_t n : lengths) {
                SCOPED_TRACE(std::to_string(static_cast<int>(kernels)) + " length " +
                             std::to_string(n));
                const auto expected = static_cast<std::uint32_t>(
                    adler32(adler32(0, nullptr, 0), data->data(), static_cast<uInt>(n)));
                EXPECT_EQ(Adler32With(kernels, 1, data->data(), n), expected);
                // In two pieces, split off the vector boundaries.
                const std::size_t half = n / 2 + 3 < n ? n / 2 + 3 : n;
                const std::uint32_t first = Adler32With(kernels, 1, data->data(), half);
                EXPECT_EQ(Adler32With(kernels, first, data->data() + half, n - half), expected);
            }
        }
    }
    EXPECT_EQ(
        Adler32(1, bytes.data(), bytes.size()),
        static_cast<std::uint32_t>(adler32(1, bytes.data(), static_cast<uInt>(bytes.size()))));
}

} // namespace
} // namespace kivo::detail
