// JPEG through the Windows Imaging Component: the calling thread's COM
// apartment is as the caller had it after a decode and a save, whatever it
// was; several threads decode and save at once; a thousand decodes leave no
// handle or memory behind.
#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kivo/Drawing.hpp"
#include "support/BitmapPixels.hpp"
#include "support/ProcessMemory.hpp"

namespace kivo {
namespace {

namespace fs = std::filesystem;
using PF = PixelFormat;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small picture's JPEG bytes, written by kivo.
std::vector<std::uint8_t> SmallJpeg(const fs::path& path) {
    Bitmap bm(40, 24, PF::Format24bppRgb);
    const BitmapData d = bm.LockBits({0, 0, 40, 24}, ImageLockMode::WriteOnly, PF::Format24bppRgb);
    for (int y = 0; y < 24; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + y * d.Stride;
        for (int x = 0; x < 3 * 40; ++x) {
            row[x] = static_cast<std::uint8_t>(x * 2 + y * 5);
        }
    }
    bm.UnlockBits(d);
    bm.Save(path);
    return ReadAll(path);
}

// The apartment type of the calling thread, or the reason there is none.
HRESULT Apartment(APTTYPE& type) {
    APTTYPEQUALIFIER qualifier{};
    type = APTTYPE_CURRENT;
    return CoGetApartmentType(&type, &qualifier);
}

class Win32Jpeg : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kivo-win32-jpeg-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        jpeg_ = SmallJpeg(dir_ / "small.jpg");
        ASSERT_GT(jpeg_.size(), 100u);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::vector<std::uint8_t> jpeg_;
};

TEST_F(Win32Jpeg, TheCallersComApartmentIsKept) {
    struct Case {
        const char* name;
        bool initialise;
        DWORD model;
    };
    for (const Case& c :
         {Case{"no COM", false, 0}, Case{"single-threaded", true, COINIT_APARTMENTTHREADED},
          Case{"multithreaded", true, COINIT_MULTITHREADED}}) {
        SCOPED_TRACE(c.name);
        std::thread([&] {
            if (c.initialise) {
                ASSERT_EQ(CoInitializeEx(nullptr, c.model), S_OK);
            }
            APTTYPE before{};
            const HRESULT hrBefore = Apartment(before);
            const Bitmap loaded = Bitmap::FromMemory(jpeg_);
            EXPECT_EQ(loaded.Width(), 40);
            loaded.Save(dir_ / (std::string(c.name) + ".jpg"));
            APTTYPE after{};
            EXPECT_EQ(Apartment(after), hrBefore);
            EXPECT_EQ(after, before);
            if (c.initialise) {
                CoUninitialize();
            } else {
                // Nothing was left initialised: the thread can still choose
                // the single-threaded apartment, as the first to ask.
                EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
                CoUninitialize();
            }
        }).join();
    }
}

TEST_F(Win32Jpeg, SeveralThreadsDecodeAndSaveAtOnce) {
    Bitmap first = Bitmap::FromMemory(jpeg_);
    const std::vector<std::uint8_t> expected = kivo::testing::Pixels(first, PF::Format24bppRgb);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                Bitmap loaded = Bitmap::FromMemory(jpeg_);
                if (kivo::testing::Pixels(loaded, PF::Format24bppRgb) != expected) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
                loaded.Save(dir_ / ("thread-" + std::to_string(t) + ".jpg"));
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(Win32Jpeg, AThousandDecodesLeaveNothingBehind) {
    for (int i = 0; i < 20; ++i) {
        Bitmap::FromMemory(jpeg_); // the codec's one-time setup
    }
    DWORD handlesBefore = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesBefore));
    const std::size_t peakBefore = kivo::testing::PeakResidentBytes();
    for (int i = 0; i < 1000; ++i) {
        const Bitmap loaded = Bitmap::FromMemory(jpeg_);
        ASSERT_EQ(loaded.Height(), 24);
    }
    DWORD handlesAfter = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
    EXPECT_LE(handlesAfter, handlesBefore + 4);
    EXPECT_LT(kivo::testing::PeakResidentBytes() - peakBefore, std::size_t{8} << 20);
}

} // namespace
} // namespace kivo
