// The PNG encoder kivo's Bitmap::Save had before it chose a filter per row:
// every row Up-filtered and streamed through zlib's deflate at level 5
// (window 32 KiB, memLevel 8), Adler-32 by kivo's own loop, IDAT chunks of up
// to 256 KiB. bench_texture runs it beside the current Save, so that the cost
// of the smaller files is measured on the same machine in the same run.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/Adler32.hpp"
#include "drawing/PngPixels.hpp"
#include "kivo/Drawing.hpp"
#include "kivo/KIVO.hpp"

namespace bench {

namespace earlier {

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
                  std::size_t n) {
    Put32(out, static_cast<std::uint32_t>(n));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    Put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + at, static_cast<uInt>(out.size() - at))));
}

} // namespace earlier

// Writes `source` to `path` as the earlier encoder did; returns the file's size.
inline std::uintmax_t SaveUpZlib5(const kivo::Bitmap& source, const std::string& path) {
    kivo::Bitmap& bm = const_cast<kivo::Bitmap&>(source);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    const bool alpha = d.PixelFormat != kivo::PixelFormat::Format24bppRgb;
    const std::size_t bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(d.Width);
    const std::size_t length = width * bpp;
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    earlier::Put32(ihdr, static_cast<std::uint32_t>(d.Width));
    earlier::Put32(ihdr, static_cast<std::uint32_t>(d.Height));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    earlier::Chunk(file, "IHDR", ihdr.data(), ihdr.size());

    z_stream z{};
    deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    constexpr std::size_t kIdat = std::size_t{1} << 18;
    std::vector<std::uint8_t> idat(kIdat);
    idat[0] = 0x78;
    idat[1] = 0x5E;
    std::size_t used = 2;
    std::uint32_t adler = 1;
    std::vector<std::uint8_t> rows(3 * (1 + length), 0);
    std::uint8_t* rgb = rows.data();
    std::uint8_t* prior = rgb + 1 + length;
    std::uint8_t* filtered = prior + 1 + length;
    filtered[0] = 2; // Up
    for (int y = 0; y < d.Height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride;
        kivo::detail::SwapRedBlue(row, rgb, static_cast<std::uint32_t>(width), bpp);
        for (std::size_t i = 0; i < length; ++i) {
            filtered[1 + i] = static_cast<std::uint8_t>(rgb[i] - prior[i]);
        }
        std::swap(rgb, prior);
        adler = kivo::detail::Adler32(adler, filtered, 1 + length);
        const bool last = y + 1 == d.Height;
        z.next_in = filtered;
        z.avail_in = static_cast<uInt>(1 + length);
        int status = Z_OK;
        do {
            z.next_out = idat.data() + used;
            z.avail_out = static_cast<uInt>(kIdat - 4 - used);
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            used = kIdat - 4 - z.avail_out;
            if (last && status == Z_STREAM_END) {
                for (int shift = 24; shift >= 0; shift -= 8) {
                    idat[used++] = static_cast<std::uint8_t>(adler >> shift);
                }
                earlier::Chunk(file, "IDAT", idat.data(), used);
            } else if (used == kIdat - 4) {
                earlier::Chunk(file, "IDAT", idat.data(), used);
                used = 0;
            }
        } while (z.avail_in > 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    bm.UnlockBits(d);
    earlier::Chunk(file, "IEND", nullptr, 0);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return file.size();
}

} // namespace bench
