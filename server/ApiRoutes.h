#pragma once

#include "FormText.h"
#include "VeltStore.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
} // namespace httplib

class TVeltServer;

// The service's API under "/apiforapp/v1/". Every reply is status 200 with the envelope
// {"code", "message", "payload"}; a refused call carries a non-zero "code" and a message saying why.
class TApiRoutes {
public:
    TApiRoutes(TVeltServer& server, httplib::Server& http);

private:
    // What a handler sees of its request after the checks.
    struct TCall {
        const httplib::Request& Request;
        TFieldList Query;
        TFieldList Form;
        std::optional<TUserRow> User;
        // An upload's "file" part, already received into the data folder; empty without one.
        std::filesystem::path Package;
        // The envelope's code and message; a handler changes them for a success other than 0.
        int Code = 0;
        std::string Message;
        const TUserRow& SignedInUser() const { return *User; }
    };
    enum TAccess : unsigned { Open = 0, Signed = 1, Bearer = 2, SignedBearer = 3 };
    using THandler = std::function<nlohmann::ordered_json(TCall&)>;

    void Route(const char* method, const std::string& path, TAccess access, THandler handler);
    // An upload: the multipart body is streamed, its "file" part to disk, before the handler runs.
    void RouteUpload(const std::string& path, THandler handler);
    // Runs the checks and the handler; form fields are read from the request unless given.
    void Serve(const httplib::Request& request, httplib::Response& response, TAccess access,
               const THandler& handler, const TFieldList* form = nullptr,
               const std::filesystem::path& package = {});

    nlohmann::ordered_json SignIn(TCall& call);
    nlohmann::ordered_json UserInfo(TCall& call);
    nlohmann::ordered_json GetQRCode(TCall& call);
    nlohmann::ordered_json CheckTicket(TCall& call);
    nlohmann::ordered_json CheckPlugLogin(TCall& call);
    nlohmann::ordered_json Teams(TCall& call);
    nlohmann::ordered_json Apps(TCall& call);
    nlohmann::ordered_json Prototypes(TCall& call);
    nlohmann::ordered_json CreateApp(TCall& call);
    nlohmann::ordered_json CreatePrototype(TCall& call);
    nlohmann::ordered_json ShouldUpdate(TCall& call);
    nlohmann::ordered_json CheckAxure(TCall& call);
    nlohmann::ordered_json UploadAsync(TCall& call);
    nlohmann::ordered_json UploadNow(TCall& call);
    nlohmann::ordered_json TaskState(TCall& call);
    nlohmann::ordered_json PluginUpdate(TCall& call);
    nlohmann::ordered_json AddLog(TCall& call);

    // The project of the path when the user may see it (a member of its team), else a refusal.
    TAppRow VisibleProject(const TCall& call, const std::string& appId);
    TPrototypeRow VisiblePrototype(const TCall& call, const std::string& appId,
                                   const std::string& prototypeId);
    // Stores the uploaded "file" part as a new task and returns it (not yet queued).
    TTaskRow StoreUpload(TCall& call, bool partial, const std::string& basedHash, const std::string& pageHash,
                         const std::string& deleteFiles);

    TVeltServer& FServer;
    httplib::Server& FHttp;
};
