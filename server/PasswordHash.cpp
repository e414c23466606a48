/*
 * Hashes passwords with OpenSSL's PBKDF2-HMAC-SHA256 into the text
 * "pbkdf2-sha256$iterations$salthex$hashhex", using a random 16-byte salt and a 32-byte result.
 * The same function checks a password against such text. Make and Verify both call Derive, so both
 * sides use the same digest and output length.
 */
#include "PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace {
constexpr size_t SaltBytes = 16;
constexpr size_t HashBytes = 32;
const std::string Scheme = "pbkdf2-sha256";

std::vector<unsigned char> Derive(const std::string& password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(HashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("deriving a password hash failed in OpenSSL");
    return out;
}

// Accepts only lowercase hex, which is what ToHex writes. Odd lengths and uppercase digits return
// false. For example, "0aff" gives the bytes 10 and 255.
bool FromHex(const std::string& text, std::vector<unsigned char>& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else
                return false;
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}
} // namespace

std::string ToHex(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so 0xA7 becomes "a7".
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("the random generator of OpenSSL failed");
    return ToHex(buffer.data(), buffer.size());
}

std::string TPasswordHash::Make(const std::string& password, int iterations) {
    std::vector<unsigned char> salt;
    // The random salt arrives as lowercase hex from RandomHex, so this conversion back to bytes
    // cannot fail.
    FromHex(RandomHex(SaltBytes), salt);
    const auto hash = Derive(password, salt, iterations);
    // With 100000 iterations this gives "pbkdf2-sha256$100000$", then 32 hex characters of salt, a
    // "$", and 64 hex characters of hash.
    return Scheme + "$" + std::to_string(iterations) + "$" + ToHex(salt.data(), salt.size()) + "$" +
           ToHex(hash.data(), hash.size());
}

bool TPasswordHash::Verify(const std::string& password, const std::string& stored) {
    // Splits on the first three "$"; the hash is everything after the third. A missing separator
    // or a different scheme returns false instead of throwing.
    const size_t a = stored.find('$');
    const size_t b = a == std::string::npos ? a : stored.find('$', a + 1);
    const size_t c = b == std::string::npos ? b : stored.find('$', b + 1);
    if (c == std::string::npos || stored.substr(0, a) != Scheme) return false;
    int iterations = 0;
    try {
        // stoi throws on text that does not start with a number or that overflows int; both cases
        // are answered with false.
        iterations = std::stoi(stored.substr(a + 1, b - a - 1));
    } catch (const std::exception&) {
        return false;
    }
    std::vector<unsigned char> salt, expected;
    // Requires at least 1 iteration, and requires the stored hash to be exactly 32 bytes, which
    // the comparison below relies on.
    if (iterations < 1 || !FromHex(stored.substr(b + 1, c - b - 1), salt) ||
        !FromHex(stored.substr(c + 1), expected) || expected.size() != HashBytes)
        return false;
    const auto actual = Derive(password, salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(actual.data(), expected.data(), HashBytes) == 0;
}
