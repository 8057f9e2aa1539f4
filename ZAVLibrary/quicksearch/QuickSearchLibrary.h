#pragma once

#include "quicksearch/QuickSearchResults.h"
#include "search/NativeSearchRanking.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// What the quick search list needs of the library, its projects and playback. The shell implements it
// over the library model; tests use a fake. Every call is made on the main thread; the two loads answer
// later on the main thread (or never, when the library goes away). Defaults answer "nothing".
namespace zav {

// A project that a typed word may name.
struct QuickProjectMatch {
    std::string id;
    std::string name;
    int cues = 0;
};

// What plays now, as the list marks it.
struct QuickPlaybackState {
    std::optional<std::string> playingID; // the sound being previewed, when there is one
    bool playing = false;                 // it sounds, or is about to
    double duration = 0;
    double position = 0;
};

class QuickSearchLibrary {
public:
    using Answer = std::optional<NativeSearchResultSets>;

    virtual ~QuickSearchLibrary() = default;

    // The library.
    virtual std::int64_t soundCount() const { return 0; }
    virtual std::int64_t listRevision() const { return 0; }
    virtual std::vector<std::string> recentSoundIDs() const { return {}; }
    virtual std::optional<LibrarySnapshot::Item> soundWithID(const std::string& /*id*/) const {
        return std::nullopt;
    }
    virtual std::string displayName(const LibrarySnapshot::Item& item) const { return item.name; }
    virtual const PeakSnapshot* peak(const std::string& /*id*/) const { return nullptr; }
    virtual bool isShuttingDown() const { return false; }

    // Pools.
    virtual std::string poolOf(const LibrarySnapshot::Item& item) const { return item.category; }
    virtual std::string poolName(const std::string& pool) const { return pool; }
    virtual std::optional<int> poolMatchRank(const std::string& /*pool*/,
                                             const std::string& /*query*/) const {
        return std::nullopt;
    }
    // Every sound's pool counted now.
    virtual std::unordered_map<std::string, int> countPoolsNow() const { return {}; }
    // Counts the pools off the main thread; answers none while the library shuts down.
    virtual void
    loadPoolCounts(std::function<void(std::optional<std::unordered_map<std::string, int>>)> done) {
        done(std::nullopt);
    }

    // Projects.
    virtual bool hasProjects() const { return false; }
    virtual std::vector<QuickProjectMatch> matchingProjects(const std::string& /*word*/) const { return {}; }
    virtual std::string projectName(const std::string& /*id*/) const { return {}; }
    virtual std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& /*id*/) const { return {}; }
    virtual std::optional<std::string> workingProjectID() const { return std::nullopt; }

    // Searching: readies the index and the query's translation, then `done`.
    virtual void prepareSearch(const std::string& /*query*/, std::function<void()> done) { done(); }
    virtual std::string expandedQuery(const std::string& query) const { return query; }
    // One search; none when it gave no answer.
    virtual void search(const std::string& /*expanded*/, const std::string& /*query*/,
                        const std::optional<std::string>& /*pool*/,
                        const std::optional<std::set<std::string>>& /*members*/, int /*limit*/,
                        std::function<void(Answer)> done) {
        done(std::nullopt);
    }
    // The last search asked to be run again.
    virtual bool searchRestarts() const { return false; }
    virtual bool audioIndexing() const { return false; }
    virtual std::optional<std::string> missingTranslationLanguage() const { return std::nullopt; }
    // The package that installs that language's pair; empty when unknown.
    virtual std::string missingTranslationPackage() const { return {}; }
    virtual std::optional<std::string> comparisonBuildTag() const { return std::nullopt; }
    virtual void setSearchResultKind(bool /*byName*/) {}

    // Quick Voice: every sound in the model's order, the catalogue's voice presets (none without a
    // catalogue), and the source folder with its access open for as long as `access` lives (none without
    // a folder or access).
    struct SourceFolder {
        std::filesystem::path path;
        std::shared_ptr<void> access;
    };
    virtual const std::vector<LibrarySnapshot::Item>& allSounds() const {
        static const std::vector<LibrarySnapshot::Item> none;
        return none;
    }
    virtual const nlohmann::json* catalogPresets() const { return nullptr; }
    virtual std::optional<SourceFolder> openSourceFolder() { return std::nullopt; }
    // Playback.
    virtual QuickPlaybackState playback() const { return {}; }
    virtual void playSound(const LibrarySnapshot::Item& /*item*/) {}
    virtual void togglePlayback() {}
};

// The recent sounds in stored order: ids that name no sound skipped, at most `limit`.
std::vector<LibrarySnapshot::Item> recentSounds(const QuickSearchLibrary& library, std::size_t limit);

} // namespace zav
