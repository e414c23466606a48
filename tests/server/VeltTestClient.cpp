/*
 * Test helpers: an HTTP client over libcurl, MD5 hex digests, parameter signing, zip packages
 * built with libzip, and a self-signed certificate built with OpenSSL. Get, Put, PostForm and
 * PostMultipart each build a URL and hand Perform a form body, multipart fields or neither.
 * Perform sends the request and collects the body, status and redirect target. It parses the body
 * as JSON, and leaves null when the body is not JSON. Sign and Signed produce the nonce and sign
 * fields for signed calls.
 */
#include "VeltTestClient.h"

#include <QCryptographicHash>
#include <QTemporaryFile>
#include <algorithm>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <random>
#include <stdexcept>
#include <zip.h>

namespace {
// The libcurl write callback appends each chunk to the target string. Returning size * count tells
// curl every byte was taken; a smaller value would abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string RandomNonce() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string nonce;
    for (int i = 0; i < 10; ++i)
        nonce += chars[random() % 62];
    return nonce;
}
} // namespace

std::string Md5Hex(const std::string& data) {
    // The digest is uppercase hex; for example, MD5 of an empty string gives 32 uppercase hex
    // digits.
    return QCryptographicHash::hash(QByteArray(data.data(), qsizetype(data.size())), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

// Takes pairs by value. Values are signed raw, not URL-encoded.
std::string TVeltTestClient::Sign(TPairs pairs, const std::string& key) {
    std::vector<std::string> texts;
    for (const auto& [name, value] : pairs)
        texts.push_back(name + "=" + value);
    // Sorting "name=value" texts makes the signature independent of field order: {b=2, a=1} signs
    // "a=1&b=2&key=<key>".
    std::sort(texts.begin(), texts.end());
    std::string source;
    for (const auto& text : texts)
        source += (source.empty() ? "" : "&") + text;
    return Md5Hex(source + "&key=" + key);
}

TPairs TVeltTestClient::Signed(TPairs pairs, const std::string& nonce) const {
    // The nonce is added before signing so it is covered. sign is appended after, so it never
    // signs itself.
    pairs.emplace_back("nonceStr", nonce.empty() ? RandomNonce() : nonce);
    pairs.emplace_back("sign", Sign(pairs, FKey));
    return pairs;
}

std::string TVeltTestClient::Encode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        // Only letters, digits and - . _ ~ pass unchanged. Every other byte becomes %XX in
        // uppercase hex; a space (0x20) becomes %20.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string TVeltTestClient::Join(const TPairs& pairs) {
    std::string text;
    for (const auto& [name, value] : pairs)
        text += (text.empty() ? "" : "&") + name + "=" + Encode(value);
    return text;
}

TAnswer TVeltTestClient::Get(const std::string& path, const TPairs& query) const {
    return Perform("GET", FBase + path + (query.empty() ? "" : "?" + Join(query)), nullptr, nullptr, nullptr);
}

TAnswer TVeltTestClient::Put(const std::string& path, const TPairs& query, const TPairs& form) const {
    const std::string body = Join(form);
    return Perform("PUT", FBase + path + (query.empty() ? "" : "?" + Join(query)), &body, nullptr, nullptr);
}

TAnswer TVeltTestClient::PostForm(const std::string& path, const TPairs& form) const {
    const std::string body = Join(form);
    return Perform("POST", FBase + path, &body, nullptr, nullptr);
}

TAnswer TVeltTestClient::PostMultipart(const std::string& path, const TPairs& fields,
                                       const std::string& zip) const {
    // Passing no body and a non-null field list makes Perform send multipart/form-data.
    return Perform("POST", FBase + path, nullptr, &fields, &zip);
}

TAnswer TVeltTestClient::Perform(const std::string& method, const std::string& url, const std::string* body,
                                 const TPairs* multipart, const std::string* zip) const {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    TAnswer answer;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "X-ZANTHERA-APP: velt-for-axure|1.3.1|windows");
    if (!Token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + Token).c_str());
    if (!Cookie.empty()) headers = curl_slist_append(headers, ("Cookie: " + Cookie).c_str());
    curl_mime* mime = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        headers =
            curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
    }
    if (multipart) {
        mime = curl_mime_init(curl);
        // An empty zip sends no file part, so a request without a package can be produced.
        if (zip && !zip->empty()) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "file");
            curl_mime_data(part, zip->data(), zip->size());
            curl_mime_filename(part, "package.zip");
            curl_mime_type(part, "application/zip");
        }
        for (const auto& [name, value] : *multipart) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
            // Text fields travel as the desktop client sends them: with a charset and a transfer encoding.
            curl_mime_type(part, "text/plain; charset=UTF-8");
            // The final 1 hands the header list to curl, which frees it with the part.
            curl_mime_headers(part, curl_slist_append(nullptr, "Content-Transfer-Encoding: 8bit"), 1);
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    // A CA file lets the client trust a certificate such as the one MakeSelfSignedCertificate
    // writes.
    if (!CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, CaFile.c_str());
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        answer.Location = location;
    // Everything is freed before a transport error is thrown, so a failed request leaks nothing.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("request to ") + url + " failed: " + curl_easy_strerror(rc));
    // With exceptions off, a body that is not JSON comes back discarded and is stored as null.
    answer.Json = nlohmann::json::parse(answer.Body, nullptr, false);
    if (answer.Json.is_discarded()) answer.Json = nullptr;
    return answer;
}

std::string MakeZip(const TPairs& entries) {
    QTemporaryFile file;
    if (!file.open()) throw std::runtime_error("cannot create a temporary file for a test package");
    // The temporary file only supplies a unique path. It is closed so libzip can open it by name;
    // QTemporaryFile removes it when it goes out of scope.
    const std::string path = file.fileName().toStdString();
    file.close();
    int error = 0;
    // ZIP_TRUNCATE discards the empty file's existing contents instead of failing on a file that
    // is not an archive.
    zip_t* zip = zip_open(path.c_str(), ZIP_TRUNCATE | ZIP_CREATE, &error);
    if (!zip) throw std::runtime_error("zip_open failed for a test package");
    for (const auto& [name, content] : entries) {
        // With freep 0, libzip does not own the buffer and reads it at zip_close, so every content
        // string must stay alive until then.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry. On failure the unused
        // source is freed and the archive is discarded unwritten.
        if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
    }
    // The archive is written only at zip_close; the file is read back afterwards.
    if (zip_close(zip) != 0) throw std::runtime_error("zip_close failed for a test package");
    QFile in(QString::fromStdString(path));
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // The certificate is valid from 60 seconds ago for one hour, so a small clock difference does
    // not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject, and the context names the certificate as its own issuer, so it is
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // The IP subject alternative name is what a client checks when connecting to 127.0.0.1.
    // CA:TRUE lets the same file serve as its own trusted CA.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        // X509_add_ext keeps a copy, so the extension is freed each round.
        X509_EXTENSION_free(extension);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* certOut = std::fopen(certFile.c_str(), "wb");
    FILE* keyOut = std::fopen(keyFile.c_str(), "wb");
    // Both files must open and both PEM writes must succeed.
    const bool written = certOut && keyOut && PEM_write_X509(certOut, cert) == 1 &&
                         PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (certOut) std::fclose(certOut);
    if (keyOut) std::fclose(keyOut);
    X509_free(cert);
    EVP_PKEY_free(key);
    // The certificate and key are freed before the error is thrown.
    if (!written) throw std::runtime_error("writing the test certificate failed");
}
