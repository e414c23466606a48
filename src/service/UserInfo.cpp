/*
 * Clear wipes the address and delegates the rest to ClearKeepEmail; Assign copies all three
 * fields.
 */
#include "UserInfo.h"

void TUserInfo::Clear() {
    FEmail.clear();
    ClearKeepEmail();
}

void TUserInfo::ClearKeepEmail() {
    FPassword.clear();
    FToken.clear();
}

void TUserInfo::Assign(const TUserInfo& other) {
    FEmail = other.FEmail;
    FPassword = other.FPassword;
    FToken = other.FToken;
}
