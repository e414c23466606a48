#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Browser sign-ins waiting for the desktop client: a code (the client's plug-in code or a QR ticket)
// that a user confirmed in the browser, with the token issued for the client. Kept in memory only,
// handed out once and forgotten after ten minutes.
class TPendingSignIns {
public:
    struct TSignIn {
        std::string Token;
        std::string Email;
    };

    void Confirm(const std::string& code, TSignIn signIn);
    // The confirmed sign-in of that code, removed on reading; nothing while unconfirmed or expired.
    std::optional<TSignIn> Take(const std::string& code);

private:
    using TClock = std::chrono::steady_clock;
    struct TEntry {
        TSignIn SignIn;
        TClock::time_point Time;
    };
    void DropExpired();

    std::mutex FLock;
    std::map<std::string, TEntry> FEntries;
};
