#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Fetching a web resource into a local file with libcurl: previews to stream and previews to measure.
namespace zav {

struct HttpFetchOptions {
    // Schemes the URL and every redirect may use (lower case).
    std::vector<std::string> protocols{"https"};
    // The most bytes kept. A length announced above it is refused before the body is read, and a body
    // that grows past it as it arrives stops the fetch.
    std::uint64_t maxBytes = std::uint64_t{64} << 20;
    // Seconds allowed to connect, and for a transfer that stalls below one byte a second.
    long connectTimeout = 15;
    long stallTimeout = 30;
    // Seconds the whole fetch may take; 0: no limit beyond the two above.
    long totalTimeout = 0;
    // A CA bundle to trust instead of the system's (for a local test server); empty: the system's.
    std::filesystem::path caFile;
};

enum class HttpFetchResult {
    fetched,
    failed, // refused scheme or redirect, network error, a status outside 2xx, over the cap, not writable
    cancelled,
};

// What came back: the outcome, and what the server said of the last response (status 0, empty texts
// when no response arrived).
struct HttpFetchResponse {
    HttpFetchResult result = HttpFetchResult::failed;
    long status = 0;
    std::string mimeType; // the Content-Type without parameters, as sent
    std::string finalURL; // the URL after redirects
};

// Fetches `url` into the new file `destination` (created with mode 0600; it must not exist). Only a
// response with a status from 200 to 299 counts as fetched. On anything but `fetched` the file is
// removed. `cancelled` is read while the fetch runs; setting it stops the fetch within about a second.
// Blocks: for a background thread.
HttpFetchResponse httpFetchToFile(const std::string& url, const std::filesystem::path& destination,
                                  const HttpFetchOptions& options, const std::atomic<bool>& cancelled);

} // namespace zav
