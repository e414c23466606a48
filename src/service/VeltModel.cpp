/*
 * Runs the service calls behind a single, lazily created model. InitServiceURLs fills the address
 * fields from the public region or a private deployment. NewRequest builds each request with the
 * app header, an optional bearer token and a signing choice. StartCall parses the JSON reply and
 * hands code, message and body to a per-call handler. Sign-in calls store the token in FToken,
 * which later calls send as bearer, and the load calls refill the team, project and prototype
 * lists and pick the current entry from the saved options.
 */
#include "VeltModel.h"

#include "JsonReader.h"
#include "ServiceRegions.h"
#include "accounts/AppOptions.h"
#include "language/LanguageTypes.h"
#include "tolvek/SystemUtils.h"
#include "tolvek/http/FileUploader.h"
#include "tolvek/http/HttpRequest.h"
#include "tolvek/http/MemoryDownload.h"

#include <nlohmann/json.hpp>

namespace {

// Sent inside the app identity header and as the version parameter of the plug-in update check.
const QString ClientVersion = QStringLiteral("1.3.1");
const QString AppHeader = QStringLiteral("X-ZANTHERA-APP");
// Only uploads set a read timeout; the other requests here never call SetReadTimeout.
constexpr int UploadReadTimeout = 600000;

// The address with its "%s" placeholders replaced by the IDs, in order.
QString WithIDs(const QString& url, const QStringList& ids) {
    QString result;
    qsizetype from = 0;
    // Each ID replaces the next "%s" after the previous one. Example:
    // "app/prototype/check-axure/%s/%s" with {P, Q} gives "app/prototype/check-axure/P/Q". Extra
    // IDs are dropped at the break, and with too few IDs the remaining "%s" stay in the text.
    for (const QString& id : ids) {
        const qsizetype at = url.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        result += url.mid(from, at - from) + id;
        from = at + 2;
    }
    // Appends the tail after the last replaced placeholder, or the whole address when no ID was
    // used.
    return result + url.mid(from);
}

// Shorthand for ZanMessage, used for the fixed failure texts below.
QString Text(TZanMessageID id) {
    return ZanMessage(id);
}

// Reads the e-mail and token of a sign-in reply. The password stays empty, and missing members
// read as empty text.
TUserInfo SignedInUser(const nlohmann::json& reply) {
    TUserInfo user;
    user.SetEmail(JsonReader::String(reply, "payload.user.email"));
    user.SetToken(JsonReader::String(reply, "payload.token"));
    return user;
}

// Combines the reply's numeric user ID (0 when missing), the given token and the user's default
// team ID.
TVeltUserInfo VeltUser(const nlohmann::json& reply, const QString& token) {
    return {JsonReader::Int(reply, "payload.user.id"), token,
            JsonReader::String(reply, "payload.user.defaultVeltTeamID")};
}

} // namespace

// Both current-selection pointers start as empty objects, so they are not null before the first
// load, and the public region's addresses are filled at once.
TVeltModel::TVeltModel(QObject* owner)
    : QObject(owner), FCurrentProject(std::make_shared<TVeltZtProject>()),
      FCurrentPrototype(std::make_shared<TVeltPrototype>()) {
    InitServiceURLs(QString());
}

TVeltModel::~TVeltModel() = default;

// Example on a platform named P: "velt-for-axure|1.3.1|P". Requests, the QR download and uploads
// all send it under AppHeader.
QString TVeltModel::AppIdentity() {
    return QStringLiteral("velt-for-axure|%1|%2").arg(ClientVersion, PlatformName());
}

