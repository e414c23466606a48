#pragma once

#include "PreviewInfo.h"
#include "Team.h"
#include "UserInfo.h"
#include "VeltPrototype.h"
#include "VeltTypes.h"
#include "VeltUserInfo.h"
#include "VeltZtProject.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

class THttpRequest;
enum class THttpMethod;

using TTeamList = std::vector<TTeam>;
using TVeltPrototypeList = std::vector<TVeltPrototypePtr>;

// The client of the Velt service: every address of the service, the user's access token, the
// team, project and prototype lists with the current choice in each, and one operation per call.
//
// Asynchronous calls return at once; exactly one of their callables runs later on the interface
// thread (none once the model is destroyed). CheckShouldUpdate and CheckPageHash run on the calling
// thread and call back before they return. Text failure callables receive the service's "message"
// when it refuses the call and the fixed text of the call otherwise.
class TVeltModel : public QObject {
    Q_OBJECT
public:
    using TTextProc = std::function<void(const QString&)>;
    using TNotifyProc = std::function<void()>;
    using TProgressProc = std::function<void(int percent)>;

    explicit TVeltModel(QObject* owner = nullptr);
    ~TVeltModel() override;

    // Empty: the public service of the region; otherwise the base address of a private deployment.
    void InitServiceURLs(const QString& address);
    // Remembers the private deployment's address in the options and switches to it.
    void SetPrivateDeploymentApi(const QString& address);

    const QString& Token() const { return FToken; }
    void SetToken(const QString& token) { FToken = token; }

    const TTeamList& TeamList() const { return FTeamList; }
    const TVeltZtProjectList& ProjectList() const { return FProjectList; }
    const TVeltPrototypeList& PrototypeList() const { return FPrototypeList; }
    const TTeam& CurrentTeam() const { return FCurrentTeam; }
    void SetCurrentTeam(const TTeam& team) { FCurrentTeam = team; }
    const TVeltZtProjectPtr& CurrentProject() const { return FCurrentProject; }
    void SetCurrentProject(TVeltZtProjectPtr project) { FCurrentProject = std::move(project); }
    const TVeltPrototypePtr& CurrentPrototype() const { return FCurrentPrototype; }
    void SetCurrentPrototype(TVeltPrototypePtr prototype) { FCurrentPrototype = std::move(prototype); }
    const TPreviewInfo& CurrentPreview() const { return FCurrentPreview; }
    void SetCurrentPreview(const TPreviewInfo& preview) { FCurrentPreview = preview; }

    const QString& FeedbackError() const { return FFeedbackErrorURL; }
    void SetFeedbackError(const QString& url) { FFeedbackErrorURL = url; }
    const QString& SupportURL() const { return FSupportURL; }
    void SetSupportURL(const QString& url) { FSupportURL = url; }
    const QString& SupportEmail() const { return FSupportEmail; }
    void SetSupportEmail(const QString& email) { FSupportEmail = email; }
    bool NeedPluginUpdate() const { return FNeedPluginUpdate; }
    void SetNeedPluginUpdate(bool need) { FNeedPluginUpdate = need; }
    const QString& GetPluginPageURL() const { return FPluginPageURL; }
    void SetPluginPageURL(const QString& url) { FPluginPageURL = url; }
    const QString& RegisterURL() const { return FRegisterURL; }
    const QString& ForgotPasswordURL() const { return FForgotPasswordURL; }
    const QString& TutorialURL() const { return FTutorialURL; }
    const QString& WebSite() const { return FWebSite; }
    const QString& Homepage() const { return FHomepage; }
    const QString& SSOURL() const { return FSSOURL; }
    const QString& LarkURL() const { return FLarkURL; }

    // Account calls.
    void SignIn(const QString& email, const QString& password,
                std::function<void(const TVeltUserInfo&)> success, TTextProc fail);
    void GetUserInfoByToken(const QString& token, std::function<void(const TVeltUserInfo&)> success,
                            TTextProc fail);
    void GetQRCode(std::function<void(const QString& ticket, const QString& qrCodeURL)> success,
                   TNotifyProc fail);
    void DownloadQRCode(const QString& url, std::function<void(const QByteArray& image)> success,
                        TNotifyProc fail);
    // The TUserInfo handed to these success callables lives only during the call.
    void CheckWeChatLogin(const QString& ticket, std::function<void(const TUserInfo&)> success,
                          TNotifyProc fail);
    void CheckLarkLogin(const QString& code, std::function<void(const TUserInfo&)> success, TNotifyProc fail);
    void CheckSSOURL(const QString& address, TNotifyProc success, TNotifyProc fail);
    void CheckSSOLogin(const QString& code, std::function<void(const TUserInfo&)> success, TNotifyProc fail);
    void CheckSSOToken(const QString& token, TNotifyProc success, TNotifyProc fail);

