/*
 * Matches the AI's words against Studio's kinds and cuts lists down to the entries that qualify.
 * Effect names are compared in a letters-only, lower-cased form, so spaces, digits and punctuation
 * do not matter. The list functions copy what passes, keep its order and leave their input
 * untouched.
 */
#include "ai/StudioAIFilters.h"

#include "ai/StudioAIArguments.h"
#include "platform/TextCase.h"
#include "platform/Utf8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Only the letters of `text` (ill-formed bytes are no letters), lower-cased.
std::string lowercasedLettersOnly(std::string_view text) {
    std::string letters;
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(text, i, codePoint);
        // A length of 0 marks an ill-formed byte; stepping over just that byte keeps the loop
        // moving and lets the next good sequence be read.
        if (length == 0) {
            ++i;
            continue;
        }
        if (u_isalpha(static_cast<UChar32>(codePoint))) {
            letters.append(text.substr(i, length));
        }
        i += length;
    }
    return unicodeLowercased(letters);
}

} // namespace

std::optional<StudioEffect::Kind> effectKindNamed(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    // "Pitch-Shift 2" becomes "pitchshift". Text without letters becomes an empty key.
    const std::string key = lowercasedLettersOnly(*text);
    for (const auto kind : StudioEffect::allKinds()) {
        const auto& info = StudioEffect::info(kind);
        // The raw value is lower-cased but not stripped, so one holding a digit or an underscore
        // can match only through its display name. The first match in declared order wins, which
        // makes that order part of the result.
        if (key == unicodeLowercased(info.rawValue) || key == lowercasedLettersOnly(info.name)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::vector<StudioEffect::Kind> availableEffectKinds(std::span<const StudioEffect::Kind> kinds,
                                                     bool separatorAvailable) {
    std::vector<StudioEffect::Kind> available;
    for (const auto kind : kinds) {
        const bool isolates = kind == StudioEffect::Kind::isolateVoice || kind == StudioEffect::Kind::isolateSounds;
        if (!isolates || separatorAvailable) {
            available.push_back(kind);
        }
    }
    return available;
}

std::vector<StudioKind> catalogueKindsInGroup(std::span<const StudioKind> kinds, const std::optional<std::string>& group) {
    if (!group) {
        return {kinds.begin(), kinds.end()};
    }
    std::vector<StudioKind> kept;
    for (const auto& kind : kinds) {
        // Only the title is lower-cased here, so `group` has to arrive in lower case to match. An
        // empty group is found in every title and keeps all kinds.
        if (unicodeLowercased(title(kind.section)).find(*group) != std::string::npos) {
            kept.push_back(kind);
        }
    }
    return kept;
}

bool isMarkerTimeInRange(double value) {
    // Both ends count as inside. NaN fails the comparisons, so it is dropped without a test of its
    // own.
    return value >= 0 && value <= kStudioAILatestTime;
}

std::vector<double> markerTimesInRange(std::span<const double> values) {
    std::vector<double> kept;
    std::copy_if(values.begin(), values.end(), std::back_inserter(kept), isMarkerTimeInRange);
    return kept;
}

std::vector<double> finiteValues(std::span<const double> values) {
    std::vector<double> kept;
    std::copy_if(values.begin(), values.end(), std::back_inserter(kept),
                 [](double value) { return std::isfinite(value); });
    return kept;
}

std::string clipStepNote(std::string_view note) {
    return firstCharacters(note, kStudioAIMostNoteCharacters);
}

std::optional<StudioEffect::Point> motionPathPoint(const nlohmann::json& entry) {
    const auto point = aiCurvePoint(entry);
    if (!point) {
        return std::nullopt;
    }
    // The curve point's t becomes the first coordinate and its v the second.
    return StudioEffect::Point{point->t, point->v};
}

} // namespace zav
