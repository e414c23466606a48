/*
 * Keeps an option document encrypted on disk. Open reads the whole file, decrypts it in memory
 * with the passphrase, decodes it and hands the text to SetDocumentText; Save does the reverse
 * from the indented JSON. Both keys come from SettingValue, so a non-empty environment variable
 * overrides the built-in default.
 */
#include "SecurityOptionBase.h"

#include "DesUtil.h"
#include "Errors.h"
#include "FileSaver.h"
#include "Logger.h"
#include "SettingDefaults.h"
#include "TextUtils.h"

#include <QBuffer>
#include <QFile>

void TSecurityOptionBase::Open() {
    const auto load = [this] {
        QFile file(GetFileName());
        if (!file.open(QIODevice::ReadOnly)) return false;
        QBuffer cipher;
        cipher.setData(file.readAll());
        QBuffer plain;
        // The && chain stops at the first failing step. A byte-order mark chooses the decoding,
        // otherwise Ansi is used.
        return cipher.open(QIODevice::ReadOnly) && plain.open(QIODevice::ReadWrite) &&
               TDesUtil::DecryptStream(plain, cipher, GetPassphrase()) &&
               SetDocumentText(DecodeWithByteOrderMark(plain.readAll(), TTextEncoding::Ansi));
    };
    // A missing or unopenable file and every failed decryption, decoding or parsing step all end
    // here.
    if (!load()) ResetToDefault();
}

void TSecurityOptionBase::Save() {
    const QString path = GetFileName();
    try {
        QBuffer plain;
        plain.setData(EncodeText(AsJSON(true), TTextEncoding::Ansi));
        QBuffer cipher;
        if (!plain.open(QIODevice::ReadOnly) || !cipher.open(QIODevice::ReadWrite) ||
            !TDesUtil::EntryptStream(plain, cipher, GetPassphrase()))
            throw ETolvekError(QStringLiteral("the document could not be encrypted"));
        SaveFileReplacing(path, cipher.data(), true);
    } catch (const std::exception& error) {
        TLogger::GetInstance().Error(QStringLiteral("TSecurityOptionBase.Save ") + path +
                                     QStringLiteral("  ") + QString::fromUtf8(error.what()));
    }
}

QString TSecurityOptionBase::GetPassphrase() const {
    return SettingValue("ZANTHERA_FILE_PASSPHRASE", ZANTHERA_FILE_PASSPHRASE_DEFAULT);
}

QString TSecurityOptionBase::GetFieldKey() const {
    return SettingValue("ZANTHERA_FIELD_KEY", ZANTHERA_FIELD_KEY_DEFAULT);
}

QString TSecurityOptionBase::EncryptText(const QString& text) const {
    try {
        return DesEncryptText(text, GetFieldKey());
    } catch (const std::exception&) {
        return QString();
    }
}

QString TSecurityOptionBase::DecryptText(const QString& text) const {
    try {
        return DesDecryptText(text, GetFieldKey());
    } catch (const std::exception&) {
        return QString();
    }
}
