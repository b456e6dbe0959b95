// Where the example programs and the committed pictures are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace kivo::testing {

// The source tree, from KIVO_SOURCE_DIR (CTest sets it).
inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("KIVO_SOURCE_DIR");
    if (dir == nullptr) {
        throw std::runtime_error("KIVO_SOURCE_DIR is not set; run the tests through ctest");
    }
    return dir;
}

#ifdef KIVO_DEMO_EXECUTABLE
inline const std::string kDemo = KIVO_DEMO_EXECUTABLE;
#else
inline const std::string kDemo;
#endif

#ifdef KIVO_TEXTURE_GEN_EXECUTABLE
inline const std::string kTextureGen = KIVO_TEXTURE_GEN_EXECUTABLE;
#else
inline const std::string kTextureGen;
#endif

#ifdef KIVO_TRIANGLE_EXECUTABLE
inline const std::string kTriangle = KIVO_TRIANGLE_EXECUTABLE;
#else
inline const std::string kTriangle;
#endif

// Skips the test when the examples are not part of the build.
#define KIVO_REQUIRE_PROGRAM(path)                                                                 \
    if ((path).empty()) {                                                                          \
        GTEST_SKIP() << "the examples are not built (KIVO_BUILD_EXAMPLES=OFF)";                    \
    }

} // namespace kivo::testing
