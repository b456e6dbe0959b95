// Bitmap uploads and PNG decoding at 2048 x 2048:
//   KIVO::TexImage2D of a 32bpp bitmap against glTexImage2D of the same bytes,
//   the 24bpp conversion to the upload layout against memcpy of those bytes,
//   and Bitmap::FromMemory of a PNG.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <GL/gl.h>
#include <unistd.h>

#include "drawing/PixelConversion.hpp"
#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "kivo/Window.hpp"
#include "resources/UploadLayout.hpp"

namespace {

constexpr std::int32_t side = 2048;

// A bitmap with varied (not constant) pixels, so nothing is shortcut.
kivo::Bitmap Picture(kivo::PixelFormat format) {
    kivo::Bitmap bm(side, side, format);
    const kivo::BitmapData d =
        bm.LockBits({0, 0, side, side}, kivo::ImageLockMode::WriteOnly, format);
    const int bpp = kivo::BytesPerPixel(format);
    for (int y = 0; y < side; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + std::ptrdiff_t{y} * d.Stride;
        for (int x = 0; x < side; ++x) {
            for (int c = 0; c < bpp; ++c) {
                // Smooth gradients with a little noise, like a photograph.
                row[x * bpp + c] = static_cast<std::uint8_t>((x >> 3) * (c + 1) + (y >> 3) +
                                                             ((x * 7 + y * 13) & 7));
            }
        }
    }
    bm.UnlockBits(d);
    return bm;
}

// One headless context for the whole program, with a bound texture.
struct Context {
    Context() : window(64, 64) {
        kivo::GL::Init(window.Handle());
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    kivo::OffscreenWindow window;
    GLuint texture = 0;
};

Context& TheContext() {
    static Context context;
    return context;
}

// The 32bpp bitmap both uploads read, so that they read the very same memory.
kivo::Bitmap& Shared32() {
    static kivo::Bitmap bm = Picture(kivo::PixelFormat::Format32bppArgb);
    return bm;
}

void BM_KivoTexImage2D_32bpp(benchmark::State& state) {
    TheContext();
    kivo::Bitmap& bm = Shared32();
    for (auto _ : state) {
        kivo::KIVO::TexImage2D(bm);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
}

void BM_RawTexImage2D_32bpp(benchmark::State& state) {
    TheContext();
    kivo::Bitmap& bm = Shared32();
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    for (auto _ : state) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, d.Scan0);
        glFinish();
    }
    bm.UnlockBits(d);
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 4);
}

// A 1 x 1 upload shows the fixed cost of one call (lock, pixel-store queries).
void BM_KivoTexImage2D_1x1(benchmark::State& state) {
    TheContext();
    kivo::Bitmap bm(1, 1, kivo::PixelFormat::Format32bppArgb);
    for (auto _ : state) {
        kivo::KIVO::TexImage2D(bm);
    }
}

void BM_RawTexImage2D_1x1(benchmark::State& state) {
    TheContext();
    kivo::Bitmap bm(1, 1, kivo::PixelFormat::Format32bppArgb);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    for (auto _ : state) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, d.Scan0);
    }
    bm.UnlockBits(d);
}

void BM_KivoTexImage2D_24bpp(benchmark::State& state) {
    TheContext();
    kivo::Bitmap bm = Picture(kivo::PixelFormat::Format24bppRgb);
    for (auto _ : state) {
        kivo::KIVO::TexImage2D(bm);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side * 3);
}

// The conversion alone, into a buffer that is reused.
void BM_Convert24To32(benchmark::State& state) {
    kivo::Bitmap bm = Picture(kivo::PixelFormat::Format24bppRgb);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
    for (auto _ : state) {
        kivo::detail::ConvertPixels(static_cast<const std::uint8_t*>(d.Scan0), d.Stride,
                                    d.PixelFormat, out.data(), side * 4,
                                    kivo::PixelFormat::Format32bppArgb, side, side);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bm.UnlockBits(d);
    state.SetBytesProcessed(state.iterations() * std::int64_t{d.Stride} * side);
}

// The conversion as the upload does it: with its temporary buffer.
void BM_UploadPixels24(benchmark::State& state) {
    kivo::Bitmap bm = Picture(kivo::PixelFormat::Format24bppRgb);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    for (auto _ : state) {
        const kivo::detail::UploadPixels pixels(d);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    bm.UnlockBits(d);
    state.SetBytesProcessed(state.iterations() * std::int64_t{d.Stride} * side);
}

// memcpy of the 24bpp bitmap's bytes: the bandwidth the conversion is measured against.
void BM_Memcpy24(benchmark::State& state) {
    kivo::Bitmap bm = Picture(kivo::PixelFormat::Format24bppRgb);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    const std::size_t bytes = std::size_t(d.Stride) * side;
    std::vector<std::uint8_t> out(bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), d.Scan0, bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bm.UnlockBits(d);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

std::vector<std::uint8_t> EncodedPicture(kivo::PixelFormat format) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kivo-bench-" + std::to_string(::getpid()) + ".png");
    Picture(format).Save(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

void PngDecode(benchmark::State& state, kivo::PixelFormat format) {
    const std::vector<std::uint8_t> png = EncodedPicture(format);
    for (auto _ : state) {
        kivo::Bitmap bm = kivo::Bitmap::FromMemory(png);
        benchmark::DoNotOptimize(bm);
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side *
                            kivo::BytesPerPixel(format));
}

void BM_PngDecode_RGBA(benchmark::State& state) {
    PngDecode(state, kivo::PixelFormat::Format32bppArgb);
}
void BM_PngDecode_RGB(benchmark::State& state) {
    PngDecode(state, kivo::PixelFormat::Format24bppRgb);
}

} // namespace

BENCHMARK(BM_KivoTexImage2D_32bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTexImage2D_32bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivoTexImage2D_1x1);
BENCHMARK(BM_RawTexImage2D_1x1);
BENCHMARK(BM_KivoTexImage2D_24bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert24To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadPixels24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGB)->Unit(benchmark::kMillisecond);

// Runs in random interleaved order by default: uploads of the same size in a
// fixed order otherwise favour whichever runs second. Flags given on the
// command line come later and win.
int main(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
