// Links against an installed (or added) kivo, touches each public header and
// calls into the parts that use the library's private dependencies (zlib,
// EGL and Xlib), so that a static link must bring them along.
#include <kivo/Drawing.hpp>
#include <kivo/GL.hpp>
#include <kivo/KIVO.hpp>
#include <kivo/Numerics.hpp>
#include <kivo/Window.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

// A consumer that asks for a later standard keeps it: kivo states C++20 as a
// minimum and forces no -std of its own.
#if defined(KIVO_CONSUMER_STANDARD)
static_assert(__cplusplus >= KIVO_CONSUMER_STANDARD,
              "the consumer was compiled below the standard it asked for");
#endif

int main() {
    // Every entry point starts null, and MissingEntryPoint comes from the library.
    const kivo::MissingEntryPoint missing("GL::UseProgram", "glUseProgram");
    std::puts(missing.what());

    // Bytes that are no PNG are refused by the decoder.
    const std::array<std::uint8_t, 8> notPng{1, 2, 3, 4, 5, 6, 7, 8};
    bool refused = false;
    try {
        kivo::Bitmap::FromMemory(notPng);
    } catch (const std::runtime_error&) {
        refused = true;
    }

    // A headless window comes and goes through the window-system layer.
    { const kivo::OffscreenWindow window(4, 4); }

    // The matrix product, whose kernel the library picks when it is loaded.
    const auto moved =
        kivo::KIVO::Multiply(kivo::KIVO::Translate(1, 2, 3), kivo::KIVO::Scale(2, 2, 2));
    const bool product = moved[0] == 2 && moved[12] == 1 && moved[13] == 2 && moved[14] == 3;

    return refused && product && kivo::GL::glUseProgram == nullptr && kivo::GL::TEXTURE_2D == 0x0DE1
               ? 0
               : 1;
}
