#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zav {

// The kind of content a file name's extension stands for, as the desktop's type table knows it. A fixed
// table (the same on every machine), matched without regard to case.
struct FileType {
    enum class Family { audio, movie, image, text, document, archive };
    std::string_view identifier; // the media type, e.g. "video/quicktime"
    Family family;

    bool isMovie() const { return family == Family::movie; }
};

// The type of an extension without its dot ("MOV", "wav"); none for an extension the table lacks.
std::optional<FileType> fileTypeForExtension(std::string_view extension);
// The type of a path's extension; none without an extension or for one the table lacks.
std::optional<FileType> fileTypeForPath(const std::filesystem::path& path);

} // namespace zav
