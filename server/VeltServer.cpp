/*
 * Builds the service from its options: the store, the signature guard and the package worker share
 * one data folder, then a plain or TLS httplib server is configured and both route sets register
 * on it. Start binds and listens on a separate thread; Stop ends that thread before stopping the
 * worker.
 */
#include "VeltServer.h"

#include "ApiRoutes.h"
#include "WebRoutes.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <httplib.h>
#include <mutex>
#include <stdexcept>

namespace {
// Set by the pre-routing handler and read by the logger on the worker thread handling the same
// request.
thread_local std::chrono::steady_clock::time_point RequestStart;

// One line per request: time, method, path (never the query or the body), status, duration.
void LogRequest(const httplib::Request& request, const httplib::Response& response) {
    // Serializes writes so lines from concurrent requests do not interleave.
    static std::mutex lock;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - RequestStart)
            .count();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    std::lock_guard guard(lock);
    std::fprintf(stderr, "%s %s %s %d %lld ms\n", stamp, request.method.c_str(), request.path.c_str(),
                 response.status, static_cast<long long>(ms));
}
} // namespace

TVeltServer::TVeltServer(TServerOptions options) : FOptions(std::move(options)) {
    if (FOptions.DataFolder.empty()) throw std::runtime_error("no data folder given: pass --data DIR");
    std::filesystem::create_directories(FOptions.DataFolder);
    // The store is made first because the guard and the worker keep references to it.
    FStore = std::make_unique<TVeltStore>(FOptions.DataFolder / "velt.db");
    FGuard = std::make_unique<TRequestGuard>(*FStore, FOptions.SigningKey);
    FWorker = std::make_unique<TPackageWorker>(*FStore, FOptions.DataFolder, FOptions.MaxPackageBytes);
    // One of the two TLS files without the other is refused; both empty means plain HTTP.
    if (FOptions.TlsCert.empty() != FOptions.TlsKey.empty())
        throw std::runtime_error("TLS needs both --tls-cert and --tls-key");
    if (!FOptions.TlsCert.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(FOptions.TlsCert.c_str(), FOptions.TlsKey.c_str());
        if (!tls->is_valid())
            throw std::runtime_error("cannot load the TLS certificate " + FOptions.TlsCert + " or key " +
                                     FOptions.TlsKey + ": check both files (PEM)");
        FHttp = std::move(tls);
    } else {
        FHttp = std::make_unique<httplib::Server>();
    }
    // Room for the largest package plus the form around it; the worker checks the exact limit.
    FHttp->set_payload_max_length(FOptions.MaxPackageBytes + 16 * 1024 * 1024);
    FHttp->set_read_timeout(60, 0);
    FHttp->set_write_timeout(60, 0);
    FHttp->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        RequestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    if (FOptions.LogRequests) FHttp->set_logger(LogRequest);
    FApi = std::make_unique<TApiRoutes>(*this, *FHttp);
    FWeb = std::make_unique<TWebRoutes>(*this, *FHttp);
}

TVeltServer::~TVeltServer() {
    Stop();
}

int TVeltServer::Start() {
    // Port 0 lets httplib pick a free port and return it; otherwise bind_to_port's success maps to
    // the requested port or -1.
    FPort = FOptions.Port == 0 ? FHttp->bind_to_any_port(FOptions.Host)
                               : (FHttp->bind_to_port(FOptions.Host, FOptions.Port) ? FOptions.Port : -1);
    if (FPort <= 0)
        throw std::runtime_error("cannot listen on " + FOptions.Host + ":" + std::to_string(FOptions.Port) +
                                 ": the port is in use or the address is not local; choose another --listen");
    // The worker starts only once the address is bound, so a failed bind leaves it stopped.
    FWorker->Start();
    FListener = std::thread([this] { FHttp->listen_after_bind(); });
    return FPort;
}

void TVeltServer::Stop() {
    // Only a started listener is stopped and joined; httplib's stop makes listen_after_bind
    // return.
    if (FListener.joinable()) {
        FHttp->stop();
        FListener.join();
    }
    FWorker->Stop();
}

std::string TVeltServer::BaseAddress(const httplib::Request& request) const {
    const std::string scheme = FOptions.TlsCert.empty() ? "http://" : "https://";
    std::string host = request.get_header_value("Host");
    if (host.empty()) host = FOptions.Host + ":" + std::to_string(FPort);
    return scheme + host;
}
