/*
 * Registers the /apiforapp/v1/ calls on an httplib server and answers each with a JSON envelope of
 * code, message and payload at HTTP status 200. Every call goes through Serve, which collects
 * query and form fields and checks the signature and/or bearer token named by the route's access
 * flags. It then runs the handler. Handlers refuse by throwing ERefusal and report a non-zero
 * success code through call.Code and call.Message. Uploads are streamed by RouteUpload into a
 * temporary package file. StoreUpload moves that file to the worker's upload path and records a
 * task, which the worker runs at once or from its queue.
 */
#include "ApiRoutes.h"

#include "PasswordHash.h"
#include "VeltServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <fstream>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {
// A call refused with its envelope code and message.
class ERefusal : public std::runtime_error {
public:
    // Code becomes the envelope code and the message becomes the envelope message; the payload of
    // a refusal is always null.
    ERefusal(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    const int Code;
};

// Refusal codes. None is 1 or 2, which the update check and the task poll give a meaning.
constexpr int BadInput = 400;
constexpr int NotSignedIn = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int ServiceFailed = 500;
// The upload calls and the task poll send code 3 when publishing a package failed, with the
// worker's message.
constexpr int TaskFailed = 3;

const std::string Api = "/apiforapp/v1/";

// The HTTP status is always 200, and the outcome is carried only by "code". The replace error
// handler keeps invalid UTF-8 in names or messages from making dump throw.
void Reply(httplib::Response& response, int code, const std::string& message, const json& payload) {
    json body;
    body["code"] = code;
    body["message"] = message;
    body["payload"] = payload;
    response.status = 200;
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

// An empty value is refused like an absent one, with the field name in the message.
std::string Required(const TFieldList& fields, const std::string& name) {
    std::string value = TFormText::Value(fields, name);
    if (value.empty())
        throw ERefusal(BadInput, "The field \"" + name + "\" is missing or empty: send it with the request.");
    return value;
}

// When the user has no default team, the first team from TeamsOf is reported instead; a user in no
// team gets an empty ID.
json UserJson(const TUserRow& user, TVeltStore& store) {
    std::string team = user.DefaultTeamId;
    if (team.empty()) {
        const auto teams = store.TeamsOf(user.Id);
        if (!teams.empty()) team = teams.front().Id;
    }
    return {{"id", user.Id}, {"defaultVeltTeamID", team}};
}

// The app sets and projects under parentId, app sets with their children.
json TreeJson(const std::vector<TAppRow>& apps, const std::string& parentId) {
    // Each level rescans the whole list for entries whose ParentId matches, so the store's flat
    // list may be in any order. The top level is reached with an empty parentId.
    json list = json::array();
    for (const auto& app : apps) {
        if (app.ParentId != parentId) continue;
        json node;
        node["name"] = app.Name;
        node["_id"] = app.Id;
        node["isAppSet"] = app.IsAppSet;
        if (app.IsAppSet) node["children"] = TreeJson(apps, app.Id);
        list.push_back(std::move(node));
    }
    return list;
}

// Numeric comparison of dotted versions ("1.10" is newer than "1.9").
int CompareVersions(const std::string& a, const std::string& b) {
    // Each version is split on dots, and each piece is read with strtol, so a non-numeric piece
    // counts as 0. The shorter list is padded with zeros, and the lists are compared element by
    // element. Example: "1.10" vs "1.9" gives [1,10] > [1,9], so 1; "2" vs "2.0" gives 0.
    std::vector<long> x, y;
    for (auto* parts : {&x, &y}) {
        const std::string& text = parts == &x ? a : b;
        size_t start = 0;
        // The <= bound makes an empty string or a trailing dot yield a final empty piece, read as
        // 0, so every version has at least one number.
        while (start <= text.size()) {
            const size_t end = std::min(text.find('.', start), text.size());
            parts->push_back(std::strtol(text.substr(start, end - start).c_str(), nullptr, 10));
            start = end + 1;
        }
    }
    x.resize(std::max(x.size(), y.size()));
    y.resize(x.size());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Hashes the file through QFile, returning lowercase hex. A file that cannot be opened or read
// becomes a ServiceFailed refusal naming only the file name.
std::string FileHash(const fs::path& file, QCryptographicHash::Algorithm algorithm) {
    QFile f(QString::fromStdString(file.string()));
    QCryptographicHash hash(algorithm);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        throw ERefusal(ServiceFailed,
                       "The service cannot read " + file.filename().string() + ": try again later.");
    return hash.result().toHex().toStdString();
}

// Upper-case hex; UploadNow records it as the based hash of a direct full upload.
std::string FileMd5(const fs::path& file) {
    return QString::fromStdString(FileHash(file, QCryptographicHash::Md5)).toUpper().toStdString();
}
} // namespace

TApiRoutes::TApiRoutes(TVeltServer& server, httplib::Server& http) : FServer(server), FHttp(http) {
    // Captures one path segment, possibly empty, into request.matches. bind turns a member
    // function into a handler that calls it on this object.
    const std::string id = "([^/]*)";
    auto bind = [this](json (TApiRoutes::*member)(TCall&)) {
        return [this, member](TCall& call) { return (this->*member)(call); };
    };
    Route("POST", "user/signin", Open, bind(&TApiRoutes::SignIn));
    Route("GET", "user/info", Bearer, bind(&TApiRoutes::UserInfo));
    Route("GET", "user/getQRCode", Signed, bind(&TApiRoutes::GetQRCode));
    Route("GET", "user/wx", Signed, bind(&TApiRoutes::CheckTicket));
    Route("GET", "user/checkPlugLogin", Signed, bind(&TApiRoutes::CheckPlugLogin));
    // Lark sign-in is always refused with NotFound.
    Route("GET", "user/checkPluginInLarkLogin", Signed, [](TCall&) -> json {
        throw ERefusal(NotFound, "Lark sign-in is not available on this service: sign in with your account.");
    });
    // Open probe that answers with the payload "bar".
    Route("GET", "utils/foo", Open, [](TCall&) { return json("bar"); });
    Route("GET", "team", SignedBearer, bind(&TApiRoutes::Teams));
    Route("GET", "app/allAppAndAppSet/" + id, SignedBearer, bind(&TApiRoutes::Apps));
    Route("GET", "app/prototype/all/" + id, SignedBearer, bind(&TApiRoutes::Prototypes));
    Route("PUT", "app/", SignedBearer, bind(&TApiRoutes::CreateApp));
    Route("PUT", "app/prototype/new-empty-axure/" + id, SignedBearer, bind(&TApiRoutes::CreatePrototype));
    Route("GET", "app/prototype/shouldUpdate/" + id + "/" + id, SignedBearer,
          bind(&TApiRoutes::ShouldUpdate));
    Route("PUT", "app/prototype/check-axure/" + id + "/" + id, SignedBearer, bind(&TApiRoutes::CheckAxure));
    // Upload routes are POST only and check the bearer token but not the signature.
    RouteUpload("app/prototype/update-axure/" + id + "/" + id, bind(&TApiRoutes::UploadNow));
    RouteUpload("app/async/prototype/update-axure/" + id + "/" + id, bind(&TApiRoutes::UploadAsync));
    Route("GET", "app/async/prototype/get-axure/" + id, SignedBearer, bind(&TApiRoutes::TaskState));
    Route("GET", "software/checkUpdateForVeltPlugin", SignedBearer, bind(&TApiRoutes::PluginUpdate));
    Route("POST", "plugin/addLog", Open, bind(&TApiRoutes::AddLog));
    // Anything else under the API gets an envelope too, so a client sees what went wrong.
    const auto unknown = [](TCall& call) -> json {
        throw ERefusal(NotFound, "The service has no call " + call.Request.method + " " + call.Request.path +
                                     ": update the client or check the service address.");
    };
    for (const char* method : {"GET", "PUT", "POST"})
        Route(method, ".*", Open, unknown);
}

// Wraps the handler into an httplib handler that runs Serve with this route's access. Any method
// other than GET or PUT is registered as POST.
void TApiRoutes::Route(const char* method, const std::string& path, TAccess access, THandler handler) {
    auto serve = [this, access, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& response) {
        Serve(request, response, access, handler);
    };
    const std::string pattern = Api + path;
    const std::string m = method;
    if (m == "GET")
        FHttp.Get(pattern, serve);
    else if (m == "PUT")
        FHttp.Put(pattern, serve);
    else
        FHttp.Post(pattern, serve);
}

void TApiRoutes::RouteUpload(const std::string& path, THandler handler) {
    // Uses httplib's content-reader form so the body is streamed as it arrives instead of being
    // held in memory.
    FHttp.Post(Api + path, [this, handler = std::move(handler)](const httplib::Request& request,
                                                                httplib::Response& response,
                                                                const httplib::ContentReader& reader) {
        // Non-file fields are capped at 1 MiB in total. Going over makes the data callback return
        // false, which stops reading and leaves received false.
        constexpr size_t MaxFieldBytes = 1024 * 1024;
        // A random temporary name with ".part" appended. It is removed at the end in every case.
        // When StoreUpload accepts the package it renames the file away first, so the removal
        // finds nothing.
        const fs::path package = FServer.Worker().UploadPath(RandomHex(16)).string() + ".part";
        std::ofstream out;
        TFieldList form;
        std::string part;
        bool isFile = false;
        bool writing = false; // in the first file part named "file"; others are ignored
        size_t fieldBytes = 0;
        bool received = true;
        if (request.is_multipart_form_data()) {
            received = reader(
                [&](const httplib::MultipartFormData& header) {
                    part = header.name;
                    isFile = !header.filename.empty();
                    writing = isFile && part == "file" && !out.is_open();
                    if (writing)
                        out.open(package, std::ios::binary | std::ios::trunc);
                    else if (!isFile)
                        form.emplace_back(part, std::string());
                    return true;
                },
                [&](const char* data, size_t size) {
                    // For file parts the stream state is returned, so a failed write stops the
                    // reception.
                    if (isFile) {
                        if (writing) out.write(data, static_cast<std::streamsize>(size));
                        return bool(out);
                    }
                    fieldBytes += size;
                    form.back().second.append(data, size);
                    return fieldBytes <= MaxFieldBytes;
                });
        } else {
            // A body that is not multipart is drained and discarded, so the handler then sees no
            // form fields and no package.
            received = reader([](const char*, size_t) { return true; });
        }
        const bool opened = out.is_open();
        // The flush checks that the last written bytes reached the file; with no file part nothing
        // needs storing.
        const bool stored = !opened || bool(out.flush());
        out.close();
        if (!received || !stored)
            Reply(response, BadInput,
                  "The upload could not be received or stored whole: check the connection and send it again.",
                  nullptr);
        else
            Serve(request, response, Bearer, handler, &form, opened ? package : fs::path());
        std::error_code ignored;
        fs::remove(package, ignored);
    });
}

void TApiRoutes::Serve(const httplib::Request& request, httplib::Response& response, TAccess access,
                       const THandler& handler, const TFieldList* form, const fs::path& package) {
    try {
        // Query fields come from the request target, and the form starts empty. The user, package,
        // code 0 and empty message are filled later. Code 0 stays the envelope code unless a
        // handler changes it.
        TCall call{request, TFormText::ParseQuery(request.target), {}, std::nullopt, package, 0, {}};
        if (form) {
            call.Form = *form;
        } else if (request.is_multipart_form_data()) {
            for (const auto& [name, part] : request.files)
                if (part.filename.empty()) call.Form.emplace_back(name, part.content);
        } else if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) ==
                   0) {
            call.Form = TFormText::Parse(request.body);
        }
        if (access & Signed) {
            // A POST signs its form fields, the other methods their query parameters.
            const std::string refusal =
                FServer.Guard().CheckSignature(request.method == "POST" ? call.Form : call.Query);
            if (!refusal.empty()) throw ERefusal(Forbidden, refusal);
        }
        // Routes marked SignedBearer check the signature first, so a bad signature gives 403 even
        // when the session has also expired.
        if (access & Bearer) {
            call.User = FServer.Guard().BearerUser(request.get_header_value("Authorization"));
            if (!call.User)
                throw ERefusal(NotSignedIn,
                               "You are not signed in or your session has expired: sign in again.");
        }
        // The handler may set call.Code and call.Message, which go into the envelope with its
        // payload.
        const json payload = handler(call);
        Reply(response, call.Code, call.Message, payload);
    } catch (const ERefusal& refusal) {
        Reply(response, refusal.Code, refusal.what(), nullptr);
    } catch (const std::exception& error) {
        Reply(response, ServiceFailed,
              std::string("The service failed: ") + error.what() + ". Try again later.", nullptr);
    }
}

