/*
 * Works out when to ask for feedback, builds and reads the payload, and posts it.
 * feedbackPromptDue only reads the stored values it is given and returns the asked list for the
 * caller to store. A payload comes from make, is turned into JSON by encoded, and goes out through
 * postBetaFeedback, which reports success as a plain bool. No function here keeps state between
 * calls.
 */
#include "settings/BetaFeedbackRules.h"

#include "platform/HttpClient.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#ifndef ZAV_FEEDBACK_ENDPOINT
#define ZAV_FEEDBACK_ENDPOINT ""
#endif

namespace zav {
namespace {

constexpr std::size_t kFeedbackWordsLimit = 2000;
// Seven days: 7 × 86,400 seconds.
constexpr double kFeedbackQuietSeconds = 604800;

// Learns the status from the head and ends the transfer there: the body is never read.
class FeedbackStatusReceiver final : public HttpReceiver {
public:
    struct Ended {};
    // The status must be stored before the throw, as nothing after it runs. The receiver belongs
    // to postBetaFeedback, so the value is still there once the exception is caught.
    void head(const HttpResponseHead& head) override {
        status = head.status;
        throw Ended{};
    }
    void chunk(std::string_view) override {}
    long status = 0;
};

} // namespace

BetaFeedbackPayload BetaFeedbackPayload::make(std::optional<int> rating, std::string_view words,
                                              std::string version, std::string source) {
    BetaFeedbackPayload payload;
    payload.rating = rating;
    // The bytes are made well-formed first, so that trimming and counting work on valid UTF-8. The
    // cut comes after the trim, so leading white space doesn't use up the limit.
    payload.text = firstCharacters(trimmedWhitespaceAndNewlines(wellFormedUtf8(words)), kFeedbackWordsLimit);
    payload.version = std::move(version);
    payload.source = std::move(source);
    return payload;
}

std::string BetaFeedbackPayload::encoded() const {
    // Written by hand because a default nlohmann object sorts its keys, which would put source
    // before text. A rating of 4 gives {"rating":4,"text":…,"version":…,"source":…}.
    std::string json = "{";
    if (rating) {
        json += "\"rating\":" + std::to_string(*rating) + ",";
    }
    json += "\"text\":";
    appendJSONString(json, text, false);
    json += ",\"version\":";
    appendJSONString(json, version, false);
    json += ",\"source\":";
    appendJSONString(json, source, false);
    json += "}";
    return json;
}

std::optional<BetaFeedbackPayload> BetaFeedbackPayload::decode(std::string_view json) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so ends in none.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    BetaFeedbackPayload payload;
    for (auto [key, field] : {std::pair{"text", &payload.text}, std::pair{"version", &payload.version},
                              std::pair{"source", &payload.source}}) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) {
            return std::nullopt;
        }
        *field = found->get<std::string>();
    }
    if (const auto rating = object.find("rating"); rating != object.end()) {
        // The rating may be absent, but if the key is there it must hold an integer: null or 4.5
        // rejects the whole payload.
        if (!rating->is_number_integer()) {
            return std::nullopt;
        }
        payload.rating = rating->get<int>();
    }
    return payload;
}

std::string betaFeedbackVersion(const nlohmann::json& bundleInfo) {
    // A missing or mistyped value leaves its place empty while the brackets stay, so no
    // information at all gives " ()".
    const auto text = [&bundleInfo](const char* key) {
        if (!bundleInfo.is_object()) {
            return std::string();
        }
        const auto found = bundleInfo.find(key);
        return found != bundleInfo.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    return text("CFBundleShortVersionString") + " (" + text("CFBundleVersion") + ")";
}

std::optional<FeedbackPromptDue> feedbackPromptDue(std::int64_t total, const nlohmann::json* never,
                                                   const nlohmann::json* asked, const nlohmann::json* last,
                                                   double nowSeconds) {
    // Only a stored boolean true silences the prompt; a number or a string does not.
    if (never != nullptr && never->is_boolean() && never->get<bool>()) {
        return std::nullopt;
    }
    std::set<std::int64_t> askedSet;
    if (asked != nullptr && asked->is_array()) {
        for (const nlohmann::json& value : *asked) {
            if (value.is_number_integer()) {
                askedSet.insert(value.get<std::int64_t>());
            }
        }
    }
    std::optional<std::int64_t> chosen;
    // Goes from the highest milestone down, so one prompt covers all those passed. With a total of
    // 120 and 25 already asked, 250 is not reached and 100 is chosen.
    for (auto milestone = kFeedbackMilestones.rbegin(); milestone != kFeedbackMilestones.rend(); ++milestone) {
        if (total >= *milestone && !askedSet.contains(*milestone)) {
            chosen = *milestone;
            break;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    // Exactly seven days still counts as quiet. The milestone is not marked as asked here, so it
    // stays due for a later call.
    if (last != nullptr && last->is_number() && nowSeconds - last->get<double>() <= kFeedbackQuietSeconds) {
        return std::nullopt;
    }
    // Lower milestones are marked too: in the example above 50 joins 25 and 100, or the next call
    // after the quiet time would choose 50.
    for (const std::int64_t milestone : kFeedbackMilestones) {
        if (milestone <= *chosen) {
            askedSet.insert(milestone);
        }
    }
    return FeedbackPromptDue{*chosen, std::vector<std::int64_t>(askedSet.begin(), askedSet.end())};
}

bool feedbackCanSend(std::optional<int> rating, std::string_view words) {
    return rating.has_value() || !trimmedWhitespaceAndNewlines(words).empty();
}

std::string betaFeedbackEndpoint() {
    return ZAV_FEEDBACK_ENDPOINT;
}

bool postBetaFeedback(const BetaFeedbackPayload& payload, const std::string& endpoint,
                      const BetaFeedbackTransport& transport, std::stop_token stop) {
    const auto link = HttpLink::parse(endpoint);
    // Checked before a request is built, so a refused endpoint or a missing client never reaches
    // the network.
    if (!link || link->scheme != "https" || transport.client == nullptr) {
        return false;
    }
    HttpRequest request;
    request.url = link->url;
    request.headers = {{"Content-Type", "application/json"}};
    request.protocols = {"https"};
    request.maxRedirects = 0;
    request.idleTimeout = transport.timeout;
    request.totalTimeout = transport.timeout;
    request.trustedCertificates = transport.trustedCertificates;
    FeedbackStatusReceiver receiver;
    try {
        transport.client->post(request, payload.encoded(), receiver, std::move(stop));
    } catch (const FeedbackStatusReceiver::Ended&) {
    } catch (const HttpError&) {
        return false;
    }
    return receiver.status == 200;
}

} // namespace zav
