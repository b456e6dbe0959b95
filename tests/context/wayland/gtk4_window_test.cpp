// A GTK4 window's own wl_surface drawn into by kivo, on a private weston: the
// way a GTK4 program hands kivo its window (GDK's Wayland getters), and GTK
// drawing on with its own EGL display on the same connection once kivo lets
// the surface go.
#include <gtest/gtest.h>

#include <gdk/wayland/gdkwayland.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>

#include "kivo/GL.hpp"
#include "kivo/Window.hpp"
#include "support/wayland/ToolkitCompositor.hpp"

namespace kivo::testing {
namespace {

constexpr std::uint32_t kColour = 0xe0a010;

// Runs GTK's main loop for `duration`.
void Iterate(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

TEST(Gtk4Window, KivoDrawsIntoItsSurfaceAndGtkDrawsOnAfterwards) {
    if (const std::string why = ToolkitCompositor::WhyNot(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ToolkitCompositor compositor; // GTK finds it through the environment
    const Weston& weston = compositor.Compositor();
    ASSERT_TRUE(gtk_init_check()) << "GTK did not open the Wayland display";

    GtkWidget* window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE); // the surface is the window
    gtk_window_set_default_size(GTK_WINDOW(window), 180, 120);
    gtk_window_present(GTK_WINDOW(window));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gtk_widget_get_mapped(window) && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_TRUE(gtk_widget_get_mapped(window));
    Iterate(std::chrono::milliseconds(200)); // GTK's own first frames

    // What a GTK4 program passes: the surface of the window's GdkSurface, its
    // display's wl_display, and the surface's size.
    GdkSurface* gdkSurface = gtk_native_get_surface(GTK_NATIVE(window));
    wl_surface* surface = gdk_wayland_surface_get_wl_surface(gdkSurface);
    wl_display* display = gdk_wayland_display_get_wl_display(gdk_surface_get_display(gdkSurface));
    const int width = gdk_surface_get_width(gdkSurface);
    const int height = gdk_surface_get_height(gdkSurface);
    const NativeWindow handle = NativeWindow::Wayland(display, surface, width, height);
    compositor.DrawAndExpect(display, surface, {width, height}, kColour);
    if (HasFatalFailure()) {
        GL::Shutdown(); // before GTK's connection goes
        return;
    }

    // kivo lets the surface go; GTK, whose EGL display kivo shared, draws it again.
    EXPECT_TRUE(GL::MakeCurrent());
    EXPECT_TRUE(GL::ForgetWindow(handle));
    GL::Shutdown();
    // GTK keeps its own note of which of its contexts is current on the thread,
    // which kivo's MakeCurrent changed behind its back: it makes its own current
    // again once told.
    gdk_gl_context_clear_current();
    // Something new in the window, so that GTK draws and commits a frame of its own.
    gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("GTK"));
    Iterate(std::chrono::milliseconds(100));
    const Screenshot redrawn = weston.ShootUntil([&](const Screenshot& shot) {
        g_main_context_iteration(nullptr, FALSE);
        return !FindColour(shot, kColour).has_value();
    });
    EXPECT_FALSE(FindColour(redrawn, kColour).has_value()) << "GTK did not draw its window again";
    gtk_window_destroy(GTK_WINDOW(window));
    Iterate(std::chrono::milliseconds(50));
}

} // namespace
} // namespace kivo::testing