// Fills the site addresses from one of two sources, then derives all API endpoints from a single
// base, so every endpoint follows the chosen source.
void TVeltModel::InitServiceURLs(const QString& address) {
    QString apiBase;
    if (address.isEmpty()) {
        // The language manager keeps its locale English, so the international region serves.
        const TServiceRegion& region = InternationalRegion();
        FHomepage = region.Homepage;
        FWebSite = region.WebSite;
        FSupportURL = FWebSite + QStringLiteral("/support");
        apiBase = region.ApiBase;
        FRegisterURL = region.RegisterURL;
        FForgotPasswordURL = region.ForgotPasswordURL;
        FTutorialURL = region.TutorialURL;
        FSupportEmail = region.SupportEmail;
        FLarkURL = LarkConnectURL();
    } else {
        // A private deployment serves everything from the given address, with the API under
        // "/apiforapp/v1/". Example: address "srv" gives the login endpoint
        // "srv/apiforapp/v1/user/signin". VeltModel strips trailing slashes, so no double slash
        // appears here.
        FHomepage = address;
        FWebSite = address;
        apiBase = address + QStringLiteral("/apiforapp/v1/");
        FSupportURL = address + QStringLiteral("/support");
        FRegisterURL = address + QStringLiteral("/signup?/next=/app");
        FForgotPasswordURL = address + QStringLiteral("/forgotpassword?/next=/app");
        FTutorialURL = address + QStringLiteral("/help/p/234");
        FSSOURL = address + QStringLiteral("/signin?next=axure&plugCode=");
        // Private deployments still show the China region's support address.
        FSupportEmail = ChinaRegion().SupportEmail;
    }
    // Endpoints holding "%s" are completed per call by WithIDs, in the order of the IDs passed
    // there.
    FLoginURL = apiBase + QStringLiteral("user/signin");
    FGetUserInfoURL = apiBase + QStringLiteral("user/info");
    FGetQRCodeURL = apiBase + QStringLiteral("user/getQRCode");
    FCheckWeChatLoginURL = apiBase + QStringLiteral("user/wx");
    FCheckLarkLoginURL = apiBase + QStringLiteral("user/checkPluginInLarkLogin");
    FCheckSSOLoginURL = apiBase + QStringLiteral("user/checkPlugLogin");
    FCheckSSOTOkenURL = apiBase + QStringLiteral("user/info");
    FLoadTeamsURL = apiBase + QStringLiteral("team");
    FLoadProjectsURL = apiBase + QStringLiteral("app/allAppAndAppSet/%s");
    FLoadPrototypeURL = apiBase + QStringLiteral("app/prototype/all/%s");
    FCreateProjectURL = apiBase + QStringLiteral("app/");
    FCreatePrototypeURL = apiBase + QStringLiteral("app/prototype/new-empty-axure/%s");
    FCheckShouldUpdateURL = apiBase + QStringLiteral("app/prototype/shouldUpdate/%s/%s");
    FCheckPageHashURL = apiBase + QStringLiteral("app/prototype/check-axure/%s/%s");
    FUploadProjectURL = apiBase + QStringLiteral("app/prototype/update-axure/%s/%s");
    FUploadZipURL = apiBase + QStringLiteral("app/async/prototype/update-axure/%s/%s");
    FCheckUploadZipTaskURL = apiBase + QStringLiteral("app/async/prototype/get-axure/%s");
    FCheckPluginUpdate = apiBase + QStringLiteral("software/checkUpdateForVeltPlugin");
    FFeedbackErrorURL = apiBase + QStringLiteral("plugin/addLog");
}

// Stores the address in the app options before rebuilding the URLs, so the options and the model
// agree on the address in use.
void TVeltModel::SetPrivateDeploymentApi(const QString& address) {
    GetAppOptions().VeltData().PrivateAddress = address;
    InitServiceURLs(address);
}

// Every request starts form-urlencoded, and callers that need another body type override it
// afterwards. The bearer is read while the request is built, so passing &FToken sends the token
// held at that moment.
std::shared_ptr<THttpRequest> TVeltModel::NewRequest(const QString& url, THttpMethod method, bool isSigned,
                                                     const QString* bearer) {
    auto request = THttpRequest::Create(url);
    request->AddHeader(AppHeader, AppIdentity());
    if (bearer) request->AddHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer);
    request->SetMethod(method);
    request->SetSignatureMode(isSigned ? TSignatureMode::smSignParameter : TSignatureMode::smNone);
    request->SetBodyType(TBodyType::btFormUrlencoded);
    return request;
}

