#pragma once

#include <QTimer>
#include <functional>

// A one-shot timer of the interface thread that runs its procedure once and then releases itself;
// the destruction of the watched object cancels it.
class TZanTimer : public QTimer {
    Q_OBJECT
public:
    TZanTimer(int delay, std::function<void()> proc, QObject* notifyOwner);

private:
    void Fire();

    std::function<void()> FTimerProc;
};

// Runs proc once on the interface thread after delay milliseconds. A delay of 0 runs it at once on
// the calling thread. If watched is destroyed first, proc never runs.
void CallByTimeOut(int delay, std::function<void()> proc, QObject* watched = nullptr);