// The "email" field carries either an e-mail address or a phone number and is passed as the
// account to CheckPassword. The route is open and needs no signature.
json TApiRoutes::SignIn(TCall& call) {
    const std::string account = TFormText::Value(call.Form, "email");
    const std::string password = TFormText::Value(call.Form, "password");
    if (account.empty() || password.empty())
        throw ERefusal(BadInput, "Enter your e-mail address or phone number and your password.");
    const auto user = FServer.Store().CheckPassword(account, password);
    if (!user) throw ERefusal(NotSignedIn, "The account or the password is wrong.");
    json payload;
    payload["token"] = FServer.Store().IssueToken(user->Id);
    payload["user"] = UserJson(*user, FServer.Store());
    return payload;
}

json TApiRoutes::UserInfo(TCall& call) {
    json payload;
    payload["user"] = UserJson(call.SignedInUser(), FServer.Store());
    return payload;
}

// The ticket is generated and returned here but not stored; CheckTicket later looks for a sign-in
// recorded under "ticket:" plus this value.
json TApiRoutes::GetQRCode(TCall& call) {
    const std::string ticket = RandomHex(16);
    json payload;
    payload["ticket"] = ticket;
    payload["QRCodeURL"] = FServer.BaseAddress(call.Request) + "/qr/" + ticket + ".png";
    return payload;
}

