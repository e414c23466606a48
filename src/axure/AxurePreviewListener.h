#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// Watches whether the Axure preview still answers at URL: one probe at Start, then one probe each
// interval after the previous one ended, while enabled. Every probe reports its state.
class TAxurePreviewListener : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 3000;

    using TStateProc = std::function<void(bool answered)>;

    explicit TAxurePreviewListener(QObject* owner = nullptr, int interval = DefaultInterval);

    const QString& URL() const { return FURL; }
    void SetURL(const QString& url) { FURL = url; }
    bool Enable() const;
    // Switches the timer on or off at once. A probe that ends switches it on again unless stopped.
    void SetEnable(bool enable);
    bool IsPreviewState() const { return FIsPreviewState; }
    void SetOnAxurePreviewState(TStateProc handler) { FOnAxurePreviewState = std::move(handler); }

    // Probes at once on a background thread. Throws ETolvekError after Stop.
    void Start();
    // Stops for good: the timer is off and a probe still running touches nothing when it ends.
    void Stop();

private:
    void StartProbe();

    QTimer* FTimer;
    QString FURL;
    bool FIsPreviewState = false;
    bool FStopped = false;
    TStateProc FOnAxurePreviewState;
};
