// Bitmap uploads and PNG decoding at 2048 x 2048:
//   KIVO::TexImage2D of a 32bpp bitmap against glTexImage2D of the same bytes,
//   the 24bpp conversion to the upload layout against memcpy of those bytes,
//   and PNG decoding (Bitmap::FromMemory) and encoding (Bitmap::Save) against
//   libpng's simplified API on the same bytes and pixels, with a summary of
//   the ratios and file sizes at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include "drawing/PixelConversion.hpp"
#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "kivo/Window.hpp"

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

// The conversion as the upload does it: a lock in the 32-bit format, with its temporary buffer.
void BM_Lock24As32(benchmark::State& state) {
    kivo::Bitmap bm = Picture(kivo::PixelFormat::Format24bppRgb);
    for (auto _ : state) {
        const kivo::BitmapData d = bm.LockBits({0, 0, side, side}, kivo::ImageLockMode::ReadOnly,
                                               kivo::PixelFormat::Format32bppArgb);
        benchmark::DoNotOptimize(d.Scan0);
        benchmark::ClobberMemory();
        bm.UnlockBits(d);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{bm.Stride()} * side);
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

// The picture as libpng's simplified API writes it with its defaults: the
// bytes both decoders read.
std::vector<std::uint8_t> LibpngEncoded(kivo::PixelFormat format) {
    kivo::Bitmap bm = Picture(format);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format =
        d.PixelFormat == kivo::PixelFormat::Format24bppRgb ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, d.Scan0, d.Stride, nullptr);
    std::vector<std::uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, d.Scan0, d.Stride, nullptr);
    bytes.resize(size);
    bm.UnlockBits(d);
    return bytes;
}

const std::vector<std::uint8_t>& Encoded(kivo::PixelFormat format) {
    static const std::vector<std::uint8_t> rgb = LibpngEncoded(kivo::PixelFormat::Format24bppRgb);
    static const std::vector<std::uint8_t> rgba = LibpngEncoded(kivo::PixelFormat::Format32bppArgb);
    return format == kivo::PixelFormat::Format24bppRgb ? rgb : rgba;
}

// File sizes written by the encode benchmarks, for the summary.
std::map<std::string, std::uintmax_t>& FileSizes() {
    static std::map<std::string, std::uintmax_t> sizes;
    return sizes;
}

std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("kivo-bench-" + std::to_string(::getpid()) + "-" + name + ".png"))
        .string();
}

void KivoDecode(benchmark::State& state, kivo::PixelFormat format) {
    const std::vector<std::uint8_t>& png = Encoded(format);
    for (auto _ : state) {
        kivo::Bitmap bm = kivo::Bitmap::FromMemory(png);
        benchmark::DoNotOptimize(bm);
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side *
                            kivo::BytesPerPixel(format));
}

// libpng's simplified API into a bitmap of the same layout, as kivo decodes.
void LibpngDecode(benchmark::State& state, kivo::PixelFormat format) {
    const std::vector<std::uint8_t>& png = Encoded(format);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        const kivo::PixelFormat as =
            alpha ? kivo::PixelFormat::Format32bppArgb : kivo::PixelFormat::Format24bppRgb;
        image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        kivo::Bitmap bm(static_cast<std::int32_t>(image.width),
                        static_cast<std::int32_t>(image.height), as);
        const kivo::BitmapData d =
            bm.LockBits({0, 0, bm.Width(), bm.Height()}, kivo::ImageLockMode::WriteOnly, as);
        png_image_finish_read(&image, nullptr, d.Scan0, d.Stride, nullptr);
        bm.UnlockBits(d);
        png_image_free(&image);
        benchmark::DoNotOptimize(bm);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{side} * side *
                            kivo::BytesPerPixel(format));
}

void KivoEncode(benchmark::State& state, kivo::PixelFormat format, const char* name) {
    const kivo::Bitmap bm = Picture(format);
    const std::string path = TempPng(name);
    for (auto _ : state) {
        bm.Save(path);
    }
    FileSizes()[name] = std::filesystem::file_size(path);
    state.counters["png_bytes"] = static_cast<double>(FileSizes()[name]);
    std::filesystem::remove(path);
}

