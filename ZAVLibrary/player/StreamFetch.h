#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Fetching a remote preview into a local file with libcurl.
namespace zav {

struct StreamFetchOptions {
    // Schemes the URL and every redirect may use.
    std::vector<std::string> protocols{"https"};
    // The most bytes kept; a body that grows past it (as it arrives, or as announced) stops the fetch.
    std::uint64_t maxBytes = std::uint64_t{64} << 20;
    // Seconds allowed to connect, and for a transfer that stalls below one byte a second.
    long connectTimeout = 15;
    long stallTimeout = 30;
    // A CA bundle to trust instead of the system's (for a local test server); empty: the system's.
    std::filesystem::path caFile;
};

enum class StreamFetchResult {
    fetched,
    failed, // refused scheme or redirect, network or HTTP error, over the cap, file not writable
    cancelled,
};

// Fetches `url` into the new file `destination` (created with mode 0600; it must not exist). On anything
// but `fetched` the file is removed. `cancelled` is read while the fetch runs; setting it stops the
// fetch within about a second. Blocks: for a thread of its own.
StreamFetchResult fetchToFile(const std::string& url, const std::filesystem::path& destination,
                              const StreamFetchOptions& options, const std::atomic<bool>& cancelled);

} // namespace zav
