#pragma once

#include "VeltStore.h"

#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class TVeltServer;

// The web pages: the signed-in user's projects, the published prototypes, the browser sign-in that
// also finishes a desktop client's sign-in, the account and help pages, QR images and the installer.
class TWebRoutes {
public:
    TWebRoutes(TVeltServer& server, httplib::Server& http);

private:
    void Projects(const httplib::Request& request, httplib::Response& response);
    void PrototypeFile(const httplib::Request& request, httplib::Response& response);
    void SignInPage(const httplib::Request& request, httplib::Response& response);
    void SignInPost(const httplib::Request& request, httplib::Response& response);
    void QrCode(const httplib::Request& request, httplib::Response& response);
    void Download(const httplib::Request& request, httplib::Response& response);

    void SignOut(const httplib::Request& request, httplib::Response& response);
    // The token in the browser's session cookie (empty without one), and its user.
    static std::string SessionToken(const httplib::Request& request);
    std::optional<TUserRow> SessionUser(const httplib::Request& request);
    // Sends the browser to the sign-in page, which brings it back to this request's address.
    void AskSignIn(const httplib::Request& request, httplib::Response& response);

    TVeltServer& FServer;
};
