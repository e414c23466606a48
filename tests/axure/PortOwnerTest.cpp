/*
 * Tests PortOwner against real sockets and a real X display. ListeningProcess must name this
 * process for a loopback port it listens on, and no process for a port it only bound. WindowTitles
 * must return only the titles of windows whose _NET_WM_PID matches. It is checked once with
 * _NET_CLIENT_LIST present and once after that property is deleted from the root window.
 */
#include "axure/platform/PortOwner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

// A TCP socket on 127.0.0.1 with a free port, listening or only bound.
class TLoopbackSocket {
public:
    // The address is zero-initialised, so port 0 lets the kernel choose a free port, and
    // getsockname reads back the one it chose.
    explicit TLoopbackSocket(bool listen) : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(FFd, reinterpret_cast<sockaddr*>(&address), size);
        // Only a socket that calls listen is in the listening state; the other stays merely bound.
        if (listen) ::listen(FFd, 1);
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~TLoopbackSocket() { ::close(FFd); }
    quint16 Port() const { return FPort; }

private:
    int FFd;
    quint16 FPort = 0;
};

} // namespace

TEST(PortOwner, FindsTheProcessListeningOnALoopbackPort) {
    TLoopbackSocket listening(true);
    EXPECT_EQ(PortOwner::ListeningProcess(listening.Port()), ::getpid());

    TLoopbackSocket boundOnly(false);
    EXPECT_EQ(PortOwner::ListeningProcess(boundOnly.Port()), std::nullopt);
}

TEST(PortOwner, WindowTitlesOfAProcessComeFromTheDisplaysClientList) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run is missing)";
    // Play the window manager first: two windows, one of ours and one of another process, in the client list.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    xcb_ewmh_connection_t ewmh;
    ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const struct {
        uint32_t Pid;
        const char* Title;
    } windows[] = {{static_cast<uint32_t>(::getpid()), "Shop - Axure RP 9"}, {1, "Other - Axure RP 10"}};
    xcb_window_t ids[2];
    for (int i = 0; i < 2; ++i) {
        ids[i] = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, ids[i], screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_ewmh_set_wm_pid(&ewmh, ids[i], windows[i].Pid);
        xcb_ewmh_set_wm_name(&ewmh, ids[i], strlen(windows[i].Title), windows[i].Title);
    }
    // The client list goes on screen 0's root window and names both windows.
    xcb_ewmh_set_client_list(&ewmh, 0, 2, ids);
    // Waiting for a reply makes the server process every earlier request first, so PortOwner's own
    // connection sees the new properties. The reply is only freed.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // round trip

    EXPECT_EQ(PortOwner::WindowTitles(::getpid()), QStringList{"Shop - Axure RP 9"});
    // A pid that owns no window gives an empty list.
    EXPECT_TRUE(PortOwner::WindowTitles(999999).isEmpty());

    // Without a window manager there is no client list: the root window's children are searched.
    xcb_delete_property(connection, screen->root, ewmh._NET_CLIENT_LIST);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    EXPECT_EQ(PortOwner::WindowTitles(::getpid()), QStringList{"Shop - Axure RP 9"});

    // The EWMH atoms are released before the connection they were read from is closed.
    xcb_ewmh_connection_wipe(&ewmh);
    xcb_disconnect(connection);
}
