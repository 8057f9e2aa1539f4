#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The beta feedback's rules without the sheet: when an automatic prompt is due, what is sent, and the
// one request that sends it. Plain values and functions; safe from any thread.
namespace zav {

class HttpClient;

// Counts of used sounds at which the application asks once each.
inline constexpr std::array<std::int64_t, 4> kFeedbackMilestones{25, 50, 100, 250};
inline constexpr std::string_view kFeedbackLastKey = "native:feedback-last";
inline constexpr std::string_view kFeedbackNeverKey = "native:feedback-never";
inline constexpr std::string_view kFeedbackAskedKey = "native:feedback-asked";

// What is sent: the rating 1…5 (absent when none was chosen), the trimmed words, the build's version
// and where the sheet came from ("prompt" or "settings").
struct BetaFeedbackPayload {
    std::optional<int> rating;
    std::string text;
    std::string version;
    std::string source;

    // The payload for what the person chose: the words trimmed of white space and line breaks and cut
    // to 2,000 user-perceived characters.
    static BetaFeedbackPayload make(std::optional<int> rating, std::string_view words, std::string version,
                                    std::string source);

    // Compact JSON with the members in the order rating, text, version, source (rating left out when
    // absent).
    std::string encoded() const;
    // The same keys read back; none when a required key is missing or mistyped.
    static std::optional<BetaFeedbackPayload> decode(std::string_view json);

    bool operator==(const BetaFeedbackPayload&) const = default;
};

// "<short version> (<build version>)" of the application's information; a missing value counts as empty.
std::string betaFeedbackVersion(const nlohmann::json& bundleInfo);

// An automatic prompt that is due: the milestone chosen and the asked list to store (ascending).
struct FeedbackPromptDue {
    std::int64_t milestone = 0;
    std::vector<std::int64_t> asked;
};

// Whether `total` used sounds call for a prompt, given the stored values (any may be null or of the
// wrong type, which counts as missing) and the time now in seconds since 1970: not after "Don't Ask
// Again", not for a milestone already asked, and not within seven days of the last sheet.
std::optional<FeedbackPromptDue> feedbackPromptDue(std::int64_t total, const nlohmann::json* never,
                                                   const nlohmann::json* asked, const nlohmann::json* last,
                                                   double nowSeconds);

// Whether a word or a rating lets the sheet send.
bool feedbackCanSend(std::optional<int> rating, std::string_view words);

// The feedback service's address this build sends to (a build setting; empty: this build sends none).
std::string betaFeedbackEndpoint();

// Posts the payload as JSON to `endpoint` over TLS only (no redirects followed) within `timeout`; true
// exactly when the service answered 200. The answer's body is never read. An empty or non-https
// endpoint answers false without touching the network. Blocks its thread: call it off the main thread.
struct BetaFeedbackTransport {
    HttpClient* client = nullptr;
    std::chrono::milliseconds timeout{20'000};
    // A certificate file to trust instead of the system's (tests that run their own service).
    std::string trustedCertificates;
};
bool postBetaFeedback(const BetaFeedbackPayload& payload, const std::string& endpoint,
                      const BetaFeedbackTransport& transport, std::stop_token stop = {});

} // namespace zav
