#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int code) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(code, std::generic_category()));
}

// The process's umask without changing it (umask(2) can only be read by setting it, which would race
// with other threads creating files): Linux reports it in /proc/self/status.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return 022;
}

// The open temporary file: closed and removed unless the rename took it over.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::filesystem::path path)
        : fd_(fd)
        , path_(std::move(path)) {}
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
    const std::filesystem::path& path() const { return path_; }

    // Closes the descriptor; returns the error of close, 0 when none.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    void keep() { path_.clear(); }

private:
    int fd_;
    std::filesystem::path path_;
};

void writeAll(const TemporaryFile& file, std::string_view bytes, const std::filesystem::path& target) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", target, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

    // A hidden sibling, so that the rename stays within one file system; the name is kept short
    // enough for the folder even when the target's own name is at the limit.
    std::string stem = target.filename().string().substr(0, 200);
    std::string pattern = (folder / ("." + stem + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("cannot create a temporary file", target, errno);
    }
    TemporaryFile temporary(fd, pattern);

    struct stat old {};
    const mode_t mode = access == FileAccess::ownerOnly ? static_cast<mode_t>(0600)
                        : ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? static_cast<mode_t>(old.st_mode & 07777)
                            : static_cast<mode_t>(0644 & ~currentUmask());
    if (::fchmod(temporary.fd(), mode) != 0) {
        fail("cannot set the permissions of", target, errno);
    }
    writeAll(temporary, bytes, target);
    if (::fsync(temporary.fd()) != 0) {
        fail("cannot sync", target, errno);
    }
    if (const int code = temporary.close(); code != 0) {
        fail("cannot write", target, code);
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        fail("cannot replace", target, errno);
    }
    temporary.keep();

    // The rename is only durable once the folder is synced; the new content is already in place, so
    // a failure here is not reported.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

std::string readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open", path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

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

} // namespace zav
