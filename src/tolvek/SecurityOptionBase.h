#pragma once

#include "AppOptionBase.h"

// An option document stored encrypted (see TDesUtil), readable by its owner only, whose single fields
// can also be encrypted with the DES text cipher. The passphrase and the field key are the settings
// ZANTHERA_FILE_PASSPHRASE and ZANTHERA_FIELD_KEY.
class TSecurityOptionBase : public TAppOptionBase {
public:
    // Decrypts and parses the file; any failure (unreadable, wrong passphrase, damaged, not JSON) or a
    // missing file falls back to the default document, which is saved at once.
    void Open() override;
    // Encrypts the indented JSON text and replaces the file; a failure is logged and the previous file
    // stays intact.
    void Save() override;

protected:
    QString GetPassphrase() const;
    QString GetFieldKey() const;
    // The DES text cipher with the field key; any failure gives an empty text.
    QString EncryptText(const QString& text) const;
    QString DecryptText(const QString& text) const;
};