// A reply must be JSON to reach onReply; a non-JSON body and a transport failure both end in
// onFailure. A JSON reply without "code" arrives as code 0, the value most calls treat as success.
void TVeltModel::StartCall(const std::shared_ptr<THttpRequest>& request,
                           std::function<void(int, const QString&, const nlohmann::json&)> onReply,
                           TNotifyProc onFailure) {
    request->SetSuccessProc([onReply, onFailure](const QString& text) {
        const auto reply = JsonReader::Parse(text);
        if (!reply) {
            onFailure();
            return;
        }
        onReply(JsonReader::Int(*reply, "code"), JsonReader::String(*reply, "message"), *reply);
    });
    // The HTTP error value is dropped, so every transport failure looks the same to the caller.
    request->SetFailProc([onFailure](THttpError) { onFailure(); });
    request->AddFreeNotifySelf(this);
    request->Start();
}

// ---------------------------------------------------------------------------------------------
// Account calls

void TVeltModel::SignIn(const QString& email, const QString& password,
                        std::function<void(const TVeltUserInfo&)> success, TTextProc fail) {
    // Sign-in is unsigned and sends no bearer, because no token exists yet; the credentials go in
    // the form body.
    auto request = NewRequest(FLoginURL, THttpMethod::HmPOST, false, nullptr);
    request->AddFormHeader(QStringLiteral("email"), email, TFormHeaderType::FhText);
    request->AddFormHeader(QStringLiteral("password"), password, TFormHeaderType::FhText);
    StartCall(
        request,
        [this, success, fail](int code, const QString& message, const nlohmann::json& reply) {
            // On a refusal the service's own message reaches fail; only transport or non-JSON
            // failures use the fixed login-error text.
            if (code != 0) return fail(message);
            // The new token becomes the bearer for later signed calls.
            FToken = JsonReader::String(reply, "payload.token");
            success(VeltUser(reply, FToken));
        },
        [fail] { fail(Text(TZanMessageID::msgLoginError)); });
}

void TVeltModel::GetUserInfoByToken(const QString& token, std::function<void(const TVeltUserInfo&)> success,
                                    TTextProc fail) {
    // The token under test is sent as bearer and adopted as FToken only when the service accepts
    // it, so a refusal keeps the previous token.
    auto request = NewRequest(FGetUserInfoURL, THttpMethod::HmGET, false, &token);
    StartCall(
        request,
        [this, token, success, fail](int code, const QString& message, const nlohmann::json& reply) {
            if (code != 0) return fail(message);
            FToken = token;
            success(VeltUser(reply, token));
        },
        [fail] { fail(Text(TZanMessageID::msgLoginError)); });
}

void TVeltModel::GetQRCode(std::function<void(const QString&, const QString&)> success, TNotifyProc fail) {
    // On code 0, success receives the reply's ticket (the parameter CheckWeChatLogin sends) and
    // the QR image address.
    StartCall(
        NewRequest(FGetQRCodeURL, THttpMethod::HmGET, true, &FToken),
        [success, fail](int code, const QString&, const nlohmann::json& reply) {
            if (code != 0) return fail();
            success(JsonReader::String(reply, "payload.ticket"),
                    JsonReader::String(reply, "payload.QRCodeURL"));
        },
        fail);
}

