/*
 * Runs weston as a child process in a temporary folder and turns its output into pixels a test can
 * search. The constructor writes the configuration, spawns weston and probes the socket until a
 * client gets an answer. Each shot spawns the screenshooter in a subfolder of its own, decodes the
 * PNG it leaves there and deletes the subfolder. The folder serves as runtime folder, log folder
 * and scratch space, so it is removed only after weston has been stopped.
 */
#include "support/wayland/Weston.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "kivo/Drawing.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kivo::testing {
namespace {

constexpr const char* kWeston = "/usr/bin/weston";
constexpr const char* kScreenshooter = "/usr/bin/weston-screenshooter";
// Weston::Socket() in the header spells out the same name; the two must stay equal, or the startup
// probe finds no socket.
constexpr const char* kSocketName = "wayland-kivo";

// No idle blanking, no animations, no panel: the output shows the test's windows
// on a plain background at once.
constexpr const char* kConfig = "[core]\n"
                                "idle-time=0\n"
                                "[shell]\n"
                                "panel-position=none\n"
                                "background-color=0xff203040\n"
                                "locking=false\n"
                                "animation=none\n"
                                "startup-animation=none\n"
                                "close-animation=none\n"
                                "focus-animation=none\n";

// A file that cannot be opened gives an empty string, so a missing log does not hide the error
// being reported.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts `argv` in `cwd` with this process's environment, its Wayland variables
// replaced by `runtimeDir` and the compositor's socket, output into `log`.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
            const std::filesystem::path& runtimeDir, const std::filesystem::path& log) {
    // The argument and environment arrays are finished before the fork: in a process with several
    // threads, the child may only make async-signal-safe calls until execve, which rules out
    // allocating.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // WAYLAND_SOCKET has to go as well: libwayland prefers that inherited descriptor to
        // WAYLAND_DISPLAY.
        if (!entry.starts_with("WAYLAND_DISPLAY=") && !entry.starts_with("XDG_RUNTIME_DIR=") &&
            !entry.starts_with("WAYLAND_SOCKET=")) {
            env.emplace_back(entry);
        }
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.string());
    env.push_back(std::string("WAYLAND_DISPLAY=") + kSocketName);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, because a growing vector would move its
    // strings and leave them dangling.
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // O_CLOEXEC closes this descriptor in the new program; the copies made by dup2 do not inherit
    // the flag and stay open as its output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) {
        throw std::system_error(errno, std::generic_category(), "Weston: open " + log.string());
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test that ends abnormally takes its compositor with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // The working folder matters to Shoot, which looks for the screenshooter's PNG there. The
        // child leaves through _exit so that it runs none of the parent's exit handlers and
        // flushes none of its copied buffers.
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    if (pid < 0) {
        throw std::system_error(errno, std::generic_category(), "Weston: fork");
    }
    return pid;
}

// Waits up to `timeout` for `pid`; its exit code, or -1 (killed when it did not end).
int WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A process ended by a signal has no exit code and is reported as -1 too.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Compares the three low bytes separately and ignores the top one. With tolerance 2, 0x22303e is
// near 0x203040 (differences 2, 0, 2), while 0x233040 is not (3 in red).
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xff);
        const int cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Area> FindColour(const Screenshot& shot, std::uint32_t rgb, int tolerance) {
    // The bounds start past the opposite edges, so the first match sets all four.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    std::size_t count = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (Near(shot.At(x, y), rgb, tolerance)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++count;
            }
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    // Both edges are inclusive, hence the + 1: columns 10 to 169 are 160 wide.
    return Area{left, top, right - left + 1, bottom - top + 1, count};
}

std::string Weston::WhyNot() {
    for (const char* file : {kWeston, kScreenshooter}) {
        if (::access(file, R_OK) != 0) {
            return std::string("no ") + file + " (Debian: weston; scripts/install-deps.sh test)";
        }
    }
    return {};
}

