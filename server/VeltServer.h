#pragma once

#include "PackageWorker.h"
#include "PendingSignIns.h"
#include "RequestGuard.h"
#include "ServerOptions.h"
#include "VeltStore.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

class TApiRoutes;
class TWebRoutes;

// The Velt service: the API under "/apiforapp/v1/" and the web pages, over one data folder.
class TVeltServer {
public:
    explicit TVeltServer(TServerOptions options);
    ~TVeltServer();
    TVeltServer(const TVeltServer&) = delete;
    TVeltServer& operator=(const TVeltServer&) = delete;

    // Binds the address and serves on a thread of its own; returns the port. Raises when the address
    // cannot be bound.
    int Start();
    // Stops serving and waits for the package in progress.
    void Stop();
    int Port() const { return FPort; }

    const TServerOptions& Options() const { return FOptions; }
    TVeltStore& Store() { return *FStore; }
    TRequestGuard& Guard() { return *FGuard; }
    TPackageWorker& Worker() { return *FWorker; }
    TPendingSignIns& SignIns() { return FSignIns; }
    // "http://host:port" as the request's client addressed this service.
    std::string BaseAddress(const httplib::Request& request) const;

private:
    TServerOptions FOptions;
    std::unique_ptr<TVeltStore> FStore;
    std::unique_ptr<TRequestGuard> FGuard;
    std::unique_ptr<TPackageWorker> FWorker;
    TPendingSignIns FSignIns;
    std::unique_ptr<httplib::Server> FHttp;
    std::unique_ptr<TApiRoutes> FApi;
    std::unique_ptr<TWebRoutes> FWeb;
    std::thread FListener;
    int FPort = 0;
};
