/*
 * Tests TUserManager against a local velt service host: ann comes with the host's store, and SetUp
 * adds bob with a hashed password, points the service model at the host and removes the user file.
 * Each sign-in is asynchronous, so Run starts it with success and failure callbacks and spins the
 * event loop until one fires. A manager built in an inner scope is destroyed before a "restarted"
 * one is made, so the second sees only what the user file holds. The tests cover account order, QR
 * and token-only accounts, refused passwords and logout.
 */
#include "accounts/UserManager.h"

#include "PasswordHash.h"
#include "VeltServiceHost.h"
#include "VeltStore.h"
#include "accounts/UserProfile.h"
#include "language/LanguageManager.h"
#include "service/UserInfo.h"
#include "service/VeltModel.h"
#include "tolvek/AppUtils.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

// The user manager against a real velt-server: remembered accounts and the automatic sign-in.
class UserManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TLanguageManager::GetInstance().LoadDefaultLanguage()); }

    // Removing the user file makes every test a first start for the manager.
    void SetUp() override {
        QFile::remove(GetUserFile());
        VeltModel().InitServiceURLs(Host.Base());
        Host.Store().AddUser("bob@example.org", "", "Bob", TPasswordHash::Make("BobPassword", 1000));
    }
    // Frees the shared model so the next test starts with no token or service address left over.
    void TearDown() override { FreeVeltModel(); }

    // Runs a sign-in operation to its end: nothing when it succeeded, else its message.
    static std::optional<QString>
    Run(const std::function<void(TUserManager::TSuccessProc, TUserManager::TFailProc)>& op) {
        bool done = false;
        std::optional<QString> failure;
        // The failure callback sets the message before the done flag, through the comma operator.
        op([&] { done = true; }, [&](const QString& message) { failure = message, done = true; });
        // qWaitFor processes events for up to 30 seconds; on a timeout the test fails and Run
        // returns whatever failure holds, nullopt if nothing answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return failure;
    }

    static QStringList Emails(const TUserManager& manager) {
        QStringList emails;
        for (const auto& account : manager.Profile().UserList())
            emails << account->Email();
        return emails;
    }

    TVeltServiceHost Host;
};

TEST_F(UserManagerTest, FirstStartHasNobodyToSignInAgain) {
    TUserManager manager;
    EXPECT_EQ(manager.CurrentUser(), nullptr);
    // With nobody remembered the automatic sign-in calls the failure callback with an empty
    // message, and still writes the user file.
    EXPECT_EQ(Run([&](auto ok, auto fail) { manager.CheckOnlineLogin(ok, fail); }), QString(""));
    EXPECT_TRUE(QFile::exists(GetUserFile()));
    EXPECT_TRUE(manager.Profile().UserList().empty());
}

TEST_F(UserManagerTest, SignInsKeepTheMostRecentAccountFirst) {
    {
        TUserManager manager;
        const auto login = [&](const QString& email, const QString& password) {
            return Run([&](auto ok, auto fail) { manager.Login(email, password, ok, fail); });
        };
        // ann signs in with the host's fixed password, bob with the one stored in SetUp; each
        // success moves that account to the front.
        EXPECT_EQ(login("ann@example.org", TVeltServiceHost::Password), std::nullopt);
        EXPECT_EQ(login("bob@example.org", "BobPassword"), std::nullopt);
        EXPECT_EQ(Emails(manager), QStringList({"bob@example.org", "ann@example.org"}));
        EXPECT_EQ(login("ann@example.org", TVeltServiceHost::Password), std::nullopt);
        EXPECT_EQ(Emails(manager), QStringList({"ann@example.org", "bob@example.org"}));
        EXPECT_EQ(manager.LastUserEmail(), "ann@example.org");

        // A refused sign-in changes nothing.
        const auto refused = login("bob@example.org", "wrong-password");
        // A wrong password ends in the failure callback with a non-empty message and leaves ann as
        // the current user.
        ASSERT_TRUE(refused.has_value());
        EXPECT_FALSE(refused->isEmpty());
        EXPECT_EQ(manager.CurrentUser()->Email(), "ann@example.org");
    }
    // The next start signs the last user in again with the remembered password.
    TUserManager restarted;
    ASSERT_NE(restarted.CurrentUser(), nullptr);
    EXPECT_EQ(restarted.CurrentUser()->Email(), "ann@example.org");
    EXPECT_EQ(Run([&](auto ok, auto fail) { restarted.CheckOnlineLogin(ok, fail); }), std::nullopt);
    // The automatic sign-in leaves the current account's token in the shared model.
    EXPECT_EQ(VeltModel().Token(), restarted.CurrentUser()->Token());
}

