/*
 * Builds candidates from what the model already knows, has them digested and grouped, and maps the
 * groups back to library sounds. The quick check does all of this in one call. The full check
 * copies what it needs out of the model, runs digests, audio prints and grouping as one pool job,
 * then takes hold of the model again to filter the groups and report them. Folder access is
 * started before any file is read and stays open until the reading is done. The object itself is
 * touched only while the model is held.
 */
#include "model/LibraryDuplicates.h"

#include "maintenance/MaintenanceServices.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelTasks.h"
#include "platform/Diagnostics.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

namespace zav {

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for the negative values a
// signed char gives for bytes above 127. It works byte by byte: "KICK.WAV" becomes "kick.wav",
// while in the "C" locale the bytes of an accented UTF-8 letter stay as they are.
std::string lowerCased(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The library folder with its access started, for as long as the scope lives; no scope without a folder
// or when access is refused (the reads then find nothing).
std::optional<FolderAccessScope> accessLibrary(LibraryStore& store,
                                               const std::optional<std::filesystem::path>& folder) {
    if (!folder) {
        return std::nullopt;
    }
    try {
        return store.accessSourceRoot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The print computer used when the constructor is given none. It adapts the callback, which counts
// in 64-bit signed integers, to the pass, which counts in std::size_t. `progress` is called
// without a test, so it must not be empty.
std::unordered_map<std::string, AudioPrint>
storedAudioPrints(const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
                  const std::optional<std::filesystem::path>& printsFile,
                  std::function<void(std::int64_t, std::int64_t)> progress, std::stop_token stop) {
    AnalysisPassOptions options;
    options.progress = [progress = std::move(progress)](std::size_t done, std::size_t total) {
        progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    };
    options.stopToken = std::move(stop);
    options.priority = TaskPriority::userInitiated;
    const auto read = [](const std::filesystem::path& file) { return AudioPrint::read(file); };
    return AnalysisCaches::computeAudioPrints(wanted, folder, printsFile, read, options);
}

} // namespace

// An empty `computePrints` is replaced here, so the member holds a callable and the full check can
// call its copy without testing it.
LibraryDuplicates::LibraryDuplicates(LibraryModelContext& model, std::shared_ptr<LibraryModelTasks> tasks,
                                     std::shared_ptr<const DuplicateFinder> finder,
                                     PrintComputer computePrints)
    : model_(model)
    , tasks_(std::move(tasks))
    , finder_(std::move(finder))
    , computePrints_(computePrints ? std::move(computePrints) : PrintComputer(storedAudioPrints)) {}

// ---- Candidates ------------------------------------------------------------------------------------

std::optional<DuplicateCandidate>
LibraryDuplicates::duplicateCandidate(const LibrarySnapshot::Item& item) const {
    const PeakSnapshot* peaks = model_.storedPeaks(item.id);
    if (peaks == nullptr) {
        return std::nullopt;
    }
    const LibraryContent& content = model_.content();
    DuplicateCandidate candidate;
    candidate.id = item.id;
    // The file name's last extension, as a path gives it (a leading dot starts no extension).
    const std::size_t dot = item.file.rfind('.');
    // "Kick.01.WAV" gives the format "wav" and the base name "kick.01". ".hidden" has its only dot
    // at position 0, so its format is empty and its base name stays ".hidden".
    const bool hasExtension = dot != std::string::npos && dot != 0;
    candidate.format = hasExtension ? lowerCased(item.file.substr(dot + 1)) : std::string();
    candidate.sizeKb = item.sizeKb;
    candidate.duration = peaks->d;
    candidate.sampleRate = peaks->r;
    candidate.channels = peaks->c;
    // The values are copied, so the candidate can go to the pool without pointing into the model's
    // stored peaks.
    candidate.peaks.assign(peaks->p.begin(), peaks->p.end());
    // Measurements and sound classes are optional: a sound without them still becomes a candidate,
    // with those fields left as they were constructed.
    if (const auto found = content.measurements.find(item.id); found != content.measurements.end()) {
        candidate.centroid = found->second.centroid;
        candidate.flatness = found->second.flatness;
    }
    if (const auto found = content.soundClasses.find(item.id); found != content.soundClasses.end()) {
        candidate.fingerprint = found->second;
    }
    candidate.baseName = lowerCased(hasExtension ? item.file.substr(0, dot) : item.file);
    return candidate;
}

std::vector<DuplicateCandidate> LibraryDuplicates::duplicateCandidates() const {
    const auto& items = model_.content().items();
    std::vector<DuplicateCandidate> candidates;
    candidates.reserve(items.size());
    for (const auto& item : items) {
        // Sounds without stored peaks are skipped, so the result can be shorter than the item
        // list. The full check reports this shorter count as the number checked.
        if (auto candidate = duplicateCandidate(item)) {
            candidates.push_back(std::move(*candidate));
        }
    }
    return candidates;
}

std::unordered_map<std::string, std::string> LibraryDuplicates::relativePathsByID() const {
    const auto& items = model_.content().items();
    std::unordered_map<std::string, std::string> paths;
    paths.reserve(items.size());
    for (const auto& item : items) {
        // emplace keeps the first path if an id should occur twice.
        paths.emplace(item.id, item.rel);
    }
    return paths;
}

LibraryDuplicates::Groups LibraryDuplicates::duplicateItemGroups(const CandidateGroups& groups) const {
    const LibraryContent& content = model_.content();
    Groups result;
    for (const auto& group : groups) {
        std::vector<LibrarySnapshot::Item> sounds;
        sounds.reserve(group.size());
        for (const auto& candidate : group) {
            // The id is looked up in the list as it is now, which may have changed while a check
            // ran in the background.
            if (const LibrarySnapshot::Item* item = content.byID().find(candidate.id)) {
                sounds.push_back(*item);
            }
        }
        // A group of three that lost one sound stays as a pair; a pair that lost one is dropped,
        // as a single sound duplicates nothing.
        if (sounds.size() >= 2) {
            result.push_back(std::move(sounds));
        }
    }
    return result;
}

// ---- The quick check -------------------------------------------------------------------------------

LibraryDuplicates::Groups LibraryDuplicates::findExactDuplicates() {
    std::vector<DuplicateCandidate> candidates = duplicateCandidates();
    const auto folder = model_.libraryFolder();
    CandidateGroups groups;
    {
        // The inner block keeps the folder open while the digests are read and closes it before
        // the groups are mapped back.
        const auto access = accessLibrary(model_.libraryStore(), folder);
        candidates = tasks_->digestDuplicateCandidates(std::move(candidates), folder, relativePathsByID());
        groups = finder_->groups(candidates);
    }
    return duplicateItemGroups(groups);
}

// ---- The full check --------------------------------------------------------------------------------

LibraryDuplicates::Summary LibraryDuplicates::summary(const Groups& groups, std::int64_t checked) {
    Summary summary;
    const std::string checkedLine = "Checked " + formatCounted(checked, "sound", "sounds");
    if (groups.empty()) {
        summary.message = "No duplicates found";
        summary.details.push_back(checkedLine);
        return summary;
    }
    const auto groupCount = static_cast<std::int64_t>(groups.size());
    summary.message =
        formatDecimal(groupCount) + " duplicate " + (groupCount == 1 ? "group" : "groups") + " found";
    std::int64_t extras = 0;
    std::int64_t extraBytes = 0;
    for (const auto& group : groups) {
        // Counting starts at 1 because the first sound of each group stands for the original.
        // Groups of 3 and 2 sounds of 100 KB each give 3 extras and 3 × 100 × 1024 = 307200 bytes.
        // With unequal sizes the byte total depends on which sound comes first.
        for (std::size_t index = 1; index < group.size(); ++index) {
            ++extras;
            extraBytes += group[index].sizeKb * 1024;
        }
    }
    summary.details.push_back(checkedLine);
    summary.details.push_back(formatCounted(extras, "extra copy", "extra copies") + " · " +
                              formatByteCount(extraBytes));
    // Only the first kSummaryGroupLines groups get a line: 7 groups give the 2 general lines plus
    // 5 group lines. front() needs a non-empty group, which duplicateItemGroups ensures by keeping
    // only groups of two or more.
    for (std::size_t index = 0; index < groups.size() && index < kSummaryGroupLines; ++index) {
        summary.details.push_back(groups[index].front().name + ": " + std::to_string(groups[index].size()) +
                                  " copies");
    }
    return summary;
}

Task<LibraryDuplicates::Groups> LibraryDuplicates::findAudioDuplicates() {
    // The coroutine is static and gets a weak pointer, so a running check does not keep the model
    // alive.
    return runAudioCheck(model_.weakContext(), this);
}

Task<LibraryDuplicates::Groups> LibraryDuplicates::runAudioCheck(std::weak_ptr<LibraryModelContext> weakModel,
                                                                 LibraryDuplicates* self) {
    // `self` lives as long as the model: it is used only while the model is held.
    std::vector<DuplicateCandidate> candidates;
    std::unordered_map<std::string, std::string> paths;
    std::optional<std::filesystem::path> folder;
    std::optional<std::filesystem::path> printsFile;
    std::optional<FolderAccessScope> access;
    std::shared_ptr<LibraryModelTasks> tasks;
    std::shared_ptr<const DuplicateFinder> finder;
    PrintComputer computePrints;
    MainQueue* queue = nullptr;
    {
        // The strong pointer lives only in this block. Held across the co_await below, it would
        // keep the model alive for the whole check, and the progress callback could never see it
        // gone.
        auto model = weakModel.lock();
        if (!model) {
            co_return Groups();
        }
        model->activityCenter().begin(kActivityID, kTitle, 0);
        candidates = self->duplicateCandidates();
        paths = self->relativePathsByID();
        folder = model->libraryFolder();
        // Kept in the coroutine's frame rather than in the job, so the access spans the whole wait
        // and also ends when the coroutine returns early.
        access = accessLibrary(model->libraryStore(), folder);
        printsFile = model->libraryStore().printsCacheURL();
        tasks = self->tasks_;
        finder = self->finder_;
        computePrints = self->computePrints_;
        queue = &model->mainQueue();
    }
    // Counted before the candidates are moved into the job, after which this vector no longer
    // holds them.
    const auto checked = static_cast<std::int64_t>(candidates.size());

    // Progress crosses to the main queue; once the model is gone it asks the pass to stop.
    auto stopPrints = std::make_shared<std::stop_source>();
    auto progress = [queue, weakModel, stopPrints](std::int64_t done, std::int64_t total) {
        // The weak pointer is locked on the main queue, not on the pass's thread, so the last
        // reference to the model is not dropped on a pool thread by this callback.
        queue->post([weakModel, stopPrints, done, total] {
            auto model = weakModel.lock();
            if (!model) {
                stopPrints->request_stop();
                return;
            }
            model->activityCenter().progress(kActivityID, done, total);
        });
    };
    // The lambda is mutable because it moves the captured candidates out and stores the digested
    // ones in their place.
    auto work = [candidates = std::move(candidates), paths = std::move(paths), folder, printsFile, tasks,
                 finder, computePrints, progress, stopPrints]() mutable {
        candidates = tasks->digestDuplicateCandidates(std::move(candidates), folder, paths);
        // Without a folder there is nothing to read prints from, and grouping uses what the
        // candidates already carry.
        if (folder) {
            std::unordered_set<std::string> wanted;
            // Prints are requested only for the ids the finder picks after digesting, which spares
            // the other files a read.
            for (std::string& id : finder->printCandidates(candidates)) {
                wanted.insert(std::move(id));
            }
            try {
                auto prints = computePrints(wanted, *folder, printsFile, progress, stopPrints->get_token());
                for (DuplicateCandidate& candidate : candidates) {
                    const auto found = prints.find(candidate.id);
                    // A candidate without a computed print gets an explicit nullopt, so it reaches
                    // the finder as having none.
                    candidate.audioPrint = found == prints.end()
                                               ? std::nullopt
                                               : std::optional<AudioPrint>(std::move(found->second));
                }
            } catch (const std::exception& error) {
                // The check goes on without prints; the summary alone would read as a complete check.
                logDiagnostic(std::string("duplicates: audio prints could not be computed — ") + error.what(),
                              false);
            }
        }
        return finder->groups(candidates);
    };
    CandidateGroups found =
        co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));

    // The model may have gone during the wait, so it has to be locked again before `self` is used.
    auto model = weakModel.lock();
    if (!model) {
        co_return Groups();
    }
    Groups groups = self->duplicateItemGroups(found);
    Summary report = summary(groups, checked);
    // During shut-down the groups are still returned, but the activity is not touched.
    if (!model->isShuttingDown()) {
        model->activityCenter().finish(kActivityID, report.message, true, std::move(report.details), true);
    }
    access.reset();
    co_return groups;
}

} // namespace zav
