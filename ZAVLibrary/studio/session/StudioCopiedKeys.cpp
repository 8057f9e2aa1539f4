/*
 * Turns the two curves into clipboard text and back. Writing uses the same two member names that
 * reading requires. Reading is all or nothing: a failed check on either curve gives none, so a
 * caller gets no half-filled value.
 */
#include "studio/session/StudioCopiedKeys.h"

#include "composition/model/StudioCoding.h"

#include <algorithm>

namespace zav {
namespace {

// A pasted curve as the sound keeps it: every key within 0…1, in time order.
std::optional<std::vector<StudioKey>> pastedCurve(const nlohmann::json& document, const char* member) {
    const auto found = document.find(member);
    if (found == document.end()) {
        return std::nullopt;
    }
    std::vector<StudioKey> keys = keysFromJson(*found);
    const bool inRange = std::all_of(keys.begin(), keys.end(), [](const StudioKey& key) {
        return key.t >= 0 && key.t <= 1 && key.v >= 0 && key.v <= 1;
    });
    // One key out of range rejects the whole curve instead of being clamped. An empty curve
    // passes.
    if (!inRange) {
        return std::nullopt;
    }
    sortKeysByTime(keys);
    return keys;
}

} // namespace

nlohmann::ordered_json StudioCopiedKeys::toJson() const {
    // The ordered kind keeps pitch ahead of loud in the text.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["pitch"] = keysToJson(pitch);
    document["loud"] = keysToJson(loud);
    return document;
}

std::string StudioCopiedKeys::text() const { return studioJsonText(toJson(), StudioJsonStyle::compact, false); }

std::optional<StudioCopiedKeys> StudioCopiedKeys::fromText(std::string_view text) {
    // Checked before parsing, so an oversized clipboard costs no parse.
    if (text.size() > kLargestDocument) {
        return std::nullopt;
    }
    try {
        const nlohmann::json document = parseStudioJson(text);
        if (!document.is_object()) {
            return std::nullopt;
        }
        auto pitch = pastedCurve(document, "pitch");
        auto loud = pastedCurve(document, "loud");
        if (!pitch || !loud) {
            return std::nullopt;
        }
        return StudioCopiedKeys{std::move(*pitch), std::move(*loud)};
    } catch (const StudioDecodeError&) {
        // Text from the clipboard can hold anything, so decoding and JSON errors become none;
        // exceptions of other types still reach the caller.
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace zav
