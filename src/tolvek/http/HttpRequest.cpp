/*
 * Runs one HTTP request on a worker thread. DoExecute signs the parameters, builds a libcurl
 * transport from the request and sends it by method. It then checks the reply's signature and
 * dispatches either success or failure. The transport sits in FRequest only while the transfer
 * runs, and FTransportLock guards it so DoCancel on another thread can flag it. LogSafeURL masks
 * secret query values before the error is logged.
 */
#include "HttpRequest.h"

#include "HttpClientRequest.h"
#include "HttpRequestSetting.h"
#include "tolvek/Logger.h"
#include "tolvek/SystemUtils.h"

#include <QIODevice>

std::shared_ptr<THttpRequest> THttpRequest::Create(const QString& url) {
    return std::make_shared<THttpRequest>(url);
}

THttpRequest::THttpRequest(const QString& url) : TBaseRequest(url) {}

THttpRequest::~THttpRequest() = default;

void THttpRequest::SetOnLoadSuccess(TOnLoadSuccess event) {
    std::lock_guard lock(DeliveryLock());
    FOnLoadSuccess = std::move(event);
}

void THttpRequest::SetOnLoadFailed(TOnLoadFailed event) {
    std::lock_guard lock(DeliveryLock());
    FOnLoadFailed = std::move(event);
}

void THttpRequest::SetSuccessProc(TOnLoadSuccess proc) {
    std::lock_guard lock(DeliveryLock());
    FSuccessProc = std::move(proc);
}

void THttpRequest::SetFailProc(TOnLoadFailed proc) {
    std::lock_guard lock(DeliveryLock());
    FFailProc = std::move(proc);
}

void THttpRequest::SetStream(QIODevice& stream) {
    constexpr qint64 Chunk = 1024 * 1024;
    FStream.emplace();
    stream.seek(0);
    // Reads 1 MiB at a time until a read comes back empty. An empty device still leaves a present
    // but empty body, which Post and Put send instead of falling back to the form text.
    for (QByteArray part; !(part = stream.read(Chunk)).isEmpty();)
        FStream->append(part);
}

void THttpRequest::DoExecute() {
    SetWorking(true);
    QString reply;
    bool failed = false;
    try {
        SignParameters();
        CreateClientRequest();
        if (!IsCancel()) {
            reply = Transfer();
            VerifyResponse(reply);
        }
        FreeClientRequest();
    } catch (const std::exception& error) {
        failed = true;
        TLogger::GetInstance().Error(QStringLiteral("HttpRequest error. URL = ") + LogSafeURL(URL()) +
                                     QStringLiteral(" info = ") + QString::fromUtf8(error.what()));
        FreeClientRequest();
        // Every exception from signing, transfer or verification ends here, including the
        // transport's non-200 status error. The transport is freed before any failure callback
        // runs.
        DispatchError(THttpError::hEUnKnown);
    }
    SetWorking(false);
    if (!failed && !IsCancel()) DispatchSuccess(reply);
}

void THttpRequest::SignParameters() {
    if (FSignatureMode == TSignatureMode::smNone) return;
    // A HEAD request has no parameters to sign, so asking to sign one is treated as an error.
    if (FMethod == THttpMethod::HmHeader) RaiseUnknownError();
    const TSignature signature;
    const QString nonceName = HttpRequestSetting().SignatureNonceStr();
    const QString signName = HttpRequestSetting().SignatureKey();
    const QString nonce = TSignature::BuildRandcode();
    if (FMethod == THttpMethod::HmPOST) {
        FFormHeader.AddFormHeader(nonceName, nonce, TFormHeaderType::FhText);
        // The nonce is added before signing so the signature covers it. Any earlier signature
        // entry is removed so it is not signed into the new one.
        FFormHeader.RemoveByName(signName);
        FFormHeader.AddFormHeader(signName, signature.SignatureURI(FFormHeader), TFormHeaderType::FhText);
    } else {
        FParameter.Add(nonceName, nonce);
        FParameter.RemoveByName(signName);
        FParameter.Add(signName, signature.SignatureURI(FParameter));
    }
}

