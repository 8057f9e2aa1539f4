/*
 * Holds an open sound in plain public fields, so a test sets the state up directly, runs tool
 * calls against it through the StudioAIHost interface and reads the outcome back from the same
 * fields. Edits copy `open`, change the copy and hand it to commitMix, the one place that adds
 * undo steps; a new sound and an uncommitted tempo replace `open` without it. Some counters rise
 * before the checks of their method, so they count requests and not changes. There is no locking,
 * so one thread at a time has to use an instance.
 */
#pragma once

#include "ai/StudioAIHost.h"
#include "platform/FolderBookmark.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Studio as the AI executor sees it, held in memory: the open sound with an undo history, the page's
// state, a library of sounds, and counts of the operations called. Commits that change nothing add no
// undo step, as on the page.
namespace zav::testing {

class FakeStudioAIHost : public StudioAIHost {
public:
    FakeStudioAIHost() { open.name = "Sketch"; }

    // ---- The open sound and the page's state

    const StudioMix& mix() const override { return open; }
    const std::optional<StudioMix>& aiCheckpoint() const override { return checkpoint; }
    void setAICheckpoint(std::optional<StudioMix> kept) override { checkpoint = std::move(kept); }
    bool composed() const override { return isComposed; }
    double cue() const override { return cueSeconds; }
    std::optional<double> timeUnitsRate() const override { return rate; }
    bool isPlaying() const override { return playing; }
    std::shared_ptr<const StudioSource> source(const std::string& layerID) const override {
        // Looked up with find because operator[] would insert an entry for an unknown layer, and
        // can't be used in a const method.
        const auto found = sources.find(layerID);
        return found == sources.end() ? nullptr : found->second;
    }
    void setSource(const std::string& layerID, std::shared_ptr<const StudioSource> loaded) override {
        sources[layerID] = std::move(loaded);
    }

    StudioRenders layerRenders() const override { return cachedRenders; }
    StudioProcessedCache processedLayers() const override { return processed; }
    std::optional<std::filesystem::path> videoPreviewFile() const override { return previewFile; }
    int aiFrameDetail() const override { return frameDetail; }

    // ---- Page operations

    void startNewSound() override {
        ++newSounds;
        StudioMix fresh;
        fresh.name = "Untitled";
        // Replaced without commitMix: the step can't be undone and `commits` doesn't rise. The
        // checkpoint, the cue and the playing flag keep their values.
        open = fresh;
        undoSteps.clear();
        sources.clear();
        isComposed = true;
    }
    bool revertAIChanges() override {
        ++reverts;
        // Without a checkpoint, or with one equal to the open sound, nothing is committed and the
        // answer is false, though the call is already counted in `reverts`.
        if (!checkpoint || *checkpoint == open) {
            return false;
        }
        // Commits a copy, so the checkpoint stays for a later revert and the revert is itself an
        // undo step.
        commitMix(*checkpoint);
        return true;
    }
    void appendLayer(StudioLayer layer) override {
        ++appended;
        StudioMix changed = open;
        // The count before the new layer is added picks the colour: the first layer gets 0, the
        // twelfth 11, and the thirteenth 0 again.
        layer.colour = static_cast<std::int64_t>(changed.layers.size() % 12);
        // The id is copied here because the layer is moved away on the next line.
        renders.push_back(layer.id);
        changed.layers.push_back(std::move(layer));
        commitMix(std::move(changed));
    }
    void commitMix(StudioMix mix) override {
        ++commits;
        if (mix == open) {
            return;
        }
        // Moves the old sound into the history, which leaves `open` unspecified until the next
        // line fills it again.
        undoSteps.push_back(std::move(open));
        open = std::move(mix);
    }
    void refreshLanes() override { ++laneRefreshes; }
    void refreshInspector(bool rebuild) override { inspectorRebuilds += rebuild ? 1 : 0; }
    void showNoteEditor() override { ++noteEditorShows; }
    void scheduleLayerRenders(const std::string& layerID) override { renders.push_back(layerID); }
    void removeLayer(const std::string& layerID) override {
        StudioMix changed = open;
        // Takes out every layer with this id. When there is none, the source, the counter and the
        // history stay untouched.
        const auto removed = std::erase_if(
            changed.layers, [&](const StudioLayer& layer) { return layer.id == layerID; });
        if (removed == 0) {
            return;
        }
        // Sources lie outside the mix, so the undo step added below holds the layer but not its
        // loaded source.
        sources.erase(layerID);
        ++removals;
        commitMix(std::move(changed));
    }
    void setTempo(bool commit, double bpm) override {
        StudioMix changed = open;
        // Whole beats only, with halves rounded away from zero: 120.5 becomes 121.
        changed.tempo = std::round(bpm);
        if (commit) {
            commitMix(std::move(changed));
        } else {
            // An uncommitted tempo shows in the open sound at once but leaves the undo history and
            // `commits` as they were.
            open = std::move(changed);
        }
    }
    void setMatchLoudness(std::optional<double> target) override {
        // An empty sound has nothing to match, so the call returns before a commit is counted.
        if (open.layers.empty()) {
            return;
        }
        StudioMix changed = open;
        changed.loudness = target;
        commitMix(std::move(changed));
    }
    void togglePlayback() override { playing = !playing; }
    void setCue(double seconds) override {
        // The cue may go to the later of the content's end and the composition's length, but not
        // past 600 s. With content to 8 s and a composition of 10 s, a cue of 12 becomes 10 and
        // one of -1 becomes 0.
        const double length = std::min(std::max(open.contentEnd(), open.compositionDuration), 600.0);
        cueSeconds = std::clamp(seconds, 0.0, length);
    }
    void startPlayback() override { playing = true; }

