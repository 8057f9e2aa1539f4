#pragma once

#include "model/DeliveryServices.h"
#include "model/LibraryModelContext.h"
#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// A preview volume as it is stored: 0 … 1; below 0 and not-a-number give 0.
double clampedVolumeSetting(double value);

// A preview volume as the players take it: `clampedVolumeSetting` as a float.
float clampedPreviewVolume(double value);

class AudioPreviewEngine;
class LibraryModelTasks;
class PlayerServices;
class StreamPlayer;

// The model's preview transport: what is heard (a library sound through its Sound FX settings, region
// and channel, a file from outside the library, or a remote stream), the state the player dock and the
// waveform read, and the 0.05 s tick that ends, loops or parks playback. Positions given and read are in
// the sound's own time; a loaded render is mapped.
//
// Two players exist and at most one is in use: the preview engine's file player, and a stream player for
// remote URLs. Preparing a library sound runs in the play task (`LibraryModelTasks::preparePreview`),
// guarded by `generation`: every play, stop and region-editing suspension raises it, and a task of an
// older generation changes nothing.
//
// The tick runs only while something plays or is wanted: an idle tick cancels the timer, and only a new
// stream or wanting playback registers it again (with an immediate tick). While suspended it stays parked.
//
// Main thread only.
class PreviewTransport {
public:
    struct RegionEditing {
        std::string id;
        bool resumes = false;
        double position = 0;
    };
    // A rendered preview of an edit: the settings and region it was made with, and the file.
    using PreviewRender = NativePreparedCopy;

    static constexpr double kInterval = 0.05;           // seconds between ticks
    static constexpr double kPlayerEndThreshold = 0.02; // "at the end" for the file player and the tick
    static constexpr double kStreamEndThreshold = 0.05; // "at the end" for play/pause of a stream
    static constexpr double kIndexingHold = 4;          // seconds audio indexing waits for a preview
    static constexpr const char* kStreamFailure = "The preview could not be streamed.";

    PreviewTransport(LibraryModelContext& model, AudioPreviewEngine& audio, PlayerServices& player,
                     LibraryModelTasks& tasks);
    ~PreviewTransport();
    PreviewTransport(const PreviewTransport&) = delete;
    PreviewTransport& operator=(const PreviewTransport&) = delete;

    // ---- Operations (each ends by telling the transport's listeners unless said otherwise) ------------

    void playSound(const LibrarySnapshot::Item& item, bool useRegion, bool resume,
                   std::optional<double> start, std::optional<bool> autoplay);
    // When a library sound was last asked to play (none before the first).
    std::optional<MainQueue::Clock::time_point> playRequestedAt() const { return playRequestedAt_; }
    void togglePlayback();
    void stopPlayback();
    // The default output changed: the preview stops (`stopPlayback`, no sentence of its own); when the
    // change cut the sound off, the output's failure sentence is put in the status line, as it is when
    // `outputGone` (no default output is left) and something played or was about to.
    void stopForOutputChange(bool outputGone = false);
    void seek(double seconds);
    // Not a number counts as 0.
    void setVolume(float value);
    // Ignored while suspended. A file that cannot be loaded puts its sentence in the status line.
    void playExternalAudio(const std::filesystem::path& file, const std::string& title);
    // Ignored while suspended. Only "https" and "http" URLs play; any other gives the stream failure.
    void playStream(const std::string& url, const std::string& title);
    void suspendForRegionEditing();
    void resumeAfterRegionEditing();
    void setChannel(std::optional<int> channel) { channel_ = channel; }
    void setLoop(bool loop) { loop_ = loop; }
    // The selected region; one that is empty, reversed or not finite counts as none.
    void setRegion(std::optional<SoundRegion> region);
    // Called once, for good, when the external audio is replaced or stopped.
    void setExternalStop(std::function<void()> stop) { externalStop_ = std::move(stop); }

    // ---- Timer --------------------------------------------------------------------------------------

