#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// Path tests shared by the library's file operations. Any thread.
namespace zav::libraryPaths {

// How many numbered names ("Name 2", "Name 3" …) a search for a free name tries before it gives up.
inline constexpr int kMostCandidates = 100000;

// The refusal of a write outside the library folder (or through a link that leads out of it).
[[noreturn]] inline void notPermitted(const std::filesystem::path& path) {
    throw std::filesystem::filesystem_error("Writing there is not permitted", path,
                                            std::make_error_code(std::errc::permission_denied));
}

// The path's text without trailing slashes ("/" stays "/").
inline std::string trimmed(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// True when `path` is `root` itself (with `allowRoot`) or lies below it, compared byte for byte as the
// file system compares names: "Café" and "Cafe" with a combining accent are two different folders.
inline bool isWithin(const std::filesystem::path& path, const std::filesystem::path& root, bool allowRoot) {
    const std::string text = trimmed(path);
    std::string prefix = trimmed(root);
    if (allowRoot && text == prefix) {
        return true;
    }
    if (prefix != "/") {
        prefix += '/';
    }
    return text.size() > prefix.size() && text.starts_with(prefix);
}

// The same with every symbolic link resolved on both sides; false when either cannot be resolved.
inline bool resolvesWithin(const std::filesystem::path& path, const std::filesystem::path& root,
                           bool allowRoot) {
    std::error_code error;
    const auto realRoot = std::filesystem::canonical(root, error);
    if (error) {
        return false;
    }
    const auto realPath = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    return isWithin(realPath, realRoot, allowRoot);
}

} // namespace zav::libraryPaths
