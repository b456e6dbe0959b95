// A GTK3 GtkDrawingArea with a native X11 window of its own: kivo draws into
// it and follows a resize of the toplevel.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "toolkits/ToolkitScreen.hpp"

namespace {

using kivo::testing::ToolkitScreen;

void Pump() {
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

// GTK paints nothing over the area: kivo draws all of it.
gboolean DrawNothing(GtkWidget*, cairo_t*, gpointer) {
    return TRUE;
}

TEST(Gtk3DrawingArea, IsDrawnAndFollowsAResize) {
    ToolkitScreen screen;
    ASSERT_EQ(screen.Problem(), "");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, ToolkitScreen::kWidth, ToolkitScreen::kHeight);
    gtk_widget_set_app_paintable(area, TRUE);
    g_signal_connect(area, "draw", G_CALLBACK(DrawNothing), nullptr);
    gtk_container_add(GTK_CONTAINER(toplevel), area);
    gtk_widget_show_all(toplevel);
    Pump();
    // The area's own X11 window (GTK gives child widgets client-side windows otherwise).
    GdkWindow* native = gtk_widget_get_window(area);
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(gdk_window_ensure_native(native));
    const unsigned long id = gdk_x11_window_get_xid(native);
    screen.DrawFollowingAResize(
        id, Pump,
        [&] {
            constexpr int width = ToolkitScreen::kResizedWidth;
            constexpr int height = ToolkitScreen::kResizedHeight;
            gtk_widget_set_size_request(area, width, height);
            gtk_window_resize(GTK_WINDOW(toplevel), width, height);
        },
        0xff00ff, 0x00ffff);
    gtk_widget_destroy(toplevel);
    Pump();
}

} // namespace
