#include "storage/files/LibraryFileCopy.h"

#include "platform/FolderDescriptor.h"
#include "platform/StateFiles.h"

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

// A hidden temporary file in an open folder, removed unless it was handed over: a partial copy, locked
// while written and noted in the journal of partial files, so that the next start removes what a kill
// left wherever it lies and no sweep takes it while it is written.
class TemporaryFile {
public:
    TemporaryFile(int folder, const fs::path& shownFolder)
        : partial_(folder, shownFolder)
        , folder_(folder) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return partial_.fd(); }
    int folder() const { return folder_; }
    const std::string& name() const { return partial_.name(); }
    fs::path path() const { return partial_.path(); }

    // Syncs the whole file and gives it the person's permission bits (0666 less the umask), as every file
    // we place in their folders has; throws on a write-back error.
    void finish() {
        if (::fsync(fd()) != 0 && errno != EINVAL) {
            fail(errno, "cannot write the file", path());
        }
        if (::fchmod(fd(), static_cast<mode_t>(userFileMode())) != 0) {
            fail(errno, "cannot set the permissions of", path());
        }
    }
    void release() { partial_.release(); }

private:
    LockedPartialFile partial_;
    int folder_;
};

// Fills `temporary` with the content of `name` in the open folder `folder` (a regular file; a link is
// refused) and finishes it.
void fillFrom(int folder, const std::string& name, const fs::path& shownSource, TemporaryFile& temporary) {
    Descriptor input(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (input.get() < 0) {
        fail(errno, "cannot open the file", shownSource);
    }
    struct stat info {};
    if (::fstat(input.get(), &info) != 0) {
        fail(errno, "cannot read the file", shownSource);
    }
    if (!S_ISREG(info.st_mode)) {
        fail(EINVAL, "not a regular file", shownSource);
    }
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(input.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "cannot read the file", shownSource);
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(temporary.fd(), buffer.data(), static_cast<std::size_t>(got))) {
            fail(errno, "cannot write the copy", temporary.path());
        }
    }
    temporary.finish();
}

// Gives the finished temporary file the name `target` in its folder when that name is free.
bool publishExclusive(TemporaryFile& temporary, const std::string& target, const fs::path& shownTarget) {
    const int folder = temporary.folder();
    if (::linkat(folder, temporary.name().c_str(), folder, target.c_str(), 0) == 0) {
        return true; // the temporary name is removed when `temporary` ends
    }
    const int error = errno;
    if (error == EEXIST) {
        return false;
    }
    // File systems without hard links: a rename that refuses to replace does the same in one step.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS) {
        if (::renameat2(folder, temporary.name().c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0) {
            temporary.release();
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        fail(errno, "cannot create the file", shownTarget);
    }
    fail(error, "cannot create the file", shownTarget);
}

// The open folder holding `path` (followed as written) and the path's last name.
struct Place {
    FolderDescriptor folder;
    std::string name;
};

Place placeOf(const fs::path& path) {
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    Place place{openFolder(parent, error), path.filename().string()};
    if (error) {
        fail(error.value(), "cannot open the folder", parent);
    }
    if (place.name.empty() || place.name == "." || place.name == "..") {
        fail(EINVAL, "not a file name", path);
    }
    return place;
}

// Publishes the finished temporary file under the first free name `nextName` offers.
std::string publishUnderFreeName(TemporaryFile& temporary, const NextFreeName& nextName,
                                 const fs::path& folder) {
    while (const auto name = nextName()) {
        if (name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos) {
            fail(EINVAL, "not a file name", folder / *name);
        }
        if (publishExclusive(temporary, *name, folder / *name)) {
            return *name;
        }
    }
    fail(EEXIST, "no free name for the file", folder);
}

} // namespace

