// Decodes PNG files with kivo::Bitmap for the corpus comparison: reads one
// path per line on stdin and answers each with "OK width height bytes-per-pixel"
// and the pixels (blue, green, red[, alpha], rows packed), or "ERR message".
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"

int main() {
    std::ios::sync_with_stdio(false);
    for (std::string path; std::getline(std::cin, path);) {
        try {
            kivo::Bitmap bm = kivo::Bitmap::FromFile(path);
            const kivo::BitmapData d = bm.LockBits({0, 0, bm.Width(), bm.Height()},
                                                   kivo::ImageLockMode::ReadOnly, bm.PixelFormat());
            const int bpp = kivo::BytesPerPixel(d.PixelFormat);
            std::cout << "OK " << d.Width << ' ' << d.Height << ' ' << bpp << '\n';
            for (int y = 0; y < d.Height; ++y) {
                std::cout.write(static_cast<const char*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride,
                                std::streamsize{d.Width} * bpp);
            }
            bm.UnlockBits(d);
        } catch (const std::exception& e) {
            std::string what = e.what();
            for (char& c : what) {
                c = c == '\n' ? ' ' : c;
            }
            std::cout << "ERR " << what << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
