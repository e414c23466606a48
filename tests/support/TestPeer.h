#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the peer received.
struct TRecordedRequest {
    std::string Method;
    std::string Path;
    std::string Target; // path with the raw query
    std::string Body;
    httplib::Headers Headers;
    httplib::MultipartFormDataMap Files;

    std::string Query() const;
    std::string Header(const std::string& name) const;
};

// A local HTTP(S) server on 127.0.0.1 for the request tests: records every request and answers as
// the test scripts it (by default 200 "ok").
class TTestPeer {
public:
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    TTestPeer();
    // HTTPS with that certificate and key (PEM files).
    TTestPeer(const std::string& certificate, const std::string& key);
    ~TTestPeer();

    QString Url(const QString& pathAndQuery) const;
    void Answer(THandler handler);
    std::vector<TRecordedRequest> Requests() const;
    TRecordedRequest Last() const;
    // True once the peer is being stopped: stalled answers end their waits.
    bool Stopping() const { return FStopping; }

private:
    void Start();
    void Handle(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> FServer;
    QString FScheme;
    int FPort = 0;
    std::thread FThread;
    mutable std::mutex FLock;
    std::vector<TRecordedRequest> FRequests;
    THandler FHandler;
    std::atomic<bool> FStopping = false;
};

// A self-signed certificate for 127.0.0.1 made with the openssl tool in the folder; its
// certificate file serves as its own CA bundle.
struct TTestCertificate {
    std::string Certificate;
    std::string Key;
};
TTestCertificate MakeTestCertificate(const QString& folder);
