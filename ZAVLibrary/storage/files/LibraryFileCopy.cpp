#include "storage/files/LibraryFileCopy.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(int error, const std::string& what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An open file descriptor, closed when the holder ends.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the close's error (write-back failures show up here).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A temporary file in `folder` that is removed unless it was handed over.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& folder) {
        std::string pattern = (folder / ".zav-partial-XXXXXX").string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            fail(errno, "cannot create a temporary file", folder);
        }
        fd_ = fd;
        path_ = pattern;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    // Closes the file after syncing it; throws on a write-back error.
    void finish() {
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            fail(errno, "cannot write the file", path_);
        }
        const int result = ::close(fd_);
        fd_ = -1;
        if (result != 0) {
            fail(errno, "cannot write the file", path_);
        }
    }
    void release() { path_.clear(); }

private:
    int fd_ = -1;
    fs::path path_;
};

// Fills `temporary` with the content of `source` and gives it the source's permission bits.
void fillFrom(const fs::path& source, TemporaryFile& temporary) {
    Descriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (input.get() < 0) {
        fail(errno, "cannot open the file", source);
    }
    struct stat info {};
    if (::fstat(input.get(), &info) != 0) {
        fail(errno, "cannot read the file", source);
    }
    if (!S_ISREG(info.st_mode)) {
        fail(EINVAL, "not a regular file", source);
    }
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(input.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "cannot read the file", source);
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(temporary.fd(), buffer.data(), static_cast<std::size_t>(got))) {
            fail(errno, "cannot write the copy", temporary.path());
        }
    }
    ::fchmod(temporary.fd(), info.st_mode & 0777);
    temporary.finish();
}

// Gives the finished temporary file the name `target` when that name is free.
bool publishExclusive(TemporaryFile& temporary, const fs::path& target) {
    if (::link(temporary.path().c_str(), target.c_str()) == 0) {
        return true; // the temporary name is removed when `temporary` ends
    }
    const int error = errno;
    if (error == EEXIST) {
        return false;
    }
    // File systems without hard links: a rename that refuses to replace does the same in one step.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
        if (::renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
            0) {
            temporary.release();
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        fail(errno, "cannot create the file", target);
    }
    fail(error, "cannot create the file", target);
}

} // namespace

bool copyFileExclusive(const fs::path& source, const fs::path& target) {
    TemporaryFile temporary(target.parent_path());
    fillFrom(source, temporary);
    return publishExclusive(temporary, target);
}

void copyFileReplacing(const fs::path& source, const fs::path& target) {
    TemporaryFile temporary(target.parent_path());
    fillFrom(source, temporary);
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        fail(errno, "cannot replace the file", target);
    }
    temporary.release();
}

bool writeFileExclusive(const fs::path& target, std::string_view bytes) {
    TemporaryFile temporary(target.parent_path());
    if (!writeAll(temporary.fd(), bytes.data(), bytes.size())) {
        fail(errno, "cannot write the file", target);
    }
    ::fchmod(temporary.fd(), 0644);
    temporary.finish();
    return publishExclusive(temporary, target);
}

bool moveFileNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int error = errno;
    if (error == EEXIST) {
        return false;
    }
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the exclusive rename: link under the new name, then drop the old one.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        error = errno;
        if (error == EEXIST) {
            return false;
        }
    }
    throw fs::filesystem_error("cannot move the file", from, to,
                               std::error_code(error, std::generic_category()));
}

} // namespace zav