void TVeltModel::DownloadQRCode(const QString& url, std::function<void(const QByteArray&)> success,
                                TNotifyProc fail) {
    // Fetches raw bytes rather than JSON, so it bypasses StartCall; browser-like Accept and
    // User-Agent headers go along with the app header.
    auto download = TMemoryDownload::Create(url);
    download->AddHeader(
        QStringLiteral("Accept"),
        QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8"));
    download->AddHeader(
        QStringLiteral("User-Agent"),
        QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/43.0.2357.130 Safari/537.36"));
    download->AddHeader(AppHeader, AppIdentity());
    // The handler captures the raw pointer, so the callback stored inside the download holds no
    // shared pointer to the download itself.
    TMemoryDownload* raw = download.get();
    download->SetOnCompleteProc([raw, success] { success(raw->MemoryStream()); });
    download->SetOnFailedProc(fail);
    download->AddFreeNotifySelf(this);
    download->Start();
}

void TVeltModel::CheckWeChatLogin(const QString& ticket, std::function<void(const TUserInfo&)> success,
                                  TNotifyProc fail) {
    // Signed but sent without a bearer, since the token only arrives with a successful reply.
    auto request = NewRequest(FCheckWeChatLoginURL, THttpMethod::HmGET, true, nullptr);
    request->AddParameter(QStringLiteral("ticket"), ticket);
    StartCall(
        request,
        [this, success, fail](int code, const QString&, const nlohmann::json& reply) {
            if (code != 0) return fail();
            // When wxCode is 0 or absent, neither success nor fail runs for this reply.
            if (JsonReader::Int(reply, "payload.wxCode") == 0)
                return; // not scanned yet: the caller keeps polling
            const TUserInfo user = SignedInUser(reply);
            FToken = user.Token();
            success(user);
        },
        fail);
}

// Shared by the Lark and SSO checks, which differ only in endpoint and in the name of the code
// parameter; on acceptance the reply's token becomes FToken.
void TVeltModel::CheckPluginSignIn(const QString& url, const QString& paramName, const QString& code,
                                   std::function<void(const TUserInfo&)> success, TNotifyProc fail) {
    auto request = NewRequest(url, THttpMethod::HmGET, true, nullptr);
    request->AddParameter(paramName, code);
    StartCall(
        request,
        [this, success, fail](int replyCode, const QString&, const nlohmann::json& reply) {
            if (replyCode != 0) return fail();
            const TUserInfo user = SignedInUser(reply);
            FToken = user.Token();
            success(user);
        },
        fail);
}

void TVeltModel::CheckLarkLogin(const QString& code, std::function<void(const TUserInfo&)> success,
                                TNotifyProc fail) {
    CheckPluginSignIn(FCheckLarkLoginURL, QStringLiteral("pluginCode"), code, std::move(success),
                      std::move(fail));
}

void TVeltModel::CheckSSOLogin(const QString& code, std::function<void(const TUserInfo&)> success,
                               TNotifyProc fail) {
    CheckPluginSignIn(FCheckSSOLoginURL, QStringLiteral("plugCode"), code, std::move(success),
                      std::move(fail));
}

void TVeltModel::CheckSSOURL(const QString& address, TNotifyProc success, TNotifyProc fail) {
    // Probes a candidate private address. It passes only when the fixed utils endpoint answers
    // code 0 with the string payload "bar"; any other reply, a non-JSON body or a transport error
    // calls fail.
    auto request =
        NewRequest(address + QStringLiteral("/apiforapp/v1/utils/foo"), THttpMethod::HmGET, false, nullptr);
    // Form-data body, replacing the form-urlencoded default from NewRequest.
    request->SetBodyType(TBodyType::btFormData);
    StartCall(
        request,
        [success, fail](int code, const QString&, const nlohmann::json& reply) {
            const nlohmann::json& payload = JsonReader::Member(reply, "payload");
            if (code == 0 && payload.is_string() && payload.get<std::string>() == "bar")
                success();
            else
                fail();
        },
        fail);
}

// Checks a token against the user-info endpoint and adopts it only on code 0; the reply body is
// ignored.
void TVeltModel::CheckSSOToken(const QString& token, TNotifyProc success, TNotifyProc fail) {
    auto request = NewRequest(FCheckSSOTOkenURL, THttpMethod::HmGET, false, &token);
    request->SetBodyType(TBodyType::btFormData);
    StartCall(
        request,
        [this, token, success, fail](int code, const QString&, const nlohmann::json&) {
            if (code != 0) return fail();
            FToken = token;
            success();
        },
        fail);
}

// ---------------------------------------------------------------------------------------------
// Teams, projects and prototypes

void TVeltModel::LoadTeams(std::function<void(const TTeamList&)> success, TTextProc fail) {
    StartCall(
        NewRequest(FLoadTeamsURL, THttpMethod::HmGET, true, &FToken),
        [this, success, fail](int code, const QString& message, const nlohmann::json& reply) {
            // The list is emptied before the code is checked, so a refusal reaches fail with an
            // empty team list.
            FTeamList.clear();
            if (code != 0) return fail(message);
            const nlohmann::json& teams = JsonReader::Member(reply, "payload");
            if (teams.is_array())
                for (const nlohmann::json& team : teams)
                    FTeamList.push_back({JsonReader::String(team, "name"), JsonReader::String(team, "id")});
            // Example: with teams A, B, C and saved ID B, B becomes current; with no saved ID or
            // no match, A does; with no teams, an empty team. The loop has no break, so the last
            // team matching the saved ID wins.
            FCurrentTeam = FTeamList.empty() ? TTeam() : FTeamList.front();
            const QString savedID = GetAppOptions().Team().TeamID;
            for (const TTeam& team : FTeamList)
                if (!savedID.isEmpty() && team.ID == savedID) FCurrentTeam = team;
            success(FTeamList);
        },
        [fail] { fail(Text(TZanMessageID::msgTeamGetTeamInfoFailedHint)); });
}

void TVeltModel::LoadProjects(const QString& teamID, std::function<void(const TVeltZtProjectList&)> success,
                              TTextProc fail) {
    // The team ID fills the single "%s", and needAppSet asks for app sets as well.
    auto request = NewRequest(WithIDs(FLoadProjectsURL, {teamID}), THttpMethod::HmGET, true, &FToken);
    request->AddParameter(QStringLiteral("needAppSet"), QStringLiteral("true"));
    StartCall(
        request,
        [this, success, fail](int code, const QString& message, const nlohmann::json& reply) {
            FProjectList.clear();
            // A refusal must not leave the current project pointing into the list just dropped.
            FCurrentProject = std::make_shared<TVeltZtProject>();
            if (code != 0) return fail(message);
            const nlohmann::json& apps = JsonReader::Member(reply, "payload.apps");
            if (apps.is_array())
                for (const nlohmann::json& app : apps) {
                    auto node = std::make_shared<TVeltZtProject>();
                    node->ParseFromJson(app);
                    FProjectList.push_back(std::move(node));
                }
            // The list is sorted before the saved project is looked up, so success receives it in
            // sorted order. An empty saved ID skips the lookup and leaves the fresh empty project
            // current.
            SortProjects(FProjectList);
            const QString savedID = GetAppOptions().Project().ProjectID;
            if (auto found = savedID.isEmpty() ? nullptr : FindProjectByID(FProjectList, savedID))
                FCurrentProject = found;
            success(FProjectList);
        },
        [fail] { fail(Text(TZanMessageID::msgTeamGetProjectInfoFailedHint)); });
}

void TVeltModel::LoadPrototypes(const QString& projectID,
                                std::function<void(const TVeltPrototypeList&)> success, TTextProc fail) {
    StartCall(
        NewRequest(WithIDs(FLoadPrototypeURL, {projectID}), THttpMethod::HmGET, true, &FToken),
        [this, success, fail](int code, const QString& message, const nlohmann::json& reply) {
            // As with projects, the list and current prototype are reset first, so a refusal
            // leaves an empty current prototype rather than one from the dropped list.
            FPrototypeList.clear();
            FCurrentPrototype = std::make_shared<TVeltPrototype>();
            if (code != 0) return fail(message);
            const nlohmann::json& prototypes = JsonReader::Member(reply, "payload");
            if (prototypes.is_array())
                for (const nlohmann::json& element : prototypes) {
                    auto prototype = std::make_shared<TVeltPrototype>();
                    prototype->ParseFromJson(element);
                    // Only prototypes of type "sub-axure-app" in state 0 are kept; the others are
                    // parsed and dropped.
                    if (prototype->PrototypeType == QLatin1String("sub-axure-app") && prototype->State == 0)
                        FPrototypeList.push_back(std::move(prototype));
                }
            const QString savedID = GetAppOptions().Project().PrototypeID;
            // The first prototype matching a non-empty saved ID becomes current; otherwise the
            // fresh empty prototype stays.
            for (const TVeltPrototypePtr& prototype : FPrototypeList)
                if (!savedID.isEmpty() && prototype->ID == savedID) {
                    FCurrentPrototype = prototype;
                    break;
                }
            success(FPrototypeList);
        },
        [fail] { fail(Text(TZanMessageID::msgTeamGetProjectInfoFailedHint)); });
}

// The type and visibility arguments are accepted but not sent; success receives the new project's
// "_id".
void TVeltModel::CreateProject(const QString& name, const QString& /*type*/, const QString& teamID,
                               const QString& /*visibility*/, const QString& appSetID, TTextProc success,
                               TTextProc fail) {
    auto request = NewRequest(FCreateProjectURL, THttpMethod::HmPut, true, &FToken);
    request->AddFormHeader(QStringLiteral("name"), name, TFormHeaderType::FhText);
    request->AddFormHeader(QStringLiteral("teamID"), teamID, TFormHeaderType::FhText);
    request->AddFormHeader(QStringLiteral("appSetID"), appSetID, TFormHeaderType::FhText);
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json& reply) {
            // The ID is read as text, so a missing "_id" gives success an empty string.
            code == 0 ? success(JsonReader::String(reply, "payload._id")) : fail(message);
        },
        [fail] { fail(Text(TZanMessageID::msgCreateProjectFailed)); });
}

