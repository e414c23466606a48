#pragma once

#include <string>

// Salted PBKDF2-HMAC-SHA256 password hashes in the text form "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in hexadecimal).
class TPasswordHash {
public:
    static constexpr int DefaultIterations = 100000;
    static std::string Make(const std::string& password, int iterations = DefaultIterations);
    // True when the password gives the stored hash; false for any malformed stored text.
    static bool Verify(const std::string& password, const std::string& stored);
};

// Hexadecimal text of bytes, lower case.
std::string ToHex(const unsigned char* data, size_t size);
// n random bytes from OpenSSL's generator as lower-case hexadecimal (2n digits).
std::string RandomHex(size_t bytes);
