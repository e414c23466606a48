#pragma once

#include "CliCommand.h"

#include <functional>
#include <vector>

// The account commands of zanthera-publish: login, logout and whoami. They use the desktop program's
// user manager, so both share the remembered account and its encrypted file.
class TAccountCommands {
public:
    static std::vector<TCliCommand> Commands();

    // Signs the remembered user in again, then calls next; ends the run with the reason when nobody is
    // signed in or the service refuses.
    static void RequireSignIn(TCliRun& run, const std::function<void()>& next);

private:
    static void Login(TCliRun& run);
    static void Logout(TCliRun& run);
    static void WhoAmI(TCliRun& run);
};