void TVeltModel::CreatePrototype(const QString& name, const QString& projectID, TTextProc success,
                                 TTextProc fail) {
    // The project ID fills the address, and only the name goes in the body.
    auto request = NewRequest(WithIDs(FCreatePrototypeURL, {projectID}), THttpMethod::HmPut, true, &FToken);
    request->AddFormHeader(QStringLiteral("name"), name, TFormHeaderType::FhText);
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json& reply) {
            code == 0 ? success(JsonReader::String(reply, "payload._id")) : fail(message);
        },
        [fail] { fail(Text(TZanMessageID::msgCreateProjectFailed)); });
}

// Inserts the project under each app set with the given ID, searching app sets recursively. Nodes
// that are not app sets are neither matched nor descended into. Each level is iterated over a copy
// of its list, so InsertChild changing a list cannot disturb the loop in progress.
void TVeltModel::AddAppSetProject(const TVeltZtProjectPtr& project, const QString& appSetID) {
    const std::function<void(const TVeltZtProjectList&)> walk = [&](const TVeltZtProjectList& nodes) {
        for (const TVeltZtProjectPtr& node : TVeltZtProjectList(nodes)) {
            if (!node->IsAppSet) continue;
            if (node->ID == appSetID) node->InsertChild(project);
            walk(node->AppSets);
        }
    };
    walk(FProjectList);
}

