/*
 * Performs one HTTP request per call through libcurl. MakeRequest copies the URL, headers and form
 * fields of an IRequest into the transport. Get, Header, Post, Put and Delete then each run
 * Perform, which builds a fresh easy handle, applies time-outs, TLS checks, proxy and headers, and
 * streams the reply into memory or a device through TTransfer's callbacks before returning the
 * body as text. A cancel flag, checked before the transfer and inside the callbacks, aborts it.
 * Any failure, and any status other than 200, ends in an exception.
 */
#include "HttpClientRequest.h"

#include "tolvek/Errors.h"

#include <QFileInfo>
#include <QIODevice>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <curl/curl.h>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

const char* const FixedUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/43.0.2357.130 Safari/537.36";

// With call_once, if the global init throws, the flag stays unset and the next transfer tries
// again.
void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw ETolvekError(QStringLiteral("The network library could not start. Restart the program."));
    });
}

// Adds the certificates of the extra CA bundle to the ones libcurl trusts already.
CURLcode AddExtraCertificates(CURL*, void* sslContext, void* bundlePath) {
    // The context is the OpenSSL one that libcurl passes in, so this needs libcurl built on
    // OpenSSL. The store gains the bundle's certificates on top of the default ones.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // X509_STORE_load_file returns 1 on success; any other result makes the handshake fail with a
    // bad CA file error.
    return X509_STORE_load_file(store, static_cast<const char*>(bundlePath)) == 1 ? CURLE_OK
                                                                                  : CURLE_SSL_CACERT_BADFILE;
}

QString CharsetOf(const QByteArray& contentType) {
    // Example: "text/html; Charset="ISO-8859-1"" yields ISO-8859-1. The name matches in any case,
    // while the value keeps its case and loses its quotes.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset="))
            return QString::fromLatin1(item.mid(8)).remove(QLatin1Char('"')).trimmed();
    }
    return {};
}

