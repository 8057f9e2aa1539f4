#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Open folders as descriptors, and folders opened beneath another one without leaving it.
//
// A path that is checked ("is this inside the library?") and then used is read twice by the kernel, and
// a folder of it can be swapped for a symbolic link in between. Work done through a descriptor of a
// folder opened beneath the library root, on names inside that folder, cannot be led out of the library
// that way: the descriptor stays on the folder that was checked, wherever it is moved. Any thread.
namespace zav {

// An open folder, closed when the holder ends. Move-only.
class FolderDescriptor {
public:
    FolderDescriptor() = default;
    explicit FolderDescriptor(int fd)
        : fd_(fd) {}
    ~FolderDescriptor();
    FolderDescriptor(FolderDescriptor&& other) noexcept
        : fd_(other.release()) {}
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    // Where the folder lies now, links resolved (it follows the folder when it is moved); empty when the
    // system cannot tell.
    std::filesystem::path currentPath() const;

private:
    int fd_ = -1;
};

// How `openFolderBeneath` resolves a relative path.
enum class BeneathResolution {
    kernel, // openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS; the walk where the kernel lacks it
    walk,   // one component at a time, each opened with O_NOFOLLOW under the one before
};

// Opens the folder at `path`, following links in it (it is the anchor the user chose). An empty
// descriptor and `error` set when it cannot be opened or is not a folder.
FolderDescriptor openFolder(const std::filesystem::path& path, std::error_code& error);

// Opens the folder `relative` ("Pack/Sub", "/"-separated; "" or "." is `root` itself) beneath the open
// folder `root`. No component may be a symbolic link and none may lead out: "." components are skipped,
// ".." and an absolute path are refused (EXDEV). With `create`, missing folders are made on the way (mode 0777 less the umask),
// each one opened right after it was made, never through a link. An empty descriptor and `error` set on
// failure (ELOOP or ENOTDIR for a link or a file in the way, ENOENT for a missing folder).
FolderDescriptor openFolderBeneath(int root, std::string_view relative, std::error_code& error,
                                   bool create = false);
FolderDescriptor openFolderBeneath(int root, std::string_view relative, std::error_code& error, bool create,
                                   BeneathResolution resolution);

// The resolution `openFolderBeneath` uses when none is given: `kernel` unless set otherwise (tests run
// the walk through the callers with it).
BeneathResolution defaultBeneathResolution();
void setDefaultBeneathResolution(BeneathResolution resolution);

// Whether this kernel offers openat2 with RESOLVE_BENEATH (asked once).
bool kernelResolvesBeneath();

// Splits `relative` at "/" into the folder part and the last name ("a/b/c.wav" → "a/b", "c.wav"); false
// when there is no last name, a component is ".." or the path is absolute. "." and empty components are
// dropped.
bool splitBeneathPath(std::string_view relative, std::string& folder, std::string& name);

} // namespace zav