// ---------------------------------------------------------------------------------------------
// Publishing calls

void TVeltModel::CheckShouldUpdate(const QString& appID, const QString& prototypeID,
                                   const QString& clientHash, std::function<void(bool)> success,
                                   TTextProc fail) {
    // The two IDs fill the two "%s" in order: app first, then prototype.
    auto request =
        NewRequest(WithIDs(FCheckShouldUpdateURL, {appID, prototypeID}), THttpMethod::HmGET, true, &FToken);
    request->AddParameter(QStringLiteral("clientHash"), clientHash);
    request->AddParameter(QStringLiteral("source"), QStringLiteral("axure"));
    request->SetRequestMode(TRequestMode::dmSynchronize);
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json& reply) {
            // A missing shouldUpdate reads as false.
            code == 0 ? success(JsonReader::Bool(reply, "payload.shouldUpdate")) : fail(message);
        },
        [fail] { fail(Text(TZanMessageID::msgCheckUpdateFailed)); });
}

void TVeltModel::CheckPageHash(const QString& projectID, const QString& prototypeID, const QString& baseHash,
                               const QString& pageHash, std::function<void(TCheckPageHashType)> success,
                               TTextProc fail) {
    auto request =
        NewRequest(WithIDs(FCheckPageHashURL, {projectID, prototypeID}), THttpMethod::HmPut, true, &FToken);
    // Both hashes travel as form fields of a PUT.
    request->AddFormHeader(QStringLiteral("basedClientHash"), baseHash, TFormHeaderType::FhText);
    request->AddFormHeader(QStringLiteral("pageClientHash"), pageHash, TFormHeaderType::FhText);
    request->SetRequestMode(TRequestMode::dmSynchronize);
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json& reply) {
            if (code != 0) return fail(message);
            const QString mode = JsonReader::String(reply, "payload.uploadMode");
            // Example: "full" gives phFull and "patch" gives phPatch; any other value, including a
            // missing one, gives phNoUpload.
            success(mode == QLatin1String("full")    ? TCheckPageHashType::phFull
                    : mode == QLatin1String("patch") ? TCheckPageHashType::phPatch
                                                     : TCheckPageHashType::phNoUpload);
        },
        [fail] { fail(Text(TZanMessageID::msgCheckUpdateFailed)); });
}

