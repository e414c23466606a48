/*
 * Implements two ciphers on top of OpenSSL. The TDesUtil methods read a whole stream or text into
 * memory and run AES-256-CBC with a key and IV derived by PBKDF2. The result is laid out as the
 * "Salted__" marker, the salt and the cipher text. DesEncryptText and DesDecryptText run single
 * DES in ECB mode with OpenSSL's padding turned off, so they add and remove their own fill bytes
 * and do their own hexadecimal coding. Both paths end in RunCipher, which handles one in-memory
 * buffer in a single update-and-final pass.
 */
#include "DesUtil.h"

#include "Errors.h"

#include <QIODevice>
#include <memory>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

namespace {

// These 8 characters, without the terminating zero, open every AES output, which is why the code
// below skips them with sizeof(SaltMagic) - 1.
constexpr char SaltMagic[] = "Salted__";
constexpr int SaltLength = 8;
// KeyLength plus IvLength is the 48 bytes asked of PBKDF2: the first 32 bytes are the AES-256 key
// and the last 16 are the CBC IV.
constexpr int KeyLength = 32;
constexpr int IvLength = 16;
constexpr int Iterations = 10000;

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs the cipher over the whole input; false when OpenSSL refuses (for example a wrong key's padding).
bool RunCipher(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv, bool encrypt,
               bool padding, const QByteArray& input, QByteArray& output) {
    TCipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex2(context.get(), cipher, key, iv, encrypt ? 1 : 0, nullptr) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
    // Leaves room for one extra block, because padding can add up to a whole block. A 20-byte AES
    // input gets 36 bytes of room, and the result is 32 bytes.
    output.resize(input.size() + EVP_CIPHER_CTX_get_block_size(context.get()));
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int final = 0;
    if (EVP_CipherUpdate(context.get(), out, &written,
                         reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &final) != 1) {
        // Clearing the buffer means a failed call never leaves part of a result in the caller's
        // output.
        output.clear();
        return false;
    }
    // Shrinks the buffer to the bytes that update and final actually produced.
    output.resize(written + final);
    return true;
}

// Key and IV of the file cipher from the passphrase and salt.
bool DeriveKeyAndIv(const QString& passphrase, const QByteArray& salt,
                    unsigned char (&material)[KeyLength + IvLength]) {
    const QByteArray secret = passphrase.toUtf8();
    // The salt length is always SaltLength, so callers must pass at least 8 salt bytes; both
    // callers pass exactly 8.
    return PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()), SaltLength, Iterations,
                             EVP_sha256(), sizeof(material), material) == 1;
}

bool AesEncrypt(const QByteArray& plain, const QString& passphrase, QByteArray& cipher) {
    QByteArray salt(SaltLength, '\0');
    unsigned char material[KeyLength + IvLength];
    QByteArray body;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltLength) != 1 ||
        !DeriveKeyAndIv(passphrase, salt, material) ||
        !RunCipher(EVP_aes_256_cbc(), material, material + KeyLength, true, true, plain, body))
        return false;
    // The same header is written as the one AesDecrypt checks and skips.
    cipher = QByteArray(SaltMagic) + salt + body;
    return true;
}

bool AesDecrypt(const QByteArray& cipher, const QString& passphrase, QByteArray& plain) {
    // The header is 8 + 8 = 16 bytes. Requiring a longer input means at least one byte of cipher
    // text follows the header.
    const qsizetype header = sizeof(SaltMagic) - 1 + SaltLength;
    unsigned char material[KeyLength + IvLength];
    return cipher.size() > header && cipher.startsWith(SaltMagic) &&
           DeriveKeyAndIv(passphrase, cipher.mid(sizeof(SaltMagic) - 1, SaltLength), material) &&
           RunCipher(EVP_aes_256_cbc(), material, material + KeyLength, false, true, cipher.mid(header),
                     plain);
}

// Single DES lives in OpenSSL's legacy provider, loaded into a library context of our own so that the
// rest of the process keeps the default algorithms only.
const EVP_CIPHER* DesCipher() {
    // The lambda runs only once, on first use. A failure caches null, so every later call throws
    // again without retrying.
    static const EVP_CIPHER* cipher = [] {
        // Kept for the whole run: the fetched cipher lives in this context.
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        EVP_CIPHER* des = context && OSSL_PROVIDER_load(context, "legacy")
                              ? EVP_CIPHER_fetch(context, "DES-ECB", nullptr)
                              : nullptr;
        // Frees the context only when no cipher was fetched; a fetched cipher still depends on it.
        if (!des) OSSL_LIB_CTX_free(context);
        return des;
    }();
    if (!cipher)
        throw ETolvekError(
            QStringLiteral("DES is not available: OpenSSL's legacy provider could not be loaded. "
                           "Install the OpenSSL library with its ossl-modules/legacy module."));
    return cipher;
}

