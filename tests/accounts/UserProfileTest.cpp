/*
 * Tests TUserProfile, the list of remembered accounts kept in the user file. The file is a
 * DES-encrypted JSON document, and FileDocument decrypts it with the passphrase setting to inspect
 * what was written. Creating a profile loads the file and writes an empty one at once when it is
 * missing or damaged. SetLastUser moves an account to the front of the list, and Save writes the
 * list with today's date. TDatedProfile plants another date to show that a profile dated after
 * today is dropped on load.
 */
#include "accounts/UserProfile.h"

#include "tolvek/AppUtils.h"
#include "tolvek/DesUtil.h"
#include "tolvek/SettingDefaults.h"
#include "tolvek/SystemUtils.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// The decrypted document of the user file.
nlohmann::ordered_json FileDocument() {
    QFile file(GetUserFile());
    // A missing file, a failed decryption or, through parse with exceptions off, text that is not
    // JSON all give a non-object value the tests can check with is_object.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray cipherBytes = file.readAll();
    QBuffer cipher(&cipherBytes), plain;
    cipher.open(QIODevice::ReadOnly);
    plain.open(QIODevice::ReadWrite);
    if (!TDesUtil::DecryptStream(plain, cipher,
                                 SettingValue("ZANTHERA_FILE_PASSPHRASE", ZANTHERA_FILE_PASSPHRASE_DEFAULT)))
        return {};
    return nlohmann::ordered_json::parse(plain.data().toStdString(), nullptr, false);
}

QStringList Emails(const TUserProfile& profile) {
    QStringList emails;
    for (const auto& account : profile.UserList())
        emails << account->Email();
    return emails;
}

// Accounts get a password and token by default so the round trip can show both come back.
TUserInfo Account(const QString& email, const QString& password = "secret1", const QString& token = "tok") {
    TUserInfo account;
    account.SetEmail(email);
    account.SetPassword(password);
    account.SetToken(token);
    return account;
}

// Writes a profile file whose save date the test chooses (a profile's own Save writes today).
class TDatedProfile : public TUserProfile {
public:
    explicit TDatedProfile(QDate date) : FDate(date) {}
    void Save() override {
        // The base Save stamps today; the date is then replaced and written again through the
        // lower TSecurityOptionBase::Save, so TUserProfile's own date stamp does not run a second
        // time.
        TUserProfile::Save();
        AsJSONObject()["lastSaveDate"] = FDate.toString("yyyy-MM-dd").toStdString();
        TSecurityOptionBase::Save();
    }

private:
    QDate FDate;
};

class UserProfileTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(GetUserFile()); }
};

} // namespace

