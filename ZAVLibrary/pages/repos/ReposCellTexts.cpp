/*
 * Turns download records, cloud entries and Freesound results into the text of one table cell,
 * chosen by column identifier. Each of the three cell functions tests the columns it knows and
 * falls back to the sound's name or title, so an unknown identifier gives that too. Nothing is
 * stored between calls.
 */
#include "pages/repos/ReposCellTexts.h"

#include "platform/NumberFormat.h"
#include "repository/FreesoundQuery.h"

#include <cmath>
#include <cstdio>

namespace zav {

std::string shortLicense(std::string_view license) {
    if (license.find("/zero/") != std::string_view::npos) {
        return "CC0";
    }
    if (license.find("by-nc") != std::string_view::npos) {
        return "CC-BY-NC";
    }
    // The slashes make this an exact path segment: "/by/" matches, while "/by-sa/" doesn't and
    // ends as "Licensed".
    if (license.find("/by/") != std::string_view::npos) {
        return "CC-BY";
    }
    if (license.empty()) {
        return "unrecorded";
    }
    return "Licensed";
}

std::string repoSecondsText(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) {
        return "—";
    }
    // 1.239 gives "1.24 s". snprintf cuts an extremely long number to the buffer and still
    // terminates it.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", *seconds);
    return text;
}

std::string downloadCellText(const DownloadRecord& record, std::string_view column, const PeakSnapshot* peak) {
    if (column == "duration") {
        return repoSecondsText(peak != nullptr ? std::optional(peak->d) : std::nullopt);
    }
    if (column == "license") {
        return record.provenance ? record.provenance->licenseName : std::string("unrecorded");
    }
    if (column == "author") {
        return record.provenance ? record.provenance->author : std::string();
    }
    // A recorded size of 0 counts as not kept; a sizeKb of 12 then gives 12288 bytes.
    if (column == "size") {
        // The exact byte count when the provenance kept it, so the text agrees with the file's own size
        // in the program's one byte unit; whole KiB otherwise.
        const std::int64_t bytes = record.provenance && record.provenance->sizeBytes > 0 ? record.provenance->sizeBytes
                                                                                         : record.sizeKb * 1024;
        return formatByteCount(bytes);
    }
    return record.name;
}

std::string cloudCellText(const CloudStore::Entry& entry, std::string_view column) {
    if (column == "duration") {
        return repoSecondsText(entry.seconds);
    }
    if (column == "format") {
        std::string upper = entry.ext;
        // Changes ASCII letters only, whatever the locale: "wav" becomes "WAV", and other bytes
        // stay as they are.
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return upper;
    }
    if (column == "path") {
        return entry.rel;
    }
    if (column == "size") {
        return formatByteCount(entry.bytes);
    }
    return entry.name;
}

std::string resultCellText(const nlohmann::json& result, std::string_view column) {
    if (column == "duration") {
        return repoSecondsText(freesoundDuration(result));
    }
    if (column == "author") {
        return freesoundText(result, "username");
    }
    if (column == "license") {
        // Results carry a licence text that is shortened here, while downloads show their stored
        // licence name unchanged.
        return shortLicense(freesoundText(result, "license"));
    }
    return freesoundTitle(result);
}

// placeCells and dragData look items up by this exact string, so it must match the library's
// relative paths.
std::string downloadItemRel(const DownloadRecord& record) {
    return "Downloads/" + record.file;
}

} // namespace zav
