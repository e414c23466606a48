/*
 * Implements the libcurl baseline. The constructor sets up one easy handle, and each fetch reuses
 * it, so successive addresses can share a kept-alive connection. The write callback collects each
 * body into a string. FetchAll counts the size of each body and then drops it.
 */
#include "SequentialFetch.h"

#include <curl/curl.h>
#include <stdexcept>

namespace {

// Appends the chunk and returns its full length, which tells libcurl the whole chunk was taken;
// returning less would abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

} // namespace

TSequentialFetch::TSequentialFetch() : FHandle(curl_easy_init()) {
    if (!FHandle) throw std::runtime_error("cannot start libcurl");
    curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION, Append);
    // With this option an HTTP status of 400 or more makes curl_easy_perform fail, so Fetch throws
    // instead of returning an error page as a body.
    curl_easy_setopt(FHandle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L);
}

TSequentialFetch::~TSequentialFetch() {
    curl_easy_cleanup(FHandle);
}

std::string TSequentialFetch::Fetch(const std::string& url) {
    std::string body;
    curl_easy_setopt(FHandle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(FHandle);
    if (code != CURLE_OK) throw std::runtime_error("cannot fetch " + url + ": " + curl_easy_strerror(code));
    return body;
}

std::size_t TSequentialFetch::FetchAll(const std::vector<std::string>& urls) {
    std::size_t bytes = 0;
    for (const std::string& url : urls)
        bytes += Fetch(url).size();
    return bytes;
}
