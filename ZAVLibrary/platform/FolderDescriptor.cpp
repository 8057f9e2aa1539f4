/*
 * Opens folders as owned descriptors and resolves relative paths beneath an open root without
 * following links. A path is first split into plain components, which refuses ".." and absolute
 * paths before any system call. The kernel's openat2 then opens the whole path in one call; where
 * it is not offered, not chosen, or folders have to be made, a walk opens one component at a time.
 * Failures come back as an empty descriptor with the error code set. The default way of resolving
 * is one atomic shared by the whole process.
 */
#include "platform/FolderDescriptor.h"

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

std::atomic<BeneathResolution> defaultResolution{BeneathResolution::kernel};

// O_DIRECTORY makes opening anything but a folder fail, and O_CLOEXEC keeps the descriptor out of
// programs this process starts.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Must run straight after the failed call, before another one can overwrite errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The components of a relative path, "." and empty ones dropped; false for ".." and for an absolute path.
bool componentsOf(std::string_view relative, std::vector<std::string>& components) {
    components.clear();
    if (relative.starts_with('/')) {
        return false;
    }
    while (!relative.empty()) {
        const auto slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        // The last part has no slash after it. It is handled apart because npos + 1 wraps to 0,
        // which would leave `relative` unchanged and the loop endless. "a//./b/" yields "a" and
        // "b"; "" yields no components and still succeeds.
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            return false;
        }
        components.emplace_back(part);
    }
    return true;
}

// Returns the new descriptor, or -1 with errno set. RESOLVE_NO_SYMLINKS refuses a link in any
// component, where O_NOFOLLOW would guard only the last.
int openat2Beneath(int root, const std::string& relative) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kFolderFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
}

// Kernels before 5.6 answer ENOSYS; some sandboxes refuse unknown calls with EPERM.
bool lacksOpenat2(int error) {
    // E2BIG is the kernel's answer to an open_how larger than it knows with the extra fields set.
    return error == ENOSYS || error == EPERM || error == E2BIG;
}

FolderDescriptor walkBeneath(int root, const std::vector<std::string>& components, bool create,
                             std::error_code& error) {
    // The root belongs to the caller, so the walk starts on a duplicate it may close. With no
    // components, that duplicate is the result.
    FolderDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!current) {
        error = lastError();
        return {};
    }
    for (const std::string& name : components) {
        int next = ::openat(current.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means someone else made the entry since the first open. That is no failure
            // yet: the second open decides, and refuses a link or a file found there.
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                error = lastError();
                return {};
            }
            next = ::openat(current.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        }
        if (next < 0) {
            // Saved before fstatat below can change errno.
            error = lastError();
            // O_DIRECTORY answers ENOTDIR for a link; say ELOOP, as the kernel's resolution does.
            struct stat info {};
            if (error == std::errc::not_a_directory &&
                ::fstatat(current.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            }
            return {};
        }
        // The parent had to stay open for the calls on its child; this assignment closes it.
        current = FolderDescriptor(next);
    }
    return current;
}

} // namespace

FolderDescriptor::~FolderDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // Releasing leaves the other holder at -1, so just one of the two closes the descriptor.
        fd_ = other.release();
    }
    return *this;
}

fs::path FolderDescriptor::currentPath() const {
    if (fd_ < 0) {
        return {};
    }
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd_), error);
    return error ? fs::path() : path;
}

FolderDescriptor openFolder(const fs::path& path, std::error_code& error) {
    error.clear();
    FolderDescriptor folder(::open(path.c_str(), kFolderFlags));
    if (!folder) {
        error = lastError();
    }
    return folder;
}

BeneathResolution defaultBeneathResolution() {
    return defaultResolution.load();
}

void setDefaultBeneathResolution(BeneathResolution resolution) {
    defaultResolution.store(resolution);
}

bool kernelResolvesBeneath() {
    // Tried once on "/" and kept for the life of the process. Any failure other than those of
    // lacksOpenat2 still shows that the kernel knows the call.
    static const bool offered = [] {
        const FolderDescriptor root(::open("/", kFolderFlags));
        if (!root) {
            return false;
        }
        const FolderDescriptor self(openat2Beneath(root.get(), "."));
        return static_cast<bool>(self) || !lacksOpenat2(errno);
    }();
    return offered;
}

FolderDescriptor openFolderBeneath(int root, std::string_view relative, std::error_code& error, bool create) {
    return openFolderBeneath(root, relative, error, create, defaultBeneathResolution());
}

FolderDescriptor openFolderBeneath(int root, std::string_view relative, std::error_code& error, bool create,
                                   BeneathResolution resolution) {
    error.clear();
    std::vector<std::string> components;
    if (!componentsOf(relative, components)) {
        error = std::make_error_code(std::errc::cross_device_link); // what RESOLVE_BENEATH answers
        return {};
    }
    if (resolution == BeneathResolution::kernel && kernelResolvesBeneath()) {
        // Starting with "." keeps the path from being empty, which the kernel would refuse: no
        // components give "." (the root itself), and "Pack//Sub" gives "./Pack/Sub".
        std::string joined = ".";
        for (const std::string& component : components) {
            joined += "/" + component;
        }
        FolderDescriptor folder(openat2Beneath(root, joined));
        if (folder) {
            return folder;
        }
        const int failure = errno;
        // Only two kinds of failure go on to the walk: a missing folder that may be made, and a
        // refused openat2. Others, such as ELOOP for a link, are final.
        if (!(failure == ENOENT && create) && !lacksOpenat2(failure)) {
            error = {failure, std::generic_category()};
            return {};
        }
        // Folders to make: the walk makes and opens them one by one.
    }
    return walkBeneath(root, components, create, error);
}

bool splitBeneathPath(std::string_view relative, std::string& folder, std::string& name) {
    std::vector<std::string> components;
    // "" and "." have no components and so no last name. "./a//b.wav" gives "a" and "b.wav";
    // "b.wav" alone gives an empty folder, which openFolderBeneath takes as the root itself.
    if (!componentsOf(relative, components) || components.empty()) {
        return false;
    }
    name = std::move(components.back());
    components.pop_back();
    folder.clear();
    for (const std::string& component : components) {
        folder += (folder.empty() ? "" : "/") + component;
    }
    return true;
}

} // namespace zav
