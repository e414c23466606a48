/*
 * Fetches preview addresses with libcurl. The address is first normalised through libcurl's URL
 * parser. Then this thread's own easy handle performs the GET and collects the body in a byte
 * array. GetURLContent raises at once for connection-level errors, retries any other failure once
 * with a ten-second connect limit, and copies the body to the stream only after a success.
 * URLAnswers makes a single attempt and turns every error into false.
 */
#include "URLContent.h"

#include "tolvek/Errors.h"

#include <QIODevice>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

const char* const PreviewUserAgent = "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like "
                                     "Gecko) Chrome/80.0.3987.87 Safari/537.36";
// The second attempt gives up connecting after this long; the first one waits as long as libcurl does.
constexpr long SecondAttemptConnectTimeoutMs = 10000;

void InitCurl() {
    // If the start throws, call_once leaves the flag unset, so the next caller tries again instead
    // of running without the library.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw ETolvekError(QStringLiteral("The network library could not start. Restart the program."));
    });
}

// The address as libcurl's URL parser prints it again after parsing, percent-encoding what may not
// stand in it.
QByteArray NormalisedURL(const QString& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed)
        throw ETolvekError(QStringLiteral("Out of memory while reading %1. Restart the program.").arg(url));
    // CURLU_URLENCODE percent-encodes what may not stand in the address; a failure here or while
    // printing it back skips to the error below, with libcurl's reason.
    CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(), CURLU_URLENCODE);
    char* printed = nullptr;
    if (code == CURLUE_OK) code = curl_url_get(parsed.get(), CURLUPART_URL, &printed, 0);
    if (code != CURLUE_OK)
        throw ETolvekError(QStringLiteral("The preview address %1 is not valid (%2). Check the address.")
                               .arg(url, QString::fromUtf8(curl_url_strerror(code))));
    const QByteArray result(printed);
    curl_free(printed);
    return result;
}

// Errors of the connection itself: nothing answers at the address.
bool IsSocketError(CURLcode code) {
    // These codes make GetURLContent raise after one attempt; a timeout counts as one of them, so
    // a server too slow to answer is not asked twice.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        return false;
    }
}

struct TAttempt {
    CURLcode Code = CURLE_OK;
    long Status = 0;
    QByteArray Body;
    QString Error;

    bool Succeeded() const { return Code == CURLE_OK && Status >= 200 && Status < 300; }
};

size_t AppendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<QByteArray*>(body)->append(data, static_cast<qsizetype>(size * count));
    // Returning the full count tells libcurl every byte was taken; any other value would make it
    // abort the transfer.
    return size * count;
}

// Every option goes through here, so a refused one raises instead of leaving the handle half set.
template <typename T> void SetOption(CURL* curl, CURLoption option, T value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw ETolvekError(QStringLiteral("The network library refused an option (%1). Update libcurl.")
                               .arg(QString::fromUtf8(curl_easy_strerror(code))));
}

// This thread's libcurl handle. It keeps its connections open between transfers, so the many reads of
// one publication share a connection to the preview server; it is released when the thread ends.
class TConnection {
public:
    TConnection() {
        InitCurl();
        FCurl = curl_easy_init();
        if (!FCurl)
            throw ETolvekError(QStringLiteral("The network library could not start. Restart the program."));
    }
    ~TConnection() { curl_easy_cleanup(FCurl); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // One GET; connectTimeoutMs 0 waits as long as libcurl's default.
    TAttempt Get(const QByteArray& url, long connectTimeoutMs) {
        TAttempt attempt;
        char error[CURL_ERROR_SIZE] = {};
        // A reset keeps the open connections; every option of this transfer is set again below.
        curl_easy_reset(FCurl);
        SetOption(FCurl, CURLOPT_URL, url.constData());
        SetOption(FCurl, CURLOPT_HTTPGET, 1L);
        SetOption(FCurl, CURLOPT_FOLLOWLOCATION, 1L);
        SetOption(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
        SetOption(FCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        SetOption(FCurl, CURLOPT_USERAGENT, PreviewUserAgent);
        SetOption(FCurl, CURLOPT_PROXY, ""); // the preview is local: no proxy from the environment
        SetOption(FCurl, CURLOPT_NOSIGNAL, 1L);
        SetOption(FCurl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
        SetOption(FCurl, CURLOPT_WRITEFUNCTION, AppendBody);
        SetOption(FCurl, CURLOPT_WRITEDATA, &attempt.Body);
        SetOption(FCurl, CURLOPT_ERRORBUFFER, error);
        attempt.Code = curl_easy_perform(FCurl);
        curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &attempt.Status);
        // libcurl's detailed message when it wrote one, else the generic text for the code.
        attempt.Error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(attempt.Code));
        // Unhooked because the buffer lives on this frame and is gone once Get returns.
        curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, nullptr);
        return attempt;
    }

private:
    CURL* FCurl = nullptr;
};

TConnection& ThreadConnection() {
    // Made on the first call in each thread and cleaned up when that thread ends, so no two
    // threads share an easy handle, which libcurl requires.
    thread_local TConnection connection;
    return connection;
}

[[noreturn]] void RaiseFailure(const QString& url, const TAttempt& attempt) {
    // A libcurl failure raises ETolvekError with libcurl's message; a transfer that completed with
    // a non-2xx status raises ENetworkServerError with that status.
    if (attempt.Code != CURLE_OK)
        throw ETolvekError(
            QStringLiteral("Cannot read %1 from the Axure preview (%2). Check that the preview "
                           "is still open in Axure RP.")
                .arg(url, attempt.Error));
    throw ENetworkServerError(
        QStringLiteral("The Axure preview answered %1 with HTTP status %2. Check that "
                       "the preview is still open in Axure RP and shows this prototype.")
            .arg(url)
            .arg(attempt.Status));
}

} // namespace

void GetURLContent(const QString& url, QIODevice& stream) {
    const QByteArray address = NormalisedURL(url);
    // Example: a 404 answer is not a socket error, so the address is fetched again with the
    // ten-second connect limit; a second 404 raises ENetworkServerError naming status 404.
    TAttempt attempt = ThreadConnection().Get(address, 0);
    if (IsSocketError(attempt.Code)) RaiseFailure(url, attempt);
    if (!attempt.Succeeded()) attempt = ThreadConnection().Get(address, SecondAttemptConnectTimeoutMs);
    if (!attempt.Succeeded()) RaiseFailure(url, attempt);
    // The body stays in memory until here and goes out in one write; a short write raises with the
    // stream's reason.
    if (stream.write(attempt.Body) != attempt.Body.size())
        throw ETolvekError(
            QStringLiteral("Cannot store what the Axure preview sent for %1 (%2). Check the free "
                           "disk space.")
                .arg(url, stream.errorString()));
}

bool URLAnswers(const QString& url) {
    try {
        // Normalising the address or starting the handle may raise; that, like a failed or non-2xx
        // answer, gives false.
        return ThreadConnection().Get(NormalisedURL(url), 0).Succeeded();
    } catch (const ETolvekError&) {
        return false;
    }
}