json TApiRoutes::CheckTicket(TCall& call) {
    // The "ticket:" and "plug:" prefixes keep keys of the two sign-in flows apart in the same
    // SignIns store.
    const auto signIn = FServer.SignIns().Take("ticket:" + Required(call.Query, "ticket"));
    json payload;
    // wxCode 1 with a token means a sign-in was found; 0 with no token lets the client keep
    // polling.
    payload["wxCode"] = signIn ? 1 : 0;
    if (signIn) {
        payload["token"] = signIn->Token;
        payload["user"] = {{"email", signIn->Email}};
    }
    return payload;
}

// Unlike CheckTicket, a missing sign-in is a NotFound refusal rather than a zero code.
json TApiRoutes::CheckPlugLogin(TCall& call) {
    const auto signIn = FServer.SignIns().Take("plug:" + Required(call.Query, "plugCode"));
    if (!signIn)
        throw ERefusal(NotFound, "No browser sign-in for this code yet: finish signing in in the browser.");
    json payload;
    payload["token"] = signIn->Token;
    payload["user"] = {{"email", signIn->Email}};
    return payload;
}

json TApiRoutes::Teams(TCall& call) {
    json list = json::array();
    for (const auto& team : FServer.Store().TeamsOf(call.SignedInUser().Id))
        list.push_back({{"name", team.Name}, {"id", team.Id}});
    return list;
}