std::string writeFileUnderFreeName(const fs::path& folder, std::span<const std::string> pieces,
                                   const NextFreeName& nextName) {
    std::error_code error;
    const FolderDescriptor open = openFolder(folder, error);
    if (error) {
        fail(error.value(), "cannot open the folder", folder);
    }
    TemporaryFile temporary(open.get(), folder);
    for (const std::string& piece : pieces) {
        if (!writeAll(temporary.fd(), piece.data(), piece.size())) {
            fail(errno, "cannot write the file", temporary.path());
        }
    }
    temporary.finish();
    return publishUnderFreeName(temporary, nextName, folder);
}

std::string copyFileUnderFreeName(const fs::path& source, const fs::path& folder,
                                  const NextFreeName& nextName) {
    const Place from = placeOf(source);
    std::error_code error;
    const FolderDescriptor open = openFolder(folder, error);
    if (error) {
        fail(error.value(), "cannot open the folder", folder);
    }
    TemporaryFile temporary(open.get(), folder);
    fillFrom(from.folder.get(), from.name, source, temporary);
    return publishUnderFreeName(temporary, nextName, folder);
}

std::string copyFileUnderFreeNameAt(int sourceFolder, const std::string& sourceName, int targetFolder,
                                    const fs::path& shownSource, const fs::path& shownFolder,
                                    const NextFreeName& nextName) {
    TemporaryFile temporary(targetFolder, shownFolder);
    fillFrom(sourceFolder, sourceName, shownSource, temporary);
    return publishUnderFreeName(temporary, nextName, shownFolder);
}

bool copyFileExclusiveAt(int sourceFolder, const std::string& sourceName, int targetFolder,
                         const std::string& targetName, const fs::path& shownSource, const fs::path& shownTarget) {
    TemporaryFile temporary(targetFolder, shownTarget.parent_path());
    fillFrom(sourceFolder, sourceName, shownSource, temporary);
    return publishExclusive(temporary, targetName, shownTarget);
}

bool copyFileExclusive(const fs::path& source, const fs::path& target) {
    const Place from = placeOf(source);
    const Place to = placeOf(target);
    return copyFileExclusiveAt(from.folder.get(), from.name, to.folder.get(), to.name, source, target);
}

void copyFileReplacingAt(int sourceFolder, const std::string& sourceName, const fs::path& shownSource,
                         const fs::path& target) {
    const Place to = placeOf(target);
    TemporaryFile temporary(to.folder.get(), target.parent_path());
    fillFrom(sourceFolder, sourceName, shownSource, temporary);
    if (::renameat(to.folder.get(), temporary.name().c_str(), to.folder.get(), to.name.c_str()) != 0) {
        fail(errno, "cannot replace the file", target);
    }
    temporary.release();
}

void copyFileReplacing(const fs::path& source, const fs::path& target) {
    const Place from = placeOf(source);
    copyFileReplacingAt(from.folder.get(), from.name, source, target);
}

bool writeFileExclusiveAt(int folder, const std::string& name, std::string_view bytes,
                          const fs::path& shownTarget) {
    TemporaryFile temporary(folder, shownTarget.parent_path());
    if (!writeAll(temporary.fd(), bytes.data(), bytes.size())) {
        fail(errno, "cannot write the file", shownTarget);
    }
    temporary.finish();
    return publishExclusive(temporary, name, shownTarget);
}

bool writeFileExclusive(const fs::path& target, std::string_view bytes) {
    const Place to = placeOf(target);
    return writeFileExclusiveAt(to.folder.get(), to.name, bytes, target);
}

bool moveFileNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                         const fs::path& shownFrom, const fs::path& shownTo) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int error = errno;
    if (error == EEXIST) {
        return false;
    }
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the exclusive rename: link under the new name, then drop the old one.
        if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
            ::unlinkat(fromFolder, from.c_str(), 0);
            return true;
        }
        error = errno;
        if (error == EEXIST) {
            return false;
        }
    }
    throw fs::filesystem_error("cannot move the file", shownFrom, shownTo,
                               std::error_code(error, std::generic_category()));
}

bool moveFileNoReplace(const fs::path& from, const fs::path& to) {
    return moveFileNoReplaceAt(AT_FDCWD, from.string(), AT_FDCWD, to.string(), from, to);
}

} // namespace zav
