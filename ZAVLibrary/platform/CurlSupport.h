#pragma once

#include <curl/curl.h>

#include <mutex>
#include <string>
#include <vector>

namespace zav {

// libcurl's global state, set up once per process before the first handle.
inline void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Words as one comma-separated list, as CURLOPT_PROTOCOLS_STR takes them.
inline std::string commaJoined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : ",") + word;
    }
    return text;
}

} // namespace zav
