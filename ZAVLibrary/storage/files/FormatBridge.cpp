/*
 * Turns a source file into the path to open: the source itself, or a cached copy written by an
 * ffmpeg child process or by the caller's own writer. The extension alone decides whether a copy
 * is needed; the entry's name is then a hash of path, size and modification time, so a changed
 * source leads to a new entry. A missing entry is written under a temporary name in the cache
 * folder and moved into place only when complete, so conversions running side by side meet only at
 * that move. The coroutine versions run the same blocking functions on the shared thread pool.
 */
#include "storage/files/FormatBridge.h"

#include "platform/ChildProcess.h"
#include "platform/Sha256.h"
#include "platform/StateFiles.h"
#include "platform/SystemLog.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/ApplicationFolders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zav::FormatBridge {
namespace {

namespace fs = std::filesystem;

constexpr ChildProcess::Seconds kConversionTimeout{600};

// One row of the table that decides both whether a source is converted and which input format the
// converter is told to use.
struct ConvertedFormat {
    std::string_view extension;
    std::string_view demuxer; // the tool's name for the container, so that it never guesses
};

// Extensions are stored in lower case without the dot, the form lowerCasedExtension returns.
// Several may share one container: "a.oga" and "a.opus" are both read as "ogg".
constexpr std::array<ConvertedFormat, 6> kConvertedFormats = {{
    {"ogg", "ogg"},
    {"oga", "ogg"},
    {"opus", "ogg"},
    {"flac", "flac"},
    {"webm", "matroska"},
    {"wv", "wv"},
}};

// Lower-cases ASCII letters only, so the result does not depend on the locale: "a.OGG" gives
// "ogg". A name without an extension, or a dot file such as ".ogg", gives an empty string and
// matches no row.
std::string lowerCasedExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

// The pointer refers to the constant table and stays valid for the whole run; null means the
// source is opened as it is.
const ConvertedFormat* convertedFormat(const fs::path& source) {
    const std::string extension = lowerCasedExtension(source);
    for (const auto& format : kConvertedFormats) {
        if (format.extension == extension) {
            return &format;
        }
    }
    return nullptr;
}

// Resolves against the current directory without following links or requiring the file to exist.
// If that directory cannot be read, the path is used as given.
fs::path absolutePath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// A taken destination is kept apart from a failure because the caller can then use the copy
// already there.
enum class MoveResult { moved, destinationTaken, failed };

// Moves a finished copy into its entry without ever replacing one that another conversion put there.
MoveResult moveIntoPlace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return MoveResult::moved;
    }
    if (errno == EEXIST) {
        return MoveResult::destinationTaken;
    }
    // These two codes mean that the flag or the call is not supported, which the hard link below
    // can make up for. Another error would not be cured by a second attempt.
    if (errno != EINVAL && errno != ENOSYS) {
        return MoveResult::failed;
    }
    // No such flag on this file system: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? MoveResult::destinationTaken : MoveResult::failed;
    }
    // After the link both names point to the same file, so dropping the temporary one completes
    // the move without touching the content.
    removeQuietly(from);
    return MoveResult::moved;
}

