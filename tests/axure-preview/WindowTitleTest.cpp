/*
 * Checks that the preview tool, given --window-title, owns a top-level X window carrying that
 * exact title. WindowTitleOf opens its own XCB connection and walks the root window's direct
 * children. It returns the EWMH name of the first child whose _NET_WM_PID matches the process id.
 * The test polls it, since the window may not exist yet when the port is printed.
 */
#include "PreviewTestSupport.h"
#include "PrototypeGenerator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

// The _NET_WM_NAME of the top-level window whose _NET_WM_PID is pid, or "" when there is none.
std::string WindowTitleOf(std::uint32_t pid) {
    // A null display name makes XCB use the DISPLAY variable, which xvfb-run sets.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::string title;
    xcb_ewmh_connection_t ewmh;
    if (!xcb_connection_has_error(connection) &&
        xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            // The loop stops at the first match, so among windows of one process the earliest
            // child wins.
            for (int i = 0; i < xcb_query_tree_children_length(tree) && title.empty(); ++i) {
                std::uint32_t owner = 0;
                xcb_ewmh_get_utf8_strings_reply_t name;
                if (xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, children[i]), &owner,
                                              nullptr) &&
                    owner == pid &&
                    xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, children[i]), &name,
                                               nullptr)) {
                    // The length comes from the reply, not from a terminator.
                    title.assign(name.strings, name.strings_len);
                    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
                }
            }
            // The query_tree reply is allocated by XCB and freed by the caller.
            free(tree);
        }
        xcb_ewmh_connection_wipe(&ewmh);
    }
    // xcb_connect returns a connection object even on failure, so it is disconnected on every
    // path.
    xcb_disconnect(connection);
    return title;
}

// Run under xvfb-run: the preview's process carries a window titled as Axure RP's main window.
TEST(AxurePreviewTool, CarriesAWindowTitle) {
    QTemporaryDir dir;
    TGeneratorOptions options;
    options.Pages = 2;
    TPrototypeGenerator::Generate((dir.path() + "/proto").toStdString(), options);
    const QString title = QString::fromUtf8("购物 Shop - Axure RP 9");
    QProcess preview;
    preview.start(AXURE_PREVIEW_PATH,
                  {"--dir", dir.path() + "/proto", "--no-file-name", "--port", "0", "--window-title", title});
    ASSERT_TRUE(preview.waitForReadyRead(20000)) << preview.readAllStandardError().toStdString();
    const int port = QString::fromUtf8(preview.readLine()).trimmed().toInt();
    // With --no-file-name, start.html is served without the fileName fragment.
    EXPECT_FALSE(FetchPath(port, "/start.html").Body.contains("fileName"));

    std::string found;
    // Up to 100 tries 50 ms apart, about 5 s in all.
    for (int attempt = 0; attempt < 100 && found.empty(); ++attempt, QThread::msleep(50))
        found = WindowTitleOf(static_cast<std::uint32_t>(preview.processId()));
    EXPECT_EQ(QString::fromStdString(found), title);
    preview.terminate();
    EXPECT_TRUE(preview.waitForFinished(20000));
    EXPECT_EQ(preview.exitCode(), 0);
}

} // namespace