void THttpRequest::CreateClientRequest() {
    auto transport = NewClientRequest(TServiceWorkMode::wmRead, ConnectTimeout(), ReadTimeout(),
                                      HttpRequestSetting().ProxyParams());
    transport->SetHandleRedirect(FHandleRedirect);
    transport->SetUserAgent(FUserAgent);
    transport->MakeRequest(*this);
    // The lock covers only installing the transport, so the slow setup above never blocks
    // DoCancel.
    std::lock_guard lock(FTransportLock);
    // A cancel that came first finds no transport to stop; the flag passes it on.
    transport->SetCancel(IsCancel());
    FRequest = std::move(transport);
}

void THttpRequest::FreeClientRequest() {
    // Declared before the guard, so it is destroyed after the unlock. The transport is torn down
    // without holding the lock that DoCancel waits on.
    std::unique_ptr<THttpClientRequest> transport;
    std::lock_guard lock(FTransportLock);
    transport = std::move(FRequest);
}

QString THttpRequest::Transfer() {
    THttpClientRequest& transport = *FRequest;
    // A body set by SetStream takes precedence, even when empty. Null lets the transport fall back
    // to the form data.
    const QByteArray* body = FStream ? &*FStream : nullptr;
    switch (FMethod) {
    case THttpMethod::HmPOST:
        return transport.Post(body);
    case THttpMethod::HmGET:
        return transport.Get();
    case THttpMethod::HmDelete:
        return transport.Delete();
    case THttpMethod::HmPut:
        return transport.Put(body);
    case THttpMethod::HmHeader:
        transport.Header();
        // HEAD returns no body, so only the reply headers are kept, for ResponseHeader.
        FResponseHeader.Assign(transport.ResponseHeaders());
        return {};
    }
    // Reached only for a method value outside the listed cases.
    RaiseUnknownError();
}

void THttpRequest::VerifyResponse(const QString& reply) const {
    // Only smSignParameterAndContent checks the reply text itself. Other modes accept whatever
    // reply the transport returned.
    if (FSignatureMode == TSignatureMode::smSignParameterAndContent && !TSignature().IsValidSignature(reply))
        RaiseUnknownError();
}

void THttpRequest::DoCancel() {
    {
        std::lock_guard lock(FTransportLock);
        if (FRequest) FRequest->SetCancel(true);
    }
    FOnLoadSuccess = nullptr;
    FOnLoadFailed = nullptr;
    FSuccessProc = nullptr;
    FFailProc = nullptr;
}

// Copies first: a callback may cancel the request (directly or by destroying its owner), which
// clears the callbacks while one of them runs; the callable then no longer runs either.
void THttpRequest::DispatchSuccess(const QString& reply) {
    Deliver([&] {
        const TOnLoadSuccess event = FOnLoadSuccess;
        const TOnLoadSuccess proc = FSuccessProc;
        if (event) event(reply);
        // The callable is skipped when the event has just cancelled the request.
        if (proc && !IsCancel()) proc(reply);
    });
}

void THttpRequest::DispatchError(THttpError error) {
    Deliver([&] {
        const TOnLoadFailed event = FOnLoadFailed;
        const TOnLoadFailed proc = FFailProc;
        if (event) event(error);
        if (proc && !IsCancel()) proc(error);
    });
}

QString LogSafeURL(const QString& url) {
    static const char* const SecretWords[] = {"token", "password", "passwd", "pwd", "secret", "ticket"};
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0) return url;
    QStringList pieces = url.mid(mark + 1).split(QLatin1Char('&'));
    for (QString& piece : pieces) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString name = piece.left(equals).toLower();
        // Names match case-insensitively by substring, so "a?Access_Token=x&b=2" becomes
        // "a?Access_Token=***&b=2". A piece with no '=' or an empty name is left unchanged.
        if (equals > 0 && std::any_of(std::begin(SecretWords), std::end(SecretWords),
                                      [&](const char* word) { return name.contains(QLatin1String(word)); }))
            piece = piece.left(equals + 1) + QStringLiteral("***");
    }
    return url.left(mark + 1) + pieces.join(QLatin1Char('&'));
}