bool isRegularFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A conversion's temporary copy: made empty (0600) and exclusively under a fresh "<UUID>.caf" in the
// cache folder and locked (flock) for as long as this holds it, so that the start's sweep
// (removeUnfinishedConversions) leaves it alone while it is written, in this or another copy of the
// program, and removes it once a kill let the lock go. The file at the name is removed when this ends,
// unless it was moved into its entry. The descriptor is not handed to the converter, so that a converter
// outliving a killed program holds no lock on it.
class LockedConversionCopy {
public:
    explicit LockedConversionCopy(const fs::path& folder) {
        // Exclusive creation refuses a name that exists, and only that refusal is worth a new
        // UUID. Any other error, such as a missing folder, ends the loop at once and leaves the
        // path empty.
        for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
            fs::path path = folder / (newUuidText() + ".caf");
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                ::flock(fd_, LOCK_EX | LOCK_NB);
                path_ = std::move(path);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    LockedConversionCopy(const LockedConversionCopy&) = delete;
    LockedConversionCopy& operator=(const LockedConversionCopy&) = delete;
    ~LockedConversionCopy() {
        if (fd_ < 0) {
            return;
        }
        // The unfinished file is removed before the descriptor is closed, so its name is gone by
        // the time the lock is released.
        if (!moved_) {
            removeQuietly(path_);
        }
        ::close(fd_);
    }

    // Empty when no file could be made.
    const fs::path& path() const { return path_; }
    // To be called once the temporary name has become the entry; the destructor then only closes
    // the descriptor.
    void moved() { moved_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    bool moved_ = false;
};

} // namespace

bool needsConversion(const fs::path& source) {
    return convertedFormat(source) != nullptr;
}

fs::path converterExecutable() {
    // An empty variable counts as unset.
    const char* override = std::getenv("ZAV_FFMPEG");
    if (override != nullptr && *override != '\0') {
        return override;
    }
    return "ffmpeg";
}

std::optional<std::vector<std::string>> converterArguments(const fs::path& source, const fs::path& destination) {
    const ConvertedFormat* format = convertedFormat(source);
    if (format == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> arguments = {
        "-nostdin",
        "-hide_banner",
        "-loglevel",
        "error",
        "-y", // the destination is the fresh, locked file its caller made for it
        "-protocol_whitelist",
        "file",
    };
    // Position matters to ffmpeg: the first "-f" applies to the input because it stands before
    // "-i", the second to the output. "0:a:0" takes the first audio stream of the input, and the
    // three switches after it leave out video (cover pictures included), subtitles and data. For
    // "/m/a.opus" the input part reads "-f ogg -i file:/m/a.opus".
    arguments.insert(arguments.end(), {
                                          "-f",
                                          std::string(format->demuxer),
                                          "-i",
                                          "file:" + absolutePath(source).string(),
                                          "-map",
                                          "0:a:0",
                                          "-vn",
                                          "-sn",
                                          "-dn",
                                          "-c:a",
                                          "pcm_s16le",
                                          "-ar",
                                          "44100",
                                          "-f",
                                          "caf",
                                          "file:" + absolutePath(destination).string(),
                                      });
    return arguments;
}

bool convertNow(const fs::path& source, const fs::path& destination, std::stop_token stop) {
    auto arguments = converterArguments(source, destination);
    if (!arguments) {
        systemLog(LogCategory::formats, LogLevel::error,
                  "ffmpeg not started: no input format for " + source.filename().string());
        return false;
    }
    ChildProcessResult result;
    try {
        result = runChildProcess(converterExecutable(), std::move(*arguments), {},
                                 kConversionTimeout, std::move(stop));
    } catch (const std::system_error& error) {
        systemLog(LogCategory::formats, LogLevel::error,
                  "ffmpeg would not launch: " + error.code().message());
        return false;
    }
    switch (result.ending) {
    case ChildProcessEnding::exited:
        if (result.exitStatus != 0) {
            systemLog(LogCategory::formats, LogLevel::error,
                      "ffmpeg failed with status " + std::to_string(result.exitStatus));
        }
        return result.exitStatus == 0;
    case ChildProcessEnding::signalled:
        systemLog(LogCategory::formats, LogLevel::error,
                  "ffmpeg failed with signal " + std::to_string(result.signal));
        return false;
    case ChildProcessEnding::timedOut:
        systemLog(LogCategory::formats, LogLevel::error, "ffmpeg took too long and was stopped");
        return false;
    // Not logged, since the caller asked for the stop.
    case ChildProcessEnding::cancelled:
        return false;
    }
    return false;
}

Task<bool> convert(fs::path source, fs::path destination) {
    const std::stop_token stop = co_await currentStopToken();
    // The work owns both paths and the stop token of the awaiting task, so a cancellation of that
    // task reaches the child process while it runs on the pool.
    auto work = [source = std::move(source), destination = std::move(destination), stop] {
        return convertNow(source, destination, stop);
    };
    const bool converted =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(work));
    co_return converted;
}

fs::path conversionCacheFolder() {
    return cachesFolder() / "com.zavlib.mac" / "converted";
}

std::string cacheSecondsText(double seconds) {
    // Fixed notation needs up to 309 digits for the largest double and somewhat more for the
    // smallest fractions, so 512 characters hold any finite value.
    std::array<char, 512> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

// A source of 1000 bytes at "/m/a.ogg", modified at 1700000000.5, gives
// "/m/a.ogg|1000|1700000000.5"; if it cannot be examined, the text ends in "|0|0.0". Changing this
// format would orphan every existing entry, as its name is the hash of this text.
std::string conversionCacheKey(const fs::path& source) {
    std::uintmax_t size = 0;
    double seconds = 0;
    struct stat info {};
    if (::stat(source.c_str(), &info) == 0) {
        size = static_cast<std::uintmax_t>(info.st_size);
        seconds = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    }
    return absolutePath(source).string() + "|" + std::to_string(size) + "|" + cacheSecondsText(seconds);
}

// The name has 64 hexadecimal digits plus ".caf", 68 characters, so it can never pass for a
// temporary copy, whose name has 40.
fs::path conversionCacheURL(const fs::path& source) {
    const fs::path folder = conversionCacheFolder();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder / (hexEncodeDigest(sha256(conversionCacheKey(source))) + ".caf");
}

std::uintmax_t trimConversionCache(const fs::path& folder, std::uintmax_t limit) {
    struct Entry {
        fs::path path;
        std::uintmax_t size = 0;
        fs::file_time_type modified = fs::file_time_type::min();
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) {
        return 0;
    }
    for (const fs::directory_entry& item : listing) {
        if (item.path().extension() != ".caf") {
            continue;
        }
        Entry entry{item.path()};
        std::error_code itemError;
        entry.size = item.file_size(itemError);
        if (itemError) {
            entry.size = 0;
        }
        entry.modified = item.last_write_time(itemError);
        if (itemError) {
            // An unreadable time counts as the oldest, so such an item is deleted first.
            entry.modified = fs::file_time_type::min();
        }
        total += entry.size;
        entries.push_back(std::move(entry));
    }
    if (total <= limit) {
        return total;
    }
    // Nothing here renews an entry's time when it is reused, so the order follows when copies were
    // written, not when they were last opened. Equal times keep the order of the listing.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    // With a limit of 10 and sizes 4, 5 and 6 from oldest to newest, the total goes from 15 to 11
    // to 6, and the newest file stays.
    for (const Entry& entry : entries) {
        if (total <= limit) {
            break;
        }
        removeQuietly(entry.path);
        total -= entry.size;
    }
    systemLog(LogCategory::formats, LogLevel::notice,
              "conversion cache trimmed to " + std::to_string(total / 1'048'576) + " MB");
    return total;
}

void trimConversionCache() {
    trimConversionCache(conversionCacheFolder(), kConversionCacheLimit);
}

Outcome playableURLNow(const fs::path& source, const CopyWriter& write) {
    return playableURLNow(source, write, Trimming::afterEachCopy);
}

// `added` is only ever set to true, so the caller must initialise it to false. It may then be
// shared by a row of calls to learn whether any of them added a copy.
Outcome playableURLNow(const fs::path& source, const CopyWriter& write, Trimming trimming, bool* added) {
    if (!needsConversion(source)) {
        return Outcome::native(source);
    }
    const fs::path entry = conversionCacheURL(source);
    // Entries appear only by the final move, so an existing one is taken as complete and `write`
    // is not called.
    if (isRegularFile(entry)) {
        return Outcome::converted(entry);
    }
    std::optional<LockedConversionCopy> locked;
    try {
        // The temporary file lies in the entry's own folder because neither a rename nor a hard
        // link can cross file systems.
        locked.emplace(entry.parent_path());
    } catch (const std::system_error&) {
        return Outcome::native(source);
    }
    const fs::path temporary = locked->path();
    // Leaving here destroys `locked`, which deletes whatever the writer had put into the file.
    if (temporary.empty() || !write(temporary)) {
        return Outcome::native(source);
    }
    switch (moveIntoPlace(temporary, entry)) {
    case MoveResult::moved:
        // Marked first, so that the reset closes the descriptor without trying to delete; the lock
        // is released before the cache is trimmed.
        locked->moved();
        locked.reset();
        if (added != nullptr) {
            *added = true;
        }
        if (trimming == Trimming::afterEachCopy) {
            trimConversionCache();
        }
        return Outcome::converted(entry);
    case MoveResult::destinationTaken:
        // Another conversion of the same version finished first; its copy is whole, so use it.
        locked.reset();
        // Tested again because the entry may have been removed since the move found it taken.
        return isRegularFile(entry) ? Outcome::converted(entry) : Outcome::native(source);
    case MoveResult::failed:
        break;
    }
    return Outcome::native(source);
}

bool isConversionTemporaryName(std::string_view name) {
    constexpr std::string_view extension = ".caf";
    // The length is checked first: 36 characters of UUID and 4 of extension, 40 in all, which also
    // makes the substring below valid.
    return name.size() == 36 + extension.size() && name.ends_with(extension) &&
           isUpperCaseUuidText(name.substr(0, 36));
}

std::size_t removeUnfinishedConversions() {
    return removeUnlockedFiles(conversionCacheFolder(), isConversionTemporaryName);
}

Outcome playableURLNow(const fs::path& source, std::stop_token stop) {
    // Capturing `stop` by reference is sound because the writer is called only before this call
    // returns. This overload trims after each new copy.
    return playableURLNow(source, [&](const fs::path& temporary) { return convertNow(source, temporary, stop); });
}

Task<Outcome> playableURL(fs::path source) {
    if (!needsConversion(source)) {
        // Answered before any switch to the thread pool, so sounds opened directly never wait
        // behind running conversions.
        co_return Outcome::native(std::move(source));
    }
    const std::stop_token stop = co_await currentStopToken();
    auto work = [source = std::move(source), stop] { return playableURLNow(source, stop); };
    Outcome outcome = co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(work));
    co_return outcome;
}

} // namespace zav::FormatBridge
