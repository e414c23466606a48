/*
 * Probes the preview URL on a background thread and delivers each result on the interface thread.
 * The timer is stopped when it fires and restarted only after that probe's result arrives, so each
 * interval counts from the end of the previous probe.
 */
#include "AxurePreviewListener.h"

#include "ProbeThreads.h"
#include "URLContent.h"
#include "tolvek/Errors.h"
#include "tolvek/InterfaceThread.h"

#include <QPointer>
#include <QTimer>

TAxurePreviewListener::TAxurePreviewListener(QObject* owner, int interval)
    : QObject(owner), FTimer(new QTimer(this)) {
    FTimer->setInterval(interval);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FTimer->stop();
        StartProbe();
    });
}

bool TAxurePreviewListener::Enable() const {
    return FTimer->isActive();
}

void TAxurePreviewListener::SetEnable(bool enable) {
    if (enable)
        FTimer->start();
    else
        FTimer->stop();
}

void TAxurePreviewListener::Start() {
    if (FStopped) throw ETolvekError(QStringLiteral("UnKnown Error."));
    StartProbe();
}

void TAxurePreviewListener::Stop() {
    FTimer->stop();
    FStopped = true;
}

void TAxurePreviewListener::StartProbe() {
    // Captures a QPointer and a copy of the URL, not this, so a listener destroyed mid-probe shows
    // up as null, and a URL change affects only later probes.
    StartProbeThread([listener = QPointer<TAxurePreviewListener>(this), url = FURL] {
        const bool state = URLAnswers(url);
        RunOnInterfaceThread([&] {
            if (!listener || listener->FStopped) return;
            listener->FIsPreviewState = state;
            // A copy: the handler may stop or release the listener.
            const TStateProc handler = listener->FOnAxurePreviewState;
            if (handler) handler(state);
            if (listener && !listener->FStopped) listener->FTimer->start();
        });
    });
}
