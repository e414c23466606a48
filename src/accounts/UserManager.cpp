/*
 * Holds the current user as a shared copy and mirrors every change into the user profile, which is
 * saved at once. The callbacks of Login and LoginRequest check a QPointer and do nothing once the
 * manager has been destroyed. A successful Login makes a fresh account current, whereas
 * LoginRequest only stores the new token on the account it was given. The shared manager lives in
 * a function-local pointer until FreeUserManager destroys it, and the destructor saves the
 * profile.
 */
#include "UserManager.h"

#include "UserProfile.h"
#include "service/UserInfo.h"
#include "service/VeltModel.h"

#include <QPointer>

TUserManager::TUserManager(QObject* owner)
    : QObject(owner), FUserProfile(TAppOptionBase::Create<TUserProfile>()) {
    // A remembered last user is restored as current here without contacting the server.
    if (const TUserInfo* last = FUserProfile->LastUser()) SetCurrentUser(last);
}

TUserManager::~TUserManager() {
    // The current user is stored as last user before the final save.
    if (FCurrentUser) {
        FUserProfile->SetLastUser(FCurrentUser.get());
        FCurrentUser.reset();
    }
    FUserProfile->Save();
}

QString TUserManager::LastUserEmail() const {
    const TUserInfo* last = FUserProfile->LastUser();
    return last ? last->Email() : QString();
}

void TUserManager::SetCurrentUser(const TUserInfo* account) {
    if (account) {
        // When switching accounts, the outgoing one is stored first, so the profile keeps its
        // latest token.
        if (FCurrentUser && FCurrentUser.get() != account) FUserProfile->SetLastUser(FCurrentUser.get());
        // The account may be the profile's own last-user entry, which SetLastUser replaces: copy first.
        TUserInfo copy;
        copy.Assign(*account);
        if (!FCurrentUser) FCurrentUser = std::make_shared<TUserInfo>();
        // The existing object is overwritten in place, so every holder of the shared pointer sees
        // the new account.
        FCurrentUser->Assign(copy);
        FUserProfile->SetLastUser(FCurrentUser.get());
    } else if (FCurrentUser) {
        FUserProfile->SetLastUser(FCurrentUser.get());
        FCurrentUser.reset();
    }
    FUserProfile->Save();
}

void TUserManager::Login(const QString& email, const QString& password, TSuccessProc success,
                         TFailProc fail) {
    QPointer<TUserManager> self(this);
    VeltModel().SignIn(
        email, password,
        [self, email, password, success](const TVeltUserInfo& user) {
            if (!self) return;
            // The new account is built from the typed address and password plus the returned
            // token, then copied in as current user.
            TUserInfo account;
            account.SetEmail(email);
            account.SetPassword(password);
            account.SetToken(user.Token);
            self->SetCurrentUser(&account);
            if (success) success();
        },
        [self, fail](const QString& message) {
            if (self && fail) fail(message);
        });
}

void TUserManager::LoginRequest(const std::shared_ptr<TUserInfo>& account, TSuccessProc success,
                                TFailProc fail) {
    QPointer<TUserManager> self(this);
    const auto done = [self, account, success](const TVeltUserInfo& user) {
        if (!self) return;
        account->SetToken(user.Token);
        if (success) success();
    };
    const auto failed = [self, fail](const QString& message) {
        if (self && fail) fail(message);
    };
    const bool hasCredentials = !account->Email().isEmpty() && !account->Password().isEmpty();
    // A stored password takes precedence. With no token either, SignIn is still tried with
    // whatever address and password there are.
    if (hasCredentials || account->Token().isEmpty())
        VeltModel().SignIn(account->Email(), account->Password(), done, failed);
    else
        VeltModel().GetUserInfoByToken(account->Token(), done, failed);
}

void TUserManager::CheckOnlineLogin(TSuccessProc success, TFailProc fail) {
    if (FCurrentUser)
        LoginRequest(FCurrentUser, std::move(success), std::move(fail));
    else if (fail)
        fail(QString());
}

void TUserManager::Logout() {
    if (!FCurrentUser) return;
    // ClearKeepEmail leaves the address, so SetCurrentUser(nullptr) stores an address-only entry
    // as last user before dropping the current one.
    FCurrentUser->ClearKeepEmail();
    SetCurrentUser(nullptr);
    // The event runs after the profile has been saved.
    if (FOnLogoutEvent) FOnLogoutEvent(*this);
}

namespace {
std::unique_ptr<TUserManager>& ManagerInstance() {
    static std::unique_ptr<TUserManager> manager;
    return manager;
}
} // namespace

TUserManager& UserManager() {
    auto& manager = ManagerInstance();
    // Created on the first call; after FreeUserManager the next call makes a new manager, which
    // opens the profile again.
    if (!manager) manager = std::make_unique<TUserManager>();
    return *manager;
}

void FreeUserManager() {
    ManagerInstance().reset();
}
