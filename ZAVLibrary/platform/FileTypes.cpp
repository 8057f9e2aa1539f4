/*
 * Finds a file's type from its extension alone, in a table fixed at compile time; the file itself
 * is never opened. The path lookup cuts off the extension and its dot and passes the rest to the
 * extension lookup, which lowercases it and scans the table from the top.
 */
#include "platform/FileTypes.h"

#include "platform/TextCase.h"

#include <algorithm>
#include <array>
#include <string>

namespace zav {

namespace {

using Family = FileType::Family;

struct FileTypeEntry {
    std::string_view extension;
    FileType type;
};

// Extensions stand here in lower case and without a dot, because the lookup compares them with
// lowercased input; a row written as "MOV" would never match. The first match wins, so a second
// row for the same extension would have no effect. The array's size follows from its rows. The
// strings are literals, so the views in a returned type stay valid for the whole run.
constexpr std::array kFileTypeTable{
    FileTypeEntry{"aac", {"audio/aac", Family::audio}},
    FileTypeEntry{"aif", {"audio/x-aiff", Family::audio}},
    FileTypeEntry{"aifc", {"audio/x-aiff", Family::audio}},
    FileTypeEntry{"aiff", {"audio/x-aiff", Family::audio}},
    FileTypeEntry{"caf", {"audio/x-caf", Family::audio}},
    FileTypeEntry{"flac", {"audio/flac", Family::audio}},
    FileTypeEntry{"m4a", {"audio/mp4", Family::audio}},
    FileTypeEntry{"mp3", {"audio/mpeg", Family::audio}},
    FileTypeEntry{"oga", {"audio/ogg", Family::audio}},
    FileTypeEntry{"ogg", {"audio/ogg", Family::audio}},
    FileTypeEntry{"opus", {"audio/opus", Family::audio}},
    FileTypeEntry{"wav", {"audio/x-wav", Family::audio}},
    FileTypeEntry{"wave", {"audio/x-wav", Family::audio}},
    FileTypeEntry{"3gp", {"video/3gpp", Family::movie}},
    FileTypeEntry{"avi", {"video/x-msvideo", Family::movie}},
    FileTypeEntry{"m2ts", {"video/mp2t", Family::movie}},
    FileTypeEntry{"m4v", {"video/x-m4v", Family::movie}},
    FileTypeEntry{"mkv", {"video/x-matroska", Family::movie}},
    FileTypeEntry{"mov", {"video/quicktime", Family::movie}},
    FileTypeEntry{"mp4", {"video/mp4", Family::movie}},
    FileTypeEntry{"mpeg", {"video/mpeg", Family::movie}},
    FileTypeEntry{"mpg", {"video/mpeg", Family::movie}},
    FileTypeEntry{"mts", {"video/mp2t", Family::movie}},
    FileTypeEntry{"mxf", {"application/mxf", Family::movie}},
    FileTypeEntry{"ogv", {"video/ogg", Family::movie}},
    FileTypeEntry{"webm", {"video/webm", Family::movie}},
    FileTypeEntry{"gif", {"image/gif", Family::image}},
    FileTypeEntry{"jpeg", {"image/jpeg", Family::image}},
    FileTypeEntry{"jpg", {"image/jpeg", Family::image}},
    FileTypeEntry{"png", {"image/png", Family::image}},
    FileTypeEntry{"json", {"application/json", Family::text}},
    FileTypeEntry{"md", {"text/markdown", Family::text}},
    FileTypeEntry{"txt", {"text/plain", Family::text}},
    FileTypeEntry{"pdf", {"application/pdf", Family::document}},
    FileTypeEntry{"zip", {"application/zip", Family::archive}},
};

} // namespace

std::optional<FileType> fileTypeForExtension(std::string_view extension) {
    const std::string lower = lowercasedBytes(extension);
    const auto found = std::find_if(kFileTypeTable.begin(), kFileTypeTable.end(),
                                    [&](const FileTypeEntry& entry) { return entry.extension == lower; });
    if (found == kFileTypeTable.end()) {
        return std::nullopt;
    }
    return found->type;
}

std::optional<FileType> fileTypeForPath(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The extension still has its dot here: "clip.MOV" gives ".MOV", "clip." gives just "." and
    // "clip" or ".hidden" gives nothing. Fewer than two characters therefore means there is
    // nothing to look up, and the substr(1) below always leaves at least one character.
    if (extension.size() < 2) {
        return std::nullopt;
    }
    return fileTypeForExtension(std::string_view(extension).substr(1));
}

} // namespace zav
