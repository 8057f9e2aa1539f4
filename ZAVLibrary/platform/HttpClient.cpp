/*
 * Fetches a URL with libcurl and passes the answer to a receiver as one head followed by body
 * chunks, and also parses links with libcurl's URL parser. `get` blocks while libcurl calls back
 * on the same thread: header lines fill a `Transfer`, the blank line after them or the first body
 * data delivers the head, and a progress callback checks for stopping and idleness. The callbacks
 * record why they aborted, and `get` turns that or libcurl's result code into an exception.
 */
#include "platform/HttpClient.h"

#include "platform/CurlSupport.h"
#include "platform/TextCase.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <mutex>

namespace zav {
namespace {

using Clock = std::chrono::steady_clock;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Text of nothing but blanks and line ends gives an empty view, which is how `onHeader` recognises
// the line that ends a head.
std::string_view trimmedHeaderText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// One transfer's state, shared by the callbacks.
struct Transfer {
    HttpReceiver* receiver = nullptr;
    CURL* handle = nullptr;
    std::stop_token stop;
    std::chrono::milliseconds idle{};
    Clock::time_point lastActivity = Clock::now();
    bool timedOut = false;
    bool cancelled = false;
    // An exception must not pass through libcurl's C code, so the callbacks store it here and
    // `get` rethrows it after the transfer.
    std::exception_ptr failure; // thrown by the receiver

    // The response whose header lines are arriving.
    long status = 0;
    // -1 stands for an unknown length.
    std::int64_t length = -1;
    bool chunked = false;
    bool hasLocation = false;
    std::optional<std::string> contentType;
    bool headDelivered = false;

    // Each status line starts afresh, so that the length or type of a redirect does not stick to
    // the answer that follows it. For "HTTP/1.1 404 Not Found" the number is read from "404 Not
    // Found" and parsing stops at the space, giving 404; without a number the status stays 0.
    void startResponse(std::string_view statusLine) {
        status = 0;
        length = -1;
        chunked = false;
        hasLocation = false;
        contentType.reset();
        const auto space = statusLine.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view rest = statusLine.substr(space + 1);
            std::from_chars(rest.data(), rest.data() + rest.size(), status);
        }
    }

    void headerLine(std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        // Header names are case-insensitive, so they are compared in lower case.
        const std::string name = lowercasedBytes(trimmedHeaderText(line.substr(0, colon)));
        const std::string_view value = trimmedHeaderText(line.substr(colon + 1));
        if (name == "content-length") {
            std::int64_t parsed = -1;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
            // The whole value must be a number that is not negative: "120" gives 120, while "12x"
            // and "-5" leave the length unknown.
            length =
                (error == std::errc() && end == value.data() + value.size() && parsed >= 0) ? parsed : -1;
        } else if (name == "content-type") {
            // Parameters are cut off: "text/html; charset=utf-8" becomes "text/html".
            const std::string_view type = trimmedHeaderText(value.substr(0, value.find(';')));
            contentType = std::string(type);
        } else if (name == "transfer-encoding") {
            chunked = lowercasedBytes(value).find("chunked") != std::string::npos;
        } else if (name == "location") {
            hasLocation = !value.empty();
        }
    }

    std::string effectiveURL() const {
        char* url = nullptr;
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
        // The text belongs to the curl handle, so it is copied.
        return url != nullptr ? std::string(url) : std::string();
    }

