/*
 * Converts a Studio mix's reference video to and from JSON, shifts its analysed times onto the
 * mix's timeline, and finds the movie file again on disk. Reading fills a fresh value key by key
 * and throws on the first bad one, so a caller gets a whole video or none. Finding the file tries
 * the stored bookmark first and the plain path second. Neither step changes the stored video: a
 * renewed bookmark is only handed back in the result.
 */
#include "composition/model/StudioVideo.h"

#include "composition/model/StudioCoding.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zav {

std::vector<double> StudioVideo::timelineMoments() const {
    // With an offset of 2, cuts {1, 4} and hits {0.5} give {3, 6, 2.5}: callers that need
    // ascending times must sort them.
    std::vector<double> moments;
    moments.reserve(cuts.size() + hits.size());
    for (const double cut : cuts) {
        moments.push_back(offset + cut);
    }
    for (const double hit : hits) {
        moments.push_back(offset + hit);
    }
    return moments;
}

nlohmann::ordered_json StudioVideo::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = name;
    object["path"] = path;
    if (bookmark) {
        object["bookmark"] = encodeBase64(*bookmark);
    }
    object["duration"] = duration;
    object["frameRate"] = frameRate;
    object["cuts"] = cuts;
    object["hits"] = hits;
    object["analysed"] = analysed;
    object["offset"] = offset;
    object["hasAudio"] = hasAudio;
    return object;
}

StudioVideo StudioVideo::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioVideo video;
    video.name = requireString(value, "name");
    video.path = requireString(value, "path");
    if (const auto text = optionalString(value, "bookmark")) {
        video.bookmark = decodeBase64(*text);
        // A bookmark that is present but malformed fails the whole read instead of counting as
        // absent.
        if (!video.bookmark) {
            throw StudioDecodeError("not base64", "bookmark");
        }
    }
    video.duration = requireDouble(value, "duration");
    video.frameRate = optionalDouble(value, "frameRate").value_or(30);
    if (const auto* cuts = member(value, "cuts")) {
        video.cuts = within("cuts", [&] { return readDoubles(*cuts); });
    }
    if (const auto* hits = member(value, "hits")) {
        video.hits = within("hits", [&] { return readDoubles(*hits); });
    }
    video.analysed = optionalBool(value, "analysed").value_or(false);
    video.offset = optionalDouble(value, "offset").value_or(0);
    video.hasAudio = optionalBool(value, "hasAudio").value_or(true);
    return video;
}

std::optional<std::vector<std::uint8_t>> studioVideoBookmark(const std::filesystem::path& file) {
    const auto bookmark = FileBookmark::make(file);
    if (!bookmark) {
        return std::nullopt;
    }
    const std::string data = bookmark->data();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::optional<StudioVideo::Resolved> StudioVideo::resolve(FolderAccess& access) const {
    if (bookmark) {
        const auto stored = FileBookmark::fromData(std::string_view(reinterpret_cast<const char*>(bookmark->data()),
                                                                    bookmark->size()));
        if (const auto found = stored ? stored->resolve() : std::nullopt) {
            Resolved resolved;
            resolved.file = found->file;
            // A refused access still returns the file, with `access` left empty.
            if (access.startAccessingFile(found->file)) {
                resolved.access = FolderAccessScope(access, found->file);
            }
            if (found->stale) {
                // Made from the file just found, and none when that file cannot be bookmarked, so
                // a stale result need not carry a fresh one.
                resolved.freshBookmark = studioVideoBookmark(found->file);
            }
            return resolved;
        }
    }
    struct stat info {};
    // `stat` follows symbolic links, so a link to a regular file passes while a folder does not.
    // The empty check comes first and spares a pointless system call.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0) {
        return Resolved{std::filesystem::path(path), {}, std::nullopt};
    }
    return std::nullopt;
}

} // namespace zav