// Shared by both upload calls. The file goes as the "file" form field ahead of the text fields,
// and the bearer is the FToken held when the upload is built. success receives the raw response
// text, which is not parsed here.
void TVeltModel::Upload(const QString& url, const std::vector<std::pair<QString, QString>>& fields,
                        const QString& fileName, TProgressProc progress, TTextProc success,
                        TNotifyProc fail) {
    auto upload = TFileUploader::Create(url);
    upload->AddHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken);
    upload->AddHeader(AppHeader, AppIdentity());
    upload->SetReadTimeout(UploadReadTimeout);
    upload->AddFormHeader(QStringLiteral("file"), fileName, TFormHeaderType::FhFile);
    for (const auto& [name, value] : fields)
        upload->AddFormHeader(name, value, TFormHeaderType::FhText);
    // The completion handler captures the raw uploader, so the callback stored in the uploader
    // holds no shared pointer to it.
    TFileUploader* raw = upload.get();
    upload->SetOnProgressProc(std::move(progress));
    upload->SetOnCompleteProc([raw, success] { success(raw->Response()); });
    upload->SetOnFailedProc(std::move(fail));
    upload->AddFreeNotifySelf(this);
    upload->Start();
}

void TVeltModel::UploadProject(const QString& appID, const QString& prototypeID, const QString& fileName,
                               const QString& clientHash, TProgressProc progress, TTextProc success,
                               TNotifyProc fail) {
    // Full upload: the client hash is the only text field.
    Upload(WithIDs(FUploadProjectURL, {appID, prototypeID}), {{QStringLiteral("clientHash"), clientHash}},
           fileName, std::move(progress), std::move(success), std::move(fail));
}

void TVeltModel::UploadZip(const QString& projectID, const QString& prototypeID, const QString& baseHash,
                           const QString& pageHash, const QString& fileName, const QString& deletePages,
                           bool isPartialUpdate, TProgressProc progress, TTextProc success,
                           TNotifyProc fail) {
    // Example: an empty baseHash, deletePages "a,b" and a partial update send deleteFiles,
    // isPartialUpdate and pageClientHash. pageClientHash is always sent; the other fields only
    // when set.
    std::vector<std::pair<QString, QString>> fields;
    if (!baseHash.isEmpty()) fields.emplace_back(QStringLiteral("basedClientHash"), baseHash);
    if (!deletePages.isEmpty()) fields.emplace_back(QStringLiteral("deleteFiles"), deletePages);
    if (isPartialUpdate) fields.emplace_back(QStringLiteral("isPartialUpdate"), QStringLiteral("true"));
    fields.emplace_back(QStringLiteral("pageClientHash"), pageHash);
    Upload(WithIDs(FUploadZipURL, {projectID, prototypeID}), fields, fileName, std::move(progress),
           std::move(success), std::move(fail));
}

