#include "TestPeer.h"

#include <QProcess>
#include <stdexcept>

std::string TRecordedRequest::Query() const {
    // Everything after the first question mark of the raw target, or empty when there is none.
    const auto mark = Target.find('?');
    return mark == std::string::npos ? std::string() : Target.substr(mark + 1);
}

std::string TRecordedRequest::Header(const std::string& name) const {
    // A missing header gives an empty string, so a missing header and an empty value look the
    // same.
    const auto found = Headers.find(name);
    return found == Headers.end() ? std::string() : found->second;
}

TTestPeer::TTestPeer() : FServer(std::make_unique<httplib::Server>()), FScheme("http") {
    Start();
}

TTestPeer::TTestPeer(const std::string& certificate, const std::string& key)
    : FServer(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), FScheme("https") {
    Start();
}

void TTestPeer::Start() {
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    FServer->Get(".*", handle);
    FServer->Post(".*", handle);
    FServer->Put(".*", handle);
    FServer->Delete(".*", handle);
    FServer->set_tcp_nodelay(true);
    // Binding before the thread starts lets Url report the real port as soon as the constructor
    // returns.
    FPort = FServer->bind_to_any_port("127.0.0.1");
    if (FPort <= 0) throw std::runtime_error("the test peer cannot listen on 127.0.0.1");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    // Waiting for is_running ensures no test request is sent before the listener accepts.
    while (!FServer->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TTestPeer::~TTestPeer() {
    // FStopping is set before stop so that handlers stalled in a scripted wait can see it and
    // return, which lets stop and join finish.
    FStopping = true;
    FServer->stop();
    FThread.join();
}

QString TTestPeer::Url(const QString& pathAndQuery) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(FScheme).arg(FPort).arg(pathAndQuery);
}

void TTestPeer::Answer(THandler handler) {
    std::lock_guard lock(FLock);
    FHandler = std::move(handler);
}

std::vector<TRecordedRequest> TTestPeer::Requests() const {
    std::lock_guard lock(FLock);
    return FRequests;
}

TRecordedRequest TTestPeer::Last() const {
    std::lock_guard lock(FLock);
    return FRequests.empty() ? TRecordedRequest() : FRequests.back();
}

void TTestPeer::Handle(const httplib::Request& request, httplib::Response& response) {
    THandler handler;
    {
        std::lock_guard lock(FLock);
        FRequests.push_back(
            {request.method, request.path, request.target, request.body, request.headers, request.files});
        // The handler is copied under the lock and called outside it, so a slow handler does not
        // block the recording of other requests or a concurrent Answer.
        handler = FHandler;
    }
    if (handler)
        handler(request, response);
    else
        response.set_content("ok", "text/plain");
}

TTestCertificate MakeTestCertificate(const QString& folder) {
    const TTestCertificate files{(folder + "/peer.crt").toStdString(), (folder + "/peer.key").toStdString()};
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(files.Key),
                   "-out", QString::fromStdString(files.Certificate)});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make the test certificate: " +
                                 openssl.readAllStandardError().toStdString());
    return files;
}
