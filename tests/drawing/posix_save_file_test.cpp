// Save never loses data: the new file replaces the target only once it is
// whole, a failure (a full disk, a read-only directory) leaves the old file as
// it was and nothing behind, and targets that are not regular files are
// refused before anything is written. The full disk and the read-only
// directory are small tmpfs mounts in a child process's own mount namespace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/Drawing.hpp"

namespace kivo {
namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A bitmap of noise: its PNG is about as large as its pixels (256 KiB here).
Bitmap Noise(std::int32_t side) {
    Bitmap bm(side, side);
    const BitmapData d =
        bm.LockBits({0, 0, side, side}, ImageLockMode::WriteOnly, PixelFormat::Format32bppArgb);
    std::uint32_t state = 7;
    for (std::int32_t y = 0; y < side; ++y) {
        auto* row = static_cast<std::uint8_t*>(d.Scan0) + static_cast<std::ptrdiff_t>(y) * d.Stride;
        for (std::int32_t x = 0; x < side * 4; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    bm.UnlockBits(d);
    return bm;
}

// The message of the std::runtime_error that `f` throws, or "" when it does not.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

class SaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kivo-save-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs `body` in a child process with its own mount namespace and a 64 KiB
    // tmpfs mounted at dir_/mnt; `body` returns what went wrong, "" for nothing.
    // Skips when the system allows no mount namespace.
    void InOwnTmpfs(const std::function<std::string(const fs::path&)>& body) {
        const fs::path mnt = dir_ / "mnt";
        fs::create_directories(mnt);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(out[0]);
            std::string problem;
            int flags = CLONE_NEWNS;
            if (::geteuid() != 0) {
                flags |= CLONE_NEWUSER;
            }
            if (::unshare(flags) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("kivo-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
                ::_exit(77);
            }
            try {
                problem = body(mnt);
            } catch (const std::exception& e) {
                problem = std::string("exception: ") + e.what();
            }
            (void)!::write(out[1], problem.data(), problem.size());
            ::_exit(problem.empty() ? 0 : 1);
        }
        ::close(out[1]);
        std::string problem;
        char buffer[512];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            problem.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "no mount namespace for a tmpfs here";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << problem;
    }

    fs::path dir_;
};

TEST_F(SaveFile, AFullDiskLeavesTheOldFileIntactAndNothingBehind) {
    InOwnTmpfs([](const fs::path& mnt) -> std::string {
        const fs::path target = mnt / "picture.png";
        Bitmap(4, 4).Save(target);
        const std::vector<char> before = ReadAll(target);
        const std::string what = ErrorOf([&] { Noise(256).Save(target); });
        if (what.find("Bitmap::Save(): " + target.string()) == std::string::npos ||
            what.find("No space left") == std::string::npos) {
            return "unexpected error: '" + what + "'";
        }
        if (ReadAll(target) != before) {
            return "the old file changed";
        }
        if (Names(mnt) != std::set<std::string>{"picture.png"}) {
            return "files were left behind";
        }
        // Once there is room, the same save succeeds.
        Noise(64).Save(target);
        return Bitmap::FromFile(target).Width() == 64 ? "" : "the second save did not land";
    });
}

TEST_F(SaveFile, AReadOnlyDirectoryLeavesTheOldFileIntact) {
    InOwnTmpfs([](const fs::path& mnt) -> std::string {
        const fs::path target = mnt / "picture.png";
        Bitmap(4, 4).Save(target);
        const std::vector<char> before = ReadAll(target);
        if (::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return "could not make the tmpfs read-only";
        }
        const std::string what = ErrorOf([&] { Bitmap(8, 8).Save(target); });
        if (what.find("Read-only file system") == std::string::npos) {
            return "unexpected error: '" + what + "'";
        }
        return ReadAll(target) == before ? "" : "the old file changed";
    });
}

// Devices, FIFOs, sockets, directories and symbolic links to them (or to
// nothing) are refused by kind before anything is created: a copy of
// /dev/full keeps existing, and a FIFO without a reader does not block.
TEST_F(SaveFile, TargetsThatAreNotRegularFilesAreRefusedUntouched) {
    const fs::path fifo = dir_ / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir_ / "folder.png";
    fs::create_directories(folder);
    const fs::path toNull = dir_ / "to-null.png";
    fs::create_symlink("/dev/null", toNull);
    const fs::path dangling = dir_ / "dangling.png";
    fs::create_symlink(dir_ / "missing.png", dangling);
    struct Case {
        fs::path path;
        const char* kind;
    };
    std::vector<Case> cases = {{fifo, "a FIFO"},
                               {folder, "a directory"},
                               {toNull, "a device"},
                               {dangling, "a symbolic link to a missing file"}};
    const fs::path full = dir_ / "full.png";
    // A device node of our own needs the privilege to make one.
    if (::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        cases.push_back({full, "a device"});
    }
    const std::set<std::string> names = Names(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat before {};
        ASSERT_EQ(::lstat(c.path.c_str(), &before), 0);
        const auto start = std::chrono::steady_clock::now();
        const std::string what = ErrorOf([&] { Bitmap(2, 2).Save(c.path); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(what.find("Bitmap::Save(): " + c.path.string()), std::string::npos) << what;
        EXPECT_NE(what.find(c.kind), std::string::npos) << what;
        struct stat after {};
        ASSERT_EQ(::lstat(c.path.c_str(), &after), 0) << "the target was removed";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(Names(dir_), names);
    EXPECT_TRUE(Names(folder).empty());
}

// A symbolic link to a regular file: the file it names is replaced (keeping
// its permissions) and the link stays a link. No new-file names remain.
TEST_F(SaveFile, ReplacesThroughALinkAndKeepsPermissions) {
    const fs::path real = dir_ / "real.png";
    Bitmap(3, 3).Save(real);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const fs::path link = dir_ / "link.png";
    fs::create_symlink(real, link);

    Bitmap(5, 2).Save(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Bitmap::FromFile(real).Width(), 5);
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"link.png", "real.png"}));

    // A new file gets the usual permissions: 0666 less the umask.
    const mode_t mask = ::umask(022);
    Bitmap(1, 1).Save(dir_ / "new.png");
    ::umask(mask);
    ASSERT_EQ(::stat((dir_ / "new.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

} // namespace
} // namespace kivo
