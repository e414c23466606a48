/*
 * Answers the two port-owner questions on Linux from /proc and the X server. ListeningProcess
 * first finds the socket inode of the port's listening row in /proc/net/tcp, then tcp6, and then
 * scans the fd links of every numeric /proc entry for "socket:[inode]"; the first process found
 * wins. WindowTitles connects to X only when DISPLAY is set. It takes the top-level windows (the
 * window manager's client list, else the root's children) and keeps the names of those whose
 * _NET_WM_PID equals the pid.
 */
#include "PortOwner.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

// The socket inode of the listening entry for the port in /proc/net/tcp or tcp6.
std::optional<QByteArray> ListeningInode(quint16 port) {
    // The local address column ends in the port as four uppercase hex digits, so port 8080 becomes
    // "1F90" and is matched as the suffix ":1F90".
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The first line of each table holds column titles, not a socket.
        file.readLine(); // column titles
        while (!file.atEnd()) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // Short or malformed lines are skipped so that fields[9], the inode, always exists.
            if (fields.size() < 10) continue;
            const QByteArray& local = fields[1];
            // State 0A is the kernel's LISTEN state; the first matching row, in tcp before tcp6,
            // decides.
            if (fields[3] == "0A" && local.endsWith(':' + portHex)) return fields[9];
        }
    }
    return std::nullopt;
}

// The process that holds the socket inode among its open files.
std::optional<qint64> ProcessHoldingSocket(const QByteArray& inode) {
    const QString target = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    // A process whose fd folder cannot be read lists no entries and is simply passed over.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool isPid = false;
        const qint64 pid = pidText.toLongLong(&isPid);
        if (!isPid) continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // The fd entries are links to sockets and other non-files, so they are listed with the
        // System filter rather than Files.
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char link[64];
            const ssize_t size =
                ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
            if (size > 0 && QLatin1String(link, size) == target) return pid;
        }
    }
    return std::nullopt;
}

// An EWMH connection to the X display named by DISPLAY, released with the object.
class TEwmh {
public:
    TEwmh() {
        FConnection = xcb_connect(nullptr, nullptr);
        // On a failed connection FReady stays false, so TitlesOf returns nothing; the destructor
        // still disconnects.
        if (xcb_connection_has_error(FConnection)) return;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(FConnection, &FEwmh);
        FReady = cookies && xcb_ewmh_init_atoms_replies(&FEwmh, cookies, nullptr);
    }
    ~TEwmh() {
        if (FReady) xcb_ewmh_connection_wipe(&FEwmh);
        xcb_disconnect(FConnection);
    }
    TEwmh(const TEwmh&) = delete;
    TEwmh& operator=(const TEwmh&) = delete;

    QStringList TitlesOf(qint64 pid) {
        QStringList titles;
        if (!FReady) return titles;
        for (const xcb_window_t window : TopLevelWindows()) {
            uint32_t windowPid = 0;
            // Windows that report no _NET_WM_PID, or another process's, are skipped.
            if (!xcb_ewmh_get_wm_pid_reply(&FEwmh, xcb_ewmh_get_wm_pid(&FEwmh, window), &windowPid,
                                           nullptr) ||
                windowPid != pid)
                continue;
            xcb_ewmh_get_utf8_strings_reply_t name;
            if (xcb_ewmh_get_wm_name_reply(&FEwmh, xcb_ewmh_get_wm_name(&FEwmh, window), &name, nullptr)) {
                // One title per matching window; the reply is wiped only after its bytes are
                // copied into the QString.
                titles << QString::fromUtf8(name.strings, name.strings_len);
                xcb_ewmh_get_utf8_strings_reply_wipe(&name);
            }
        }
        return titles;
    }

private:
    // The window manager's client list; without a window manager, the root window's children.
    std::vector<xcb_window_t> TopLevelWindows() {
        std::vector<xcb_window_t> windows;
        xcb_ewmh_get_windows_reply_t clients;
        // The client list is asked of screen 0 only.
        if (xcb_ewmh_get_client_list_reply(&FEwmh, xcb_ewmh_get_client_list(&FEwmh, 0), &clients, nullptr)) {
            windows.assign(clients.windows, clients.windows + clients.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&clients);
            return windows;
        }
        // Falls back to the children of screen 0's root, which can include windows that are not
        // application windows.
        const xcb_window_t root = FEwmh.screens[0]->root;
        if (xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.assign(children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
        return windows;
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_ewmh_connection_t FEwmh{};
    bool FReady = false;
};

} // namespace

namespace PortOwner {

std::optional<qint64> ListeningProcess(quint16 port) {
    const auto inode = ListeningInode(port);
    // A row whose inode is "0" has no socket entry to find among the processes' fd links, so no
    // search is made.
    if (!inode || *inode == "0") return std::nullopt;
    return ProcessHoldingSocket(*inode);
}

QStringList WindowTitles(qint64 pid) {
    // Without DISPLAY no connection is attempted; the temporary TEwmh closes its connection when
    // this call returns.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return {};
    return TEwmh().TitlesOf(pid);
}

} // namespace PortOwner
