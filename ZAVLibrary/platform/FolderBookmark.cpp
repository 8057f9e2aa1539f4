/*
 * Records which folder or file lies at a path and later checks whether it is still the same one.
 * Making a bookmark resolves the path to its canonical form and reads the identity there;
 * resolving reads the identity at the stored path again and compares. A difference makes a
 * folder's bookmark fail, while a file's still resolves but is marked stale. The access part is
 * separate: it tests permissions and counts grants, refusals and stops in atomics.
 */
#include "platform/FolderBookmark.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zav {

namespace {

// The identity of the folder (or, with `folder` false, the regular file) at `path`: none when it is
// missing or of the other kind.
template <class Bookmark>
std::optional<Bookmark> identify(const std::string& path, bool folder) {
    // statx is used because plain stat has no creation time. Without flags it follows a link at
    // the end of the path, so the identity is that of the target.
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0 ||
        (folder ? !S_ISDIR(info.stx_mode) : !S_ISREG(info.stx_mode))) {
        return std::nullopt;
    }
    Bookmark bookmark;
    bookmark.path = path;
    bookmark.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    bookmark.inode = info.stx_ino;
    // The mask tells whether the file system supplied a creation time. Without one `birth` stays
    // 0, which both resolve methods read as unknown. Otherwise seconds and nanoseconds become one
    // number: 5 s and 7 ns give 5000000007.
    if ((info.stx_mask & STATX_BTIME) != 0) {
        bookmark.birth =
            static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec;
    }
    return bookmark;
}

} // namespace

std::optional<FolderBookmark> FolderBookmark::make(const std::filesystem::path& folder) {
    std::error_code error;
    // The path must exist for this to succeed, so a missing folder already ends here. The error
    // argument keeps failure from throwing.
    const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error) {
        return std::nullopt;
    }
    return identify<FolderBookmark>(canonical.string(), true);
}

std::string FolderBookmark::data() const {
    // The JSON object keeps its keys sorted, so equal bookmarks give the same text and can be
    // compared byte for byte.
    const nlohmann::json object = {{"path", path}, {"device", device}, {"inode", inode}, {"birth", birth}};
    return object.dump();
}

std::optional<FolderBookmark> FolderBookmark::fromData(std::string_view data) {
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next check.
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
    // A text without a creation time is accepted and read as 0, but one of the wrong type refuses
    // the whole bookmark.
    const auto birth = object.find("birth");
    if (birth != object.end() && !birth->is_number_unsigned()) {
        return std::nullopt;
    }
    FolderBookmark bookmark{path->get<std::string>(), device->get<std::uint64_t>(),
                            inode->get<std::uint64_t>(),
                            birth == object.end() ? 0 : birth->get<std::uint64_t>()};
    // A relative path would depend on the process's current folder, so only absolute ones are
    // accepted.
    if (bookmark.path.empty() || bookmark.path.front() != '/') {
        return std::nullopt;
    }
    return bookmark;
}

std::optional<std::filesystem::path> FolderBookmark::resolve() const {
    const auto found = identify<FolderBookmark>(path, true);
    // Creation times are compared only when both are known. With equal device and inode, a stored
    // 0 still matches, while 100 against 200 means the inode number was reused for a new folder.
    if (!found || found->device != device || found->inode != inode ||
        (birth != 0 && found->birth != 0 && found->birth != birth)) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

std::optional<FileBookmark> FileBookmark::make(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(file, error);
    if (error) {
        return std::nullopt;
    }
    return identify<FileBookmark>(canonical.string(), false);
}

std::string FileBookmark::data() const {
    const nlohmann::json object = {
        {"kind", "file"}, {"path", path}, {"device", device}, {"inode", inode}, {"birth", birth}};
    return object.dump();
}

std::optional<FileBookmark> FileBookmark::fromData(std::string_view data) {
    const nlohmann::json object = nlohmann::json::parse(data, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    // The mark is checked first, since the folder parser called below for the remaining fields
    // does not look at it. A folder's text has no such key and ends here.
    const auto kind = object.find("kind");
    if (kind == object.end() || *kind != "file") {
        return std::nullopt;
    }
    const auto folder = FolderBookmark::fromData(data);
    if (!folder) {
        return std::nullopt;
    }
    return FileBookmark{folder->path, folder->device, folder->inode, folder->birth};
}

std::optional<FileBookmark::Resolution> FileBookmark::resolve() const {
    const auto found = identify<FileBookmark>(path, false);
    if (!found) {
        return std::nullopt;
    }
    // The same identity rule as for a folder, but a mismatch only sets the stale flag, because the
    // path does hold a regular file.
    const bool same = found->device == device && found->inode == inode &&
                      (birth == 0 || found->birth == 0 || found->birth == birth);
    return Resolution{std::filesystem::path(path), !same};
}

FolderAccess& FolderAccess::system() {
    static FolderAccess access;
    return access;
}

// Nothing is held open by a grant: it is a check at this moment plus a count. The matching stop is
// up to the caller, for instance through a FolderAccessScope.
bool FolderAccess::startAccessing(const std::filesystem::path& folder) {
    if (!grants(folder)) {
        ++refused_;
        return false;
    }
    ++granted_;
    return true;
}

bool FolderAccess::startAccessingFile(const std::filesystem::path& file) {
    if (!grantsFile(file)) {
        ++refused_;
        return false;
    }
    ++granted_;
    return true;
}

// Ends folder and file access alike. The path is not looked at, so a stop without a granted start
// would push the open count below zero.
void FolderAccess::stopAccessing(const std::filesystem::path&) {
    ++stopped_;
}

// Listing a folder takes read permission, and reaching the entries in it takes execute permission,
// so both are asked for.
bool FolderAccess::grants(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), R_OK | X_OK) == 0;
}

bool FolderAccess::grantsFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

} // namespace zav
