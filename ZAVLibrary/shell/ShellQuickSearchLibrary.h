/*
 * Declares the adapter between the quick search list and one library model. Its calls come in
 * three kinds: reads answered within the call, work that ends in a callback, and commands that
 * change playback or the kind of result. Only the model reference and the task queue are held, so
 * there is no second state to keep in step with the model.
 */
#pragma once

#include "quicksearch/QuickSearchLibrary.h"

#include <memory>

// The quick search list's view of the library model: sounds, pools, projects, the model's quick search
// with its index and translation readiness, and the preview transport. Main thread only; the model
// outlives the panel that uses this.
namespace zav {

class MainQueue;
class NativeLibraryModel;

class ShellQuickSearchLibrary final : public QuickSearchLibrary {
public:
    explicit ShellQuickSearchLibrary(NativeLibraryModel& model);
    // Defined in the .cpp file, since deleting through unique_ptr needs the full MainQueue type
    // and this header only declares it.
    ~ShellQuickSearchLibrary() override;

    std::int64_t soundCount() const override;
    std::int64_t listRevision() const override;
    std::vector<std::string> recentSoundIDs() const override;
    std::optional<LibrarySnapshot::Item> soundWithID(const std::string& id) const override;
    std::string displayName(const LibrarySnapshot::Item& item) const override;
    // Null when the sound has no peaks; otherwise owned by the model.
    const PeakSnapshot* peak(const std::string& id) const override;
    bool isShuttingDown() const override;

    std::string poolOf(const LibrarySnapshot::Item& item) const override;
    std::string poolName(const std::string& pool) const override;
    std::optional<int> poolMatchRank(const std::string& pool, const std::string& query) const override;
    std::unordered_map<std::string, int> countPoolsNow() const override;
    // Gives nothing to the callback when the count failed, unlike countPoolsNow, which counts
    // within the call.
    void
    loadPoolCounts(std::function<void(std::optional<std::unordered_map<std::string, int>>)> done) override;

    bool hasProjects() const override;
    std::vector<QuickProjectMatch> matchingProjects(const std::string& word) const override;
    std::string projectName(const std::string& id) const override;
    std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& id) const override;
    std::optional<std::string> workingProjectID() const override;

    // Neither starts the search nor returns the expanded text; the caller goes on from done.
    void prepareSearch(const std::string& query, std::function<void()> done) override;
    std::string expandedQuery(const std::string& query) const override;
    void search(const std::string& expanded, const std::string& query, const std::optional<std::string>& pool,
                const std::optional<std::set<std::string>>& members, int limit,
                std::function<void(Answer)> done) override;
    bool searchRestarts() const override;
    bool audioIndexing() const override;
    std::optional<std::string> missingTranslationLanguage() const override;
    std::string missingTranslationPackage() const override;
    void setSearchResultKind(bool byName) override;

    // The model's own list, not a copy, so a reference kept across a change of the library sees
    // that change.
    const std::vector<LibrarySnapshot::Item>& allSounds() const override;
    const nlohmann::json* catalogPresets() const override;
    // Keep the returned value for as long as files in the folder are read, because it also holds
    // the access to it.
    std::optional<SourceFolder> openSourceFolder() override;

    QuickPlaybackState playback() const override;
    void playSound(const LibrarySnapshot::Item& item) override;
    void togglePlayback() override;

private:
    NativeLibraryModel& model_;
    // The model's searches and counts run as tasks on the application's event loop.
    std::unique_ptr<MainQueue> queue_;
};

} // namespace zav
