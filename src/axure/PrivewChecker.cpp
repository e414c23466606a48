#include "PrivewChecker.h"

#include "ProbeThreads.h"
#include "URLContent.h"
#include "axure/platform/PortOwner.h"
#include "language/LanguageTypes.h"
#include "tolvek/InterfaceThread.h"
#include "tolvek/Regex.h"

#include <QBuffer>
#include <QPointer>
#include <optional>

namespace {

// The numbered name of a preview whose file name is unknown ("Port(32767)").
TPreviewInfo WithDefaultName(TPreviewInfo info) {
    info.FilaName =
        QString(ZanMessage(TZanMessageID::msgPreviewPort)).replace("%d", QString::number(info.Port));
    info.IsDefaultName = true;
    return info;
}

// The display name from the owner's window titles: the text before " - Axure RP" of the first title
// that mentions Axure. No such title: no decision (null).
std::optional<TPreviewInfo> NameFromWindowTitles(TPreviewInfo info, qint64 pid) {
    QStringList titles;
    try {
        titles = PortOwner::WindowTitles(pid);
    } catch (const std::exception&) {
        return WithDefaultName(info);
    }
    for (const QString& title : titles) {
        if (!title.contains(QLatin1String("Axure"))) continue;
        const qsizetype separator = title.indexOf(QLatin1String(" - Axure RP"));
        if (separator <= 0) return WithDefaultName(info);
        info.FilaName = title.left(separator);
        return info;
    }
    return std::nullopt;
}

// The whole probe of one candidate; returns the record to report (the candidate unchanged for a failed
// check). A candidate that reaches no decision counts as a failed check, so every pass completes.
TPreviewInfo Probe(const TPreviewInfo& candidate) {
    QBuffer startPage;
    startPage.open(QIODevice::WriteOnly);
    try {
        GetURLContent(QStringLiteral("%1:%2/start.html").arg(candidate.URL).arg(candidate.Port), startPage);
    } catch (const std::exception&) {
        return candidate;
    }
    const TRegex fileNamePattern(QStringLiteral("(?<={ fileName : ').*?(?='})"),
                                 TRegex::CaseInsensitive | TRegex::DotMatchesAll);
    const QString fileName = fileNamePattern.FirstMatch(QString::fromUtf8(startPage.data()));
    TPreviewInfo info = candidate;
    if (!fileName.isNull()) {
        info.FilaName = fileName;
        return info;
    }
    // The port answers without naming the file: ask the owning process's window.
    std::optional<qint64> pid;
    try {
        pid = PortOwner::ListeningProcess(static_cast<quint16>(info.Port));
    } catch (const std::exception&) {
        return WithDefaultName(info);
    }
    if (!pid) return candidate;
    info.PID = QString::number(*pid);
    return NameFromWindowTitles(info, *pid).value_or(candidate);
}

} // namespace

TPrivewChecker::TPrivewChecker(QObject* owner) : QObject(owner) {}

void TPrivewChecker::Check() {
    StartProbeThread([checker = QPointer<TPrivewChecker>(this), candidate = FInfo] {
        const TPreviewInfo report = Probe(candidate);
        RunOnInterfaceThread([&] {
            if (!checker) return; // released meanwhile: its pass is over
            checker->FInfo = report;
            // A copy: the handler may start a new pass, which releases this checker.
            const TCheckedProc handler = checker->FOnChecked;
            if (handler) handler(report);
        });
    });
}
