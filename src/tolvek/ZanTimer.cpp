/*
 * Builds self-deleting one-shot timers parented to the application object. Fire stops the timer
 * and schedules its deletion before running the procedure. A delay of 0 skips the timer
 * altogether.
 */
#include "ZanTimer.h"

#include <QCoreApplication>

TZanTimer::TZanTimer(int delay, std::function<void()> proc, QObject* notifyOwner)
    : QTimer(QCoreApplication::instance()), FTimerProc(std::move(proc)) {
    setSingleShot(true);
    setInterval(delay);
    connect(this, &QTimer::timeout, this, &TZanTimer::Fire);
    if (notifyOwner)
        connect(notifyOwner, &QObject::destroyed, this, [this] {
            stop();
            deleteLater();
        });
}

void TZanTimer::Fire() {
    stop();
    deleteLater();
    if (FTimerProc) FTimerProc();
}

void CallByTimeOut(int delay, std::function<void()> proc, QObject* watched) {
    if (delay == 0) {
        if (proc) proc();
        return;
    }
    (new TZanTimer(delay, std::move(proc), watched))->start();
}
