// GL::RegistryRevision() names the registry revision the source tree pins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "kivo/GL.hpp"

using kivo::GL;

// Reads the pin file below the directory in KIVO_SOURCE_DIR and compares its revision value with
// what GL reports, stopping early when the variable, file or value is absent.
TEST(RegistryRevision, IsThePinnedRevision) {
    const char* root = std::getenv("KIVO_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "KIVO_SOURCE_DIR names the source tree";
    std::ifstream pin(std::string(root) + "/scripts/gl_registry.pin");
    ASSERT_TRUE(pin) << "scripts/gl_registry.pin is missing";
    std::string pinned;
    const std::regex line(R"(^\s*revision\s*=\s*(\S+)\s*$)");
    for (std::string text; std::getline(pin, text);) {
        std::smatch match;
        // The whole line must match, so other keys are skipped; of several revision lines the last
        // counts.
        if (std::regex_match(text, match, line))
            pinned = match[1];
    }
    ASSERT_FALSE(pinned.empty());
    EXPECT_EQ(GL::RegistryRevision(), pinned);
}
