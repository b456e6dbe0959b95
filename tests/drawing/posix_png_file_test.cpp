// What FromFile reads before it decodes, and how much memory hostile input
// can cost: devices, FIFOs, directories and oversized files are refused by
// their kind and size, the signature is checked before the rest is read, and
// image data too short for the declared size is refused before the pixels are
// allocated. Memory bounds are the peak resident size of this test process
// (each test case runs in its own process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/PngBytes.hpp"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using kivo::testing::IhdrData;
using kivo::testing::PngChunk;
using kivo::testing::PngColor;
using kivo::testing::PngFile;
using kivo::testing::ZlibStored;

constexpr long kMiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

long PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// Runs `load`, expects a std::runtime_error holding each of `parts`, and
// returns how much the peak resident size grew meanwhile.
template <class F>
long ExpectRefusal(F load, std::initializer_list<std::string> parts) {
    const long before = PeakRssBytes();
    try {
        load();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        for (const std::string& part : parts) {
            EXPECT_NE(what.find(part), std::string::npos) << what << "\n  lacks: " << part;
        }
    }
    return PeakRssBytes() - before;
}

class PngFileInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kivo-pngfile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Makes the file `size` bytes long, zeros beyond what it held, taking no disk space.
    void Sparse(const std::string& path, off_t size) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    fs::path dir_;
};

TEST_F(PngFileInput, DevicesFifosAndDirectoriesAreRefusedByKind) {
    const std::string fifo = File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    };
    for (const Case& c : {Case{"/dev/zero", "a device"}, Case{"/dev/null", "a device"},
                          Case{fifo, "a FIFO"}, Case{dir_.string(), "a directory"}}) {
        SCOPED_TRACE(c.path);
        // A FIFO without a writer must not block the call.
        const auto start = std::chrono::steady_clock::now();
        const long grew = ExpectRefusal([&] { Bitmap::FromFile(c.path); },
                                        {"Bitmap::FromFile()", c.path, c.kind});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_LT(grew, 16 * kMiB);
    }
}

TEST_F(PngFileInput, FilesAboveTheFileSizeLimitAreRefusedUnread) {
    // 4 GiB of zeros: above the default limit (what 16384 x 16384 16-bit RGBA
    // pixels need stored uncompressed, about 2 GiB).
    const std::string huge = File("huge.png");
    Sparse(huge, off_t{4} << 30);
    EXPECT_LT(
        ExpectRefusal([&] { Bitmap::FromFile(huge); }, {huge, "4294967296 bytes exceed the limit"}),
        16 * kMiB);

    // The limit can be set, and follows the pixel limits when left at 0.
    Bitmap(30, 20).Save(File("small.png"));
    const auto size = static_cast<std::uint64_t>(fs::file_size(File("small.png")));
    BitmapLimits tight;
    tight.MaxFileBytes = size - 1;
    ExpectRefusal([&] { Bitmap::FromFile(File("small.png"), tight); }, {"exceed the limit"});
    tight.MaxFileBytes = size;
    EXPECT_EQ(Bitmap::FromFile(File("small.png"), tight).Width(), 30);
    const BitmapLimits small{64, 64, 64 * 64 * 4, 0};
    ExpectRefusal([&] { Bitmap::FromFile(huge, small); }, {"exceed the limit"});
}

TEST_F(PngFileInput, TheSignatureIsCheckedBeforeTheRestIsRead) {
    // 1.5 GiB of zeros, within the default file limit: refused after 8 bytes.
    const std::string zeros = File("zeros.png");
    Sparse(zeros, off_t{3} << 29);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(ExpectRefusal([&] { Bitmap::FromFile(zeros); }, {zeros, "not a PNG or JPEG file"}),
              16 * kMiB);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const std::string empty = File("empty.png");
    Sparse(empty, 0);
    ExpectRefusal([&] { Bitmap::FromFile(empty); }, {empty, "empty"});
}

// 142 bytes that declare 16384 x 16384 pixels (1 GiB of bitmap) with a few
// bytes of image data: refused before any pixel memory is taken.
TEST_F(PngFileInput, ImageDataTooShortForTheDeclaredSizeIsRefusedBeforeAllocating) {
    const std::vector<std::uint8_t> raw(74, 0);
    const std::vector<PngChunk> chunks = {{"IHDR", IhdrData(16384, 16384, 8, PngColor::Rgba)},
                                          {"IDAT", ZlibStored(raw)},
                                          {"IEND", {}}};
    const std::vector<std::uint8_t> bytes = PngFile(chunks);
    ASSERT_EQ(bytes.size(), 142u);
    const std::string path = File("bomb.png");
    Write(path, bytes);
    EXPECT_LT(ExpectRefusal([&] { Bitmap::FromFile(path); },
                            {path, "16384x16384 pixels need", "more than 85 compressed bytes"}),
              16 * kMiB);
    EXPECT_LT(ExpectRefusal([&] { Bitmap::FromMemory(bytes); }, {"compressed bytes can hold"}),
              16 * kMiB);
}

