#pragma once

#include <QString>

enum class TProxyType { PtNone, PtHttpProxy, PtSocksProxy };

// Proxy settings of a transport: an HTTP or SOCKS 5 proxy with optional credentials.
struct TProxyParams {
    TProxyType ProxyType = TProxyType::PtNone;
    QString IpAddress;
    int Port = 0;
    QString UserName;
    QString Password;

    void Assign(const TProxyParams& other) { *this = other; }
};
