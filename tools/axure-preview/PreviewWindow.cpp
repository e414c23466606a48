/*
 * Opens a connection to the X server, then creates and maps a 320x200 top-level window on the
 * chosen screen. The window gets its title as WM_NAME, plus _NET_WM_NAME and _NET_WM_PID when the
 * EWMH atoms can be fetched. The window lasts as long as the connection, which the destructor
 * closes.
 */
#include "PreviewWindow.h"

#include <stdexcept>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

TPreviewWindow::TPreviewWindow(const std::string& title) {
    int screenNumber = 0;
    FConnection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so that object is still
    // disconnected before throwing.
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        throw std::runtime_error("cannot open the X display for the window title: set DISPLAY, or run under "
                                 "xvfb-run");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    // rem > 1 stops at the last screen, so a screen number beyond the count falls back to that
    // last screen.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    const xcb_window_t window = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto length = static_cast<uint32_t>(title.size());
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        length, title.data());
    xcb_ewmh_connection_t ewmh;
    // If the EWMH atoms cannot be fetched, only the plain WM_NAME title is set.
    if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(FConnection, &ewmh), nullptr)) {
        xcb_ewmh_set_wm_name(&ewmh, window, length, title.data());
        xcb_ewmh_set_wm_pid(&ewmh, window, static_cast<uint32_t>(getpid()));
        xcb_ewmh_connection_wipe(&ewmh);
    }
    xcb_map_window(FConnection, window);
    // Requests stay buffered until flushed, so without this the window would not appear.
    xcb_flush(FConnection);
}

TPreviewWindow::~TPreviewWindow() {
    xcb_disconnect(FConnection);
}