// An empty team ID in the path is refused the same way as a team the user does not belong to.
json TApiRoutes::Apps(TCall& call) {
    const std::string teamId = call.Request.matches[1];
    if (teamId.empty() || !FServer.Store().IsMember(teamId, call.SignedInUser().Id))
        throw ERefusal(Forbidden,
                       "The team does not exist or you are not one of its members: choose another team.");
    json payload;
    payload["apps"] = TreeJson(FServer.Store().AppsOfTeam(teamId), "");
    return payload;
}

// A missing app, an app set, and a project of someone else's team all get the same refusal, so the
// reply does not reveal which case applied.
TAppRow TApiRoutes::VisibleProject(const TCall& call, const std::string& appId) {
    const auto app = FServer.Store().FindApp(appId);
    if (!app || app->IsAppSet || !FServer.Store().IsMember(app->TeamId, call.SignedInUser().Id))
        throw ERefusal(NotFound,
                       "The project does not exist or you are not a member of its team: choose another "
                       "project.");
    return *app;
}

// Checks access to the project first, then that the prototype exists and belongs to that project.
TPrototypeRow TApiRoutes::VisiblePrototype(const TCall& call, const std::string& appId,
                                           const std::string& prototypeId) {
    VisibleProject(call, appId);
    const auto prototype = FServer.Store().FindPrototype(prototypeId);
    if (!prototype || prototype->AppId != appId)
        throw ERefusal(NotFound, "The prototype does not exist in this project: choose another prototype.");
    return *prototype;
}

