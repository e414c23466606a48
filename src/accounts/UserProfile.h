#pragma once

#include "service/UserInfo.h"
#include "tolvek/SecurityOptionBase.h"

#include <memory>
#include <vector>

// The accounts that have signed in on this computer, most recent first, one per exact e-mail address,
// and the one used last. Kept encrypted in "VeltForAxure.dat" in the data folder; every account field
// is encrypted once more with the DES text cipher. Make it with TAppOptionBase::Create<TUserProfile>().
class TUserProfile : public TSecurityOptionBase {
public:
    using TUserList = std::vector<std::unique_ptr<TUserInfo>>;

    const TUserList& UserList() const { return FUserList; }
    // The account used last, an entry of UserList, or nullptr.
    const TUserInfo* LastUser() const { return FLastUser; }
    // nullptr forgets the last user. An account without an e-mail address changes nothing. Otherwise
    // a copy of the account replaces the entry of the same address at the front and becomes the last
    // user.
    void SetLastUser(const TUserInfo* account);

    void Open() override;
    void Save() override;

protected:
    QString GetFileName() const override;
    QString GetDefaultText() const override;

private:
    QString EncryptField(const QString& text) const;
    QString DecryptField(const QString& hex) const;

    TUserList FUserList;
    TUserInfo* FLastUser = nullptr;
};
