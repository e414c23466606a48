#pragma once

#include <QString>

// A stored account: e-mail address (or phone number), password and access token.
class TUserInfo {
public:
    const QString& Token() const { return FToken; }
    void SetToken(const QString& token) { FToken = token; }
    const QString& Email() const { return FEmail; }
    void SetEmail(const QString& email) { FEmail = email; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& password) { FPassword = password; }

    void Clear();
    // Forgets password and token, keeps the address.
    void ClearKeepEmail();
    void Assign(const TUserInfo& other);

private:
    QString FToken;
    QString FEmail;
    QString FPassword;
};
