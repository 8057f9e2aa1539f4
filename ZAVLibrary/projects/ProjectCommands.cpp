/*
 * Computes the values behind an open project's commands without changing its inputs or touching
 * the disk. For adding sounds, typed lines first become paths in `soundPathLines`;
 * `splitSoundsToAdd` then sorts paths into library items and files to copy, asking the caller's
 * `byRel` for the index lookup. For export, `availableCuePaths` gives the list that the playlist
 * and copied-paths texts format differently. The cue functions turn a resolution and its JSON cue
 * into table texts, with a fallback where data is absent.
 */
#include "projects/ProjectCommands.h"

#include "platform/NumberFormat.h"
#include "platform/SafeFileStem.h"
#include "projects/ProjectsDocument.h"
#include "storage/library/LibraryScan.h"

#include <cmath>
#include <cstdio>

namespace zav {

namespace {

bool isCommandBlank(char c) {
    // A fixed ASCII set, independent of the locale, so bytes of multi-byte UTF-8 characters are
    // never trimmed away.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmedCommandLine(std::string_view text) {
    while (!text.empty() && isCommandBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isCommandBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The path with "." and ".." resolved and without a trailing separator.
std::string standardizedPath(const std::filesystem::path& path) {
    // Works on the text alone, so symbolic links are not followed. "/a/b/../c/" normalises to
    // "/a/c/" and the loop then gives "/a/c"; the size test keeps a bare "/" intact.
    std::string text = path.lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string cueStatusText(CueResolution::Match match) {
    switch (match) {
    case CueResolution::Match::id:
    case CueResolution::Match::rel:
        return {};
    case CueResolution::Match::guess:
        return "Confirm match";
    case CueResolution::Match::ambiguous:
        return "Ambiguous";
    case CueResolution::Match::missing:
        return "Missing";
    }
    // Reached only for a value outside the named enumerators. Leaving out a `default` lets
    // compilers warn when a new enumerator is not handled.
    return CueResolution::matchText(match);
}

std::string cueStatusHelp(CueResolution::Match match) {
    switch (match) {
    case CueResolution::Match::id:
        return "Linked to your library";
    case CueResolution::Match::rel:
        return "Linked to your library by its path";
    case CueResolution::Match::guess:
        return "A likely match; confirm it is the right sound";
    case CueResolution::Match::ambiguous:
        return "Several sounds match; choose one";
    case CueResolution::Match::missing:
        return "Not found in your library";
    }
    return CueResolution::matchText(match);
}

bool cueStatusIsHighlighted(const CueResolution& resolution) {
    // A guess does carry an item, so it has to be tested separately from the missing ones.
    return !resolution.item || resolution.match == CueResolution::Match::guess;
}

std::string cueDurationText(std::optional<double> storedSeconds, const nlohmann::json& cue) {
    std::optional<double> seconds = storedSeconds;
    // The cue's own "dur" is consulted only when no stored length was given; a stored value that
    // is not finite shows the dash without trying it.
    if (!seconds && cue.is_object()) {
        if (const auto dur = cue.find("dur"); dur != cue.end() && dur->is_number()) {
            seconds = dur->get<double>();
        }
    }
    if (!seconds || !std::isfinite(*seconds)) {
        return "—";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", *seconds);
    return text;
}

std::string cueNameText(const std::optional<std::string>& displayName, const nlohmann::json& cue) {
    if (displayName) {
        return *displayName;
    }
    if (const std::string* name = jsonText(cue, "name")) {
        return *name;
    }
    return "Missing sound";
}

std::vector<std::string> availableCuePaths(const std::filesystem::path& root,
                                           const std::vector<CueResolution>& resolutions) {
    std::vector<std::string> paths;
    for (const CueResolution& resolution : resolutions) {
        // Unresolved cues are skipped, so positions in the result do not match cue positions.
        if (resolution.item) {
            paths.push_back((root / resolution.item->rel).string());
        }
    }
    return paths;
}

std::string projectPlaylistText(const std::vector<std::string>& paths) {
    std::string text = "#EXTM3U\n";
    for (const std::string& path : paths) {
        text += path;
        text += '\n';
    }
    // An empty list still gets a line after the header: the text is "#EXTM3U" followed by two line
    // feeds.
    if (paths.empty()) {
        text += '\n';
    }
    return text;
}

std::string projectPathsText(const std::vector<std::string>& paths) {
    std::string text;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (index > 0) {
            text += '\n';
        }
        text += paths[index];
    }
    return text;
}

std::string projectPlaylistFileName(const nlohmann::json& project) {
    const std::string* name = jsonText(project, "name");
    return safeFileStem(name ? *name : "Project", "Project") + ".m3u";
}

std::vector<std::filesystem::path> soundPathLines(std::string_view text, const std::filesystem::path& root,
                                                  const std::filesystem::path& home) {
    std::vector<std::filesystem::path> files;
    std::size_t start = 0;
    // `<=` allows a last pass on the empty rest after a final line break; `end + 1` then passes
    // the size and ends the loop. CR LF yields an extra empty line between the two characters,
    // which the empty test drops.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\n\r", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = trimmedCommandLine(text.substr(start, end - start));
        if (!line.empty()) {
            if (line.front() == '/') {
                files.emplace_back(std::string(line));
            } else if (line == "~") {
                files.push_back(home);
            } else if (line.starts_with("~/")) {
                files.push_back(home / std::string(line.substr(2)));
            } else {
                // A relative line is joined to the library root: "Rain/a.wav" becomes
                // root/Rain/a.wav.
                files.push_back(root / std::string(line));
            }
        }
        start = end + 1;
    }
    return files;
}

SoundsToAdd splitSoundsToAdd(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
                             const std::function<const LibrarySnapshot::Item*(const std::string& rel)>& byRel) {
    SoundsToAdd split;
    // The closing slash keeps sibling folders out: with root "/lib", the file "/library/a.wav"
    // does not match "/lib/".
    const std::string prefix = standardizedPath(root) + "/";
    for (const std::filesystem::path& file : files) {
        const std::string path = standardizedPath(file);
        if (path.size() > prefix.size() && path.starts_with(prefix)) {
            if (const LibrarySnapshot::Item* item = byRel(path.substr(prefix.size()))) {
                // The item is copied, so the result does not depend on how long the pointer from
                // `byRel` stays valid.
                split.known.push_back(*item);
                continue;
            }
        }
        // Also reached by files inside the root that the index does not hold; those are copied
        // like outside ones. Duplicates in the input stay duplicates.
        if (hasAudioFileExtension(file.filename().string())) {
            split.copies.push_back(file);
        }
    }
    return split;
}

std::string addedSoundsMessage(std::int64_t count) {
    return "Added " + formatDecimal(count) + (count == 1 ? " sound" : " sounds") + " to the project";
}

nlohmann::json cuesWithoutRows(const nlohmann::json& cues, const std::set<int>& rows) {
    nlohmann::json kept = nlohmann::json::array();
    if (!cues.is_array()) {
        return kept;
    }
    // Positions refer to the original array, so the kept cues go into a new one; erasing in place
    // would shift later positions. Rows {1, 3} of four cues leave cues 0 and 2, and rows past the
    // end have no effect.
    for (std::size_t index = 0; index < cues.size(); ++index) {
        if (!rows.contains(static_cast<int>(index))) {
            kept.push_back(cues[index]);
        }
    }
    return kept;
}

} // namespace zav
