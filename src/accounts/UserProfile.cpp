/*
 * Reads and writes the remembered accounts in a JSON profile whose address, password and token
 * fields pass through EncryptText and DecryptText. Open loads the list and picks the last user by
 * matching its decrypted address. Save rebuilds the whole document from the list, stamps today's
 * date and lets the base class write it. SetLastUser moves an account's entry to the front of the
 * list, so the list runs from most to least recent.
 */
#include "UserProfile.h"

#include "tolvek/AppUtils.h"
#include "tolvek/Logger.h"

#include <QDate>
#include <nlohmann/json.hpp>

namespace {

// The date is compared as a parsed QDate, not as text.
const char* const DateFormat = "yyyy-MM-dd";

// Returns empty text for a non-object, a missing member or a non-string member, so a malformed
// entry yields empty fields instead of an exception.
QString StringMember(const nlohmann::ordered_json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

} // namespace

// The DES text cipher keeps only the low 8 bits of each character: fields travel through it as their
// UTF-8 bytes, so addresses and passwords outside Latin-1 survive (ASCII is unchanged).
QString TUserProfile::EncryptField(const QString& text) const {
    // Example: "é" becomes its UTF-8 bytes C3 A9 as two Latin-1 characters before encryption, and
    // DecryptField reverses both steps.
    return EncryptText(QString::fromLatin1(text.toUtf8()));
}

QString TUserProfile::DecryptField(const QString& hex) const {
    return QString::fromUtf8(DecryptText(hex).toLatin1());
}

QString TUserProfile::GetFileName() const {
    return GetUserFile();
}

QString TUserProfile::GetDefaultText() const {
    return QStringLiteral(R"({"lastUser":""})");
}

void TUserProfile::Open() {
    TSecurityOptionBase::Open();
    FUserList.clear();
    FLastUser = nullptr;
    try {
        const nlohmann::ordered_json& document = AsJSONObject();
        // Decrypted so it can be compared with the decrypted addresses in the list.
        const QString lastEmail = DecryptField(StringMember(document, "lastUser"));
        const auto users = document.find("users");
        if (users != document.end() && users->is_array())
            for (const nlohmann::ordered_json& element : *users) {
                auto account = std::make_unique<TUserInfo>();
                account->SetEmail(DecryptField(StringMember(element, "email")));
                account->SetToken(DecryptField(StringMember(element, "token")));
                account->SetPassword(DecryptField(StringMember(element, "password")));
                FUserList.push_back(std::move(account));
            }
        // A save date after today means the clock was set back since: forget the accounts.
        const QString saved = StringMember(document, "lastSaveDate");
        const QDate savedDate = QDate::fromString(saved, QLatin1String(DateFormat));
        // A missing or unparsable date is not valid and keeps the accounts.
        if (savedDate.isValid() && savedDate > QDate::currentDate()) FUserList.clear();
        // Only the first account with the last address becomes the last user; with no match there
        // is none.
        for (const auto& account : FUserList)
            if (account->Email() == lastEmail) {
                FLastUser = account.get();
                break;
            }
    } catch (const std::exception& e) {
        TLogger::GetInstance().Error(QStringLiteral("TUserProfile.Open ") + QString::fromUtf8(e.what()));
        // A partly read list is dropped, so no account survives a failed read.
        FUserList.clear();
        FLastUser = nullptr;
    }
}

void TUserProfile::Save() {
    try {
        nlohmann::ordered_json& document = AsJSONObject();
        // Replacing the document drops any member that Save does not write again.
        document = nlohmann::ordered_json::object();
        document["version"] = "1.0";
        document["lastSaveDate"] = QDate::currentDate().toString(QLatin1String(DateFormat)).toStdString();
        nlohmann::ordered_json users = nlohmann::ordered_json::array();
        for (const auto& account : FUserList)
            users.push_back({{"email", EncryptField(account->Email()).toStdString()},
                             {"password", EncryptField(account->Password()).toStdString()},
                             {"token", EncryptField(account->Token()).toStdString()}});
        document["users"] = std::move(users);
        // Without a last user, the key is left out.
        if (FLastUser) document["lastUser"] = EncryptField(FLastUser->Email()).toStdString();
    } catch (const std::exception& e) {
        TLogger::GetInstance().Error(QStringLiteral("TUserProfile.Save ") + QString::fromUtf8(e.what()));
    }
    // Runs even when building the document failed, so the base class writes whatever document it
    // then holds.
    TSecurityOptionBase::Save();
}

void TUserProfile::SetLastUser(const TUserInfo* account) {
    if (!account) {
        FLastUser = nullptr;
        return;
    }
    // An account without an address is ignored and leaves the last user as it was.
    if (account->Email().isEmpty()) return;
    // The copy is taken before erasing, because the account may be the very entry that is about to
    // be erased.
    auto copy = std::make_unique<TUserInfo>();
    copy->Assign(*account);
    for (auto it = FUserList.begin(); it != FUserList.end(); ++it)
        if ((*it)->Email() == account->Email()) {
            FUserList.erase(it);
            break;
        }
    FLastUser = copy.get();
    // For example, list [a, b, c] and SetLastUser(c) give [c copy, a, b].
    FUserList.insert(FUserList.begin(), std::move(copy));
}
