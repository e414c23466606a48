#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using TPairs = std::vector<std::pair<std::string, std::string>>;

// One HTTP answer: status, body, and the body read as JSON (null when it is not JSON).
struct TAnswer {
    long Status = 0;
    std::string Body;
    std::string Location;
    nlohmann::json Json;
    int Code() const { return Json.value("code", -1); }
    std::string Message() const { return Json.value("message", ""); }
    const nlohmann::json& Payload() const { return Json["payload"]; }
};

// A plain libcurl client of velt-server for the tests, signing as the desktop client does: the nonce
// and "sign" go into the query of GET and PUT and into the form of POST.
class TVeltTestClient {
public:
    TVeltTestClient(std::string base, std::string signingKey)
        : FBase(std::move(base)), FKey(std::move(signingKey)) {}

    std::string Token;  // sent as "Authorization: Bearer <Token>" when not empty
    std::string Cookie; // sent as the Cookie header when not empty
    std::string CaFile; // the only trusted certificate for HTTPS when not empty

    // The signature of a list, computed here independently of the server: sorted "name=value" texts
    // joined with "&", then "&key=<key>", MD5 in upper-case hexadecimal.
    static std::string Sign(TPairs pairs, const std::string& key);
    // The list with "nonceStr" and "sign" appended.
    TPairs Signed(TPairs pairs, const std::string& nonce = "") const;

    TAnswer Get(const std::string& path, const TPairs& query = {}) const;
    TAnswer Put(const std::string& path, const TPairs& query, const TPairs& form) const;
    TAnswer PostForm(const std::string& path, const TPairs& form) const;
    // A multipart POST with text fields and, when zip is not empty, a file part "file".
    TAnswer PostMultipart(const std::string& path, const TPairs& fields, const std::string& zip) const;

    // API calls as the client makes them, signed.
    TAnswer Api(const std::string& path, const TPairs& query = {}) const {
        return Get("/apiforapp/v1/" + path, Signed(query));
    }
    TAnswer ApiPut(const std::string& path, const TPairs& form) const {
        return Put("/apiforapp/v1/" + path, Signed({}), form);
    }

    static std::string Encode(const std::string& text);
    static std::string Join(const TPairs& pairs);

private:
    TAnswer Perform(const std::string& method, const std::string& url, const std::string* body,
                    const TPairs* multipart, const std::string* zip) const;
    std::string FBase;
    std::string FKey;
};

// A ZIP archive in memory holding the given entries (name, content).
std::string MakeZip(const TPairs& entries);
std::string Md5Hex(const std::string& data);
// Writes a self-signed certificate for 127.0.0.1 and its key (PEM) to the two files.
void MakeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);
