// kivo's headers after <windows.h>: its macros (FALSE, TRUE, NO_ERROR, DELETE,
// near, far, min, max, ...) break none of kivo's names, and kivo leaves them as
// <windows.h> defined them.
#include <windows.h>

#include <gtest/gtest.h>

#include "kivo/Drawing.hpp"
#include "kivo/GL.hpp"
#include "kivo/KIVO.hpp"
#include "kivo/Numerics.hpp"
#include "kivo/Window.hpp"

static_assert(FALSE == 0 && TRUE == 1, "kivo leaves <windows.h>'s macros alone");
#if !defined(NO_ERROR) || !defined(DELETE) || !defined(near) || !defined(far)
#error "kivo undefined a macro of <windows.h>"
#endif

namespace {

TEST(WindowsHeader, KivoNamesWorkAfterIt) {
    const HWND none = nullptr;
    const kivo::NativeWindow window = kivo::NativeWindow::Win32(none);
    EXPECT_TRUE(window.isNone());
    EXPECT_EQ(kivo::GL::TEXTURE_2D, 0x0DE1u);
    const auto m = kivo::KIVO::Perspective(60.0f, 1.5f, 0.1f, 100.0f);
    EXPECT_EQ(m[11], -1.0f);
    const kivo::Bitmap bitmap(2, 2);
    EXPECT_EQ(bitmap.Width(), 2);
}

} // namespace
