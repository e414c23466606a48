#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TBaseRequest;

// Called with every request about to start.
using IBeforeRequestCallback = std::function<void(TBaseRequest&)>;

// The registry of requests started and not yet finished. It does not keep them alive: a request
// leaves it when its run ends or when it is destroyed. Safe to use from any thread.
class TNetworkServiceGroup {
public:
    TNetworkServiceGroup() = default;
    TNetworkServiceGroup(const TNetworkServiceGroup&) = delete;
    TNetworkServiceGroup& operator=(const TNetworkServiceGroup&) = delete;
    // Cancels whatever is still running, so that nothing calls back into a program that is ending.
    ~TNetworkServiceGroup();

    // Lists the request unless it is listed already; true when newly listed.
    bool Register(const std::shared_ptr<TBaseRequest>& request);
    void Unregister(const TBaseRequest* request);
    bool Contains(const TBaseRequest* request) const;
    // Cancels every listed request; each still finishes its run silently and leaves the list.
    void AbortAllRequest();

    // Stores the hook, replacing any earlier one; an empty function removes it.
    void RegisterCallback(IBeforeRequestCallback callback);
    // Calls the hook, if any, with the request.
    void BeforeRequest(TBaseRequest& request) const;

private:
    struct TEntry {
        const TBaseRequest* Request;
        std::weak_ptr<TBaseRequest> Handle;
    };

    mutable std::mutex FLock;
    std::vector<TEntry> FGroupList;
    IBeforeRequestCallback FCallback;
};

// The process-wide registry, created on first use.
TNetworkServiceGroup& NetworkServiceGroup();