    // Teams, projects and prototypes. A load replaces its list and chooses the current entry anew.
    void LoadTeams(std::function<void(const TTeamList&)> success, TTextProc fail);
    void LoadProjects(const QString& teamID, std::function<void(const TVeltZtProjectList&)> success,
                      TTextProc fail);
    void LoadPrototypes(const QString& projectID, std::function<void(const TVeltPrototypeList&)> success,
                        TTextProc fail);
    // The type and visibility are accepted for the dialogs' sake and not sent.
    void CreateProject(const QString& name, const QString& type, const QString& teamID,
                       const QString& visibility, const QString& appSetID, TTextProc success, TTextProc fail);
    void CreatePrototype(const QString& name, const QString& projectID, TTextProc success, TTextProc fail);
    // Puts the project at the front of every app set with that ID in the tree.
    void AddAppSetProject(const TVeltZtProjectPtr& project, const QString& appSetID);

    // Publishing calls.
    void CheckShouldUpdate(const QString& appID, const QString& prototypeID, const QString& clientHash,
                           std::function<void(bool)> success, TTextProc fail);
    void CheckPageHash(const QString& projectID, const QString& prototypeID, const QString& baseHash,
                       const QString& pageHash, std::function<void(TCheckPageHashType)> success,
                       TTextProc fail);
    void UploadProject(const QString& appID, const QString& prototypeID, const QString& fileName,
                       const QString& clientHash, TProgressProc progress, TTextProc success,
                       TNotifyProc fail);
    void UploadZip(const QString& projectID, const QString& prototypeID, const QString& baseHash,
                   const QString& pageHash, const QString& fileName, const QString& deletePages,
                   bool isPartialUpdate, TProgressProc progress, TTextProc success, TNotifyProc fail);
    void CheckUploadZipTask(const QString& projectID, const QString& taskKey,
                            std::function<void(TCheckUploadZipTaskType)> success, TTextProc fail);

    // Whether a newer client exists: the level and the installer's address, or the service's message.
    void CheckPluginUpldate(std::function<void(TPluginUpdateType, const QString&)> success, TTextProc fail);

    // The value of the "X-ZANTHERA-APP" header.
    static QString AppIdentity();

private:
    std::shared_ptr<THttpRequest> NewRequest(const QString& url, THttpMethod method, bool isSigned,
                                             const QString* bearer);
    // Starts the request; onReply gets the parsed envelope, onFailure runs when the request fails
    // or the reply is not JSON.
    void StartCall(const std::shared_ptr<THttpRequest>& request,
                   std::function<void(int code, const QString& message, const nlohmann::json& reply)> onReply,
                   TNotifyProc onFailure);
    void CheckPluginSignIn(const QString& url, const QString& paramName, const QString& code,
                           std::function<void(const TUserInfo&)> success, TNotifyProc fail);
    void Upload(const QString& url, const std::vector<std::pair<QString, QString>>& fields,
                const QString& fileName, TProgressProc progress, TTextProc success, TNotifyProc fail);

    QString FWebSite;
    QString FToken;
    QString FLoginURL, FGetUserInfoURL, FLoadTeamsURL, FLoadProjectsURL, FLoadPrototypeURL, FUploadProjectURL,
        FCreateProjectURL, FCreatePrototypeURL, FCheckShouldUpdateURL, FCheckPageHashURL, FUploadZipURL,
        FCheckUploadZipTaskURL;
    QString FGetQRCodeURL, FCheckWeChatLoginURL, FCheckLarkLoginURL;
    QString FRegisterURL, FForgotPasswordURL, FTutorialURL;
    QString FFeedbackErrorURL, FCheckPluginUpdate;
    QString FSSOURL, FLarkURL;
    QString FCheckSSOLoginURL, FCheckSSOTOkenURL;
    TTeamList FTeamList;
    TVeltZtProjectList FProjectList;
    TVeltPrototypeList FPrototypeList;
    TTeam FCurrentTeam;
    TVeltZtProjectPtr FCurrentProject;
    TVeltPrototypePtr FCurrentPrototype;
    TPreviewInfo FCurrentPreview;
    bool FNeedPluginUpdate = false;
    QString FPluginPageURL;
    QString FSupportURL, FSupportEmail, FHomepage;
};

// The process-wide model, created on first use; FreeVeltModel destroys it (at exit).
TVeltModel& VeltModel();
void FreeVeltModel();