TEST_F(UserManagerTest, QrAccountWithoutAddressIsCurrentButNotRemembered) {
    TUserManager manager;
    ASSERT_EQ(Run([&](auto ok, auto fail) {
                  manager.Login("ann@example.org", TVeltServiceHost::Password, ok, fail);
              }),
              std::nullopt);
    // This account carries only a token and no address: it becomes current, but the remembered
    // list and the last address stay ann's.
    TUserInfo scanned;
    scanned.SetToken(QString::fromStdString(Host.Store().IssueToken(Host.Ann)));
    manager.SetCurrentUser(&scanned);
    EXPECT_EQ(manager.CurrentUser()->Token(), scanned.Token());
    EXPECT_EQ(Emails(manager), QStringList({"ann@example.org"}));
    EXPECT_EQ(manager.LastUserEmail(), "ann@example.org");
}

TEST_F(UserManagerTest, TokenOnlyAccountSignsInAgainByToken) {
    const QString token = QString::fromStdString(Host.Store().IssueToken(Host.Ann));
    const struct {
        QString Email, Password, Token;
        bool Succeeds;
    } cases[] = {
        {"ann@example.org", "", token, true}, // token only: by token
        {"ann@example.org", TVeltServiceHost::Password, "stale",
         true}, // address and password win over a token
        {"ann@example.org", "", "revoked", false},
        {"ann@example.org", "", "", false}, // nothing to sign in with: the password sign-in is refused
    };
    for (const auto& c : cases) {
        // A new manager per case, so no earlier sign-in affects the next.
        TUserManager manager;
        auto account = std::make_shared<TUserInfo>();
        account->SetEmail(c.Email);
        account->SetPassword(c.Password);
        account->SetToken(c.Token);
        const auto failure = Run([&](auto ok, auto fail) { manager.LoginRequest(account, ok, fail); });
        EXPECT_EQ(!failure.has_value(), c.Succeeds)
            << c.Password.toStdString() << "/" << c.Token.toStdString();
        if (c.Succeeds) {
            // On success the account passed in holds the same token as the shared model.
            EXPECT_EQ(account->Token(), VeltModel().Token());
        }
    }
}

TEST_F(UserManagerTest, AfterLogoutTheAutomaticSignInFails) {
    int logouts = 0;
    {
        TUserManager manager;
        // Counts calls of the logout callback, which receives the manager.
        manager.SetOnLogout([&](TUserManager&) { ++logouts; });
        ASSERT_EQ(Run([&](auto ok, auto fail) {
                      manager.Login("ann@example.org", TVeltServiceHost::Password, ok, fail);
                  }),
                  std::nullopt);
        manager.Logout();
        EXPECT_EQ(manager.CurrentUser(), nullptr);
        EXPECT_EQ(logouts, 1);
        manager.Logout(); // nobody signed in: nothing happens
        EXPECT_EQ(logouts, 1);
    }
    TUserManager restarted;
    ASSERT_NE(restarted.CurrentUser(), nullptr); // the address is remembered, without password or token
    EXPECT_EQ(restarted.CurrentUser()->Email(), "ann@example.org");
    EXPECT_TRUE(restarted.CurrentUser()->Password().isEmpty());
    EXPECT_TRUE(restarted.CurrentUser()->Token().isEmpty());
    // Without password or token the remembered address alone cannot sign in again.
    const auto failure = Run([&](auto ok, auto fail) { restarted.CheckOnlineLogin(ok, fail); });
    EXPECT_TRUE(failure.has_value());
}
