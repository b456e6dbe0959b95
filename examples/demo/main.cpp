// Placeholder demo: prints the projection matrix KIVO::Perspective(45, 4/3, 0.1, 100)
// as a 4 x 4 table (row i holds elements 4i .. 4i+3).
#include <cstdio>

#include "kivo/KIVO.hpp"

int main() {
    const auto m = kivo::KIVO::Perspective(45, 4.0f / 3, 0.1f, 100);
    std::printf("KIVO::Perspective(45, 4/3, 0.1, 100):\n");
    for (int row = 0; row < 4; ++row)
        std::printf("%12.7f %12.7f %12.7f %12.7f\n", m[4 * row], m[4 * row + 1], m[4 * row + 2],
                    m[4 * row + 3]);
    return 0;
}
