/*
 * Implements the file-system interface with POSIX calls and two helpers for exclusive copies and
 * moves, turning most failures into exceptions that carry the error code and path. The
 * implementation holds no fields, so one shared instance serves every caller; an open file's state
 * lives in the reader handed out for it. Resolving a path and checking for deletion are the
 * exceptions: they report failure through their return value.
 */
#include "maintenance/Fs.h"

#include "platform/AtomicFile.h"
#include "storage/files/LibraryFileCopy.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

// The default argument reads errno at the point of the call, so nothing may run between the failed
// system call and this one. Where cleanup comes first, or the error is not from errno, the code is
// passed explicitly.
[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error = errno) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Sockets, pipes and devices keep the default kind, other. A symlink can only be reported for data
// from lstat, as stat describes the target.
Fs::Attributes attributesOf(const struct stat& info) {
    Fs::Attributes attributes;
    if (S_ISREG(info.st_mode)) {
        attributes.kind = Fs::Kind::regular;
    } else if (S_ISDIR(info.st_mode)) {
        attributes.kind = Fs::Kind::folder;
    } else if (S_ISLNK(info.st_mode)) {
        attributes.kind = Fs::Kind::symlink;
    }
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds are added before conversion to the clock's own tick, so the fraction
    // survives as far as that tick allows: 10 s and 500000000 ns give 10.5 s after the epoch.
    attributes.modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    attributes.inode = static_cast<std::uint64_t>(info.st_ino);
    attributes.device = static_cast<std::uint64_t>(info.st_dev);
    return attributes;
}

// Owns the descriptor and closes it on destruction; copying is disabled because a second owner
// would close the same number again.
class FileReader final : public Fs::Reader {
public:
    FileReader(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor)
        , path_(std::move(path)) {}
    ~FileReader() override { ::close(descriptor_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // May return fewer bytes than asked for before the end, so callers must loop until 0. An empty
    // buffer also yields 0 and would look like the end.
    std::size_t read(std::span<char> buffer) override {
        for (;;) {
            const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            // A signal can interrupt a read before any data arrives; that is no file error, so the
            // loop tries again.
            if (errno != EINTR) {
                fail("read", path_);
            }
        }
    }

private:
    int descriptor_;
    std::filesystem::path path_;
};

class SystemFs final : public Fs {
public:
    Attributes lstat(const std::filesystem::path& path) const override {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            fail("lstat", path);
        }
        return attributesOf(info);
    }

    Attributes stat(const std::filesystem::path& path) const override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            fail("stat", path);
        }
        return attributesOf(info);
    }

    std::unique_ptr<Reader> openRead(const std::filesystem::path& path) const override {
        // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, and
        // O_CLOEXEC keeps the descriptor out of programs started by exec.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) {
            fail("open", path);
        }
        return std::make_unique<FileReader>(descriptor, path);
    }

    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        // A false result becomes EEXIST, reported against the destination.
        if (!copyFileExclusive(from, to)) {
            fail("copy", to, EEXIST);
        }
    }

    void sync(const std::filesystem::path& path) const override {
        // Read-only access is enough for fsync and also works for folders, which cannot be opened
        // for writing.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            fail("open", path);
        }
        const int result = ::fsync(descriptor);
        // Saved before the close, which may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        if (result != 0) {
            fail("fsync", path, error);
        }
    }

    void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        if (!moveFileNoReplace(from, to)) {
            fail("rename", to, EEXIST);
        }
    }

    void unlink(const std::filesystem::path& path) const override {
        if (::unlink(path.c_str()) != 0) {
            fail("unlink", path);
        }
    }

    void createFolders(const std::filesystem::path& path) const override {
        std::error_code error;
        // The error-code overload is used so that the exception below names the requested path; a
        // folder that already exists sets no error.
        std::filesystem::create_directories(path, error);
        if (error) {
            throw std::filesystem::filesystem_error("mkdir", path, error);
        }
    }

    void removeFolder(const std::filesystem::path& path) const override {
        if (::rmdir(path.c_str()) != 0) {
            fail("rmdir", path);
        }
    }

    std::vector<std::string> list(const std::filesystem::path& folder) const override {
        DIR* stream = ::opendir(folder.c_str());
        if (stream == nullptr) {
            fail("opendir", folder);
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on failure; only a changed errno tells them
        // apart, so it is cleared first.
        errno = 0;
        while (const dirent* entry = ::readdir(stream)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                // Copied because the entry may be overwritten by the next readdir.
                names.emplace_back(name);
            }
        }
        const int error = errno;
        ::closedir(stream);
        if (error != 0) {
            fail("readdir", folder, error);
        }
        return names;
    }

    std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) const override {
        // Given a null buffer, realpath allocates the result with malloc, hence free as the
        // deleter.
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved) {
            return std::nullopt;
        }
        return std::filesystem::path(resolved.get());
    }

    void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const override {
        zav::writeFileAtomically(path, bytes);
    }

    bool canDelete(const std::filesystem::path& path) const override {
        const std::filesystem::path folder = path.parent_path().empty() ? "/" : path.parent_path();
        // Removing an item changes its folder, so the folder's permissions count, not the item's
        // own.
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return false;
        }
        struct stat folderInfo {};
        if (::stat(folder.c_str(), &folderInfo) != 0) {
            return false;
        }
        if ((folderInfo.st_mode & S_ISVTX) == 0) {
            return true;
        }
        const uid_t user = ::geteuid();
        struct stat itemInfo {};
        // Uses lstat so that for a symbolic link the owner of the link itself is checked, not that
        // of its target.
        if (::lstat(path.c_str(), &itemInfo) != 0) {
            return false;
        }
        // In a sticky folder owned by root, user 1000 may delete an item owned by 1000, but user
        // 1001 may not.
        return user == 0 || itemInfo.st_uid == user || folderInfo.st_uid == user;
    }
};

} // namespace

const Fs& Fs::system() {
    // Created on first use, with thread-safe initialization, and valid until the program ends.
    static const SystemFs fs;
    return fs;
}

} // namespace zav
