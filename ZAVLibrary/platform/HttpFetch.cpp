/*
 * Downloads one URL into a file that httpFetchToFile has just created, writing the body as libcurl
 * delivers it. A FetchTransfer on that function's stack carries the descriptor, byte count and
 * failure flags to two callbacks, which run inside curl_easy_perform on the calling thread and can
 * end the transfer by what they return. The outcome is decided only after the curl handle is gone
 * and the descriptor is closed.
 */
#include "platform/HttpFetch.h"

#include "platform/CurlSupport.h"

#include <curl/curl.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace zav {

namespace {

// Borrows both the descriptor and the flag: httpFetchToFile closes fd, and cancelled must be set
// before the transfer starts because onFetchProgress dereferences it unchecked.
struct FetchTransfer {
    int fd = -1;
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool overLimit = false;
    bool writeFailed = false;
    const std::atomic<bool>* cancelled = nullptr;
};

// libcurl takes any return other than the offered byte count as a write error and ends the
// transfer; the flags record which reason it was.
std::size_t onFetchData(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<FetchTransfer*>(context);
    const std::size_t bytes = size * count;
    // Counted as it arrives: whatever the server announced, nothing past the cap reaches the disk.
    if (transfer.received + bytes > transfer.limit) {
        // With limit 10 and 8 bytes received, a chunk of 2 still passes, while a chunk of 3 is
        // dropped whole.
        transfer.overLimit = true;
        return 0;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (done < bytes) {
        const ssize_t wrote = ::write(transfer.fd, data + done, bytes - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, since retrying without progress could loop forever.
        if (wrote <= 0) {
            transfer.writeFailed = true;
            return 0;
        }
        done += static_cast<std::size_t>(wrote);
    }
    transfer.received += bytes;
    return bytes;
}

// A nonzero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK. Relaxed order is
// enough because no other data is read on the strength of the flag.
int onFetchProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<FetchTransfer*>(context);
    return transfer.cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

// The MIME type of a Content-Type value: the part before any parameter, without surrounding blanks.
std::string mimeTypeOf(const char* contentType) {
    // libcurl gives a null pointer when the response carried no Content-Type.
    if (contentType == nullptr) {
        return {};
    }
    std::string text(contentType);
    // "text/html; charset=utf-8" is cut at index 9 to "text/html"; without a semicolon find
    // returns npos and the whole text stays.
    text = text.substr(0, text.find(';'));
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

} // namespace

HttpFetchResponse httpFetchToFile(const std::string& url, const std::filesystem::path& destination,
                                  const HttpFetchOptions& options, const std::atomic<bool>& cancelled) {
    initialiseCurl();
    HttpFetchResponse response;
    FetchTransfer transfer;
    transfer.limit = options.maxBytes;
    transfer.cancelled = &cancelled;
    // O_EXCL refuses an existing file, and the early return leaves it alone, so the unlink further
    // down only concerns a file created here.
    transfer.fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (transfer.fd < 0) {
        return response;
    }
    // Starts as a failure so that a null curl handle also ends in the clean-up below.
    CURLcode code = CURLE_FAILED_INIT;
    {
        // The handle owns the content type and URL texts queried below, so they are copied into
        // the response before this scope ends.
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (curl) {
            CURL* handle = curl.get();
            const std::string protocols = commaJoined(options.protocols);
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols.c_str());
            curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols.c_str());
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
            // Statuses of 400 and above become a curl error, which keeps an error page's body out
            // of the file.
            curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
            // Keeps libcurl from using signals for its time-outs, which would affect the whole
            // multi-threaded process.
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            // An announced length over the cap ends the fetch before the body is read.
            curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
            curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, options.connectTimeout);
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, options.stallTimeout);
            curl_easy_setopt(handle, CURLOPT_TIMEOUT, options.totalTimeout);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onFetchData);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
            // Without this libcurl never calls the progress function, and cancelling would have no
            // effect.
            curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onFetchProgress);
            curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
            curl_easy_setopt(handle, CURLOPT_USERAGENT, "ZAV Library");
            if (!options.caFile.empty()) {
                curl_easy_setopt(handle, CURLOPT_CAINFO, options.caFile.c_str());
            }
            code = curl_easy_perform(handle);
            // Filled in whatever the transfer's outcome, so a failed fetch can still report a
            // status such as 404.
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
            char* contentType = nullptr;
            if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK) {
                response.mimeType = mimeTypeOf(contentType);
            }
            char* finalURL = nullptr;
            if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &finalURL) == CURLE_OK &&
                finalURL != nullptr) {
                response.finalURL = finalURL;
            }
        }
    }
    // close can report a write error that earlier calls did not, so its result counts towards
    // success.
    const bool closed = ::close(transfer.fd) == 0;
    // The status range is still needed beside CURLE_OK: a 304, for example, is no curl error but
    // is not a fetched file either.
    const bool fetched = code == CURLE_OK && closed && !transfer.overLimit && !transfer.writeFailed &&
                         response.status >= 200 && response.status < 300;
    if (fetched) {
        response.result = HttpFetchResult::fetched;
        return response;
    }
    ::unlink(destination.c_str());
    // Both conditions must hold: a flag set just after a network error still reports failed.
    response.result = code == CURLE_ABORTED_BY_CALLBACK && cancelled.load() ? HttpFetchResult::cancelled
                                                                            : HttpFetchResult::failed;
    return response;
}

} // namespace zav