// The reply body as text, in the charset the reply declares (UTF-8 when it declares none or one
// that is not known here).
QString DecodeBody(const QByteArray& body, const QString& contentType) {
    const QString charset = CharsetOf(contentType.toLatin1());
    if (!charset.isEmpty()) {
        // An unknown charset gives an invalid decoder, and the body falls back to UTF-8.
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

bool SameName(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

template <typename T> void SetOption(CURL* curl, CURLoption option, T value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    // Any refused option ends the transfer with an exception before curl_easy_perform runs.
    if (code != CURLE_OK)
        throw ETolvekError(QStringLiteral("The network library refused an option (%1). Update libcurl.")
                               .arg(QString::fromUtf8(curl_easy_strerror(code))));
}

} // namespace

// The state of one libcurl transfer, seen by its callbacks.
struct THttpClientRequest::TTransfer {
    THttpClientRequest* Owner = nullptr;
    QByteArray Body;
    QIODevice* Sink = nullptr;
    bool SinkFailed = false;
    QList<std::pair<QString, QString>> Headers;
    // Starts below any real count, so the first positive amount is reported.
    curl_off_t LastDone = -1;

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TTransfer*>(user);
        const size_t bytes = size * count;
        // Returning fewer bytes than given makes libcurl stop the transfer with a write error.
        // Perform then reports either the cancel or the sink failure.
        if (self->Owner->FIsCancel) return 0;
        // Without a sink, the body is collected in memory for Perform to decode.
        if (self->Sink == nullptr) {
            self->Body.append(data, static_cast<qsizetype>(bytes));
        } else if (self->Sink->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
            self->SinkFailed = true;
            return 0;
        }
        return bytes;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TTransfer*>(user);
        const size_t bytes = size * count;
        const QString line = QString::fromLatin1(data, static_cast<qsizetype>(bytes)).trimmed();
        if (line.startsWith(QLatin1String("HTTP/"))) {
            self->Headers.clear(); // a new reply (after a redirect or an interim status)
        } else if (const qsizetype colon = line.indexOf(QLatin1Char(':')); colon > 0) {
            self->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return bytes;
    }

    // A nonzero return makes libcurl abort the transfer. The flag is read again after the
    // callback, so a cancel made inside it takes effect at once.
    static int Progress(void* user, curl_off_t downTotal, curl_off_t downDone, curl_off_t upTotal,
                        curl_off_t upDone) {
        auto* self = static_cast<TTransfer*>(user);
        THttpClientRequest& owner = *self->Owner;
        if (owner.FIsCancel) return 1;
        // In read mode progress counts downloaded bytes, otherwise uploaded ones, so it follows
        // the direction of the data.
        const bool reading = owner.FWorkMode == TServiceWorkMode::wmRead;
        const curl_off_t done = reading ? downDone : upDone;
        const curl_off_t total = reading ? downTotal : upTotal;
        // Reports only when the byte count has moved and is positive, since libcurl calls this
        // often with nothing new.
        if (owner.FReceiveDataCallBack && done != self->LastDone && done > 0) {
            self->LastDone = done;
            owner.FReceiveDataCallBack(Percent(done, total));
        }
        return owner.FIsCancel ? 1 : 0;
    }

    QString HeaderValue(const char* name) const {
        for (const auto& [header, value] : Headers)
            if (SameName(header, name)) return value;
        return {};
    }
};

THttpClientRequest::THttpClientRequest(TServiceWorkMode workMode, std::optional<TProxyParams> proxyParams)
    : FWorkMode(workMode), FProxyParams(std::move(proxyParams)) {}

// Rounds half to even. With total 8, done 1 gives 12.5 and then 12, while done 3 gives 37.5 and
// then 38. An unknown or zero total gives 0.
int THttpClientRequest::Percent(qint64 done, qint64 total) {
    if (total <= 0) return 0;
    const qint64 scaled = done * 100;
    qint64 quotient = scaled / total;
    const qint64 twice = (scaled % total) * 2;
    if (twice > total || (twice == total && quotient % 2 != 0)) ++quotient;
    return static_cast<int>(quotient);
}

// Must run before a transfer. It resets the body, the form fields and the header lines, so nothing
// from an earlier request remains in them.
void THttpClientRequest::MakeRequest(IRequest& request) {
    FURL = request.URL();
    FBodyType = request.GetBodyType();
    FStream.reset();
    FFormData.clear();
    FHeaderLines.clear();

    const TParamHeaders& form = request.FormHeader();
    // Non-multipart body types send the fields as one URL-encoded "name=value&..." text. Only the
    // values are encoded; names go as they are.
    if (form.Count() > 0 && FBodyType != TBodyType::btFormData) {
        QStringList pairs;
        for (int i = 0; i < form.Count(); ++i)
            pairs.append(form.Pairs(i).Header + QLatin1Char('=') +
                         EncodeParamValue(form.Pairs(i).Value, TEncodeForm::FormBody));
        FStream = pairs.join(QLatin1Char('&')).toUtf8();
    } else if (form.Count() > 0) {
        for (int i = 0; i < form.Count(); ++i) {
            const TParamPair& pair = form.Pairs(i);
            const auto* field = dynamic_cast<const TFormHeaderPair*>(&pair);
            // Fields stored as plain pairs count as text, and FhStream fields are left out.
            const TFormHeaderType kind = field ? field->HeaderType : TFormHeaderType::FhText;
            if (kind != TFormHeaderType::FhStream)
                FFormData.append({pair.Header, pair.Value, kind == TFormHeaderType::FhFile});
        }
    }

    // The Content-Type is added to the caller's own header list, which the loop below then copies.
    if (FBodyType == TBodyType::btFormUrlencoded)
        request.Header().Add(QStringLiteral("Content-Type"),
                             QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    else if (FBodyType == TBodyType::btRaw)
        request.Header().Add(QStringLiteral("Content-Type"), QStringLiteral("application/json"));

    const TParamHeaders& headers = request.Header();
    bool hasContentType = false;
    for (int i = 0; i < headers.Count(); ++i) {
        const TParamPair& pair = headers.Pairs(i);
        // The user agent is set below and the accepted charset is fixed to UTF-8.
        if (SameName(pair.Header, "User-Agent") || SameName(pair.Header, "Accept-Charset")) continue;
        hasContentType = hasContentType || SameName(pair.Header, "Content-Type");
        // "Name;" is libcurl's way of sending a header with an empty value.
        FHeaderLines.append(pair.Value.isEmpty()
                                ? (pair.Header + QLatin1Char(';')).toUtf8()
                                : (pair.Header + QStringLiteral(": ") + pair.Value).toUtf8());
    }
    FHeaderLines.append("Accept-Charset: utf-8");
    // No interim "100 Continue" round trip before a body.
    FHeaderLines.append("Expect:");
    // Perform uses this to decide whether to blank libcurl's default Content-Type.
    FHasContentType = hasContentType;
}

QString THttpClientRequest::Get() {
    return Perform(TMethod::Get, TBody::None, nullptr, nullptr);
}

void THttpClientRequest::Get(QIODevice& responseStream) {
    Perform(TMethod::Get, TBody::None, nullptr, &responseStream);
}

void THttpClientRequest::Header() {
    Perform(TMethod::Head, TBody::None, nullptr, nullptr);
}

QString THttpClientRequest::Post(const QByteArray* stream) {
    if (stream != nullptr) return Perform(TMethod::Post, TBody::Given, stream, nullptr);
    // Non-multipart requests post the URL-encoded form text built by MakeRequest.
    if (FBodyType != TBodyType::btFormData) return Perform(TMethod::Post, TBody::FormText, nullptr, nullptr);
    if (FFormData.isEmpty())
        throw ETolvekError(
            QStringLiteral("Nothing to send: the request has neither a body nor form fields."));
    return Perform(TMethod::Post, TBody::Multipart, nullptr, nullptr);
}

QString THttpClientRequest::Put(const QByteArray* stream) {
    if (stream != nullptr) return Perform(TMethod::Put, TBody::Given, stream, nullptr);
    // PUT sends the form text only when MakeRequest built one; otherwise the body is empty.
    return Perform(TMethod::Put, FStream ? TBody::FormText : TBody::None, nullptr, nullptr);
}

QString THttpClientRequest::Delete() {
    return Perform(TMethod::Delete, TBody::None, nullptr, nullptr);
}

QString THttpClientRequest::Perform(TMethod method, TBody body, const QByteArray* given, QIODevice* sink) {
    InitCurl();
    // A cancel made before the transfer starts never opens a connection.
    if (FIsCancel) throw ETolvekError(QStringLiteral("The transfer was cancelled."));
    // Declared before the handle so that they outlive it.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(nullptr, &curl_slist_free_all);
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(nullptr, &curl_mime_free);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curlHandle(curl_easy_init(),
                                                                         &curl_easy_cleanup);
    CURL* curl = curlHandle.get();
    if (curl == nullptr)
        throw ETolvekError(
            QStringLiteral("The network library could not start a transfer. Restart the program."));

    TTransfer transfer;
    transfer.Owner = this;
    transfer.Sink = sink;
    // libcurl writes its detailed error message here during curl_easy_perform, so the buffer must
    // live until that call returns.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = FURL.toUtf8();
    SetOption(curl, CURLOPT_URL, url.constData());
    SetOption(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals, which is required when transfers run on threads other than
    // the main one.
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    // Both the first request and any redirect are limited to HTTP and HTTPS.
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_FOLLOWLOCATION, FHandleRedirect ? 1L : 0L);
    SetOption(curl, CURLOPT_MAXREDIRS, 10L);
    SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectTimeout));
    // The read time-out: the transfer fails when less than one byte a second moves for that long.
    SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Milliseconds become whole seconds rounded up, with a minimum of 1: 180000 gives 180, 1500
    // gives 2 and 0 gives 1.
    SetOption(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>((FReadTimeout + 999) / 1000)));
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Requires TLS 1.2 or later, with both the peer's certificate and its host name checked.
    SetOption(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caBundle = qgetenv("ZANTHERA_CA_BUNDLE");
    if (!caBundle.isEmpty()) {
        SetOption(curl, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCertificates);
        // libcurl keeps only the pointer, and caBundle lives until Perform returns, which is after
        // the transfer.
        SetOption(curl, CURLOPT_SSL_CTX_DATA, static_cast<const void*>(caBundle.constData()));
    }

    QByteArray proxy;
    const QByteArray proxyUser = FProxyParams ? FProxyParams->UserName.toUtf8() : QByteArray();
    const QByteArray proxyPassword = FProxyParams ? FProxyParams->Password.toUtf8() : QByteArray();
    if (FProxyParams && FProxyParams->ProxyType != TProxyType::PtNone) {
        // socks5h lets the proxy resolve host names; any other proxy type is reached as an HTTP
        // proxy.
        const char* scheme = FProxyParams->ProxyType == TProxyType::PtSocksProxy ? "socks5h://" : "http://";
        proxy = scheme + FProxyParams->IpAddress.toUtf8() + ':' + QByteArray::number(FProxyParams->Port);
        if (!proxyUser.isEmpty()) {
            SetOption(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            SetOption(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    // Empty: no proxy, whatever the environment's proxy variables say.
    SetOption(curl, CURLOPT_PROXY, proxy.constData());

    QList<QByteArray> lines = FHeaderLines;
    // A body carries no type unless the body type or the caller gives one (libcurl would add one);
    // a multipart form sets its own.
    if (body != TBody::Multipart && !FHasContentType) lines.append("Content-Type:");
    for (const QByteArray& line : lines) {
        // curl_slist_append returns the list head, which is the same pointer once the list is
        // non-empty. The old pointer is therefore released before reset, so reset does not free
        // the list it then holds. On failure the old list stays owned and is freed.
        curl_slist* grown = curl_slist_append(headerList.get(), line.constData());
        if (grown == nullptr) throw std::bad_alloc();
        headerList.release();
        headerList.reset(grown);
    }
    SetOption(curl, CURLOPT_HTTPHEADER, headerList.get());
    // An empty user agent on the transport falls back to the fixed one, since User-Agent headers
    // from the request were skipped.
    const QByteArray userAgent = FUserAgent.isEmpty() ? QByteArray(FixedUserAgent) : FUserAgent.toUtf8();
    SetOption(curl, CURLOPT_USERAGENT, userAgent.constData());

    switch (method) {
    case TMethod::Get:
        SetOption(curl, CURLOPT_HTTPGET, 1L);
        break;
    case TMethod::Head:
        SetOption(curl, CURLOPT_NOBODY, 1L);
        break;
    case TMethod::Post:
        SetOption(curl, CURLOPT_POST, 1L);
        break;
    case TMethod::Put:
        SetOption(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case TMethod::Delete:
        SetOption(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }

    const QByteArray empty;
    // libcurl does not copy POSTFIELDS, so each of these buffers (the caller's, the member or the
    // local empty one) must outlive curl_easy_perform.
    const QByteArray* bodyBytes = body == TBody::Given ? given : body == TBody::FormText ? &*FStream : &empty;
    if (body == TBody::Multipart) {
        form.reset(curl_mime_init(curl));
        QMimeDatabase types;
        for (const TFormPart& part : FFormData) {
            curl_mimepart* field = curl_mime_addpart(form.get());
            const QByteArray name = part.Name.toUtf8();
            curl_mime_name(field, name.constData());
            if (part.IsFile) {
                const QFileInfo file(part.Value);
                // A missing or unreadable file ends the request before any data is sent.
                if (!file.isFile() || !file.isReadable())
                    throw ETolvekError(
                        QStringLiteral("Cannot read the file %1 to upload. Check that it exists and "
                                       "can be read.")
                            .arg(part.Value));
                const QByteArray path = QFile::encodeName(file.absoluteFilePath());
                if (curl_mime_filedata(field, path.constData()) != CURLE_OK)
                    throw ETolvekError(
                        QStringLiteral("Cannot attach the file %1 to the upload.").arg(part.Value));
                const QByteArray type =
                    types.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toUtf8();
                curl_mime_type(field, type.constData());
            } else {
                const QByteArray value = part.Value.toUtf8();
                // Text fields are sent as UTF-8 with their explicit length.
                curl_mime_data(field, value.constData(), static_cast<size_t>(value.size()));
            }
        }
        SetOption(curl, CURLOPT_MIMEPOST, form.get());
    } else if (method == TMethod::Post || method == TMethod::Put) {
        // An explicit size lets the body hold NUL bytes or be empty. GET, HEAD and DELETE send no
        // body.
        SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyBytes->size()));
        SetOption(curl, CURLOPT_POSTFIELDS, bodyBytes->constData());
    }

    SetOption(curl, CURLOPT_WRITEFUNCTION, &TTransfer::Write);
    SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    SetOption(curl, CURLOPT_HEADERFUNCTION, &TTransfer::Header);
    SetOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, &TTransfer::Progress);
    SetOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        // A cancel takes precedence over libcurl's own error, since aborting from a callback also
        // shows up as a failure.
        if (FIsCancel) throw ETolvekError(QStringLiteral("The transfer was cancelled."));
        if (transfer.SinkFailed)
            throw ETolvekError(
                QStringLiteral("Cannot store the received data: %1. Free some memory or disk space "
                               "and try again.")
                    .arg(sink->errorString()));
        // The filled error buffer is more specific than the generic text for the code.
        const QString detail =
            errorText[0] != '\0' ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
        throw ETolvekError(
            QStringLiteral("%1. Check the network connection and the address, then try again.").arg(detail));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Only status 200 succeeds; any other status, including other 2xx ones, throws a server error.
    if (status != 200) throw ENetworkServerError(QStringLiteral("http response code = %1").arg(status));
    // Headers of the last reply are appended to FResponseHeaders.
    for (const auto& [name, value] : transfer.Headers)
        FResponseHeaders.Add(name, value);
    // With a sink the body went to the device, so no text is returned.
    return sink != nullptr ? QString() : DecodeBody(transfer.Body, transfer.HeaderValue("Content-Type"));
}

// Creates a transport with its time-outs set. MakeRequest still has to be called before any
// transfer.
std::unique_ptr<THttpClientRequest> NewClientRequest(TServiceWorkMode workMode, int connectTimeout,
                                                     int readTimeout,
                                                     const std::optional<TProxyParams>& proxyParams) {
    auto request = std::make_unique<THttpClientRequest>(workMode, proxyParams);
    request->SetConnectTimeout(connectTimeout);
    request->SetReadTimeout(readTimeout);
    return request;
}
