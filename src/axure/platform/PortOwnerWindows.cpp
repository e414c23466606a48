/*
 * Answers the same two questions on Windows by running PowerShell and reading its text output:
 * netstat's LISTENING row for the port gives the process id, and Get-Process gives the process's
 * main window title.
 */
#include "PortOwner.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// Runs a PowerShell command hidden and returns its output lines.
QStringList PowerShellLines(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("powershell"),
                  {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), command});
    // When powershell cannot start or takes longer than 10 seconds, the caller gets no lines.
    if (!process.waitForFinished(10000)) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .split(QRegularExpression(QStringLiteral("\r?\n")));
}

} // namespace

namespace PortOwner {

std::optional<qint64> ListeningProcess(quint16 port) {
    const QStringList lines =
        PowerShellLines(QStringLiteral("netstat -ano -p tcp | findstr %1 | findstr LISTENING").arg(port));
    const QRegularExpression listening(QStringLiteral("LISTENING +\\d+"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression digits(QStringLiteral("\\d+"));
    for (const QString& line : lines) {
        const auto match = listening.match(line);
        // For a line ending "LISTENING       4312", the match is "LISTENING       4312" and the
        // digits pattern picks 4312.
        if (match.hasMatch()) return digits.match(match.captured()).captured().toLongLong();
    }
    return std::nullopt;
}

QStringList WindowTitles(qint64 pid) {
    // The lines come back as PowerShell prints them, the table's header and blank lines included.
    return PowerShellLines(
        QStringLiteral("get-process -Id %1 | select-object -property mainwindowtitle").arg(pid));
}

} // namespace PortOwner
