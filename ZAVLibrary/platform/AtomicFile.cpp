#include "platform/AtomicFile.h"

#include "platform/BackgroundFileWriter.h"
#include "platform/StateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int code) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(code, std::generic_category()));
}

// The open temporary file: closed and removed unless the rename took it over.
class TemporaryFile {
public:
    TemporaryFile(int fd, int folder, std::string name)
        : fd_(fd)
        , folder_(folder)
        , name_(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }

    int fd() const { return fd_; }

    // Closes the descriptor; returns the error of close, 0 when none.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    void keep() { name_.clear(); }

private:
    int fd_;
    int folder_;
    std::string name_;
};

// Closes a descriptor when it ends.
class AtomicFileCloser {
public:
    explicit AtomicFileCloser(int fd)
        : fd_(fd) {}
    AtomicFileCloser(const AtomicFileCloser&) = delete;
    AtomicFileCloser& operator=(const AtomicFileCloser&) = delete;
    ~AtomicFileCloser() { ::close(fd_); }

private:
    int fd_;
};

std::string readOpenFile(int fd, const std::filesystem::path& path) {
    const AtomicFileCloser closer(fd);
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", path, errno);
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", target, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A random six-character suffix for a temporary name made with openat (mkostemp takes no folder).
std::string temporarySuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix(6, 'X');
    for (char& letter : suffix) {
        letter = kLetters[random() % (sizeof kLetters - 1)];
    }
    return suffix;
}

// The atomic write of a file of the user's (their library, sidecars beside their sounds): the temporary is
// a locked partial file, which the sweeps remove after a kill only when they can tell it is ours (its exact
// name and a free lock), and the file keeps its old permission bits or gets the user's usual ones.
void writeSharedInFolder(int folder, const std::string& name, std::string_view bytes,
                         const std::filesystem::path& shownPath) {
    std::filesystem::path shownFolder = shownPath.parent_path();
    if (shownFolder.empty()) {
        shownFolder = ".";
    }
    LockedPartialFile temporary(folder, shownFolder);
    struct stat old {};
    const mode_t mode = ::fstatat(folder, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)
                            ? static_cast<mode_t>(old.st_mode & 07777)
                            : static_cast<mode_t>(userFileMode());
    if (::fchmod(temporary.fd(), mode) != 0) {
        fail("cannot set the permissions of", shownPath, errno);
    }
    writeAll(temporary.fd(), bytes, shownPath);
    if (::fsync(temporary.fd()) != 0) {
        fail("cannot sync", shownPath, errno);
    }
    if (::renameat(folder, temporary.name().c_str(), folder, name.c_str()) != 0) {
        fail("cannot replace", shownPath, errno);
    }
    temporary.release();
    ::fsync(folder);
}

// The whole atomic write of `name` in the open `folder`: a hidden sibling made exclusively, synced,
// renamed over the name, then the folder synced (best effort).
void writeAtomicallyInFolder(int folder, const std::string& name, std::string_view bytes,
                             const std::filesystem::path& shownPath, FileAccess access) {
    if (access == FileAccess::shared) {
        writeSharedInFolder(folder, name, bytes, shownPath);
        return;
    }
    // A hidden sibling, so that the rename stays within one file system; the name is kept short
    // enough for the folder even when the target's own name is at the limit.
    const std::string stem = name.substr(0, 200);
    std::string temporaryName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporaryName = "." + stem + ".tmp-" + temporarySuffix();
        fd = ::openat(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        fail("cannot create a temporary file", shownPath, errno);
    }
    TemporaryFile temporary(fd, folder, temporaryName);
    if (::fchmod(temporary.fd(), 0600) != 0) {
        fail("cannot set the permissions of", shownPath, errno);
    }
    writeAll(temporary.fd(), bytes, shownPath);
    if (::fsync(temporary.fd()) != 0) {
        fail("cannot sync", shownPath, errno);
    }
    if (const int code = temporary.close(); code != 0) {
        fail("cannot write", shownPath, code);
    }
    if (::renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0) {
        fail("cannot replace", shownPath, errno);
    }
    temporary.keep();

    // The rename is only durable once the folder is synced; the new content is already in place, so
    // a failure here is not reported.
    ::fsync(folder);
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileAccess access) {
    std::filesystem::path target = path;
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        target = std::filesystem::weakly_canonical(target);
    }
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    } else {
        std::filesystem::create_directories(folder);
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        fail("cannot create a temporary file", target, errno);
    }
    const AtomicFileCloser closer(folderFd);
    writeAtomicallyInFolder(folderFd, target.filename().string(), bytes, target, access);
}

void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes,
                           const std::filesystem::path& shownPath, FileAccess access) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        fail("cannot write", shownPath, EINVAL);
    }
    writeAtomicallyInFolder(folder, name, bytes, shownPath, access);
}

std::string readFile(const std::filesystem::path& path) {
    // A write asked of the background writer counts as done: a read sees the newest state.
    if (std::optional<std::string> waiting = BackgroundFileWriter::sharedPending(path)) {
        return std::move(*waiting);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open", path, errno);
    }
    return readOpenFile(fd, path);
}

std::string readFileAt(int folder, const std::string& name, const std::filesystem::path& shownPath) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open", shownPath, errno);
    }
    return readOpenFile(fd, shownPath);
}

} // namespace zav