// libpng's simplified API with its default settings, to a file as Save writes one.
void LibpngEncode(benchmark::State& state, kivo::PixelFormat format, const char* name) {
    kivo::Bitmap bm = Picture(format);
    const std::string path = TempPng(name);
    const kivo::BitmapData d = kivo::KIVO::LockBits(bm);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = side;
        image.height = side;
        image.format =
            format == kivo::PixelFormat::Format24bppRgb ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
        png_image_write_to_file(&image, path.c_str(), 0, d.Scan0, d.Stride, nullptr);
    }
    bm.UnlockBits(d);
    FileSizes()[name] = std::filesystem::file_size(path);
    state.counters["png_bytes"] = static_cast<double>(FileSizes()[name]);
    std::filesystem::remove(path);
}

constexpr kivo::PixelFormat kRgb = kivo::PixelFormat::Format24bppRgb;
constexpr kivo::PixelFormat kRgba = kivo::PixelFormat::Format32bppArgb;

void BM_PngDecode_RGBA_Kivo(benchmark::State& s) {
    KivoDecode(s, kRgba);
}
void BM_PngDecode_RGBA_Libpng(benchmark::State& s) {
    LibpngDecode(s, kRgba);
}
void BM_PngDecode_RGB_Kivo(benchmark::State& s) {
    KivoDecode(s, kRgb);
}
void BM_PngDecode_RGB_Libpng(benchmark::State& s) {
    LibpngDecode(s, kRgb);
}
void BM_PngSave_RGBA_Kivo(benchmark::State& s) {
    KivoEncode(s, kRgba, "RGBA_Kivo");
}
void BM_PngSave_RGBA_Libpng(benchmark::State& s) {
    LibpngEncode(s, kRgba, "RGBA_Libpng");
}
void BM_PngSave_RGB_Kivo(benchmark::State& s) {
    KivoEncode(s, kRgb, "RGB_Kivo");
}
void BM_PngSave_RGB_Libpng(benchmark::State& s) {
    LibpngEncode(s, kRgb, "RGB_Libpng");
}

// The console table as usual, plus the median of each benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Libpng time / kivo time for each PNG case, and the file sizes.
    void PrintSummary() const {
        std::printf("\nPNG, 2048 x 2048, libpng simplified API / kivo (median times):\n");
        for (const char* op : {"Decode", "Save"}) {
            for (const char* kind : {"RGB", "RGBA"}) {
                const std::string base = std::string("BM_Png") + op + "_" + kind;
                const auto kivo = medians_.find(base + "_Kivo");
                const auto libpng = medians_.find(base + "_Libpng");
                if (kivo == medians_.end() || libpng == medians_.end()) {
                    continue;
                }
                std::printf("  %-6s %-4s  kivo %8.2f ms  libpng %8.2f ms  ratio %.2fx", op, kind,
                            kivo->second, libpng->second, libpng->second / kivo->second);
                if (std::string(op) == "Save") {
                    const double k = static_cast<double>(FileSizes()[std::string(kind) + "_Kivo"]);
                    const double l =
                        static_cast<double>(FileSizes()[std::string(kind) + "_Libpng"]);
                    std::printf("  files %.0f / %.0f bytes (%+.1f%%)", k, l, (k / l - 1) * 100);
                } else {
                    std::printf("  file %zu bytes",
                                Encoded(std::string(kind) == "RGB" ? kRgb : kRgba).size());
                }
                std::printf("\n");
            }
        }
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

BENCHMARK(BM_KivoTexImage2D_32bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTexImage2D_32bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivoTexImage2D_1x1);
BENCHMARK(BM_RawTexImage2D_1x1);
BENCHMARK(BM_KivoTexImage2D_24bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert24To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lock24As32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGBA_Kivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGBA_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGB_Kivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_RGB_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_RGBA_Kivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_RGBA_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_RGB_Kivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_RGB_Libpng)->Unit(benchmark::kMillisecond);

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
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
