#include "platform/Trash.h"

#include "platform/FolderDescriptor.h"
#include "platform/Places.h"
#include "platform/TestRun.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoExtension = ".trashinfo";
constexpr int kMostCandidates = 100000;

[[noreturn]] void fail(int error, const std::string& what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(int error, const std::string& what, const fs::path& first, const fs::path& second) {
    throw fs::filesystem_error(what, first, second, std::error_code(error, std::generic_category()));
}

std::optional<struct stat> linkStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// Makes `folder` when missing (mode 0700); an existing one must be a real folder, not a link to one.
// With `mustBeOwn`, it must also belong to this user, so nobody can plant a trash that others can read.
void ensurePrivateFolder(const fs::path& folder, bool mustBeOwn) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return;
    }
    const int error = errno;
    if (error != EEXIST) {
        fail(error, "cannot create the trash folder", folder);
    }
    const auto info = linkStatus(folder);
    if (!info || !S_ISDIR(info->st_mode)) {
        fail(ENOTDIR, "the trash folder is not a folder", folder);
    }
    if (mustBeOwn && info->st_uid != ::getuid()) {
        fail(EPERM, "the trash folder belongs to another user", folder);
    }
}

void ensureTrashFolders(const fs::path& trash, bool mustBeOwn) {
    ensurePrivateFolder(trash, mustBeOwn);
    ensurePrivateFolder(trash / "files", mustBeOwn);
    ensurePrivateFolder(trash / "info", mustBeOwn);
}

struct TrashChoice {
    fs::path folder;
    fs::path topDirectory; // empty for the home trash, whose info paths are absolute
};

// The mount point of the file system that holds `folder` (an absolute path without links).
fs::path topDirectoryOf(const fs::path& folder, dev_t device) {
    fs::path current = folder;
    while (current.has_relative_path()) {
        const fs::path parent = current.parent_path();
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        current = parent;
    }
    return current;
}

// The device a folder lies on, or would lie on when created: that of its nearest existing ancestor.
std::optional<dev_t> deviceOf(fs::path folder) {
    for (;;) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            return info.st_dev;
        }
        if (!folder.has_relative_path()) {
            return std::nullopt;
        }
        folder = folder.parent_path();
    }
}

TrashChoice chooseTrash(const fs::path& item, dev_t device, const fs::path& homeTrash) {
    if (deviceOf(homeTrash) == device) {
        std::error_code ignored;
        fs::create_directories(homeTrash.parent_path(), ignored);
        ensureTrashFolders(homeTrash, false);
        return {homeTrash, {}};
    }

    const fs::path top = topDirectoryOf(item.parent_path(), device);
    const std::string uid = std::to_string(::getuid());
    // A shared ".Trash" counts only when it is a real folder with the sticky bit, so that users cannot
    // remove or replace each other's trash in it.
    const fs::path shared = top / ".Trash";
    if (const auto info = linkStatus(shared);
        info && S_ISDIR(info->st_mode) && (info->st_mode & S_ISVTX) != 0) {
        try {
            ensureTrashFolders(shared / uid, true);
            return {shared / uid, top};
        } catch (const fs::filesystem_error&) {
            // Fall through to the per-user folder, as the specification allows.
        }
    }
    const fs::path own = top / (".Trash-" + uid);
    ensureTrashFolders(own, true);
    return {own, top};
}

// Drops whole UTF-8 characters from the end of `text` until it has at most `bytes` bytes.
void shortenUtf8(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return;
    }
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
}

std::string candidateName(const std::string& name, bool isFolder, int number) {
    const std::size_t room = kNameMax - kInfoExtension.size();
    std::string stem = name;
    std::string extension;
    if (!isFolder) {
        const fs::path asPath(name);
        if (asPath.has_extension() && asPath.stem() != "") {
            extension = asPath.extension().string();
            stem = asPath.stem().string();
        }
    }
    if (extension.size() > room / 2) {
        stem += extension;
        extension.clear();
    }
    const std::string suffix = number > 1 ? " " + std::to_string(number) : "";
    shortenUtf8(stem, room - suffix.size() - extension.size());
    return stem + suffix + extension;
}

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "cannot write the trash information", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Moves `name` of the open folder to `to` without ever replacing what is there; false when something is
// already there. `from` names the item in errors.
bool renameWithoutReplacing(int folder, const std::string& name, const fs::path& from, const fs::path& to) {
    if (::renameat2(folder, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        fail(errno, "cannot move the item to the trash", from, to);
    }
    // A file system without the no-replace flag: the name is ours through the exclusive info file, so a
    // check right before the move is the best that remains.
    if (linkStatus(to)) {
        return false;
    }
    if (::renameat(folder, name.c_str(), AT_FDCWD, to.c_str()) != 0) {
        fail(errno, "cannot move the item to the trash", from, to);
    }
    return true;
}

bool isInside(const fs::path& item, const fs::path& folder) {
    auto itemPart = item.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++itemPart) {
        if (part->empty()) {
            continue; // a trailing separator
        }
        if (itemPart == item.end() || *itemPart != *part) {
            return false;
        }
    }
    return true;
}

} // namespace

