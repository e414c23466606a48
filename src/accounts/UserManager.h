#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TUserInfo;
class TUserProfile;

// The signed-in user and the remembered accounts: signs in with the Velt service, remembers the account
// in the user profile (saved at every change of the current user and at destruction) and signs out.
class TUserManager : public QObject {
    Q_OBJECT
public:
    using TSuccessProc = std::function<void()>;
    using TFailProc = std::function<void(const QString& message)>;

    // Opens the profile; its last user, if any, becomes the current user.
    explicit TUserManager(QObject* owner = nullptr);
    ~TUserManager() override;

    // The signed-in user, or nullptr.
    const std::shared_ptr<TUserInfo>& CurrentUser() const { return FCurrentUser; }
    const TUserProfile& Profile() const { return *FUserProfile; }
    QString LastUserEmail() const;
    void SetOnLogout(std::function<void(TUserManager&)> event) { FOnLogoutEvent = std::move(event); }

    // Makes a copy of the account the current user (nullptr: nobody) and remembers it.
    void SetCurrentUser(const TUserInfo* account);
    // Signs in with address and password; on success the account becomes the current user.
    void Login(const QString& email, const QString& password, TSuccessProc success, TFailProc fail);
    // Signs the account in again: with its password when it has address and password (or no token),
    // otherwise with its token. On success the account gets the new token.
    void LoginRequest(const std::shared_ptr<TUserInfo>& account, TSuccessProc success, TFailProc fail);
    // The automatic sign-in at start: the current user again, or an immediate failure without message.
    void CheckOnlineLogin(TSuccessProc success, TFailProc fail);
    // Forgets password and token of the current user, keeps the address as the last user's.
    void Logout();

private:
    std::shared_ptr<TUserInfo> FCurrentUser;
    std::unique_ptr<TUserProfile> FUserProfile;
    std::function<void(TUserManager&)> FOnLogoutEvent;
};

// The shared manager, created on first use; FreeUserManager destroys it (saving the profile).
TUserManager& UserManager();
void FreeUserManager();
