#pragma once

#include "ai/StudioAIHost.h"

// The Studio page as the AI's tools see it: the page's session holds the open sound, its history and
// audio; the page brings its views up to date and starts a new sound while it has never been built; the
// library model answers for the person's library. Every change goes through the session's undo history,
// so one changing tool call is one step Ctrl+Z takes back. Made and owned by the page. Main thread only.
namespace zav {

class NativeLibraryModel;
class NativeStudioController;
class StudioPageSession;

class StudioPageAIHost final : public StudioAIHost {
public:
    // The page, its session and the model outlive the host (the page owns it).
    StudioPageAIHost(NativeStudioController& page, StudioPageSession& session, NativeLibraryModel& model);

    const StudioMix& mix() const override;
    const std::optional<StudioMix>& aiCheckpoint() const override;
    void setAICheckpoint(std::optional<StudioMix> checkpoint) override;
    // Whether a sound has been opened in the editor in this run (the person's or the AI's). Until then the
    // open sound is the page's placeholder and the first tool call starts a new sound, however long after
    // the page was built it comes; afterwards every call works on the open sound, whichever page is in
    // front.
    bool composed() const override;
    double cue() const override;
    std::optional<double> timeUnitsRate() const override;
    bool isPlaying() const override;
    // A copy of the layer's loaded audio: the tools may hold it across a wait while the sound changes.
    std::shared_ptr<const StudioSource> source(const std::string& layerID) const override;
    void setSource(const std::string& layerID, std::shared_ptr<const StudioSource> source) override;
    StudioRenders layerRenders() const override;
    StudioProcessedCache processedLayers() const override;
    std::optional<std::filesystem::path> videoPreviewFile() const override;
    int aiFrameDetail() const override;

    void startNewSound() override;
    bool revertAIChanges() override;
    void showEditor() override;
    void setOnSoundOpened(std::function<void()> opened) override { onSoundOpened_ = std::move(opened); }
    // The page tells the host that a sound opened in the editor.
    void soundOpened();
    void appendLayer(StudioLayer layer) override;
    void commitMix(StudioMix mix) override;
    void refreshLanes() override;
    void refreshInspector(bool rebuild) override;
    void showNoteEditor() override;
    void scheduleLayerRenders(const std::string& layerID) override;
    void removeLayer(const std::string& layerID) override;
    void setTempo(bool commit, double bpm) override;
    void setMatchLoudness(std::optional<double> target) override;
    void togglePlayback() override;
    void setCue(double seconds) override;
    void startPlayback() override;
    std::optional<std::string> playbackFailure() const override;

    const std::vector<LibrarySnapshot::Item>& libraryItems() const override;
    std::string displayName(const LibrarySnapshot::Item& item) const override;
    std::optional<double> peakDuration(const std::string& soundID) const override;
    std::optional<FolderAccessScope> accessSourceRoot() override;
    Task<std::optional<StudioAIFoundSounds>> aiSearch(std::string query, int limit) override;

private:
    NativeStudioController& page_;
    StudioPageSession& session_;
    NativeLibraryModel& model_;
    std::function<void()> onSoundOpened_;
};

} // namespace zav
