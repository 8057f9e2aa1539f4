#pragma once

#include "maintenance/DuplicateCandidate.h"
#include "platform/Task.h"
#include "storage/analysis/AudioPrint.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zav {

class DuplicateFinder;
class LibraryModelContext;
class LibraryModelTasks;

// Finding library sounds stored more than once. Every sound with a stored waveform becomes a
// `DuplicateCandidate` built from what the library already knows; content digests (and, in the full
// check, audio prints) are added for the candidates that could match, and the duplicate finder decides
// what counts as the same audio. Groups come back as library sounds, trimmed to the sounds still present.
//
// Main thread only. Candidates are built on the main thread; digests, prints and grouping run on the
// shared pool and never touch the model; the full check's progress comes back to the main queue and asks
// the print pass to stop once the model is gone. Neither check keeps state.
class LibraryDuplicates {
public:
    using Groups = std::vector<std::vector<LibrarySnapshot::Item>>;
    using CandidateGroups = std::vector<std::vector<DuplicateCandidate>>;
    // The audio prints of the `wanted` ids in `folder`, reusing and updating `printsFile` when there is
    // one; `progress` (done, total) is called on the pass's thread; the pass ends early once `stop` is
    // requested. May throw.
    using PrintComputer = std::function<std::unordered_map<std::string, AudioPrint>(
        const std::unordered_set<std::string>& wanted, const std::filesystem::path& folder,
        const std::optional<std::filesystem::path>& printsFile,
        std::function<void(std::int64_t done, std::int64_t total)> progress, std::stop_token stop)>;

    static constexpr const char* kActivityID = "duplicates";
    static constexpr const char* kTitle = "Finding duplicates…";
    static constexpr std::size_t kSummaryGroupLines = 5;

    // `computePrints` empty: the library store's prints ("sound-prints.plist", computed where missing).
    // `tasks` is shared with the background work, which may outlive the model.
    LibraryDuplicates(LibraryModelContext& model, std::shared_ptr<LibraryModelTasks> tasks,
                      std::shared_ptr<const DuplicateFinder> finder, PrintComputer computePrints = {});
    LibraryDuplicates(const LibraryDuplicates&) = delete;
    LibraryDuplicates& operator=(const LibraryDuplicates&) = delete;

    // The candidate of one sound; none without a stored waveform.
    std::optional<DuplicateCandidate> duplicateCandidate(const LibrarySnapshot::Item& item) const;
    // The candidates of every sound, in library order.
    std::vector<DuplicateCandidate> duplicateCandidates() const;
    // Every sound's relative path by id.
    std::unordered_map<std::string, std::string> relativePathsByID() const;
    // The finder's groups as library sounds, in its order: ids no longer in the library are dropped, and
    // so are groups left with fewer than two sounds.
    Groups duplicateItemGroups(const CandidateGroups& groups) const;

    // The quick check: content digests only, no prints; synchronous.
    Groups findExactDuplicates();

    // The full check with audio prints, reported as the activity "duplicates" with a summary. Runs on the
    // main queue; the result is the groups. When prints cannot be computed the groups found without them
    // are reported, and the failure is logged as a diagnostic.
    Task<Groups> findAudioDuplicates();

    // The activity's closing message and detail lines for `groups` found among `checked` candidates.
    struct Summary {
        std::string message;
        std::vector<std::string> details;
        friend bool operator==(const Summary&, const Summary&) = default;
    };
    static Summary summary(const Groups& groups, std::int64_t checked);

private:
    static Task<Groups> runAudioCheck(std::weak_ptr<LibraryModelContext> weakModel, LibraryDuplicates* self);

    LibraryModelContext& model_;
    std::shared_ptr<LibraryModelTasks> tasks_;
    std::shared_ptr<const DuplicateFinder> finder_;
    PrintComputer computePrints_;
};

} // namespace zav
