/*
 * Applies the export options to a rendered sound, and orders or trims the lists and dictionaries
 * Studio keeps. The sorts rearrange the caller's vector, the filters copy the entries that stay
 * into a new map, and the export works on a render taken by value. Unreadable file dates and NaN
 * draft dates count as the oldest, which gives the sorts one consistent order.
 */
#include "studio/session/StudioListOrders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

namespace zav {

StudioRenderer::Output applyExportOptions(StudioRenderer::Output output, bool mono, bool normalise) {
    // Folding has to come before the peak is measured: left 0.8 and right 0.4 fold to 0.6, which
    // normalising lifts to about 0.891. Normalised first, the fold would bring it down to about
    // 0.668.
    if (mono) {
        const std::size_t frames = std::min(output.left.size(), output.right.size());
        std::vector<float> folded(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            folded[i] = (output.left[i] + output.right[i]) * 0.5f;
        }
        output.left = folded;
        output.right = std::move(folded);
    }
    if (normalise) {
        float peak = 0;
        for (const std::vector<float>* channel : {&output.left, &output.right}) {
            for (const float sample : *channel) {
                peak = std::max(peak, std::abs(sample));
            }
        }
        // A nearly silent render isn't blown up, and an infinite sample, which would make the gain
        // 0, leaves the levels alone. A peak of 0.5 gives a gain of about 1.78.
        if (peak > 0.0001f && std::isfinite(peak)) {
            const float gain = 0.8912509f / peak;
            for (std::vector<float>* channel : {&output.left, &output.right}) {
                for (float& sample : *channel) {
                    sample *= gain;
                }
            }
        }
    }
    return output;
}

bool keyBelongsToNoLayer(std::string_view key, const std::set<std::string>& layerIDs) {
    return std::none_of(layerIDs.begin(), layerIDs.end(), [key](const std::string& id) { return key.starts_with(id); });
}

std::optional<std::filesystem::file_time_type> studioFileModificationDate(const std::filesystem::path& file) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return time;
}

void sortRecordingsNewestFirst(std::vector<std::filesystem::path>& files, const StudioFileDate& date) {
    std::vector<std::pair<std::optional<std::filesystem::file_time_type>, std::filesystem::path>> dated;
    dated.reserve(files.size());
    for (std::filesystem::path& file : files) {
        // The date is read before the path is moved out of the list. An empty function dates
        // nothing, so the files keep the order given.
        auto when = date ? date(file) : std::nullopt;
        dated.emplace_back(when, std::move(file));
    }
    // An unreadable date is the distant past: after every real one.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        // Two undated files compare false both ways, so they count as equal and the stable sort
        // leaves them as they stood.
        return a.first.has_value() && (!b.first.has_value() || *a.first > *b.first);
    });
    files.clear();
    for (auto& entry : dated) {
        files.push_back(std::move(entry.second));
    }
}

void sortRecoveredNewestFirst(std::vector<StudioRecovered>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StudioRecovered& a, const StudioRecovered& b) { return a.closed > b.closed; });
}

void sortDraftsNewestFirst(std::vector<StudioMix>& drafts) {
    // A date that is not a number (a hand-edited state file) is the oldest; compared as it is, it would
    // break the ordering the sort relies on.
    const auto key = [](const StudioMix& mix) {
        const double seconds = mix.modified.secondsSinceReferenceDate;
        return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
    };
    std::stable_sort(drafts.begin(), drafts.end(),
                     [&key](const StudioMix& a, const StudioMix& b) { return key(a) > key(b); });
}

StudioMacroPositions keepMacroPositions(const StudioMacroPositions& positions, const std::set<std::string>& removedIDs) {
    StudioMacroPositions kept;
    for (const auto& entry : positions) {
        // A key is a layer id followed by a macro's title (see studioMacroKey), so one removed id
        // drops the positions of both its macros.
        if (keyBelongsToNoLayer(entry.first, removedIDs)) {
            kept.insert(entry);
        }
    }
    return kept;
}

std::map<std::string, StudioMarker> keepMarkerNotes(const std::map<std::string, StudioMarker>& notes,
                                                    const std::vector<double>& times) {
    // Times are written out as the keys are, so tiny differences don't matter: 1.5 and 1.5004 both
    // give "1.500" and keep the same note.
    std::set<std::string> keys;
    for (const double time : times) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", time);
        keys.insert(text);
    }
    std::map<std::string, StudioMarker> kept;
    for (const auto& entry : notes) {
        if (keys.contains(entry.first)) {
            kept.insert(entry);
        }
    }
    return kept;
}

} // namespace zav
