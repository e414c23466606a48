/*
 * Keeps the process-wide list of running requests under one mutex, each held by a raw pointer for
 * identity and a weak pointer for reaching it. Register and Unregister add and drop entries,
 * AbortAllRequest cancels whatever is still alive, and the destructor calls it. A single
 * before-request hook is also stored here and run outside the lock.
 */
#include "NetworkServiceGroup.h"

#include "BaseRequest.h"

#include <algorithm>

TNetworkServiceGroup::~TNetworkServiceGroup() {
    AbortAllRequest();
}

bool TNetworkServiceGroup::Register(const std::shared_ptr<TBaseRequest>& request) {
    std::lock_guard lock(FLock);
    if (std::any_of(FGroupList.begin(), FGroupList.end(),
                    [&](const TEntry& e) { return e.Request == request.get(); }))
        return false;
    // The raw pointer lets Unregister and Contains match an entry even after its weak pointer has
    // expired, as during the request's own destruction.
    FGroupList.push_back({request.get(), request});
    return true;
}

void TNetworkServiceGroup::Unregister(const TBaseRequest* request) {
    std::lock_guard lock(FLock);
    std::erase_if(FGroupList, [&](const TEntry& e) { return e.Request == request; });
}

bool TNetworkServiceGroup::Contains(const TBaseRequest* request) const {
    std::lock_guard lock(FLock);
    return std::any_of(FGroupList.begin(), FGroupList.end(),
                       [&](const TEntry& e) { return e.Request == request; });
}

void TNetworkServiceGroup::AbortAllRequest() {
    std::vector<std::shared_ptr<TBaseRequest>> running;
    {
        std::lock_guard lock(FLock);
        // Locking each entry gives a strong reference, so no request is destroyed while its Cancel
        // runs; expired entries are skipped.
        for (const TEntry& entry : FGroupList)
            if (auto request = entry.Handle.lock()) running.push_back(std::move(request));
    }
    // Outside the lock: a cancel may end a request, which then unregisters itself.
    for (const auto& request : running)
        request->Cancel();
}

void TNetworkServiceGroup::RegisterCallback(IBeforeRequestCallback callback) {
    std::lock_guard lock(FLock);
    FCallback = std::move(callback);
}

void TNetworkServiceGroup::BeforeRequest(TBaseRequest& request) const {
    IBeforeRequestCallback callback;
    {
        std::lock_guard lock(FLock);
        // Copied under the lock and called outside it, so the hook may itself call
        // RegisterCallback or Register without deadlocking on the non-recursive mutex.
        callback = FCallback;
    }
    if (callback) callback(request);
}

TNetworkServiceGroup& NetworkServiceGroup() {
    // Function-local static: its initialisation is thread-safe, and its destructor runs at program
    // exit.
    static TNetworkServiceGroup instance;
    return instance;
}