// Enough compressed bytes to pass the size check, but a stream that ends after
// one row: the error comes at that row, and only the rows written were committed.
TEST_F(PngFileInput, PixelMemoryIsCommittedOnlyAsRowsDecode) {
    const std::uint32_t side = 16384;
    std::vector<std::uint8_t> row(1 + std::size_t{side} * 4, 0);
    std::vector<std::uint8_t> idat = ZlibStored(row);
    // Bytes after the end of the stream count toward the size check only.
    idat.resize(std::size_t{1} << 20, 0);
    const std::vector<PngChunk> chunks = {
        {"IHDR", IhdrData(side, side, 8, PngColor::Rgba)}, {"IDAT", idat}, {"IEND", {}}};
    const std::string path = File("short.png");
    Write(path, PngFile(chunks));
    // AddressSanitizer writes a shadow byte for each 8 bytes allocated (128 MiB
    // for this bitmap's 1 GiB); committing the pixels would still exceed that.
    const long bound = kAddressSanitizer ? 160 * kMiB : 16 * kMiB;
    EXPECT_LT(ExpectRefusal([&] { Bitmap::FromFile(path); }, {path, "ends early", "row 1"}), bound);
}

// Reading stops at the end of IEND: a small image followed by 1 GiB of zeros
// loads without reading them, and a chunk that claims more than the file holds
// is refused from its header, naming the true sizes.
TEST_F(PngFileInput, ReadingStopsAtIendAndAtAChunkPastTheEnd) {
    const std::string path = File("tail.png");
    Bitmap(3, 2).Save(path);
    const auto png = static_cast<off_t>(fs::file_size(path));
    Sparse(path, png + (off_t{1} << 30)); // the zeros come after IEND
    const long before = PeakRssBytes();
    EXPECT_EQ(Bitmap::FromFile(path).Width(), 3);
    EXPECT_LT(PeakRssBytes() - before, 16 * kMiB);

    // IHDR, then a chunk header that declares 2^31 - 1 bytes of a 1 GiB file.
    std::vector<std::uint8_t> bytes =
        PngFile(std::vector<PngChunk>{{"IHDR", IhdrData(1, 1, 8, PngColor::Rgb)}});
    bytes.insert(bytes.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});
    const std::string cut = File("cut.png");
    Write(cut, bytes);
    Sparse(cut, off_t{1} << 30);
    const std::string follow = std::to_string((std::uint64_t{1} << 30) - 33 - 12);
    EXPECT_LT(ExpectRefusal([&] { Bitmap::FromFile(cut); },
                            {cut, "the IDAT chunk at byte 33 declares 2147483647 bytes, but only " +
                                      follow + " follow"}),
              16 * kMiB);
}

// A file in /proc reports a size of 0 whatever it holds. A child's
// environment is such a file whose bytes the test chooses: the PNG split at
// its zero bytes (each piece one environment string). It loads like any file,
// and the file-size limit counts the bytes actually read.
TEST_F(PngFileInput, FilesThatReportNoSizeAreBoundedByTheBytesRead) {
    const std::string path = File("pattern.png");
    Bitmap original(9, 5, PixelFormat::Format24bppRgb);
    {
        const BitmapData d =
            original.LockBits({0, 0, 9, 5}, ImageLockMode::WriteOnly, PixelFormat::Format24bppRgb);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 27; ++x) {
                static_cast<std::uint8_t*>(d.Scan0)[y * d.Stride + x] =
                    static_cast<std::uint8_t>(x * 37 + y * 101);
            }
        }
        original.UnlockBits(d);
    }
    original.Save(path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> png{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(png.size(), 64u);
    std::vector<std::string> pieces(1);
    for (const char c : png) {
        if (c == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    std::vector<char*> environment;
    for (std::string& piece : pieces) {
        environment.push_back(piece.data());
    }
    environment.push_back(nullptr);
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* arguments[] = {program, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()), 0);
    const std::string proc = "/proc/" + std::to_string(child) + "/environ";
    // The new program's environment appears a moment after posix_spawn returns.
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream probe(proc, std::ios::binary);
        if (probe.get() != std::char_traits<char>::eof()) {
            break;
        }
        ::usleep(10000);
    }
    struct stat info {};
    ASSERT_EQ(::stat(proc.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);

    Bitmap loaded = Bitmap::FromFile(proc);
    EXPECT_EQ(loaded.Width(), 9);
    EXPECT_EQ(loaded.Height(), 5);
    BitmapLimits tight;
    tight.MaxFileBytes = 64;
    ExpectRefusal([&] { Bitmap::FromFile(proc, tight); },
                  {proc, "more than the limit of 64 bytes"});
    tight.MaxFileBytes = 4; // not even the signature fits
    ExpectRefusal([&] { Bitmap::FromFile(proc, tight); }, {"more than the limit of 4 bytes"});

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
} // namespace kivo
