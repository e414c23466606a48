/*
 * Holds confirmed sign-ins by code under one mutex; Confirm and Take each drop entries older than
 * ten minutes first, so expiry happens only on those calls.
 */
#include "PendingSignIns.h"

namespace {
constexpr auto Lifetime = std::chrono::minutes(10);
}

void TPendingSignIns::Confirm(const std::string& code, TSignIn signIn) {
    std::lock_guard lock(FLock);
    DropExpired();
    // A repeated code replaces the earlier sign-in and restarts its ten minutes.
    FEntries[code] = {std::move(signIn), TClock::now()};
}

std::optional<TPendingSignIns::TSignIn> TPendingSignIns::Take(const std::string& code) {
    std::lock_guard lock(FLock);
    DropExpired();
    const auto it = FEntries.find(code);
    if (it == FEntries.end()) return std::nullopt;
    TSignIn signIn = std::move(it->second.SignIn);
    FEntries.erase(it);
    return signIn;
}

void TPendingSignIns::DropExpired() {
    const auto now = TClock::now();
    for (auto it = FEntries.begin(); it != FEntries.end();)
        it = now - it->second.Time > Lifetime ? FEntries.erase(it) : std::next(it);
}
