#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The two questions preview discovery asks the operating system: which process listens on a
// loopback TCP port, and what the top-level windows of a process are titled.
namespace PortOwner {

// The id of the process listening on the TCP port, if one can be found.
std::optional<qint64> ListeningProcess(quint16 port);

// The titles of the process's top-level windows, one per line; empty when there is no display or no
// window of that process.
QStringList WindowTitles(qint64 pid);

} // namespace PortOwner
