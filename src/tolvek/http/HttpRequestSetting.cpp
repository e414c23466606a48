/*
 * Holds the process-wide proxy and the signature parameter names behind one mutex. Each getter
 * returns a copy taken under the lock, so transfer threads never read a half-written value.
 * HttpRequestSetting returns one function-local static, built on first call.
 */
#include "HttpRequestSetting.h"

std::optional<TProxyParams> THttpRequestSetting::ProxyParams() const {
    std::lock_guard lock(FLock);
    return FProxyParams;
}

void THttpRequestSetting::SetProxyParams(const std::optional<TProxyParams>& params) {
    std::lock_guard lock(FLock);
    // A proxy of type PtNone is stored as no proxy.
    if (params && params->ProxyType != TProxyType::PtNone)
        FProxyParams = params;
    else
        FProxyParams.reset();
}

QString THttpRequestSetting::SignatureKey() const {
    std::lock_guard lock(FLock);
    return FSignatureKey;
}

void THttpRequestSetting::SetSignatureKey(const QString& name) {
    std::lock_guard lock(FLock);
    FSignatureKey = name;
}

QString THttpRequestSetting::SignatureNonceStr() const {
    std::lock_guard lock(FLock);
    return FSignatureNonceStr;
}

void THttpRequestSetting::SetSignatureNonceStr(const QString& name) {
    std::lock_guard lock(FLock);
    FSignatureNonceStr = name;
}

THttpRequestSetting& HttpRequestSetting() {
    static THttpRequestSetting instance;
    return instance;
}