json TApiRoutes::Prototypes(TCall& call) {
    const auto app = VisibleProject(call, call.Request.matches[1]);
    json list = json::array();
    for (const auto& p : FServer.Store().PrototypesOf(app.Id))
        list.push_back({{"name", p.Name}, {"_id", p.Id}, {"state", p.State}, {"type", p.Type}});
    return list;
}

json TApiRoutes::CreateApp(TCall& call) {
    const std::string name = Required(call.Form, "name");
    const std::string teamId = Required(call.Form, "teamID");
    const std::string appSetId = TFormText::Value(call.Form, "appSetID");
    if (!FServer.Store().IsMember(teamId, call.SignedInUser().Id))
        throw ERefusal(Forbidden,
                       "The team does not exist or you are not one of its members: choose another team.");
    if (!appSetId.empty()) {
        const auto set = FServer.Store().FindApp(appSetId);
        if (!set || !set->IsAppSet || set->TeamId != teamId)
            throw ERefusal(NotFound, "The app set does not exist in this team: choose another app set.");
    }
    return {{"_id", FServer.Store().AddApp(teamId, appSetId, name, false)}};
}

json TApiRoutes::CreatePrototype(TCall& call) {
    const auto app = VisibleProject(call, call.Request.matches[1]);
    const std::string name = Required(call.Form, "name");
    return {{"_id", FServer.Store().AddPrototype(app.Id, name, "sub-axure-app", 0)}};
}

json TApiRoutes::ShouldUpdate(TCall& call) {
    const auto prototype = VisiblePrototype(call, call.Request.matches[1], call.Request.matches[2]);
    const std::string hash = TFormText::Value(call.Query, "clientHash");
    // True when the service holds no page hash yet or the client's differs. A missing clientHash
    // is empty, so it also gives true once a hash is stored.
    return {{"shouldUpdate", prototype.PageHash.empty() || hash != prototype.PageHash}};
}

// Picks "none" when the page hash matches the stored one, and "patch" when the based hash equals
// the stored MD5 of the full package. Otherwise it picks "full". Example: stored PageHash "P1" and
// FullMd5 "M1", client page "P2" and based "M1", gives patch. Empty stored hashes never match, so
// a new prototype always gets "full".
json TApiRoutes::CheckAxure(TCall& call) {
    const auto prototype = VisiblePrototype(call, call.Request.matches[1], call.Request.matches[2]);
    const std::string based = TFormText::Value(call.Form, "basedClientHash");
    const std::string page = Required(call.Form, "pageClientHash");
    std::string mode = "full";
    if (!prototype.PageHash.empty() && page == prototype.PageHash)
        mode = "none";
    else if (!prototype.FullMd5.empty() && based == prototype.FullMd5)
        mode = "patch";
    return {{"uploadMode", mode}};
}

// Checks access, requires a package, and gives the task a random key. The temporary package is
// renamed to the worker's upload path for that key before the task row is added.
TTaskRow TApiRoutes::StoreUpload(TCall& call, bool partial, const std::string& basedHash,
                                 const std::string& pageHash, const std::string& deleteFiles) {
    const auto prototype = VisiblePrototype(call, call.Request.matches[1], call.Request.matches[2]);
    if (call.Package.empty())
        throw ERefusal(BadInput,
                       "The upload carries no package: send the ZIP file in the form field \"file\".");
    TTaskRow task;
    task.Key = RandomHex(16);
    task.AppId = prototype.AppId;
    task.PrototypeId = prototype.Id;
    task.IsPartial = partial;
    task.BasedHash = basedHash;
    task.PageHash = pageHash;
    task.DeleteFiles = deleteFiles;
    fs::rename(call.Package, FServer.Worker().UploadPath(task.Key));
    FServer.Store().AddTask(task);
    return task;
}

