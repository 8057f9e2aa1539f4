#include "storage/library/LibraryScan.h"

#include "platform/Sha256.h"
#include "platform/StateFiles.h"
#include "platform/SystemLog.h"
#include "platform/ThreadPool.h"
#include "storage/library/CanonicalText.h"
#include "storage/library/FileNameText.h"
#include "storage/library/WaveformPeaks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using Clock = std::chrono::steady_clock;

// Folder extensions of packages (application and document bundles): their insides are not sounds of
// the library even when they hold sound files.
constexpr std::array<std::string_view, 24> kPackageExtensions{
    "app",  "appex",     "bundle",        "component", "framework",   "kext",       "plugin",    "vst",
    "vst3", "aaxplugin", "xpc",           "logicx",    "band",        "rtfd",       "pages",     "numbers",
    "key",  "fcpbundle", "photoslibrary", "xcodeproj", "xcworkspace", "playground", "mlpackage", "zavproj"};

std::string lowercaseExtension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    std::string extension(fileName.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

double secondsSince1970(const struct timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct FileDescriptor {
    explicit FileDescriptor(int value)
        : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

// ---- Phase 1: the walk --------------------------------------------------------------------------------

struct Candidate {
    std::string rel;   // "/"-separated text of the path below the folder (`fileNameText`)
    std::string bytes; // the same path as the file system's bytes, to open the file by
    std::int64_t size = 0;
    double modified = 0;
};

// One entry of a listed folder, classified while the folder was open.
struct ListedEntry {
    std::string name;
    bool isFolder = false;
    std::int64_t size = 0;
    double modified = 0;
};

class FolderWalk {
public:
    FolderWalk(const std::filesystem::path& root, const std::stop_token& stop)
        : root_(root)
        , stop_(stop) {
        char* resolved = ::realpath(root.c_str(), nullptr);
        if (resolved != nullptr) {
            resolvedRoot_ = resolved;
            std::free(resolved);
        }
    }

    // Every sound file under the root in enumeration order; nothing when the root cannot be listed.
    std::optional<std::vector<Candidate>> run() {
        if (resolvedRoot_.empty()) {
            return std::nullopt;
        }
        const FileDescriptor rootFolder(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (rootFolder.fd < 0) {
            return std::nullopt;
        }
        struct Level {
            std::string prefix;
            std::vector<ListedEntry> entries;
            std::size_t next = 0;
        };
        std::vector<Level> levels;
        auto rootEntries = list(rootFolder.fd);
        if (!rootEntries) {
            return std::nullopt;
        }
        levels.push_back({"", std::move(*rootEntries), 0});
        std::vector<Candidate> candidates;
        while (!levels.empty() && !stop_.stop_requested()) {
            Level& level = levels.back();
            if (level.next == level.entries.size()) {
                levels.pop_back();
                continue;
            }
            ListedEntry& entry = level.entries[level.next++];
            std::string rel = level.prefix.empty() ? entry.name : level.prefix + "/" + entry.name;
            if (!entry.isFolder) {
                std::string text = fileNameText(rel);
                candidates.push_back({std::move(text), std::move(rel), entry.size, entry.modified});
                continue;
            }
            // A folder is opened by its path below the root; one that vanished or cannot be read is
            // passed over like any enumeration error.
            const FileDescriptor folder(
                ::openat(rootFolder.fd, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
            if (folder.fd < 0) {
                continue;
            }
            if (auto entries = list(folder.fd)) {
                levels.push_back({std::move(rel), std::move(*entries), 0});
            }
        }
        return candidates;
    }

private:
    // The folder's sub-folders and sound files, in name order, with what the scan needs of each.
    std::optional<std::vector<ListedEntry>> list(int folderFd) {
        const int listingFd = ::dup(folderFd);
        if (listingFd < 0) {
            return std::nullopt;
        }
        DIR* listing = ::fdopendir(listingFd);
        if (listing == nullptr) {
            ::close(listingFd);
            return std::nullopt;
        }
        struct Named {
            std::string name;
            unsigned char type;
        };
        std::vector<Named> names;
        while (const dirent* record = ::readdir(listing)) {
            const std::string_view name(record->d_name);
            // Names are taken as the file system gives them: one that is not UTF-8 is listed too, under
            // its text of `fileNameText`.
            if (name.empty() || name.front() == '.') {
                // Hidden. A copy into this folder that a kill cut short is hidden under a partial name;
                // the walk reads every folder, so it removes them.
                if (removeStalePartialCopyAt(folderFd, record->d_name)) {
                    ++partialCopiesRemoved_;
                }
                continue;
            }
            names.push_back({std::string(name), record->d_type});
        }
        ::closedir(listing);
        std::sort(names.begin(), names.end(), [](const Named& a, const Named& b) { return a.name < b.name; });

        std::vector<ListedEntry> entries;
        for (const Named& named : names) {
            if (stop_.stop_requested()) {
                break;
            }
            const bool mayBeFolder = named.type == DT_DIR || named.type == DT_UNKNOWN;
            const bool sound = hasAudioFileExtension(named.name);
            if (!mayBeFolder && !sound) {
                continue;
            }
            struct stat info {};
            if (::fstatat(folderFd, named.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                if (!isPackage(folderFd, named.name)) {
                    entries.push_back({named.name, true, 0, 0});
                }
                continue;
            }
            // Only regular files are sounds. A symbolic link is never followed, whatever it names: a
            // link to a sound of the library would list that sound a second time under another
            // identity, one to a sound elsewhere would bring in a file the library does not hold, and a
            // link to a folder (which lands here as a link, never as a folder) is not walked, so no
            // loop of links can make the walk endless and nothing outside the folder is reached.
            if (!sound || !S_ISREG(info.st_mode)) {
                continue;
            }
            entries.push_back(
                {named.name, false, static_cast<std::int64_t>(info.st_size), secondsSince1970(info.st_mtim)});
        }
        return entries;
    }

    static bool isPackage(int parentFd, const std::string& name) {
        const std::string extension = lowercaseExtension(name);
        if (!extension.empty() && std::find(kPackageExtensions.begin(), kPackageExtensions.end(),
                                            extension) != kPackageExtensions.end()) {
            return true;
        }
        // A bundle of any extension declares itself with Contents/Info.plist.
        struct stat info {};
        return ::fstatat(parentFd, (name + "/Contents/Info.plist").c_str(), &info, 0) == 0;
    }

public:
    std::size_t partialCopiesRemoved() const { return partialCopiesRemoved_; }

private:
    std::filesystem::path root_;
    std::string resolvedRoot_;
    const std::stop_token& stop_;
    std::size_t partialCopiesRemoved_ = 0;
};

// ---- Phase 2: waveforms, computed ahead of the bookkeeping --------------------------------------------

// The waveforms the scan needs, in candidate order. Any number of threads take the next one in turn; the
// scan's thread takes some too while it waits, so the scan never waits on work nobody has picked up.
class PeakJobs {
public:
    PeakJobs(std::vector<std::filesystem::path> files, std::stop_token stop)
        : files_(std::move(files))
        , results_(files_.size())
        , ready_(files_.size(), 0)
        , stop_(std::move(stop)) {}

    std::size_t size() const { return files_.size(); }

    // Computes the next waveform nobody has taken; false when none is left or the scan was cancelled.
    bool runOne() {
        if (stop_.stop_requested()) {
            finishEarly();
            return false;
        }
        const std::size_t index = next_.fetch_add(1);
        if (index >= files_.size()) {
            return false;
        }
        std::optional<PeakSnapshot> peaks;
        try {
            // A file that does not decode whole (a copy cut inside its data, frames that fail) gets no
            // waveform: it is counted and named among the files that could not be read, rather than
            // listed with a length and heights that playing it would not give.
            PeakReading reading = readPeaks(files_[index], kLibraryWaveformSlices, stop_);
            if (reading.whole) {
                peaks = std::move(reading.peaks);
            }
        } catch (const std::exception&) {
            peaks.reset(); // out of memory and the like: this file has no waveform
        }
        {
            std::lock_guard lock(mutex_);
            results_[index] = std::move(peaks);
            ready_[index] = 1;
        }
        done_.notify_all();
        return true;
    }

    // The waveform of job `index` once it is computed, helping with the work meanwhile. Nothing, with
    // `cancelled` set, once the scan is cancelled: a waveform cut short must not count as a failure.
    std::optional<PeakSnapshot> take(std::size_t index, bool& cancelled) {
        cancelled = false;
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (ready_[index] != 0) {
                    break;
                }
            }
            if (!runOne()) {
                // Taken by another thread (or cancelled): wait for it, or for the cancellation.
                std::unique_lock lock(mutex_);
                done_.wait(lock, stop_, [&] { return ready_[index] != 0; });
                break;
            }
        }
        if (stop_.stop_requested()) {
            cancelled = true;
            return std::nullopt;
        }
        std::lock_guard lock(mutex_);
        return std::move(results_[index]);
    }

    void finishEarly() { next_.store(files_.size()); }

private:
    std::vector<std::filesystem::path> files_;
    std::vector<std::optional<PeakSnapshot>> results_;
    std::vector<char> ready_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable_any done_;
    std::stop_token stop_;
};

// One turn of a pool worker: one waveform, then back into the queue, so that other work of the pool is
// served between files.
void helpWith(const std::shared_ptr<PeakJobs>& jobs, ThreadPool& pool) {
    if (jobs->runOne()) {
        pool.post(TaskPriority::userInitiated, [jobs, &pool] { helpWith(jobs, pool); });
    }
}

struct Plan {
    bool hasStored = false;
    LibraryIndex::EntriesByPath::iterator stored;
    bool unchanged = false;
    bool compute = false;
    std::size_t job = 0;
};

std::string fileNameOf(std::string_view rel) {
    const auto slash = rel.rfind('/');
    return std::string(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
}

std::string stemOf(const std::string& file) {
    const auto dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string packOf(std::string_view rel) {
    // The first piece when there are two or more non-empty pieces.
    std::size_t start = 0;
    while (start < rel.size() && rel[start] == '/') {
        ++start;
    }
    const auto slash = rel.find('/', start);
    if (slash == std::string_view::npos) {
        return kRootPackName;
    }
    std::size_t rest = slash;
    while (rest < rel.size() && rel[rest] == '/') {
        ++rest;
    }
    return rest < rel.size() ? std::string(rel.substr(start, slash - start)) : std::string(kRootPackName);
}

bool hasCompleteWaveform(const std::optional<PeakSnapshot>& peaks) {
    return peaks && !peaks->p.empty() && (peaks->c < 2 || peaks->pc.has_value());
}

LibraryScanResult pictureSoFar(const std::string& root, std::vector<LibrarySnapshot::Item> items,
                               const CanonicalStringSet& packs, const PeaksByID& peaks) {
    LibraryScanResult picture;
    picture.library.root = root;
    picture.library.total = static_cast<std::int64_t>(items.size());
    sortItemsByName(items);
    picture.library.items = std::move(items);
    picture.library.packs = sortedPacks(packs);
    picture.peaks = peaks;
    return picture;
}

} // namespace

bool hasAudioFileExtension(std::string_view fileName) {
    const std::string extension = lowercaseExtension(fileName);
    return !extension.empty() && std::find(kAudioFileExtensions.begin(), kAudioFileExtensions.end(),
                                           extension) != kAudioFileExtensions.end();
}

ScanOutput performScan(const std::filesystem::path& folder, const LibraryIndex* stored,
                       const ScanOptions& options) {
    const Clock::time_point start = Clock::now();
    Clock::time_point nextInterim = start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(options.firstInterimDelay));
    const std::stop_token& stop = options.stopToken;
    const std::string root = folder.string();

    ScanOutput output;
    output.result.library.root = root;

    FolderWalk walk(folder, stop);
    std::optional<std::vector<Candidate>> found = walk.run();
    if (walk.partialCopiesRemoved() > 0) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "removed " + std::to_string(walk.partialCopiesRemoved()) + " unfinished copies in " + root);
    }
    if (!found) {
        output.stats.elapsed = secondsBetween(start, Clock::now());
        return output;
    }
    // Two names that differ only in the composition of accented letters are one path to the index;
    // the first one met stands for both.
    std::vector<Candidate> candidates;
    candidates.reserve(found->size());
    {
        CanonicalStringSet seen;
        seen.reserve(found->size());
        for (Candidate& candidate : *found) {
            if (seen.insert(candidate.rel).second) {
                candidates.push_back(std::move(candidate));
            }
        }
        found.reset();
    }
    const auto total = static_cast<std::int64_t>(candidates.size());
    const std::int64_t step = total >= 40 ? total / 40 : 1;
    ScanStats& stats = output.stats;
    stats.total = total;

    // Decide for every file up front whether it needs a waveform, so that those can be decoded ahead.
    LibraryIndex::EntriesByPath entries;
    if (stored != nullptr) {
        entries = LibraryIndex::entriesByPath(*stored);
    }
    std::vector<Plan> plans(candidates.size());
    std::vector<std::filesystem::path> jobFiles;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& candidate = candidates[k];
        Plan& plan = plans[k];
        plan.stored = entries.find(candidate.rel);
        plan.hasStored = plan.stored != entries.end();
        if (plan.hasStored) {
            const LibraryIndex::IndexedItem& before = plan.stored->second.item;
            plan.unchanged = candidate.size == before.size && candidate.modified == before.modified;
        }
        plan.compute = !(plan.hasStored && plan.unchanged && hasCompleteWaveform(plan.stored->second.peaks));
        if (plan.compute) {
            plan.job = jobFiles.size();
            jobFiles.push_back(folder / candidate.bytes);
        }
    }
    auto jobs = std::make_shared<PeakJobs>(std::move(jobFiles), stop);
    if (jobs->size() > 0) {
        ThreadPool& pool = options.pool != nullptr ? *options.pool : ThreadPool::shared();
        const std::size_t workers = options.peakWorkers > 0 ? options.peakWorkers : pool.threadCount();
        const std::size_t helpers = std::min(workers - 1, jobs->size());
        for (std::size_t i = 0; i < helpers; ++i) {
            pool.post(TaskPriority::userInitiated, [jobs, &pool] { helpWith(jobs, pool); });
        }
    }

    CanonicalStringSet packs;
    std::vector<LibrarySnapshot::Item> items;
    items.reserve(candidates.size());
    output.indexedItems.reserve(candidates.size());
    PeaksByID& peaks = output.result.peaks;
    peaks.reserve(candidates.size());

    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (stop.stop_requested()) {
            break;
        }
        const Candidate& candidate = candidates[k];
        const Plan& plan = plans[k];
        std::optional<PeakSnapshot> computed;
        if (plan.compute) {
            bool cancelled = false;
            computed = jobs->take(plan.job, cancelled);
            if (cancelled) {
                break;
            }
        }

        LibrarySnapshot::Item item;
        item.rel = candidate.rel;
        item.pack = packOf(candidate.rel);
        item.category = item.pack;
        item.file = fileNameOf(candidate.rel);
        item.name = stemOf(item.file);
        item.id = hexEncodeDigest(sha256(candidate.rel));
        item.sizeKb = candidate.size < 0 ? 0 : candidate.size / 1024;
        packs.insert(item.pack);

        std::int64_t failures = 0;
        if (!plan.hasStored) {
            ++stats.newFiles;
        } else if (!plan.compute) {
            peaks.insert_or_assign(item.id, std::move(*plan.stored->second.peaks));
            ++stats.reusedPeaks;
        } else {
            failures = plan.stored->second.item.peakFailures;
            ++(plan.unchanged ? stats.refreshedPeaks : stats.changedFiles);
        }
        if (plan.compute) {
            ++stats.computedPeaks;
            if (computed) {
                peaks.insert_or_assign(item.id, std::move(*computed));
                failures = 0;
            } else if (!plan.hasStored) {
                failures = 0;
            } else if (!plan.stored->second.peaks && plan.unchanged && !options.forcePeaks &&
                       failures >= kPeakFailureThreshold) {
                ++stats.reusedPeaks;
            } else {
                failures = plan.unchanged ? failures + 1 : 0;
            }
        }
        if (!peaks.contains(item.id)) {
            ++stats.noWaveform;
            if (stats.noWaveformSamples.size() < kNoWaveformSampleLimit) {
                stats.noWaveformSamples.push_back(item.rel);
            }
            if (stats.unreadable.size() < kUnreadableNameLimit) {
                stats.unreadable.push_back(item.rel);
            }
        }
        if (plan.hasStored) {
            entries.erase(plan.stored);
        }

        output.indexedItems.push_back({item.id, item.name, item.file, item.pack, item.category, item.rel,
                                       item.sizeKb, candidate.size, candidate.modified, failures});
        items.push_back(std::move(item));

        const auto done = static_cast<std::int64_t>(k + 1);
        if (options.progress && (done % step == 0 || done == total)) {
            options.progress(done, total);
        }
        if (options.interim && done < total && Clock::now() >= nextInterim) {
            options.interim(pictureSoFar(root, items, packs, peaks));
            nextInterim = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.interimInterval));
        }
    }
    jobs->finishEarly();

    stats.removedFiles = static_cast<std::int64_t>(entries.size());
    sortItemsByName(items);
    output.result.library.total = static_cast<std::int64_t>(items.size());
    output.result.library.items = std::move(items);
    output.result.library.packs = sortedPacks(packs);
    stats.elapsed = secondsBetween(start, Clock::now());
    return output;
}

} // namespace zav
