// The pixel format request that GL::Init hands to the window system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::detail {

// A pixel format descriptor: 40 bytes, laid out field by field with no padding.
struct PixelFormatDescriptor {
    // Size of the whole structure in bytes; pfd sets it to 40.
    std::uint16_t nSize;
    std::uint16_t nVersion;
    // A bitwise OR of the flags below; pfd combines 0x04, 0x20 and 0x01 into 0x25.
    std::uint32_t dwFlags;
    // First of twenty one-byte fields, which fill offsets 8 to 27 without gaps.
    std::uint8_t iPixelType;
    std::uint8_t cColorBits;
    std::uint8_t cRedBits;
    std::uint8_t cRedShift;
    std::uint8_t cGreenBits;
    std::uint8_t cGreenShift;
    std::uint8_t cBlueBits;
    std::uint8_t cBlueShift;
    std::uint8_t cAlphaBits;
    std::uint8_t cAlphaShift;
    std::uint8_t cAccumBits;
    std::uint8_t cAccumRedBits;
    std::uint8_t cAccumGreenBits;
    std::uint8_t cAccumBlueBits;
    std::uint8_t cAccumAlphaBits;
    std::uint8_t cDepthBits;
    std::uint8_t cStencilBits;
    std::uint8_t cAuxBuffers;
    std::uint8_t iLayerType;
    std::uint8_t bReserved;
    // Starts at offset 28, a multiple of 4, so the compiler adds no padding before the three
    // masks: 28 + 3 * 4 = 40.
    std::uint32_t dwLayerMask;
    std::uint32_t dwVisibleMask;
    std::uint32_t dwDamageMask;
};

// These values match the Win32 PFD_ constants of the same meaning, so they are fixed and cannot be
// renumbered.
inline constexpr std::uint32_t kDoubleBuffer = 0x01;
inline constexpr std::uint32_t kDrawToWindow = 0x04;
inline constexpr std::uint32_t kSupportOpenGL = 0x20;
inline constexpr std::uint8_t kTypeRgba = 0;

static_assert(sizeof(PixelFormatDescriptor) == 40);
// The size alone would not reveal a reordering: swapping cDepthBits and cStencilBits still gives
// 40 bytes but breaks the offsets 23 and 24.
static_assert(offsetof(PixelFormatDescriptor, nVersion) == 2);
static_assert(offsetof(PixelFormatDescriptor, dwFlags) == 4);
static_assert(offsetof(PixelFormatDescriptor, iPixelType) == 8);
static_assert(offsetof(PixelFormatDescriptor, cColorBits) == 9);
static_assert(offsetof(PixelFormatDescriptor, cRedBits) == 10);
// Together with cRedBits at 10 this leaves room for exactly the six one-byte fields in between.
static_assert(offsetof(PixelFormatDescriptor, cAlphaShift) == 17);
static_assert(offsetof(PixelFormatDescriptor, cAccumBits) == 18);
static_assert(offsetof(PixelFormatDescriptor, cAccumAlphaBits) == 22);
static_assert(offsetof(PixelFormatDescriptor, cDepthBits) == 23);
static_assert(offsetof(PixelFormatDescriptor, cStencilBits) == 24);
static_assert(offsetof(PixelFormatDescriptor, cAuxBuffers) == 25);
static_assert(offsetof(PixelFormatDescriptor, iLayerType) == 26);
static_assert(offsetof(PixelFormatDescriptor, bReserved) == 27);
static_assert(offsetof(PixelFormatDescriptor, dwLayerMask) == 28);
static_assert(offsetof(PixelFormatDescriptor, dwVisibleMask) == 32);
// The last mask ends at 36 + 4 = 40, the asserted size, so nothing trails it. The initialiser
// below names its fields in declaration order, as C++ requires, so a reordering has to be made in
// both places.
static_assert(offsetof(PixelFormatDescriptor, dwDamageMask) == 36);

// What GL::Init asks for: a double-buffered RGBA window surface with OpenGL
// support, 32 colour bits, 24 depth bits and 1 stencil bit.
inline constexpr PixelFormatDescriptor pfd{
    .nSize = sizeof(PixelFormatDescriptor),
    .nVersion = 1,
    .dwFlags = kDrawToWindow | kSupportOpenGL | kDoubleBuffer,
    .iPixelType = kTypeRgba,
    .cColorBits = 32,
    .cRedBits = 0,
    .cRedShift = 0,
    .cGreenBits = 0,
    .cGreenShift = 0,
    .cBlueBits = 0,
    .cBlueShift = 0,
    .cAlphaBits = 0,
    .cAlphaShift = 0,
    .cAccumBits = 0,
    .cAccumRedBits = 0,
    .cAccumGreenBits = 0,
    .cAccumBlueBits = 0,
    .cAccumAlphaBits = 0,
    .cDepthBits = 24,
    .cStencilBits = 1,
    .cAuxBuffers = 0,
    .iLayerType = 0,
    .bReserved = 0,
    .dwLayerMask = 0,
    .dwVisibleMask = 0,
    .dwDamageMask = 0,
};

} // namespace kivo::detail
