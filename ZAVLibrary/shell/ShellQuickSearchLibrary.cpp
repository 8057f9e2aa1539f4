/*
 * Answers the quick search list by asking the library model afresh on each call; no result is kept
 * here. Plain reads return at once, while pool counts, query translation and search rows are
 * spawned as tasks on one Qt main queue and report through a callback. prepareSearch is the step
 * that waits for translation and, when it must, for the audio index; search takes the already
 * expanded text beside the typed one and starts its task directly. Several reads hand out pointers
 * or references into the model, so the model has to outlive this object and its users.
 */
#include "shell/ShellQuickSearchLibrary.h"

#include "controls/events/QtMainQueue.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "model/SearchResultKind.h"
#include "platform/FolderBookmark.h"
#include "storage/library/LibraryStore.h"

#include <nlohmann/json.hpp>

namespace zav {

ShellQuickSearchLibrary::ShellQuickSearchLibrary(NativeLibraryModel& model)
    : model_(model)
    , queue_(std::make_unique<QtMainQueue>()) {}

ShellQuickSearchLibrary::~ShellQuickSearchLibrary() = default;

std::int64_t ShellQuickSearchLibrary::soundCount() const {
    return static_cast<std::int64_t>(model_.items().size());
}

std::int64_t ShellQuickSearchLibrary::listRevision() const {
    return model_.listRevision();
}

std::vector<std::string> ShellQuickSearchLibrary::recentSoundIDs() const {
    return model_.recentSoundIDs();
}

std::optional<LibrarySnapshot::Item> ShellQuickSearchLibrary::soundWithID(const std::string& id) const {
    // The lookup by id is tried first, and the walk over all items covers an id it does not hold.
    // Both ways return a copy, which stays valid when the model's list changes.
    if (const LibrarySnapshot::Item* item = model_.byID().find(id)) {
        return *item;
    }
    for (const auto& item : model_.items()) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

std::string ShellQuickSearchLibrary::displayName(const LibrarySnapshot::Item& item) const {
    return model_.displayName(item);
}

const PeakSnapshot* ShellQuickSearchLibrary::peak(const std::string& id) const {
    // Null means that no peaks are held for this sound. Otherwise the pointer leads into the
    // model's own map, so it is for use right away and not for keeping.
    const auto found = model_.peaks().find(id);
    return found == model_.peaks().end() ? nullptr : &found->second;
}

bool ShellQuickSearchLibrary::isShuttingDown() const {
    return model_.isShuttingDown();
}

std::string ShellQuickSearchLibrary::poolOf(const LibrarySnapshot::Item& item) const {
    return model_.poolID(item);
}

std::string ShellQuickSearchLibrary::poolName(const std::string& pool) const {
    return model_.poolName(pool);
}

std::optional<int> ShellQuickSearchLibrary::poolMatchRank(const std::string& pool,
                                                          const std::string& query) const {
    return model_.poolMatchRank(pool, query);
}

std::unordered_map<std::string, int> ShellQuickSearchLibrary::countPoolsNow() const {
    std::unordered_map<std::string, int> counts;
    for (const auto& item : model_.items()) {
        // A pool seen for the first time starts at zero, so items in pools a, a and b give a=2 and
        // b=1. A pool without items is absent from the map rather than present with zero.
        ++counts[model_.poolID(item)];
    }
    return counts;
}

void ShellQuickSearchLibrary::loadPoolCounts(
    std::function<void(std::optional<std::unordered_map<std::string, int>>)> done) {
    auto job = spawn(*queue_, model_.searchPoolCounts());
    // The completion captures its own job, because the result is read from that handle after this
    // function has returned.
    job.onCompletion(*queue_, [job, done = std::move(done)] {
        std::optional<std::unordered_map<std::string, int>> counts;
        try {
            if (auto answer = job.result()) {
                // Copying by range works whatever map type the model answers with. A map without
                // entries still counts as an answer and differs from no answer at all.
                counts.emplace(answer->begin(), answer->end());
            }
        } catch (const std::exception&) {
            // Cancelled or failed: no counts; the list keeps saying that pools load.
        }
        // Called on success and on failure alike, and outside the try block, so that an exception
        // from the callback is not taken for a failed count.
        done(std::move(counts));
    });
}

bool ShellQuickSearchLibrary::hasProjects() const {
    return !model_.projects().matchingProjects("").empty();
}

std::vector<QuickProjectMatch> ShellQuickSearchLibrary::matchingProjects(const std::string& word) const {
    std::vector<QuickProjectMatch> out;
    for (const auto& match : model_.projects().matchingProjects(word)) {
        out.push_back({match.id, match.name, static_cast<int>(match.cueCount)});
    }
    return out;
}

std::string ShellQuickSearchLibrary::projectName(const std::string& id) const {
    return model_.projects().projectName(id);
}

std::vector<LibrarySnapshot::Item> ShellQuickSearchLibrary::resolvedCues(const std::string& id) const {
    return model_.projects().resolvedCues(id);
}

std::optional<std::string> ShellQuickSearchLibrary::workingProjectID() const {
    return model_.projects().workingProjectID();
}

void ShellQuickSearchLibrary::prepareSearch(const std::string& query, std::function<void()> done) {
    MainQueue& queue = *queue_;
    // Kept as a lambda because it runs either at once or when the index is ready. In the second
    // case it uses this object and its queue later, so both must still exist then.
    auto translate = [this, &queue, query, done = std::move(done)] {
        auto job = spawn(queue, model_.translateQueryIfNeeded(query));
        // The job's result is not read, so a translation that failed still ends in done and cannot
        // hold up the search.
        job.onCompletion(queue, [job, done] { done(); });
    };
    // The audio index is made ready once per library folder; a search waits for it only while no sound
    // is indexed yet.
    const std::optional<Job<void>> restore = model_.restoreAudioSearch();
    // With a valid restore job and no indexed sound, translation starts only after the job
    // completes. With even one sound indexed it starts at once, and the restore goes on beside it.
    if (restore && restore->isValid() && model_.content().audioValidIDs.empty()) {
        restore->onCompletion(queue, translate);
    } else {
        translate();
    }
}

std::string ShellQuickSearchLibrary::expandedQuery(const std::string& query) const {
    return model_.expandedQuery(query);
}

void ShellQuickSearchLibrary::search(const std::string& expanded, const std::string& query,
                                     const std::optional<std::string>& pool,
                                     const std::optional<std::set<std::string>>& members, int limit,
                                     std::function<void(Answer)> done) {
    MainQueue& queue = *queue_;
    auto job = spawn(queue, model_.quickSearchRows(expanded, query, pool, members, limit));
    job.onCompletion(queue, [job, done = std::move(done)] {
        Answer answer;
        try {
            answer = job.result();
        } catch (const std::exception&) {
            // A cancelled or failed search gives no answer.
        }
        // After a failure this hands over a default-built Answer, so the caller hears back either
        // way.
        done(std::move(answer));
    });
}

bool ShellQuickSearchLibrary::searchRestarts() const {
    return model_.quickSearchRestarts();
}

bool ShellQuickSearchLibrary::audioIndexing() const {
    return model_.content().audioIndexing;
}

std::optional<std::string> ShellQuickSearchLibrary::missingTranslationLanguage() const {
    return model_.missingTranslationLanguage();
}

std::string ShellQuickSearchLibrary::missingTranslationPackage() const {
    return model_.missingTranslationPackage();
}

void ShellQuickSearchLibrary::setSearchResultKind(bool byName) {
    // The zav:: is needed: inside the class the bare name finds this one-argument member, which
    // hides the free function.
    zav::setSearchResultKind(byName, model_);
}

QuickPlaybackState ShellQuickSearchLibrary::playback() const {
    QuickPlaybackState state;
    const PreviewTransport& transport = model_.transport();
    state.playingID = transport.playingID();
    // A sound that is wanted but not yet running counts as playing too: isPlaying false with
    // wantsPlayback true gives true.
    state.playing = transport.isPlaying() || transport.wantsPlayback();
    state.duration = model_.playbackDuration();
    state.position = model_.playbackPosition();
    return state;
}

const std::vector<LibrarySnapshot::Item>& ShellQuickSearchLibrary::allSounds() const {
    return model_.items();
}

const nlohmann::json* ShellQuickSearchLibrary::catalogPresets() const {
    const nlohmann::json& catalog = model_.catalog();
    // Null stands for both a catalog that is no JSON object and one without presets. The presets
    // are handed over as found, so their JSON type is for the caller to check.
    if (!catalog.is_object()) {
        return nullptr;
    }
    const auto presets = catalog.find("presets");
    return presets != catalog.end() ? &*presets : nullptr;
}

std::optional<QuickSearchLibrary::SourceFolder> ShellQuickSearchLibrary::openSourceFolder() {
    try {
        auto access = std::make_shared<FolderAccessScope>(model_.library().accessSourceRoot());
        // The path is copied out before the access scope is moved into the result. The scope
        // travels with the path, so access lasts as long as someone holds the SourceFolder or a
        // copy of it.
        std::filesystem::path folder = access->folder();
        return SourceFolder{std::move(folder), std::move(access)};
    } catch (const LibraryStoreError&) {
        return std::nullopt; // no folder, or its access was refused: the takes are listed undated
    }
}

void ShellQuickSearchLibrary::playSound(const LibrarySnapshot::Item& item) {
    model_.playSound(item, false, false, std::nullopt, std::nullopt);
}

void ShellQuickSearchLibrary::togglePlayback() {
    model_.togglePlayback();
}

} // namespace zav
