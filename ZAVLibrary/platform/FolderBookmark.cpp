#include "platform/FolderBookmark.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zav {

namespace {

// The identity of the folder at `path`: none when it is missing or not a folder.
std::optional<FolderBookmark> identify(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0 ||
        !S_ISDIR(info.stx_mode)) {
        return std::nullopt;
    }
    FolderBookmark bookmark;
    bookmark.path = path;
    bookmark.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    bookmark.inode = info.stx_ino;
    if ((info.stx_mask & STATX_BTIME) != 0) {
        bookmark.birth =
            static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
    }
    return bookmark;
}

} // namespace

std::optional<FolderBookmark> FolderBookmark::make(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    return identify(canonical.string());
}

std::string FolderBookmark::data() const {
    const nlohmann::json object = {{"path", path}, {"device", device}, {"inode", inode}, {"birth", birth}};
    return object.dump();
}

std::optional<FolderBookmark> FolderBookmark::fromData(std::string_view data) {
    const nlohmann::json object = nlohmann::json::parse(data, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto path = object.find("path");
    const auto device = object.find("device");
    const auto inode = object.find("inode");
    if (path == object.end() || !path->is_string() || device == object.end() ||
        !device->is_number_unsigned() || inode == object.end() || !inode->is_number_unsigned()) {
        return std::nullopt;
    }
    const auto birth = object.find("birth");
    if (birth != object.end() && !birth->is_number_unsigned()) {
        return std::nullopt;
    }
    FolderBookmark bookmark{path->get<std::string>(), device->get<std::uint64_t>(),
                            inode->get<std::uint64_t>(),
                            birth == object.end() ? 0 : birth->get<std::uint64_t>()};
    if (bookmark.path.empty() || bookmark.path.front() != '/') {
        return std::nullopt;
    }
    return bookmark;
}

std::optional<std::filesystem::path> FolderBookmark::resolve() const {
    const auto found = identify(path);
    if (!found || found->device != device || found->inode != inode ||
        (birth != 0 && found->birth != 0 && found->birth != birth)) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

FolderAccess& FolderAccess::system() {
    static FolderAccess access;
    return access;
}

bool FolderAccess::startAccessing(const std::filesystem::path& folder) {
    if (!grants(folder)) {
        ++refused_;
        return false;
    }
    ++granted_;
    return true;
}

void FolderAccess::stopAccessing(const std::filesystem::path&) {
    ++stopped_;
}

bool FolderAccess::grants(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), R_OK | X_OK) == 0;
}

} // namespace zav