// The low 8 bits of the first 8 characters of the key, filled up with zeros.
QByteArray DesKey(const QString& key) {
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8 && i < key.size(); ++i)
        bytes[i] = static_cast<char>(key.at(i).unicode() & 0xFF);
    return bytes;
}

QByteArray RunDes(const QString& key, bool encrypt, const QByteArray& input) {
    const QByteArray keyBytes = DesKey(key);
    QByteArray output;
    // A null IV suits ECB, and padding is off, so the input must be whole 8-byte blocks.
    // DesEncryptText fills the text up to whole blocks and DesDecryptText truncates to them.
    if (!RunCipher(DesCipher(), reinterpret_cast<const unsigned char*>(keyBytes.constData()), nullptr,
                   encrypt, false, input, output))
        throw ETolvekError(QStringLiteral("The DES cipher failed: check the OpenSSL installation."));
    return output;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    throw ETolvekError(QStringLiteral("Error: not a Hex String"));
}

} // namespace

bool TDesUtil::EntryptStream(QIODevice& plain, QIODevice& cipher, const QString& key) {
    QByteArray output;
    // Both devices are rewound, and the whole plain content is read into memory before encryption.
    if (!plain.seek(0) || !cipher.seek(0) || !AesEncrypt(plain.readAll(), key, output)) return false;
    return cipher.write(output) == output.size() && cipher.seek(0);
}

bool TDesUtil::DecryptStream(QIODevice& plain, QIODevice& cipher, const QString& key) {
    QByteArray output;
    if (!plain.seek(0) || !cipher.seek(0) || !AesDecrypt(cipher.readAll(), key, output)) return false;
    return plain.write(output) == output.size() && plain.seek(0);
}

QString TDesUtil::EncryptString(const QString& text, const QString& key) {
    QByteArray cipher;
    // The binary cipher bytes become Base64 and are stored as a Latin-1 string; any failure
    // returns an empty string.
    return AesEncrypt(text.toUtf8(), key, cipher) ? QString::fromLatin1(cipher.toBase64()) : QString();
}

QString TDesUtil::DecryptString(const QString& text, const QString& key) {
    QByteArray plain;
    return AesDecrypt(QByteArray::fromBase64(text.toLatin1()), key, plain) ? QString::fromUtf8(plain)
                                                                           : QString();
}

QString DesEncryptText(const QString& text, const QString& key) {
    if (!text.isEmpty() && text.back().unicode() == 0)
        throw ETolvekError(QStringLiteral("Error: the last char is NULL char."));
    // fill is always between 1 and 8. A 5-character text gets three bytes of value 3, and an
    // 8-character text gets a whole extra block of eight 8s.
    const int fill = 8 - static_cast<int>(text.size() % 8);
    QByteArray plain;
    plain.reserve(text.size() + fill);
    for (const QChar c : text)
        plain.append(static_cast<char>(c.unicode() & 0xFF));
    plain.append(fill, static_cast<char>(fill));
    // Each 8-byte block becomes 16 upper-case hexadecimal digits.
    return QString::fromLatin1(RunDes(key, true, plain).toHex().toUpper());
}

QString DesDecryptText(const QString& hex, const QString& key) {
    QByteArray cipher;
    cipher.reserve(hex.size() / 2);
    // The loop stops before a lone last digit, so an odd count of digits drops the final one.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        cipher.append(static_cast<char>(HexDigit(hex.at(i)) * 16 + HexDigit(hex.at(i + 1))));
    // Drops a trailing partial block, so 20 decoded bytes become 16.
    cipher.truncate(cipher.size() - cipher.size() % 8);
    const QByteArray plain = RunDes(key, false, cipher);
    qsizetype length = plain.size();
    // Strips trailing bytes of value 0 to 8, which covers the fill bytes added by DesEncryptText.
    while (length > 0 && static_cast<unsigned char>(plain.at(length - 1)) <= 8)
        --length;
    return QString::fromLatin1(plain.left(length));
}
