#pragma once

#include "BaseRequest.h"
#include "Signature.h"

#include <QByteArray>
#include <optional>

class QIODevice;
class THttpClientRequest;

// What a failure callback receives; every failure is reported as hEUnKnown.
enum class THttpError { hEUnKnown, hEConnectionTimeout, hEIdException };

enum class THttpMethod { HmPOST, HmGET, HmDelete, HmPut, HmHeader };

// One HTTP request whose whole reply arrives as text: signed as its SignatureMode says, sent by
// the libcurl transport, then exactly one of the success or failure callbacks (none after a
// cancel). Only status 200 succeeds. A failure is logged as "HttpRequest error. URL = ... info =
// ..." with secret query values masked.
class THttpRequest : public TBaseRequest {
public:
    using TOnLoadSuccess = std::function<void(const QString& webSource)>;
    using TOnLoadFailed = std::function<void(THttpError error)>;

    static std::shared_ptr<THttpRequest> Create(const QString& url = {});
    explicit THttpRequest(const QString& url);
    ~THttpRequest() override;

    THttpMethod Method() const { return FMethod; }
    void SetMethod(THttpMethod method) { FMethod = method; }
    TSignatureMode SignatureMode() const { return FSignatureMode; }
    void SetSignatureMode(TSignatureMode mode) { FSignatureMode = mode; }
    TBodyType BodyType() const { return FBodyType; }
    void SetBodyType(TBodyType bodyType) { FBodyType = bodyType; }
    TBodyType GetBodyType() const override { return FBodyType; }
    bool HandleRedirect() const { return FHandleRedirect; }
    void SetHandleRedirect(bool follow) { FHandleRedirect = follow; }
    const QString& UserAgent() const { return FUserAgent; }
    void SetUserAgent(const QString& userAgent) { FUserAgent = userAgent; }
    // The reply headers of a HEAD request.
    const TParamHeaders& ResponseHeader() const { return FResponseHeader; }

    // Events first, then callables, each only when set.
    void SetOnLoadSuccess(TOnLoadSuccess event);
    void SetOnLoadFailed(TOnLoadFailed event);
    void SetSuccessProc(TOnLoadSuccess proc);
    void SetFailProc(TOnLoadFailed proc);

    // The raw body: a copy of the whole device from position 0.
    void SetStream(QIODevice& stream);

protected:
    void DoExecute() override;
    void DoCancel() override;

private:
    void SignParameters();
    void CreateClientRequest();
    void FreeClientRequest();
    QString Transfer();
    void VerifyResponse(const QString& reply) const;
    void DispatchSuccess(const QString& reply);
    void DispatchError(THttpError error);

    std::mutex FTransportLock;
    std::unique_ptr<THttpClientRequest> FRequest;
    THttpMethod FMethod = THttpMethod::HmGET;
    TOnLoadFailed FOnLoadFailed;
    TOnLoadSuccess FOnLoadSuccess;
    std::optional<QByteArray> FStream;
    TOnLoadSuccess FSuccessProc;
    TOnLoadFailed FFailProc;
    TSignatureMode FSignatureMode = TSignatureMode::smNone;
    TParamHeaders FResponseHeader;
    TBodyType FBodyType = TBodyType::btFormData;
    bool FHandleRedirect = false;
    QString FUserAgent;
};

// The address for the log: the values of query parameters whose names suggest a secret (token,
// password, secret, ...) are replaced by "***".
QString LogSafeURL(const QString& url);
