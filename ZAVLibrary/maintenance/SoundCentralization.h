#pragma once

#include "platform/Uuid.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class Fs;

// Gathering sounds scattered over approved folders into one central library folder, without risk:
// `discover` lists the sounds, `makePlan` gives each a free destination, `execute` copies them with
// SHA-256 proof and removes an original only when it is unchanged and its copy verified, keeping a
// transfer record in the central folder after every step.
//
// Stateless apart from the file system it is given; every call may run on any thread. Refusals are
// `Failure` values with one finished sentence; a stop through `Cancellation` ends a call with
// `CancellationError`; other file problems are std::filesystem::filesystem_error.
// Paths are absolute and lexically normal; folders carry no trailing separator ("/" aside).
class SoundCentralization {
public:
    enum class Operation { copy, move };
    static constexpr std::string_view toString(Operation operation) {
        return operation == Operation::copy ? "copy" : "move";
    }

    // How the central folder is organised.
    enum class Layout { category, pack, categoryAndPack };
    // What a plan does with originals.
    enum class Policy { keepOriginals, moveUnprotected };

    // The identity of a file when it was looked at; equal stamps mean the same, unchanged file.
    struct Stamp {
        std::uint64_t size = 0;
        std::chrono::system_clock::time_point modified;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // One sound found by a scan; its identity is the path of `source`.
    struct File {
        std::filesystem::path source;
        std::filesystem::path root; // the approved location that holds it
        std::string relative;       // `source` below `root`, no leading "/"
        std::string pack;           // first folder below the root, or the root's own name
        std::vector<std::string> subfolders;
        std::string category; // best-matching category, or "Misc"
        Stamp stamp;
        std::optional<std::string> protection; // why the original must stay; none when it may move
        friend bool operator==(const File&, const File&) = default;
    };

    // One planned transfer; its identity is its file's source path.
    struct Entry {
        File file;
        std::filesystem::path destination;
        std::string relative; // `destination` below the central folder
        Operation operation = Operation::copy;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Plan {
        Uuid id;
        std::vector<std::filesystem::path> roots;
        std::filesystem::path destination; // the central folder, resolved
        std::vector<Entry> entries;
        bool cleanEmptyFolders = false;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // The outcome of one sound that reached the central folder.
    struct Receipt {
        std::filesystem::path source;      // the original
        std::filesystem::path destination; // the central copy
        std::string relative;              // the copy's path relative to the central folder
        Operation operation = Operation::copy;
        std::string digest;               // SHA-256 of the original as copied, 64 lower-case hex digits
        bool originalRemoved = false;     // true once the original was removed (a completed move)
        std::optional<std::string> error; // a later step for this sound that failed
        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    struct Report {
        Uuid planID;
        std::vector<Receipt> receipts; // in the order the sounds arrived
        std::vector<std::string> failures;
        std::vector<std::string> removedFolders;
        bool cancelled = false;
        std::optional<std::filesystem::path> journal; // the run's result file

        std::size_t copiedCount() const;
        std::size_t movedCount() const;
        friend bool operator==(const Report&, const Report&) = default;
    };

    struct Discovery {
        std::vector<File> files; // ordered by composed source path
        std::vector<std::string> warnings;
        std::vector<std::filesystem::path> roots;
        std::filesystem::path destination;
    };

    // A pool offered as a category; keywords are compared as they are with folded words.
    struct Category {
        std::string name;
        std::set<std::string> keywords;
    };

    // A stop flag shared by the window and one worker; once set it stays set.
    class Cancellation {
    public:
        void stop();
        bool stopped() const;
        // Throws CancellationError when stopped.
        void check() const;

    private:
        mutable std::mutex lock_;
        bool stopped_ = false;
    };

    using ScanProgress = std::function<void(std::size_t foldersChecked, std::size_t soundsFound)>;
    using RunProgress = std::function<void(std::size_t finished, std::size_t total)>;

    static constexpr std::string_view recordFolderName = ".zav-centralization";
    static constexpr std::string_view fallbackCategory = "Misc";
    static constexpr std::string_view usedInProject = "Used in an app project · original stays in place";
    static constexpr std::string_view inProjectFolder = "Project folder · original stays in place";
    static constexpr std::string_view readOnlyOriginal = "Read-only original · copy";

    // Works on the real file system.
    SoundCentralization();
    explicit SoundCentralization(const Fs& fs);
    virtual ~SoundCentralization() = default;
    SoundCentralization(const SoundCentralization&) = delete;
    SoundCentralization& operator=(const SoundCentralization&) = delete;

    Discovery discover(const std::vector<std::filesystem::path>& roots,
                       const std::filesystem::path& destination, const std::vector<Category>& categories,
                       const std::set<std::string>& projectSoundPaths, const Cancellation& cancellation,
                       const ScanProgress& progress) const;

    Plan makePlan(const Discovery& discovery, const std::set<std::string>& selected, Layout layout,
                  Policy policy, bool cleanEmptyFolders, const Cancellation* cancellation) const;

    // Ends with an exception only before the first sound is touched; afterwards every problem is in the
    // returned report.
    Report execute(const Plan& plan, const Cancellation& cancellation, const RunProgress& progress) const;

    // The checks. Virtual so that callers of the library model can stand in their own under tests.

    // Throws `Failure` unless `file` still lies safely inside `root`: inside it as written, the root
    // unchanged since it was resolved, and no symbolic link on the way down from the root. An item that does
    // not exist yet passes.
    virtual void checkContainment(const std::filesystem::path& file, const std::filesystem::path& root) const;

    // The stamp of a regular file, read without following a final symbolic link. Throws `Failure` when the
    // item is no longer a regular file, and the file system's error when it cannot be read.
    virtual Stamp fileStamp(const std::filesystem::path& file) const;

    // The folder's real path, or the lexically normal path when it cannot be resolved. Never throws.
    std::filesystem::path resolvedFolderURL(const std::filesystem::path& folder) const;
    std::vector<std::filesystem::path> validateRoots(const std::vector<std::filesystem::path>& roots,
                                                     const std::filesystem::path& destination) const;
    // SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read 1 MiB at a time, the
    // cancellation checked before every chunk.
    std::string fileDigest(const std::filesystem::path& file, const Cancellation* cancellation) const;
    bool projectNearby(const std::filesystem::path& file, const std::filesystem::path& root) const;

    // Pure text: `path` is `folder` or lies below it.
    static bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);
    // A category, pack or subfolder name made safe as one folder name.
    static std::string folderName(std::string_view name);
    // Lexically normal, without a trailing separator.
    static std::filesystem::path standardized(const std::filesystem::path& path);
    // The sidecar beside a sound: its extension replaced by "provenance.json".
    static std::filesystem::path sidecarOf(const std::filesystem::path& sound);
    // The words of a sound's name and relative path, folded.
    static std::set<std::string> words(std::string_view stem, std::string_view relative);

    static std::string encode(const Plan& plan);
    static std::string encode(const Report& report);

private:
    const Fs& fs_;
};

} // namespace zav