json TApiRoutes::UploadAsync(TCall& call) {
    // Only the exact text "true" makes a patch. Both kinds of upload need basedClientHash.
    const bool partial = TFormText::Value(call.Form, "isPartialUpdate") == "true";
    const std::string based = TFormText::Value(call.Form, "basedClientHash");
    if (based.empty())
        throw ERefusal(BadInput, partial ? "A patch needs \"basedClientHash\", the MD5 of its full package."
                                         : "A full package needs \"basedClientHash\", its own MD5.");
    const auto task = StoreUpload(call, partial, based, Required(call.Form, "pageClientHash"),
                                  TFormText::Value(call.Form, "deleteFiles"));
    // The task is queued only after the row and file are in place; the client polls TaskState with
    // the returned key.
    FServer.Worker().Enqueue(task.Key);
    return {{"taskKey", task.Key}};
}

json TApiRoutes::UploadNow(TCall& call) {
    const std::string clientHash = Required(call.Form, "clientHash");
    // A direct upload is a full package that claims no hash of its own; its MD5 is taken as received.
    const std::string md5 = call.Package.empty() ? std::string() : FileMd5(call.Package);
    const auto task = StoreUpload(call, false, md5, clientHash, "");
    // The worker processes the task before the reply. A failure is answered with code 3 and the
    // worker's message, and success with code 0 and a null payload.
    const auto done = FServer.Worker().ProcessNow(task.Key);
    if (done.State != TTaskState::Finished) throw ERefusal(TaskFailed, done.Message);
    return nullptr;
}

// Answers code 2 when the task is finished, 3 with the worker's message when it failed, and 0
// while it is still pending. A key from another project is refused as not found.
json TApiRoutes::TaskState(TCall& call) {
    const auto app = VisibleProject(call, call.Request.matches[1]);
    const auto task = FServer.Store().FindTask(Required(call.Query, "taskKey"));
    if (!task || task->AppId != app.Id)
        throw ERefusal(NotFound, "There is no upload task with this key in this project: upload again.");
    if (task->State == TTaskState::Finished) {
        call.Code = 2;
        call.Message = "The upload has been published.";
    }
    if (task->State == TTaskState::Failed) throw ERefusal(TaskFailed, task->Message);
    return nullptr;
}

json TApiRoutes::PluginUpdate(TCall& call) {
    const auto& options = FServer.Options();
    const std::string version = TFormText::Value(call.Query, "version");
    // Without a configured installer, or when the server's version is not newer, the answer is
    // code 0. A missing version parameter compares as 0, so any configured version above 0 counts
    // as newer.
    if (options.PluginInstaller.empty() || CompareVersions(options.PluginVersion, version) <= 0) {
        call.Message = "You have the latest version.";
        return nullptr;
    }
    json payload;
    payload["stars"] = options.PluginStars;
    payload["downloadURL"] =
        FServer.BaseAddress(call.Request) + "/download/" + options.PluginInstaller.filename().string();
    // The SHA-256 of the installer is computed from the file on every call.
    payload["sha256"] = FileHash(options.PluginInstaller, QCryptographicHash::Sha256);
    call.Code = 1;
    call.Message = "Version " + options.PluginVersion + " is available.";
    return payload;
}

// Open and unsigned. The form fields are stored as one JSON object in the order sent; a repeated
// name keeps its last value.
json TApiRoutes::AddLog(TCall& call) {
    json fields = json::object();
    for (const auto& [name, value] : call.Form)
        fields[name] = value;
    FServer.Store().AddFeedback(TFormText::Value(call.Query, "clientversion"),
                                fields.dump(-1, ' ', false, json::error_handler_t::replace));
    return nullptr;
}