TEST_F(UserProfileTest, FirstStartWritesAnEmptyOwnerOnlyProfile) {
    // Create loads the profile, and on a first start the file already exists afterwards without
    // any call to Save.
    auto profile = TAppOptionBase::Create<TUserProfile>();
    EXPECT_TRUE(profile->UserList().empty());
    EXPECT_EQ(profile->LastUser(), nullptr);

    const auto document = FileDocument();
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document["version"], "1.0");
    EXPECT_EQ(document["lastSaveDate"], QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(document["users"], nlohmann::ordered_json::array());
    EXPECT_FALSE(document.contains("lastUser"));

    // The file mode must allow reading and writing by the owner only (0600), with no rights for
    // group or others.
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(GetUserFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserProfileTest, MostRecentFirstWithOneEntryPerExactAddress) {
    {
        auto profile = TAppOptionBase::Create<TUserProfile>();
        // Traced: a gives [a]; b gives [b, a]; a again moves to the front, [a, b]; A differs in
        // case, so it is a new entry, [A, a, b].
        for (const QString email : {"a@example.org", "b@example.org", "a@example.org", "A@example.org"}) {
            const TUserInfo account = Account(email);
            profile->SetLastUser(&account);
        }
        const TUserInfo noAddress = Account("", "", "qr-token");
        profile->SetLastUser(&noAddress);
        EXPECT_EQ(Emails(*profile), QStringList({"A@example.org", "a@example.org", "b@example.org"}));
        EXPECT_EQ(profile->LastUser()->Email(), "A@example.org");
        profile->Save();
    }
    auto reopened = TAppOptionBase::Create<TUserProfile>();
    EXPECT_EQ(Emails(*reopened), QStringList({"A@example.org", "a@example.org", "b@example.org"}));
    ASSERT_NE(reopened->LastUser(), nullptr);
    EXPECT_EQ(reopened->LastUser(), reopened->UserList().front().get());
    EXPECT_EQ(reopened->LastUser()->Password(), "secret1");
    EXPECT_EQ(reopened->LastUser()->Token(), "tok");

    // Every stored value is encrypted; an empty one as the cipher of the empty text.
    const auto document = FileDocument();
    const std::string dump = document.dump();
    EXPECT_EQ(dump.find("example.org"), std::string::npos);
    EXPECT_EQ(dump.find("secret1"), std::string::npos);
    EXPECT_EQ(document["users"][0]["email"].get<std::string>().size(), 16u * 2);
}

TEST_F(UserProfileTest, FieldsOutsideLatin1SurviveTheFieldCipher) {
    {
        auto profile = TAppOptionBase::Create<TUserProfile>();
        // Address and password outside Latin-1, and an empty token, must all come back unchanged.
        const TUserInfo account =
            Account(QString::fromUtf8("王@例子.example"), QString::fromUtf8("密码ÄÖ€"), "");
        profile->SetLastUser(&account);
        profile->Save();
    }
    auto reopened = TAppOptionBase::Create<TUserProfile>();
    ASSERT_NE(reopened->LastUser(), nullptr);
    EXPECT_EQ(reopened->LastUser()->Email(), QString::fromUtf8("王@例子.example"));
    EXPECT_EQ(reopened->LastUser()->Password(), QString::fromUtf8("密码ÄÖ€"));
    EXPECT_EQ(reopened->LastUser()->Token(), "");
}

TEST_F(UserProfileTest, SaveDateAfterTodayForgetsTheAccounts) {
    // Today and 30 days back keep the account; tomorrow counts as after today and empties the
    // list.
    const struct {
        QDate Saved;
        bool Kept;
    } cases[] = {{QDate::currentDate(), true},
                 {QDate::currentDate().addDays(-30), true},
                 {QDate::currentDate().addDays(1), false}};
    for (const auto& c : cases) {
        {
            // Each pass overwrites the same file with its planted date before a plain profile
            // reads it.
            auto profile = TAppOptionBase::Create<TDatedProfile>(c.Saved);
            const TUserInfo account = Account("a@example.org");
            profile->SetLastUser(&account);
            profile->Save();
        }
        auto reopened = TAppOptionBase::Create<TUserProfile>();
        EXPECT_EQ(reopened->UserList().size(), c.Kept ? 1u : 0u) << c.Saved.toString().toStdString();
        EXPECT_EQ(reopened->LastUser() != nullptr, c.Kept);
    }
}

TEST_F(UserProfileTest, DamagedFileGivesAnEmptyProfileWrittenAtOnce) {
    // One content is plain text and the other 4096 copies of a single byte; both fail to decrypt
    // into JSON.
    for (const QByteArray& content : {QByteArray("not encrypted at all"), QByteArray(4096, '\x5a')}) {
        // ForceFileFolder is called first so the damaged file can be written even when its folder
        // is absent.
        ForceFileFolder(GetUserFile());
        QFile file(GetUserFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        auto profile = TAppOptionBase::Create<TUserProfile>();
        EXPECT_TRUE(profile->UserList().empty());
        // The damaged file has already been replaced by an empty profile, with no Save called.
        EXPECT_EQ(FileDocument()["users"], nlohmann::ordered_json::array());
    }
}