    // ---- The library

    const std::vector<LibrarySnapshot::Item>& libraryItems() const override { return items; }
    std::string displayName(const LibrarySnapshot::Item& item) const override {
        const auto found = names.find(item.id);
        return found == names.end() ? item.name : found->second;
    }
    std::optional<double> peakDuration(const std::string& soundID) const override {
        const auto found = peaks.find(soundID);
        return found == peaks.end() ? std::nullopt : std::optional<double>(found->second);
    }
    std::optional<FolderAccessScope> accessSourceRoot() override {
        // None both when no root is set and when access is refused; the scope is built only once
        // access has started.
        if (!root || !access.startAccessing(*root)) {
            return std::nullopt;
        }
        return FolderAccessScope(access, *root);
    }

    // The query comes by value so that the coroutine owns it and doesn't depend on the caller's
    // string.
    Task<std::optional<StudioAIFoundSounds>> aiSearch(std::string query, int limit) override {
        searches.emplace_back(std::move(query), limit);
        co_return searchResult;
    }

    // How many undo steps the commits made.
    std::size_t undoStepCount() const { return undoSteps.size(); }

    StudioMix open;
    std::optional<StudioMix> checkpoint;
    std::vector<StudioMix> undoSteps;
    // True from the start; a test sets it to false to begin with a page that was never built, and
    // startNewSound sets it to true.
    bool isComposed = true;
    double cueSeconds = 0;
    std::optional<double> rate;
    bool playing = false;
    std::map<std::string, std::shared_ptr<const StudioSource>> sources;
    StudioRenders cachedRenders;
    StudioProcessedCache processed;
    std::optional<std::filesystem::path> previewFile;
    int frameDetail = 4;

    std::vector<LibrarySnapshot::Item> items;
    std::map<std::string, std::string> names;
    std::map<std::string, double> peaks;
    std::optional<std::filesystem::path> root;
    FolderAccess access;
    // What the search by meaning answers, and the (query, limit) of each call.
    std::optional<StudioAIFoundSounds> searchResult;
    std::vector<std::pair<std::string, int>> searches;

    int newSounds = 0;
    int reverts = 0;
    int appended = 0;
    int commits = 0;
    int laneRefreshes = 0;
    int inspectorRebuilds = 0;
    int noteEditorShows = 0;
    int removals = 0;
    std::vector<std::string> renders; // layer ids, in the order their renders were asked for
};

} // namespace zav::testing
