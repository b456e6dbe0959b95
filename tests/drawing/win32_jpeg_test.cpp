// The Windows build has no JPEG library: JPEG files are recognised and refused
// with a message that says so, and Save writes nothing for a JPEG name.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

constexpr const char* kNoJpeg = "JPEG files are not supported by the Windows build";

TEST(Win32Jpeg, JpegIsRecognisedAndRefusedWithAReason) {
    // Start of image, a frame header of 8 x 8 grey pixels, a scan header, one
    // byte of data, end of image: valid markers, which reach the decoder.
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11,   8,    0,   8, 0,
                                            8,    1,    1,    0x11, 0, 0xFF, 0xDA, 0,   8, 1,
                                            1,    0,    0,    63,   0, 0x00, 0xFF, 0xD9};
    try {
        Bitmap::FromMemory(jpeg);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(kNoJpeg), std::string::npos) << e.what();
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "kivo-win32-jpeg-test.jpg";
    std::filesystem::remove(path);
    try {
        Bitmap(2, 2).Save(path);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(kNoJpeg), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace kivo
