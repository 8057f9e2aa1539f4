/*
 * Carries the token and the mode between the application and the relay as small files in one
 * folder. Both readers go through readOwnSmallFile, which checks the opened descriptor, reads a
 * bounded amount, and leaves the UTF-8 check to its callers. A missing folder or an unacceptable
 * file comes back as an empty optional or as false, and a failed mode write is not reported.
 */
#include "ai/StudioMCPExchange.h"

#include "platform/AtomicFile.h"
#include "platform/Places.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

namespace {

// A token is 36 characters; the mode a word. Anything longer is not ours.
constexpr std::size_t kLongestExchangeFile = 4096;

} // namespace

std::optional<std::filesystem::path> studioMCPExchangeFolder() {
    try {
        return privateTemporaryFolder();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> readOwnSmallFile(const std::filesystem::path& path, std::size_t longest) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    struct stat info {};
    // The checks ask the descriptor, not the path, so they hold for the very file that is read
    // even if the name is pointed elsewhere meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= longest) {
        // One byte more than the limit tells a full file from a longer one: with a limit of 4096,
        // filled can reach 4097, which is refused, while 4096 is accepted.
        std::string content(longest + 1, '\0');
        std::size_t filled = 0;
        bool failed = false;
        while (filled < content.size()) {
            const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        // A file that grew past the limit while it was read is refused as well.
        if (!failed && filled <= longest) {
            content.resize(filled);
            bytes = std::move(content);
        }
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> readStudioMCPToken(const std::filesystem::path& folder) {
    const auto bytes = readOwnSmallFile(folder / kStudioMCPTokenFile, kLongestExchangeFile);
    // A difference means the file was not UTF-8; a mended token would be another token, so none is
    // returned.
    if (!bytes || wellFormedUtf8(*bytes) != *bytes) {
        return std::nullopt;
    }
    return trimmedWhitespaceAndNewlines(*bytes);
}

bool isStudioMCPFreeMode(const std::filesystem::path& folder) {
    const auto bytes = readOwnSmallFile(folder / kStudioMCPModeFile, kLongestExchangeFile);
    // Only the beginning counts, so "free" followed by a line feed is free mode too.
    return bytes && wellFormedUtf8(*bytes) == *bytes && bytes->starts_with("free");
}

void writeStudioMCPMode(const std::filesystem::path& folder, std::string_view mode) {
    const std::filesystem::path file = folder / kStudioMCPModeFile;
    try {
        // A link planted in the file's place is replaced, not followed.
        if (std::filesystem::is_symlink(file)) {
            std::filesystem::remove(file);
        }
        writeFileAtomically(file, mode, FileAccess::ownerOnly);
    } catch (const std::exception&) {
    }
}

} // namespace zav
