#pragma once

#include "ParamHeaders.h"
#include "ProxyParams.h"
#include "Request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// Which direction the progress figures follow: received data or sent data.
enum class TServiceWorkMode { wmRead, wmWrite };

// The transport of one request run, on libcurl: one easy handle per transfer, every option set
// explicitly. HTTPS always verifies the peer's certificate and host name and needs TLS 1.2 or
// later; the setting ZANTHERA_CA_BUNDLE names a PEM file of extra trusted certificates. A status
// other than 200 throws ENetworkServerError "http response code = N"; redirects count as such
// unless HandleRedirect is set. Setting Cancel (from any thread) aborts the transfer at its next
// chunk or progress tick.
class THttpClientRequest {
public:
    THttpClientRequest(TServiceWorkMode workMode, std::optional<TProxyParams> proxyParams);
    THttpClientRequest(const THttpClientRequest&) = delete;
    THttpClientRequest& operator=(const THttpClientRequest&) = delete;

    void SetCancel(bool cancel) { FIsCancel = cancel; }
    bool Cancel() const { return FIsCancel; }
    // Called on the transfer thread with the percentage done (0 while the total is unknown).
    void SetReceiveDataCallBack(std::function<void(int)> callback) {
        FReceiveDataCallBack = std::move(callback);
    }
    const TParamHeaders& ResponseHeaders() const { return FResponseHeaders; }
    void SetConnectTimeout(int milliseconds) { FConnectTimeout = milliseconds; }
    void SetReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }
    void SetHandleRedirect(bool follow) { FHandleRedirect = follow; }
    // Replaces the fixed user agent when not empty.
    void SetUserAgent(const QString& userAgent) { FUserAgent = userAgent; }

    // Takes the request's address, headers and body (form-body text or multipart form) and adds
    // the body type's "Content-Type" to the request's header list.
    void MakeRequest(IRequest& request);

    QString Get();
    void Get(QIODevice& responseStream);
    void Header();
    // Sends the given body, else the form-body text (body types other than btFormData), else the
    // multipart form; with none of them there is nothing to send and it throws.
    QString Post(const QByteArray* stream);
    // Sends the given body, else the form-body text, else an empty body.
    QString Put(const QByteArray* stream);
    QString Delete();

    // The percentage done * 100 / total, rounded half to even; 0 while the total is 0.
    static int Percent(qint64 done, qint64 total);

private:
    enum class TMethod { Get, Head, Post, Put, Delete };
    enum class TBody { None, Given, FormText, Multipart };
    struct TFormPart {
        QString Name;
        QString Value;
        bool IsFile;
    };
    struct TTransfer;

    // The reply body as text (empty when it went to the sink).
    QString Perform(TMethod method, TBody body, const QByteArray* given, QIODevice* sink);

    const TServiceWorkMode FWorkMode;
    const std::optional<TProxyParams> FProxyParams;
    std::atomic<bool> FIsCancel = false;
    std::function<void(int)> FReceiveDataCallBack;
    TParamHeaders FResponseHeaders;
    int FConnectTimeout = 3000;
    int FReadTimeout = 3000;
    bool FHandleRedirect = false;
    QString FUserAgent;

    QString FURL;
    TBodyType FBodyType = TBodyType::btFormData;
    QList<QByteArray> FHeaderLines;
    bool FHasContentType = false;
    std::optional<QByteArray> FStream;
    QList<TFormPart> FFormData;
};

// The transport of a request run with its time-outs; every request uses the libcurl transport, a
// SOCKS 5 proxy setting only changes the proxy it goes through.
std::unique_ptr<THttpClientRequest> NewClientRequest(TServiceWorkMode workMode, int connectTimeout,
                                                     int readTimeout,
                                                     const std::optional<TProxyParams>& proxyParams);
