#pragma once

#include "ProxyParams.h"

#include <QString>
#include <mutex>
#include <optional>

// Process-wide settings of the request library: the proxy every transport uses unless it has its
// own, and the names of the signature and nonce parameters. Safe to read from any thread.
class THttpRequestSetting {
public:
    // Empty when no proxy is set.
    std::optional<TProxyParams> ProxyParams() const;
    // Stores a copy only when a proxy is given and its type is not PtNone; otherwise clears it.
    void SetProxyParams(const std::optional<TProxyParams>& params);

    // The name of the parameter that carries the signature ("sign").
    QString SignatureKey() const;
    void SetSignatureKey(const QString& name);
    // The name of the nonce parameter ("nonceStr").
    QString SignatureNonceStr() const;
    void SetSignatureNonceStr(const QString& name);

private:
    mutable std::mutex FLock;
    std::optional<TProxyParams> FProxyParams;
    QString FSignatureKey = QStringLiteral("sign");
    QString FSignatureNonceStr = QStringLiteral("nonceStr");
};

// The process-wide instance, created on first use.
THttpRequestSetting& HttpRequestSetting();
