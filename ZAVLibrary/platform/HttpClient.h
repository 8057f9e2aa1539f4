#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A plain HTTP GET (or a POST with a body) whose answer is handed over as it arrives: first the head of the final response
// (after redirects), then the body in chunks. Our stand-in for the system's URL loading with a byte
// stream of the answer.
namespace zav {

// A link taken apart: none for text that is no absolute URL (no scheme, a bad host or port, blanks, control
// characters). Any scheme is taken apart; callers decide which they accept.
struct HttpLink {
    std::string scheme; // lower case
    std::string path;   // as written, still percent-encoded; no query or fragment
    std::string url;    // the whole link in the form sent

    static std::optional<HttpLink> parse(std::string_view text);
};

struct HttpRequest {
    std::string url;
    // Extra request headers, sent as given ("User-Agent", value).
    std::vector<std::pair<std::string, std::string>> headers;
    // Schemes the link and every redirect may use (lower case).
    std::vector<std::string> protocols{"http", "https"};
    long maxRedirects = 10;
    // The transfer fails once no byte has arrived for this long (connecting included); it is not a cap on
    // the whole transfer, so a slow but steady answer goes on.
    std::chrono::milliseconds idleTimeout{60'000};
    // A cap on the whole transfer; zero: none.
    std::chrono::milliseconds totalTimeout{0};
    // When set, the request is a POST carrying these bytes.
    std::optional<std::string> postBody;
    // A PEM file of certificates to trust instead of the system's (empty: the system's).
    std::string trustedCertificates;
};

// The head of the final response.
struct HttpResponseHead {
    long status = 0;
    // The announced Content-Length; -1 when the response announces none.
    std::int64_t expectedLength = -1;
    // The Content-Type without its parameters, as sent; none when the response names none.
    std::optional<std::string> contentType;
    std::string finalURL;
};

// Receives one answer. `head` comes once, before any chunk (also for an empty body). Either may throw to
// end the transfer: the exception then comes out of `HttpClient::get` unchanged.
class HttpReceiver {
public:
    virtual ~HttpReceiver() = default;
    virtual void head(const HttpResponseHead& head) = 0;
    virtual void chunk(std::string_view bytes) = 0;
};

// A failure of the transfer itself: no connection, a time-out, a refused or endless redirect, a broken
// stream, or a stop.
class HttpError : public std::runtime_error {
public:
    enum class Kind { network, timedOut, redirect, cancelled };
    HttpError(Kind kind, const std::string& detail)
        : std::runtime_error(detail)
        , kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Runs GET requests. `get` blocks its thread until the answer has ended and is meant for background
// work; a stop requested on `stop` ends it within about a second with `HttpError::cancelled`. Proxy
// settings of the environment are honoured except for the loopback addresses. One client may be used
// from several threads at once.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(const HttpRequest& request, HttpReceiver& receiver, std::stop_token stop) = 0;

    // The same request sent as a POST with `body`.
    void post(HttpRequest request, std::string body, HttpReceiver& receiver, std::stop_token stop) {
        request.postBody = std::move(body);
        get(request, receiver, std::move(stop));
    }

    // The libcurl client shared by the process.
    static HttpClient& system();
};

// A libcurl client of its own (tests use it to trust nothing but defaults).
std::unique_ptr<HttpClient> makeCurlHttpClient();

} // namespace zav