void TVeltModel::CheckUploadZipTask(const QString& projectID, const QString& taskKey,
                                    std::function<void(TCheckUploadZipTaskType)> success, TTextProc fail) {
    // Polls the server-side task of an uploaded zip: code 2 means finished, code 0 still
    // processing, and any other code fails with the service's message.
    auto request =
        NewRequest(WithIDs(FCheckUploadZipTaskURL, {projectID}), THttpMethod::HmGET, true, &FToken);
    request->AddParameter(QStringLiteral("taskKey"), taskKey);
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json&) {
            if (code == 2)
                success(TCheckUploadZipTaskType::ztFinished);
            else if (code == 0)
                success(TCheckUploadZipTaskType::ztProcessing);
            else
                fail(message);
        },
        [fail] { fail(Text(TZanMessageID::msgCheckUpdateFailed)); });
}

void TVeltModel::CheckPluginUpldate(std::function<void(TPluginUpdateType, const QString&)> success,
                                    TTextProc fail) {
    // Sends the plug-in name, version and platform. Code 0 means no update, code 1 an update whose
    // level comes from payload.stars, and any other code fails.
    auto request = NewRequest(FCheckPluginUpdate, THttpMethod::HmGET, true, &FToken);
    request->AddParameter(QStringLiteral("name"), QStringLiteral("velt-for-axure"));
    request->AddParameter(QStringLiteral("version"), ClientVersion);
    request->AddParameter(QStringLiteral("platform"), PlatformName());
    StartCall(
        request,
        [success, fail](int code, const QString& message, const nlohmann::json& reply) {
            if (code == 0) return success(TPluginUpdateType::utNone, message);
            if (code != 1) return fail(message);
            TPluginUpdateType level = TPluginUpdateType::utNone;
            // Star values other than 1, 3 and 5, or a missing value, leave utNone, yet the
            // download address is still passed on.
            switch (JsonReader::Int(reply, "payload.stars")) {
            case 1:
                level = TPluginUpdateType::utNoraml;
                break;
            case 3:
                level = TPluginUpdateType::utImportant;
                break;
            case 5:
                level = TPluginUpdateType::utForce;
                break;
            }
            success(level, JsonReader::String(reply, "payload.downloadURL"));
        },
        [fail] { fail(Text(TZanMessageID::msgCheckUpdateFailed)); });
}

// ---------------------------------------------------------------------------------------------

namespace {
// Function-local static holding the single model; VeltModel creates it and FreeVeltModel destroys
// it.
std::unique_ptr<TVeltModel>& ModelInstance() {
    static std::unique_ptr<TVeltModel> model;
    return model;
}
} // namespace

TVeltModel& VeltModel() {
    auto& model = ModelInstance();
    // Created on first use only. After FreeVeltModel, the next call builds a new model and reads
    // the environment again.
    if (!model) {
        model = std::make_unique<TVeltModel>();
        // Example: " srv// " becomes "srv". A value of only spaces and slashes becomes empty and
        // keeps the public region.
        QString privateAddress = qEnvironmentVariable("ZANTHERA_SERVICE").trimmed();
        while (privateAddress.endsWith(QLatin1Char('/')))
            privateAddress.chop(1);
        // SetPrivateDeploymentApi also stores the address in the app options.
        if (!privateAddress.isEmpty()) model->SetPrivateDeploymentApi(privateAddress);
    }
    return *model;
}

void FreeVeltModel() {
    // Destroys the model, so references obtained earlier from VeltModel must not be used after
    // this.
    ModelInstance().reset();
}
