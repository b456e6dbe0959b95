// A private Wayland compositor for the tests: Debian's weston on its headless
// backend (pixman, the desktop shell), with a runtime folder and socket of its
// own, and what its output shows read back through weston-screenshooter.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kivo::testing {

// What the compositor's output showed: 0xRRGGBB a pixel, rows top-down.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t At(int x, int y) const {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

// The bounding box of the pixels of one colour.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    std::size_t pixels = 0; // how many pixels inside it have the colour
};

// The pixels within `tolerance` of `rgb` in each channel; nullopt when none.
std::optional<Area> FindColour(const Screenshot& shot, std::uint32_t rgb, int tolerance = 2);

class Weston {
public:
    // The background of the output: no window drawn by a test has it.
    static constexpr std::uint32_t kBackground = 0x203040;

    // Starts weston with a width x height output and waits (up to 20 s) until it
    // accepts clients. Throws std::runtime_error with weston's log when it does not.
    explicit Weston(int width = 640, int height = 480);
    // Stops weston and removes its folder.
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // The socket's full path: for wl_display_connect and WAYLAND_DISPLAY.
    std::string Socket() const { return (dir_ / "wayland-kivo").string(); }
    const std::filesystem::path& RuntimeDir() const { return dir_; }

    // The output as the compositor composites it now. Throws std::runtime_error
    // when weston-screenshooter fails.
    Screenshot Shoot() const;

    // Polls Shoot() (up to 20 s) until `seen` accepts the picture; returns the last one.
    template <typename Seen>
    Screenshot ShootUntil(Seen seen) const;

    // Why the tests cannot start weston here (weston or its headless backend is
    // missing), or empty.
    static std::string WhyNot();

private:
    std::string Log() const;
    void Stop() noexcept;

    std::filesystem::path dir_;
    pid_t pid_ = -1;
};

// The pause between two shots of ShootUntil.
void PauseBetweenShots();

template <typename Seen>
Screenshot Weston::ShootUntil(Seen seen) const {
    Screenshot shot;
    for (int attempt = 0; attempt < 200; ++attempt) {
        shot = Shoot();
        if (seen(shot)) {
            break;
        }
        PauseBetweenShots();
    }
    return shot;
}

} // namespace kivo::testing
