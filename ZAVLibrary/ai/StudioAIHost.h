#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSource.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"
#include "studio/session/StudioMixDown.h"

#include <filesystem>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the AI tool executor needs of the Studio page: the open sound with the AI's checkpoint, the page
// operations the tools call, and the person's library as the tools see it. The Studio page implements
// it. Main thread only; every change goes through the page's undo history, and no tool changes the open
// sound other than through these operations.
namespace zav {

// What the library's search by meaning and sound found for the AI: the sounds in rank order, and
// whether some of them match closely.
struct StudioAIFoundSounds {
    std::vector<LibrarySnapshot::Item> sounds;
    bool closeMatch = false;
};

class StudioAIHost {
public:
    virtual ~StudioAIHost() = default;

    // ---- The open sound and the page's state

    // The open sound.
    virtual const StudioMix& mix() const = 0;

    // The sound as it was before the AI's first change to it; none until then.
    virtual const std::optional<StudioMix>& aiCheckpoint() const = 0;
    virtual void setAICheckpoint(std::optional<StudioMix> checkpoint) = 0;

    // Whether a sound has been opened in Studio's editor in this run, by the person or by the AI. Until
    // then the open sound is a placeholder nobody chose, and the first call starts a new sound instead.
    virtual bool composed() const = 0;

    // Where playback starts, in seconds: the default start of new layers.
    virtual double cue() const = 0;

    // The units reply texts show times in: the frame rate of frame units, none for seconds.
    virtual std::optional<double> timeUnitsRate() const = 0;

    // Whether the sound is playing.
    virtual bool isPlaying() const = 0;

    // The decoded audio of a layer made from a file, by layer id; none when it is not loaded. Copies of a
    // layer share it.
    virtual std::shared_ptr<const StudioSource> source(const std::string& layerID) const = 0;
    virtual void setSource(const std::string& layerID, std::shared_ptr<const StudioSource> source) = 0;

    // The latest raw render of each layer by layer id, and the mix-down's cache of processed layers.
    // Copies share the audio, so a background task can take them for the price of the maps.
    virtual StudioRenders layerRenders() const = 0;
    virtual StudioProcessedCache processedLayers() const = 0;

    // The video file the reference video preview shows; none when it shows none.
    virtual std::optional<std::filesystem::path> videoPreviewFile() const = 0;

    // The person's frame detail: the fewest video frames between two pictures for the AI (1, 4 or 10).
    virtual int aiFrameDetail() const = 0;

    // ---- Page operations

    // Opens a new empty "Untitled" sound (tempo 120, 2 bars, 30 s, no layers) in the editor and shows
    // the sources (`composed` true afterwards).
    virtual void startNewSound() = 0;

    // Puts the open sound back to the checkpoint as one undo step and deletes its AI frames; whether it
    // was put back (nothing is without a checkpoint of the open sound that differs from it).
    virtual bool revertAIChanges() = 0;

    // Brings Studio's editor forward on the open sound when the start page is in front; nothing when the
    // editor already shows.
    virtual void showEditor() {}
    // `opened` runs whenever a sound opens in the editor (none: nothing runs).
    virtual void setOnSoundOpened(std::function<void()> opened) { (void)opened; }

    // Appends the layer to the open sound as one undo step, gives it a colour, selects it, refreshes the
    // lanes and the inspector and renders it.
    virtual void appendLayer(StudioLayer layer) = 0;

    // Makes a changed copy of the open sound the open sound as one undo step (none when it equals the
    // sound already open).
    virtual void commitMix(StudioMix mix) = 0;

    // Bring the timeline, the inspector (`rebuild`: built anew), the note editor and one layer's audio up
    // to date after a commit. Renders are scheduled, never awaited.
    virtual void refreshLanes() = 0;
    virtual void refreshInspector(bool rebuild) = 0;
    virtual void showNoteEditor() = 0;
    virtual void scheduleLayerRenders(const std::string& layerID) = 0;

    // Removes the layer with that id as one undo step, clears what the page kept for it and tells the
    // person that Undo brings it back; nothing for an unknown id.
    virtual void removeLayer(const std::string& layerID) = 0;

    // The tempo becomes `bpm` rounded to a whole number; with `commit` as one undo step with the lanes
    // refreshed and the mix-down scheduled.
    virtual void setTempo(bool commit, double bpm) = 0;

    // The loudness target of the finished sound (none turns matching off) as one undo step; nothing
    // when the sound has no layers.
    virtual void setMatchLoudness(std::optional<double> target) = 0;

    // Plays from the cue, or stops.
    virtual void togglePlayback() = 0;
    // The cue within 0 … the sound's length (at most 600 s); the reference video follows.
    virtual void setCue(double seconds) = 0;
    // Plays the open sound from the cue.
    virtual void startPlayback() = 0;
    // Why the last start of playback played nothing ("No audio output device is available."); none when
    // it could play.
    virtual std::optional<std::string> playbackFailure() const { return std::nullopt; }

    // ---- The person's library

    // The library's sounds in their stored order.
    virtual const std::vector<LibrarySnapshot::Item>& libraryItems() const = 0;
    // The name the person gave the sound in the library, else its own name.
    virtual std::string displayName(const LibrarySnapshot::Item& item) const = 0;
    // The length in seconds of the sound's stored waveform; none when its peaks are not loaded.
    virtual std::optional<double> peakDuration(const std::string& soundID) const = 0;
    // The library's source folder with access started, ended when the scope ends; none when no folder
    // is chosen or access is refused.
    virtual std::optional<FolderAccessScope> accessSourceRoot() = 0;
    // The library's search by meaning and by how sounds sound, at most `limit` sounds; it waits for the
    // search to be ready when needed. None when the search cannot run (as while the program quits).
    virtual Task<std::optional<StudioAIFoundSounds>> aiSearch(std::string query, int limit) = 0;
};

} // namespace zav