Weston::Weston(int width, int height) {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and afterwards
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-weston-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) { // 0700, as a runtime folder must be
        throw std::system_error(errno, std::generic_category(), "Weston: mkdtemp");
    }
    dir_ = pattern;
    // The temporary stream is closed at the end of this statement, so the configuration is written
    // out before weston starts.
    std::ofstream(dir_ / "weston.ini") << kConfig;
    pid_ = Spawn({kWeston, "--backend=headless-backend.so", "--use-pixman",
                  std::string("--socket=") + kSocketName,
                  "--config=" + (dir_ / "weston.ini").string(), "--width=" + std::to_string(width),
                  "--height=" + std::to_string(height), "--idle-time=0",
                  // Lets weston-screenshooter read the output.
                  "--debug"},
                 dir_, dir_, dir_ / "weston.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Weston ended early and has now been reaped. Clearing pid_ keeps Stop from signalling a
        // number the system may have given to another process.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        // A connection can succeed as soon as the socket listens; only the completed roundtrip
        // shows that weston is handling requests.
        if (wl_display* probe = wl_display_connect(Socket().c_str()); probe != nullptr) {
            const int roundtrip = wl_display_roundtrip(probe);
            wl_display_disconnect(probe);
            if (roundtrip >= 0) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The log is read first because Stop deletes it, and Stop is called by hand because a throwing
    // constructor runs no destructor.
    const std::string log = Log();
    Stop();
    throw std::runtime_error("weston did not start:\n" + log);
}

Weston::~Weston() {
    Stop();
}

void Weston::Stop() noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Weston gets five seconds to end after SIGTERM; then WaitFor kills it.
        WaitFor(pid_, std::chrono::seconds(5));
        pid_ = -1;
    }
    std::error_code ignored; // a leftover temporary folder is not worth failing a test for
    std::filesystem::remove_all(dir_, ignored);
}

std::string Weston::Log() const {
    return ReadAll(dir_ / "weston.log");
}

Screenshot Weston::Shoot() const {
    // Shared by all instances and atomic, so no two shots of this process use the same folder
    // name.
    static std::atomic<int> serial{0};
    const std::filesystem::path shots = dir_ / ("shot-" + std::to_string(serial++));
    std::filesystem::create_directory(shots);
    const pid_t pid = Spawn({kScreenshooter}, shots, dir_, shots / "screenshooter.log");
    const int code = WaitFor(pid, std::chrono::seconds(20));
    std::filesystem::path png;
    // The PNG is found by its extension, so its name need not be known; the fresh folder holds no
    // older shot.
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
        if (entry.path().extension() == ".png") {
            png = entry.path();
        }
    }
    if (code != 0 || png.empty()) {
        const std::string log = ReadAll(shots / "screenshooter.log");
        std::filesystem::remove_all(shots);
        throw std::runtime_error("weston-screenshooter failed (exit " + std::to_string(code) +
                                 "): " + log);
    }
    Bitmap bitmap = Bitmap::FromFile(png.string());
    std::filesystem::remove_all(shots);
    Screenshot shot{bitmap.Width(), bitmap.Height(), {}};
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    const BitmapData data = bitmap.LockBits({0, 0, shot.width, shot.height},
                                            ImageLockMode::ReadOnly, PixelFormat::Format32bppArgb);
    for (int y = 0; y < shot.height; ++y) {
        // Rows are Stride bytes apart, which need not be width * 4; the signed product also works
        // for a negative stride.
        const auto* row = static_cast<const std::uint8_t*>(data.Scan0) +
                          static_cast<std::ptrdiff_t>(y) * data.Stride;
        for (int x = 0; x < shot.width; ++x) {
            // Bytes 0x40, 0x30, 0x20 in memory become 0x203040; alpha is dropped.
            const std::uint8_t* p =
                row + static_cast<std::ptrdiff_t>(x) * 4; // blue, green, red, alpha
            shot.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                     static_cast<std::size_t>(x)] =
                (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        }
    }
    bitmap.UnlockBits(data);
    return shot;
}

// ShootUntil makes up to 200 attempts, so its pauses add up to 20 s at most, on top of the time
// the shots take.
void PauseBetweenShots() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace kivo::testing
