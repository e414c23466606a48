#pragma once

#include <string>
#include <vector>

typedef void CURL;

// The baseline of the change check: the same addresses fetched one after the other over one libcurl
// handle that keeps its connection alive, bodies kept in memory and dropped.
class TSequentialFetch {
public:
    TSequentialFetch();
    ~TSequentialFetch();
    TSequentialFetch(const TSequentialFetch&) = delete;
    TSequentialFetch& operator=(const TSequentialFetch&) = delete;

    // The body of the address; throws std::runtime_error when it cannot be fetched.
    std::string Fetch(const std::string& url);
    // Fetches every address in order; returns the bytes received.
    std::size_t FetchAll(const std::vector<std::string>& urls);

private:
    CURL* FHandle;
};