    // Hands the head over once; false when the receiver refused it.
    bool deliverHead() {
        if (headDelivered) {
            return true;
        }
        // Set before the receiver is called, so a head it refuses by throwing is not offered a
        // second time.
        headDelivered = true;
        // No status could be read from a header line, so libcurl is asked for its own response
        // code.
        if (status == 0) {
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        }
        HttpResponseHead head;
        head.status = status;
        // In a chunked answer the chunks mark the end, so a stated length is not relied on.
        head.expectedLength = chunked ? -1 : length;
        head.contentType = contentType;
        head.finalURL = effectiveURL();
        try {
            receiver->head(head);
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
        return true;
    }
};

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        transfer.startResponse(trimmedHeaderText(line));
        return bytes;
    }
    if (!trimmedHeaderText(line).empty()) {
        transfer.headerLine(line);
        return bytes;
    }
    // The end of one response's head: interim answers and redirects that are followed are not the answer.
    if (transfer.status >= 100 && transfer.status < 200) {
        return bytes;
    }
    if (isRedirect(transfer.status) && transfer.hasLocation) {
        // When redirects are not followed, the head of such an answer still reaches the receiver:
        // with its first body data or, if there is none, from `get` once the transfer is over.
        return bytes;
    }
    // Returning fewer bytes than were given makes libcurl abort the transfer.
    return transfer.deliverHead() ? bytes : 0;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    transfer.lastActivity = Clock::now();
    // Delivers the head first if the header lines have not done so, so the receiver never gets a
    // chunk before the head.
    if (!transfer.deliverHead()) {
        return 0;
    }
    try {
        transfer.receiver->chunk(std::string_view(data, bytes));
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
    return bytes;
}

// A result other than 0 makes libcurl abort. It reports the same code for both reasons, so the
// flags tell `get` which one it was. The idle span restarts whenever a header line or body data
// arrives.
int onTransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.stop.stop_requested()) {
        transfer.cancelled = true;
        return 1;
    }
    if (Clock::now() - transfer.lastActivity > transfer.idle) {
        transfer.timedOut = true;
        return 1;
    }
    return 0;
}

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient() { initialiseCurl(); }

    void get(const HttpRequest& request, HttpReceiver& receiver, std::stop_token stop) override {
        if (stop.stop_requested()) {
            throw HttpError(HttpError::Kind::cancelled, "stopped before it started");
        }
        const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
        if (!handle) {
            throw HttpError(HttpError::Kind::network, "libcurl could not start a transfer");
        }
        Transfer transfer;
        transfer.receiver = &receiver;
        transfer.handle = handle.get();
        transfer.stop = stop;
        transfer.idle = request.idleTimeout;

        std::unique_ptr<curl_slist, HeaderListDeleter> headers;
        for (const auto& [name, value] : request.headers) {
            const std::string line = name + ": " + value;
            curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
            if (grown == nullptr) {
                throw HttpError(HttpError::Kind::network, "out of memory for the request headers");
            }
            // Appending to a list that is not empty returns the same first node, so `reset` alone
            // would free the list just extended. On failure the old list is still owned and gets
            // freed.
            static_cast<void>(headers.release());
            headers.reset(grown);
        }
        const std::string protocols = commaJoined(request.protocols);
        CURL* h = handle.get();
        curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols.c_str());
        // Redirects are held to the same protocols as the first URL, so an answer cannot lead the
        // transfer to another kind of address.
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols.c_str());
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.maxRedirects);
        // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program
        // with several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // Loopback addresses are reached directly even when a proxy is configured in the
        // environment.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.idleTimeout.count()));
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        // libcurl calls the progress callback only when this is 0; without it neither stopping nor
        // the idle time-out would work.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onTransferProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        if (request.totalTimeout.count() > 0) {
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
        }
        if (request.postBody) {
            // The explicit size lets the body contain zero bytes. libcurl does not copy the data,
            // so the request must stay unchanged until the transfer ends.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.postBody->data());
        }
        if (!request.trustedCertificates.empty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, request.trustedCertificates.c_str());
            // Clears the default certificate directory, so it is not consulted beside the given
            // file.
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        }

        const CURLcode result = curl_easy_perform(h);
        // Checked before the result code, which would only say that a callback aborted the
        // transfer.
        if (transfer.failure) {
            std::rethrow_exception(transfer.failure);
        }
        if (result == CURLE_OK) {
            // An answer without a body may not have delivered its head yet.
            if (!transfer.deliverHead()) {
                std::rethrow_exception(transfer.failure);
            }
            return;
        }
        const std::string detail = curl_easy_strerror(result);
        if (transfer.cancelled) {
            throw HttpError(HttpError::Kind::cancelled, "stopped");
        }
        // The flag covers the idle span; libcurl's own code covers the connection and total
        // time-outs.
        if (transfer.timedOut || result == CURLE_OPERATION_TIMEDOUT) {
            throw HttpError(HttpError::Kind::timedOut, "no data arrived in time");
        }
        if (result == CURLE_TOO_MANY_REDIRECTS || result == CURLE_UNSUPPORTED_PROTOCOL) {
            throw HttpError(HttpError::Kind::redirect, detail);
        }
        throw HttpError(HttpError::Kind::network, detail);
    }
};

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    // libcurl allocated the text, so it must be freed with `curl_free`, also when the copy throws.
    const std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(raw);
}

} // namespace

std::optional<HttpLink> HttpLink::parse(std::string_view text) {
    if (text.empty() || text.size() > 1'000'000) {
        return std::nullopt;
    }
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
    }
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string owned(text);
    // Schemes libcurl does not support are accepted, so the caller can judge by `scheme`. Text
    // without a scheme, such as "example.com/a", is refused.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    auto whole = urlPart(url.get(), CURLUPART_URL);
    if (!scheme || !whole) {
        return std::nullopt;
    }
    HttpLink link;
    link.scheme = lowercasedBytes(*scheme);
    link.path = urlPart(url.get(), CURLUPART_PATH).value_or(std::string());
    link.url = std::move(*whole);
    return link;
}

HttpClient& HttpClient::system() {
    // Made on first use. The client has no fields and each `get` creates its own handle, so calls
    // do not share transfer state.
    static CurlHttpClient client;
    return client;
}

std::unique_ptr<HttpClient> makeCurlHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

} // namespace zav
