#pragma once

#include "platform/HttpFetch.h"

#include <atomic>
#include <filesystem>
#include <string>

// Fetching a remote preview into a local file, for the stream player.
namespace zav {

using StreamFetchOptions = HttpFetchOptions;
using StreamFetchResult = HttpFetchResult;

// `httpFetchToFile`, answering only the outcome.
inline StreamFetchResult fetchToFile(const std::string& url, const std::filesystem::path& destination,
                                     const StreamFetchOptions& options, const std::atomic<bool>& cancelled) {
    return httpFetchToFile(url, destination, options, cancelled).result;
}

} // namespace zav
