#pragma once

#include <filesystem>
#include <sys/stat.h>

namespace zav::test {

// Sets the process's umask for a test's scope and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : previous_(::umask(mask)) {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The permission bits of `file` (links not followed).
inline mode_t permissionBits(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

} // namespace zav::test
