/*
 * Turns sound, waveform and download values into the text of table cells and tooltips. The
 * functions share no state: each works only from its arguments. explorerDownloadRecords() builds
 * the map that explorerLicenseText() searches, so the keys of the one must have the same form as
 * the paths given to the other. explorerPrinted() and soundSizeText() also serve the inspector, so
 * a change to them shows in both places.
 */
#include "pages/explorer/ExplorerCellTexts.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace zav {

std::string explorerPrinted(const char* format, double value) {
    // Output longer than 63 characters is cut, but snprintf still ends it with a zero. The format
    // must take exactly one double, since nothing checks it here.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += parts[index];
    }
    return text;
}

} // namespace

std::string explorerDurationText(const PeakSnapshot* peak) {
    // The null test must come before the read of `d`. A NaN or infinite duration becomes 0, as
    // printf would otherwise show text such as "nan".
    const double seconds = peak != nullptr && std::isfinite(peak->d) ? peak->d : 0;
    return explorerPrinted("%.2f s", seconds);
}

std::string explorerChannelText(std::int64_t channels) {
    if (channels == 1) {
        return "Mono";
    }
    if (channels == 2) {
        return "Stereo";
    }
    return std::to_string(channels) + " channels";
}

std::string explorerNameTooltip(const std::string& displayName, const LibrarySnapshot::Item& item,
                                const PeakSnapshot* peak) {
    std::vector<std::string> facts;
    if (!item.pack.empty() && item.pack != "(root)") {
        facts.push_back(item.pack);
    }
    if (peak != nullptr) {
        facts.push_back(explorerChannelText(peak->c));
        // Dividing by 1000.0 keeps the fraction: 44100 gives "44.1 kHz".
        facts.push_back(explorerPrinted("%.1f kHz", static_cast<double>(peak->r) / 1000.0));
    }
    // Without facts the middle line stays empty, so the path is the third line either way.
    return displayName + '\n' + joined(facts, " \u00B7 ") + '\n' + item.rel;
}

std::string explorerReasonsText(const std::string& query, const std::vector<std::string>* reasons) {
    if (query.empty() || reasons == nullptr) {
        return {};
    }
    return joined(*reasons, ", ");
}

std::string explorerLicenseText(const std::map<std::string, DownloadRecord>& records,
                                const std::string& rel) {
    const auto found = records.find(rel);
    if (found == records.end()) {
        return {};
    }
    // A record whose licence name is empty gives the same empty text as no record at all.
    return found->second.provenance ? found->second.provenance->licenseName : "unrecorded";
}

std::string explorerTagsText(const std::vector<std::string>& tags, const std::vector<std::string>& classes) {
    std::vector<std::string> all = tags;
    for (const std::string& label : classes) {
        // Tags {"rain"} with classes {"rain", "wind"} give "rain, wind"; "Rain" would be added,
        // since case counts.
        if (std::find(tags.begin(), tags.end(), label) == tags.end()) {
            all.push_back(label);
        }
    }
    return joined(all, ", ");
}

std::string explorerFormatText(const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    // "kick.wav" yields ".wav", which loses its dot here; a name without an extension stays empty,
    // and erasing from it would be pointless.
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 character pass
        // through intact.
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return extension;
}

std::string soundSizeText(std::int64_t sizeKb) {
    // A size past what bytes can count is shown at the largest count rather than wrapping around.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    // Clamping has to precede the multiplication. Negative sizes count as 0, and 3 becomes 3072
    // bytes.
    return formatByteCount(std::clamp<std::int64_t>(sizeKb, 0, limit) * 1024);
}

std::string explorerPreviewTooltip(const std::string& name) {
    return "Preview " + name;
}

std::string explorerSimilarExplanation(bool anyAnalysed) {
    return anyAnalysed
               ? "Find related sounds by comparing their audio. Sounds not yet analyzed use labels and "
                 "sound characteristics."
               : "Find related sounds using their labels and sound characteristics. Choose Index audio "
                 "to compare what they sound like.";
}

std::string explorerSimilarTooltip(const std::string& name, bool anyAnalysed) {
    return "Find sounds similar to " + name + '\n' + explorerSimilarExplanation(anyAnalysed);
}

std::string explorerSimilarAccessibilityLabel(const std::string& name) {
    return "Similar sounds to " + name;
}

std::string explorerSendTooltip(const std::string& name, NativeEditorDestination destination) {
    if (usesHandoffWindow(destination)) {
        return "Drag " + name + " into " + std::string(displayName(destination));
    }
    return actionTitle(destination) + ": " + name;
}

bool explorerMadeInStudio(const LibrarySnapshot::Item& item) {
    // The closing slash limits the match to that folder: "Imports/Made in Studio 2/a.wav" does not
    // count.
    return item.rel.starts_with("Imports/Made in Studio/");
}

std::map<std::string, DownloadRecord> explorerDownloadRecords(const std::vector<DownloadRecord>& records) {
    std::map<std::string, DownloadRecord> keyed;
    for (const DownloadRecord& record : records) {
        // File "a.wav" gets the key "Downloads/a.wav". The record is copied, so the map does not
        // depend on the vector's lifetime.
        keyed.emplace("Downloads/" + record.file, record); // emplace keeps the first of a path
    }
    return keyed;
}

} // namespace zav
