/*
 * Turns image files into tightly packed BGRA arrays and measures how far two such arrays differ.
 * Loading leaves out any row padding of the bitmap, so the comparison can walk both arrays with a
 * single index. The result gives both the worst channel difference and the share of pixels beyond
 * the tolerance.
 */
#include "ImageCompare.hpp"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kivo/Drawing.hpp"

namespace kivo::testing {

Picture LoadPicture(const std::filesystem::path& path) {
    Bitmap bitmap = Bitmap::FromFile(path.string());
    Picture picture{bitmap.Width(), bitmap.Height(), {}};
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    picture.bgra.resize(row * static_cast<std::size_t>(picture.height));
    BitmapData data = bitmap.LockBits(Rectangle{0, 0, picture.width, picture.height},
                                      ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb);
    const auto* scan0 = static_cast<const std::uint8_t*>(data.Scan0);
    // Copied row by row, because Stride may be larger than width * 4; the signed offset also works
    // for a negative Stride.
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(&picture.bgra[row * static_cast<std::size_t>(y)],
                    scan0 + static_cast<std::ptrdiff_t>(y) * data.Stride, row);
    }
    bitmap.UnlockBits(data);
    return picture;
}

std::string PictureDifference::Describe() const {
    return "largest channel difference " + std::to_string(maxChannel) + ", " +
           std::to_string(differingShare * 100) + "% of the pixels differ";
}

PictureDifference Compare(const Picture& a, const Picture& b, int channelTolerance) {
    if (a.width != b.width || a.height != b.height) {
        throw std::invalid_argument("Compare(): pictures of different sizes");
    }
    PictureDifference d;
    std::size_t differing = 0;
    for (std::size_t p = 0; p < a.bgra.size(); p += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(int{a.bgra[p + c]} - int{b.bgra[p + c]}));
        }
        d.maxChannel = std::max(d.maxChannel, worst);
        // A pixel counts once, by its worst channel: at tolerance 8, differences of 3, 8, 0 and 0
        // do not count, while a single 9 does.
        differing += worst > channelTolerance ? 1 : 0;
    }
    const std::size_t pixels = a.bgra.size() / 4;
    d.differingShare = pixels == 0 ? 0 : static_cast<double>(differing) / pixels;
    return d;
}

} // namespace kivo::testing
