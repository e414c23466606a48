#pragma once

#include <QString>

class QIODevice;

// The file cipher: AES-256-CBC in the layout of "openssl enc -aes-256-cbc -pbkdf2": "Salted__", an
// 8-byte random salt, then the cipher text; key and IV come from PBKDF2-HMAC-SHA256 of the passphrase
// (10000 iterations). Such a file opens with the standard tool and the passphrase.
class TDesUtil {
public:
    // Encrypts all of the plain stream into the cipher stream (both rewound first), then rewinds the
    // cipher stream. False when anything fails.
    static bool EntryptStream(QIODevice& plain, QIODevice& cipher, const QString& key);
    // Decrypts all of the cipher stream into the plain stream (both rewound first), then rewinds the
    // plain stream. False when anything fails (wrong passphrase, damaged data).
    static bool DecryptStream(QIODevice& plain, QIODevice& cipher, const QString& key);
    // The same for a text: its UTF-8 bytes, the cipher bytes in Base64. Failures give an empty text.
    static QString EncryptString(const QString& text, const QString& key);
    static QString DecryptString(const QString& text, const QString& key);
};

// The DES text cipher of stored fields (DES in ECB mode, one block at a time). Only the first 8
// characters of the key count (shorter keys are filled with U+0000) and only the low 8 bits of every
// character: texts of characters up to U+00FF survive the round trip.

// The text filled up to whole blocks (n characters of code n, n = 1..8) and encrypted, as upper-case
// hexadecimal, 16 digits per block. Throws ETolvekError for a text ending in U+0000.
QString DesEncryptText(const QString& text, const QString& key);
// The reverse: hexadecimal digits of either case (an odd last digit is ignored), whole blocks
// decrypted, then every trailing character of code 0 to 8 removed. Throws ETolvekError "Error: not a
// Hex String" for other characters.
QString DesDecryptText(const QString& hex, const QString& key);
