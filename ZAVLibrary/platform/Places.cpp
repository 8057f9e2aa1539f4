/*
 * Works out the user's folders from the environment, the account entry and fixed fallbacks, and
 * finds or makes a folder closed to other users. The data, cache, state and configuration folders,
 * and the default download folder, rest on `homeFolder`, which yields an absolute path even when
 * nothing is set. Those look-ups create nothing and don't check that the folder exists; only
 * `makePrivateFolder` changes the disk, and it throws when it can't ensure the folder's owner and
 * mode.
 */
#include "platform/Places.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

// An XDG variable counts only when it is set to an absolute path.
std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (auto value = absoluteVariable(variable)) {
        return *value;
    }
    return homeFolder() / fallbackUnderHome;
}

// One line of user-dirs.dirs: `XDG_DOWNLOAD_DIR="$HOME/Downloads"` or `XDG_DOWNLOAD_DIR="/abs/path"`.
// Returns the path when the line assigns the wanted key in one of the two accepted forms.
std::optional<std::filesystem::path> parseUserDirsLine(std::string_view line, std::string_view key) {
    // The lambda works on `line` itself: each step cuts off what it has accepted, so `line` always
    // starts at the next unread character.
    auto skipBlanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
    };
    skipBlanks();
    if (!line.starts_with(key)) {
        return std::nullopt;
    }
    line.remove_prefix(key.size());
    skipBlanks();
    // Demanding "=" right after the key and any blanks also turns away longer names that merely
    // begin with the key.
    if (!line.starts_with('=')) {
        return std::nullopt;
    }
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with('"')) {
        return std::nullopt;
    }
    line.remove_prefix(1);

    bool relativeToHome = false;
    if (line.starts_with("$HOME")) {
        const std::string_view rest = line.substr(5);
        // Only "$HOME" as a whole counts: "$HOMEWORK/x" is refused, while `"$HOME"` alone means
        // the home folder.
        if (!rest.starts_with('/') && !rest.starts_with('"')) {
            return std::nullopt;
        }
        relativeToHome = true;
        line = rest;
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        // A backslash makes the next character literal, so an escaped quote doesn't end the value.
        if (c == '\\' && i + 1 < line.size()) {
            ++i;
        }
        value.push_back(line[i]);
    }
    if (!closed) {
        return std::nullopt;
    }
    if (!relativeToHome) {
        return std::filesystem::path(value);
    }
    // The leading slashes must go, because joining an absolute path with `/` would replace the
    // home folder: "/Downloads" becomes "Downloads" and then lands under home.
    while (!value.empty() && value.front() == '/') {
        value.erase(0, 1);
    }
    return value.empty() ? homeFolder() : homeFolder() / value;
}

std::filesystem::filesystem_error privateFolderError(const std::filesystem::path& folder, int code) {
    return std::filesystem::filesystem_error("cannot make a private folder", folder,
                                             std::error_code(code, std::generic_category()));
}

// This user's account entry, read into a buffer of its own that grows as the entry needs.
struct AccountEntry {
    // The result points into `entry` and `buffer`, so it is valid only while this object lives and
    // isn't read again. Null means no entry was found or the read failed.
    const passwd* read() {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // `sysconf` gives -1 when it has no limit to offer. The size is only a first guess,
        // doubled below while the entry doesn't fit, until the buffer has reached 1 MiB.
        buffer.resize(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd* found = nullptr;
        while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
               buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
        }
        return found;
    }
    std::vector<char> buffer;
    passwd entry{};
};

} // namespace

// An absolute `HOME` wins over the account entry, and the root folder is the last resort.
std::filesystem::path homeFolder() {
    if (auto home = absoluteVariable("HOME")) {
        return *home;
    }
    AccountEntry account;
    const passwd* found = account.read();
    if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::filesystem::path("/");
}

std::filesystem::path xdgDataHome() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path xdgCacheHome() {
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path xdgStateHome() {
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path xdgConfigHome() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path xdgDownloadFolder() {
    std::optional<std::filesystem::path> found;
    std::ifstream file(xdgConfigHome() / "user-dirs.dirs");
    std::string line;
    while (file && std::getline(file, line)) {
        if (auto value = parseUserDirsLine(line, "XDG_DOWNLOAD_DIR")) {
            // A later valid line replaces an earlier one, as when a shell reads the assignments.
            // Without a readable file or a valid line, the result is "Downloads" under home.
            found = std::move(value);
        }
    }
    return found ? *found : homeFolder() / "Downloads";
}

std::filesystem::path privateTemporaryFolder() {
    // The session's folder only when it is ours and closed to others, whoever set the variable.
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime)) {
        return *runtime;
    }
    // The usual place of the session's folder, tried for when the variable is unset or fails the
    // check.
    const std::filesystem::path session =
        std::filesystem::path("/run/user") / std::to_string(static_cast<unsigned long>(::getuid()));
    if (isPrivateFolder(session)) {
        return session;
    }
    const std::filesystem::path folder =
        std::filesystem::path("/tmp") /
        ("zav-library-" + std::to_string(static_cast<unsigned long>(::getuid())));
    // Throws when the fallback folder belongs to someone else or can't be made private, so no path
    // is returned in that case.
    makePrivateFolder(folder);
    return folder;
}

// `lstat` doesn't follow a symbolic link, so a link to a private folder is refused. The mode must
// be exactly 0700, with the set-id and sticky bits clear as well.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 07777) == 0700;
}

void makePrivateFolder(const std::filesystem::path& folder) {
    // A folder that already exists is accepted here and judged below by type, owner and mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw privateFolderError(folder, errno);
    }
    // Check and tighten through a descriptor, so that nobody can swap the folder between the look and
    // the change; O_NOFOLLOW refuses a symbolic link planted in its place.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw privateFolderError(folder, errno == ELOOP ? ENOTDIR : errno);
    }
    struct stat info {};
    // Holds the error code until after `close`, which may overwrite `errno`.
    int failure = 0;
    if (::fstat(fd, &info) != 0) {
        failure = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        failure = ENOTDIR;
    } else if (info.st_uid != ::geteuid()) {
        failure = EPERM;
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        failure = errno;
    }
    ::close(fd);
    if (failure != 0) {
        throw privateFolderError(folder, failure);
    }
}

// Uses the account's comment field up to its first comma, so "Ann,Room 4" gives "Ann"; an empty
// name there falls back to the login name. The result is empty when there is no account entry.
std::string userFullName() {
    AccountEntry account;
    const passwd* found = account.read();
    if (found == nullptr) {
        return {};
    }
    std::string_view gecos = found->pw_gecos != nullptr ? found->pw_gecos : "";
    gecos = gecos.substr(0, gecos.find(','));
    if (!gecos.empty()) {
        return std::string(gecos);
    }
    return found->pw_name != nullptr ? std::string(found->pw_name) : std::string();
}

} // namespace zav
