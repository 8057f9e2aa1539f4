#pragma once

#include "platform/FolderBookmark.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The reference video of a Studio mix as the document stores it. Opening the file, the analysis that fills
// `cuts` and `hits`, and the lane and preview that show it belong to the Studio page.
struct StudioVideo {
    std::string name;                                  // the file's name without its extension
    std::string path;                                  // absolute path of the movie as chosen
    std::optional<std::vector<std::uint8_t>> bookmark; // access bookmark of the file, when one was stored
    double duration = 0;                               // seconds
    double frameRate = 30;
    std::vector<double> cuts; // seconds of video time, in analysis order
    std::vector<double> hits; // seconds of video time, ascending
    bool analysed = false;
    double offset = 0; // sound time at which the video's first frame sits
    bool hasAudio = true;

    friend bool operator==(const StudioVideo&, const StudioVideo&) = default;

    // The cut times followed by the hit times, each moved onto the mix's timeline by `offset`; neither
    // merged nor sorted.
    std::vector<double> timelineMoments() const;

    // All ten keys in field order except "bookmark", written (as Base64) only when there is one.
    nlohmann::ordered_json toJson() const;

    // "name", "path" and "duration" are required; the others fall back to their defaults when absent or
    // null. A value of the wrong kind under any key throws StudioDecodeError.
    static StudioVideo fromJson(const nlohmann::json& value);

    // The file to open. With a bookmark that still finds a file at its path: that file, with access to it
    // started (when granted) and, when the path now holds another file than the one bookmarked, a fresh
    // bookmark for the document's owner to store. Else `path` itself when a regular file there can be
    // read, without access or bookmark. None when neither: the video is missing. The owner keeps
    // `access` for as long as it shows the file.
    struct Resolved {
        std::filesystem::path file;
        FolderAccessScope access;
        std::optional<std::vector<std::uint8_t>> freshBookmark;
    };
    std::optional<Resolved> resolve(FolderAccess& access = FolderAccess::system()) const;
};

// The stored bytes of the bookmark of `file`; none when it is not a regular file that can be looked at.
std::optional<std::vector<std::uint8_t>> studioVideoBookmark(const std::filesystem::path& file);

} // namespace zav
