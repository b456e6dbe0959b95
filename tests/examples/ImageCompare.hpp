// Loads PNG files through kivo::Bitmap and compares two pictures pixel by pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kivo::testing {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // rows top-down, 4 bytes a pixel
};

Picture LoadPicture(const std::filesystem::path& path);

struct PictureDifference {
    int maxChannel = 0;        // the largest difference of one channel, 0..255
    double differingShare = 0; // share of pixels with a channel further apart than the tolerance
    std::string Describe() const;
};

// Compares two pictures of the same size; `channelTolerance` is how far apart one
// channel of a pixel may be before the pixel counts as differing.
PictureDifference Compare(const Picture& a, const Picture& b, int channelTolerance);

} // namespace kivo::testing