fs::path homeTrashFolder() {
    if (isTestRun()) {
        return testRunFolder() / "Trash";
    }
    return xdgDataHome() / "Trash";
}

std::string encodeTrashInfoPath(std::string_view path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string trashInfoText(std::string_view encodedPath, const std::tm& localDeletionTime) {
    char date[80];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", localDeletionTime.tm_year + 1900,
                  localDeletionTime.tm_mon + 1, localDeletionTime.tm_mday, localDeletionTime.tm_hour,
                  localDeletionTime.tm_min, localDeletionTime.tm_sec);
    std::string text = "[Trash Info]\nPath=";
    text += encodedPath;
    text += "\nDeletionDate=";
    text += date;
    text += "\n";
    return text;
}

TrashedItem moveToTrash(const fs::path& path) {
    return moveToTrash(path, homeTrashFolder());
}

TrashedItem moveToTrash(const fs::path& path, const fs::path& homeTrash) {
    fs::path given = fs::absolute(path).lexically_normal();
    if (!given.has_filename() && given.has_relative_path()) {
        given = given.parent_path();
    }
    const std::string name = given.filename().string();
    if (name.empty() || name == "." || name == "..") {
        fail(EINVAL, "cannot move this item to the trash", path);
    }
    // The folder is resolved (links included); the item itself is not, so a link is trashed as a link.
    std::error_code error;
    const FolderDescriptor folder = openFolder(given.parent_path(), error);
    if (error) {
        fail(error.value(), "cannot move the item to the trash", path);
    }
    return moveToTrashAt(folder.get(), name, homeTrash);
}

TrashedItem moveToTrashAt(int folderFd, const std::string& name) {
    return moveToTrashAt(folderFd, name, homeTrashFolder());
}

TrashedItem moveToTrashAt(int folderFd, const std::string& name, const fs::path& homeTrash) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        fail(EINVAL, "cannot move this item to the trash", name);
    }
    // Where the folder lies now: what the .trashinfo records and how the trash is chosen. The move itself
    // goes through the descriptor, so it takes the item from this folder even if it moved meanwhile.
    const FolderDescriptor self(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    const fs::path folder = self.currentPath();
    if (folder.empty() || !folder.is_absolute()) {
        fail(self ? ENOENT : errno, "cannot move the item to the trash", name);
    }
    const fs::path item = folder / name;
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(errno, "cannot move the item to the trash", item);
    }

    std::error_code error;
    const TrashChoice trash = chooseTrash(item, info.st_dev, fs::absolute(homeTrash).lexically_normal());
    const fs::path trashFolder = fs::canonical(trash.folder, error);
    if (error) {
        fail(error.value(), "cannot use the trash folder", trash.folder);
    }
    if (isInside(trashFolder, item) || isInside(item, trashFolder)) {
        fail(EINVAL, "cannot move the trash, or an item in it, to the trash", item);
    }

    const fs::path recorded =
        trash.topDirectory.empty() ? item : item.lexically_relative(fs::canonical(trash.topDirectory));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string text = trashInfoText(encodeTrashInfoPath(recorded.string()), local);

    for (int number = 1; number <= kMostCandidates; ++number) {
        const std::string candidate = candidateName(name, S_ISDIR(info.st_mode), number);
        const fs::path infoPath = trashFolder / "info" / (candidate + std::string(kInfoExtension));
        const fs::path target = trashFolder / "files" / candidate;

        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(errno, "cannot write the trash information", infoPath);
        }
        try {
            writeAll(fd, text, infoPath);
            if (::fsync(fd) != 0) {
                fail(errno, "cannot write the trash information", infoPath);
            }
        } catch (...) {
            ::close(fd);
            ::unlink(infoPath.c_str());
            throw;
        }
        if (::close(fd) != 0) {
            const int closeError = errno;
            ::unlink(infoPath.c_str());
            fail(closeError, "cannot write the trash information", infoPath);
        }

        bool moved = false;
        try {
            moved = renameWithoutReplacing(folderFd, name, item, target);
        } catch (...) {
            ::unlink(infoPath.c_str());
            throw;
        }
        if (moved) {
            return {target, infoPath};
        }
        // An item without info file sits under this name (left by another program): try the next name.
        ::unlink(infoPath.c_str());
    }
    fail(EEXIST, "cannot find a free name in the trash", item);
}

} // namespace zav