    // Makes the timer (start-up); parked at once while suspended.
    void makeTimer();
    // Cancels the timer for good (shut-down).
    void endTimer();
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }
    bool hasTimer() const { return timerMade_; }
    bool timerIsRunning() const { return timer_ && !timer_->isCancelled(); }
    void tick();

    // ---- The play task's steps -------------------------------------------------------------------------

    bool previewIsCurrent(std::int64_t generation) const { return generation == generation_; }
    void setPreviewProcessing(Job<void> render) { processingTask_ = std::move(render); }
    void finishPreview(const PreviewRequest& request, const PreparedPreview& prepared);
    void failPreview(const PreviewRequest& request, const std::string& message, bool stopEngine);
    void setPreviewSpan(double rawDuration, std::optional<SoundRegion> region);
    // start = min(max(lower, 0), D); end = min(max(upper, start), D) with D = `rawDuration`; none unless
    // start < end. A bound that is not a number leaves nothing.
    std::optional<SoundRegion> clampedRegion(SoundRegion region) const;
    void loadPlaybackWaveform(const std::filesystem::path& file, std::optional<std::string> soundID,
                              bool keepPeak);
    void cancelPlaybackWaveform(bool clearPeak);

    // ---- Readings -----------------------------------------------------------------------------------

    bool isPlaying() const;
    double playbackPosition() const;
    double playbackDuration() const;
    double sourcePosition() const;
    bool currentSoundIsReversed() const;
    std::optional<LibrarySnapshot::Item> currentItem() const;
    std::vector<LibrarySnapshot::Item> selectedItems() const;

    const std::optional<std::string>& playingID() const { return playingID_; }
    const std::optional<std::string>& externalTitle() const { return externalTitle_; }
    bool hasStream() const { return stream_ != nullptr; }
    bool wantsPlayback() const { return wantsPlayback_; }
    bool wasPlayingAtLastTick() const { return wasPlayingAtLastTick_; }
    std::int64_t generation() const { return generation_; }
    const std::optional<double>& pendingSourcePosition() const { return pendingSourcePosition_; }
    bool pendingSeekChanged() const { return pendingSeekChanged_; }
    bool loadedEffects() const { return loadedEffects_; }
    const NativeFXSettings& loadedFX() const { return loadedFX_; }
    const std::optional<SoundRegion>& loadedRegion() const { return loadedRegion_; }
    double rawDuration() const { return rawDuration_; }
    const std::optional<SoundRegion>& region() const { return region_; }
    const std::optional<RegionEditing>& regionEditing() const { return regionEditing_; }
    const std::optional<int>& channel() const { return channel_; }
    bool loop() const { return loop_; }
    float volume() const { return volume_; }
    const std::map<std::string, PreviewRender>& previewRenders() const { return previewRenders_; }
    // Forgets the rendered previews (the library changed).
    void clearPreviewRenders() { previewRenders_.clear(); }
    const std::optional<PeakSnapshot>& playbackPeak() const { return playbackPeak_; }
    bool waveformLoading() const { return waveformLoading_; }
    std::int64_t waveformGeneration() const { return waveformGeneration_; }
    const Job<void>& playTask() const { return playTask_; }

private:
    void setStream(std::unique_ptr<StreamPlayer> stream);
    void setWantsPlayback(bool wants);
    void wakeTimer();
    void parkTimer();
    void dropStream();
    void callExternalStop();
    void resetPlayer(); // stops the file player and lets the library folder go
    double regionLowerOrZero() const;
    static Task<void> startPlayTask(std::weak_ptr<LibraryModelContext> weakModel, LibraryModelTasks* tasks,
                                    PreviewRequest request);
    static Task<void> applyWaveform(std::weak_ptr<LibraryModelContext> weakModel, PreviewTransport* transport,
                                    std::filesystem::path file, std::int64_t generation,
                                    std::optional<std::string> soundID);

    LibraryModelContext& model_;
    AudioPreviewEngine& audio_;
    PlayerServices& player_;
    LibraryModelTasks& tasks_;

    std::unique_ptr<StreamPlayer> stream_;
    std::optional<std::string> playingID_;
    std::optional<MainQueue::Clock::time_point> playRequestedAt_;
    std::optional<std::string> externalTitle_;
    std::function<void()> externalStop_;
    bool showsOutputFailure_ = false; // the status line says the output went away
    bool wantsPlayback_ = false;
    bool wasPlayingAtLastTick_ = false;
    bool suspended_ = false;
    bool timerMade_ = false;
    bool timerEnded_ = false;
    std::optional<TimerHandle> timer_;
    std::int64_t generation_ = 0;
    Job<void> playTask_;
    Job<void> processingTask_;
    std::optional<double> pendingSourcePosition_;
    bool pendingSeekChanged_ = false;
    bool loadedEffects_ = false;
    NativeFXSettings loadedFX_;
    std::optional<SoundRegion> loadedRegion_;
    double rawDuration_ = 0;
    std::optional<SoundRegion> region_;
    std::optional<RegionEditing> regionEditing_;
    std::optional<int> channel_;
    bool loop_ = false;
    float volume_ = 0.8f;
    std::map<std::string, PreviewRender> previewRenders_;
    std::optional<PeakSnapshot> playbackPeak_;
    bool waveformLoading_ = false;
    Job<void> waveformTask_;
    std::int64_t waveformGeneration_ = 0;
};

} // namespace zav
