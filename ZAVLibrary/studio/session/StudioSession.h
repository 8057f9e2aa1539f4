#pragma once

#include "composition/engine/StudioSeparation.h"
#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKind.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioSound.h"
#include "composition/model/StudioSource.h"
#include "composition/store/StudioStoredTexts.h"
#include "delivery/SpotTarget.h"
#include "platform/Executor.h"
#include "platform/FrameClock.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioChoices.h"
#include "studio/session/StudioDocument.h"
#include "studio/session/StudioDrafts.h"
#include "studio/session/StudioHistory.h"
#include "studio/session/StudioLayerEditing.h"
#include "studio/session/StudioLayerValues.h"
#include "studio/session/StudioMacros.h"
#include "studio/session/StudioRenderWork.h"
#include "studio/session/StudioSoundShaping.h"
#include "studio/session/StudioTransport.h"
#include "studio/session/StudioVideoLane.h"
#include "studio/session/StudioVideoWork.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {

class AudioDevice;
class InstrumentSampleSource;
class NativeActivityCenter;
class StudioLibraryPort;
struct StudioCompositionAnswer;

// The Studio page's headless state: the open sound with its selection, history, renders and playback.
//
// The rule of Studio's code: the page controller of hundreds of fields is three things.
// - This session (no Qt), a facade that owns one component per concern, each holding the fields its
//   operations name: `StudioDocument` (the sound, selection, solo, cue, units, sources), `StudioHistory`,
//   `StudioRenderWork` (renders, caches, hits, generations), `StudioTransport` (players, recorder,
//   playback state) and `StudioChoices` (the stored view choices, typed). The session keeps the
//   operations' names and carries them out; components never call each other, only the session reads
//   one and writes another. A component that grows past ~800 lines becomes two.
// - View-model builders (`studio/session/viewmodels/`): plain functions from session state to what a
//   view draws.
// - Thin widgets (`studio/views/`, the page in `studio/controller/`) that apply view models and call
//   session operations. They never write the document. Where an operation has a view to refresh, the
//   session publishes a `StudioChange` instead; widget fields and layout caches belong to the page.
//
// Threads: main thread only, as every field. Background work is spawned on `Services::background` and
// hands its results back on the main queue; counters in `StudioRenderWork` drop stale ones.
//
// The seams (virtual, public) are the operations other parts of Studio carry out: rendering and remixing,
// the edit history's commit, the quick render of a dragged control, solo playback, note recording, haptic
// feedback and takes. Their bodies here are the least that keeps the session consistent; tests derive
// recording fakes from this class.
class StudioSession {
public:
    // What the session uses of the rest of the program. All references outlive the session.
    struct Services {
        MainQueue& mainQueue;
        Executor& background; // long work: renders, mixdowns, file reads
        AudioDevice& audio;   // the players' output and the microphone
        InstrumentSampleSource& instrumentSamples;
        StudioLibraryPort& library;        // the state dictionary
        NativeActivityCenter& activity;    // workspace notices
        std::filesystem::path aiFrameRoot; // the AI connection's frame folders, one per sound id
        // Gives freed memory back to the system after Studio hides; none: requestHeapTrim().
        std::function<void()> relieveMemory = {};
        // Low-priority work (versions rendered ahead); none: `background`.
        Executor* utility = nullptr;
        // Performs the desktop's generic haptic pattern now; none: the taps are silent.
        std::function<void()> hapticTap = {};
    };

    explicit StudioSession(Services services);
    virtual ~StudioSession();
    StudioSession(const StudioSession&) = delete;
    StudioSession& operator=(const StudioSession&) = delete;

    // ---- Components, read-only for views and view models

    const StudioDocument& document() const { return document_; }
    const StudioHistory& history() const { return history_; }
    const StudioRenderWork& renderWork() const { return renderWork_; }
    const StudioTransport& transport() const { return transport_; }
    const StudioDrafts& drafts() const { return drafts_; }
    const StudioLayerEditing& layerEditing() const { return layerEditing_; }
    const StudioSoundShaping& soundShaping() const { return soundShaping_; }
    StudioChoices& choices() { return choices_; }
    const StudioChoices& choices() const { return choices_; }
    const Services& services() const { return services_; }

    // The page subscribes for as long as `owner` lives.
    void observe(const std::shared_ptr<const void>& owner, StudioChangeObservers::Callback callback) {
        observers_.observe(owner, std::move(callback));
    }

    // ---- The open sound and its change pipeline

    const StudioMix& mix() const { return document_.mix; }
    std::optional<StudioLayer> selectedLayer() const { return document_.selectedLayer(); }
    double playLength() const { return document_.playLength(); }
    // The player's position while it plays, else the cue.
    double playheadTime() const;

    // Makes `mix` the open sound without an undo step and without refreshing a view. A sound with another
    // id drops the replaced sound's AI frame folder.
    void replaceMix(StudioMix mix);
    // Puts `sound` into the selected layer: live (`commit` false: no undo step, a quick preview of short
    // sounds) or as one committed step that renders the layer again and plays when ready. `fromCanvas`
    // keeps the canvas from being handed back the sound it made. Nothing without a selected layer.
    void updateSelectedLayer(const StudioSound& sound, bool commit, bool fromCanvas);
    // The time display, ruler, overlay and note editor follow the playhead, hover time and play length.
    void syncPlayheadDisplay();
    // The time under the pointer on the timeline (none when it leaves).
    void setHoverTime(std::optional<double> seconds);
    // Frames at `rate` per second, or seconds; the stored choice is the page's to write.
    void setTimeUnits(std::optional<double> rate);

    // The faint wave of another layer behind the selected one on the canvas: its whole processed mono
    // (from the last remix, else processed now and kept in the cache), its offset and its palette index.
    // None for the selected layer, a muted one or one without a render.
    struct OtherLayerWave {
        StudioMono samples;
        double offset = 0;
        std::optional<std::int64_t> colour;
    };
    std::optional<OtherLayerWave> otherLayerWave(std::size_t index, const StudioLayer& layer);

    // ---- The edit history

    // Opens `mix` with a fresh history: the outgoing sound is stored as a draft, every render, remix and
    // per-layer state of it is dropped, the first layer is selected and every layer renders anew (playing
    // afterwards only when a play request waits). `freshName` names a new sound with the next free
    // untitled name; `sources` holds the loaded audio of its recorded and imported layers.
    void openMix(StudioMix mix, bool freshName, StudioSources sources = {});
    // One step back or forward; nothing when there is none. The live state goes on the other stack.
    void undo() { stepHistory(true); }
    void redo() { stepHistory(false); }
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // The name field's text, trimmed, as the sound's name (a one-layer sound's layer takes it too);
    // blank text keeps the name. One undo step.
    void rename(const std::string& text);
    // Plays from the cue, or stops.
    void togglePlayback();
    // Switches looping; a running playback restarts so that it takes effect.
    void toggleLoop();

    // ---- Markers

    // Stores the marker's name (blanks and tabs trimmed at both ends, at most 60 characters) and note
    // (blanks, tabs and line breaks trimmed, at most 500 characters) under the key of `time`, keeping the
    // stored marker's kind (else `person`), as one undo step. Empty texts are stored as they are.
    void setMarkerNameAndNote(const std::string& name, const std::string& note, double time);
    // Moves the cue to the marker's time and plays from there.
    void playFromMarker(double time);
    // Removes the marker at `time` (every marker within 0.5 ms) with its note, as one undo step; the lanes
    // redraw and take the markers from the open sound.
    void deleteMarker(double time);

    // ---- Hit times

    // The layer's hit on the timeline, measured on its processed hit-neutral copy (made from `render`
    // and kept in the processed cache when the cache has none); none for a silent layer.
    std::optional<double> layerHitTime(const StudioLayer& layer, const StudioRenderer::Output& render);
    // The same from the processed cache alone; none without a valid entry.
    std::optional<double> cachedLayerHitTime(const StudioLayer& layer) const;
    // Moves the selected layer live so that its sound's first peak stays put when the sound's length
    // becomes `newLength` seconds.
    void keepPeakInPlace(double newLength);

    // ---- The finished mix

    // `finishedMix` made in a background task on `Services::background`: the same sound for the same
    // state. Start it on the main queue.
    Task<StudioAudio> awaitFinishedMix();

    // ---- Selection and playback

    void selectLayer(const std::string& layerID);
    std::vector<std::string> layersToActOn(const std::string& layerID) const {
        return document_.layersToActOn(layerID);
    }
    // Plays the open sound from the cue: the soloed layer or the mixdown, with the clock running over the
    // whole play length. Leaves compare mode. Without an output device nothing starts and a notice says
    // the device's sentence (the player's `failure`).
    void startPlayback();
    // The stopped state; it does not stop the player itself, except to end a note recording.
    void stopPlayback();
    // Selects the layer, puts the cue at its offset and plays. Nothing for an unknown id.
    void playFromLayer(const std::string& layerID);
    // The cue within 0 … the play length; playing without a loop starts again from it.
    void setCue(double seconds);
    void setLooping(bool looping) { transport_.looping = looping; }
    // One frame of the playhead ticker: at the end of the play length (when the player plays the whole
    // sound) a loop starts again from 0, else playback stops; otherwise the display follows the playhead.
    // Nothing while the player has no position.
    virtual void playheadTick();
    // Runs the playhead ticker on `clock` from now on (the page's display-rate ticker); a running ticker
    // moves over to it. By default the session ticks on the main queue at `kTickerRate`.
    void setFrameClock(std::unique_ptr<FrameClock> clock);
    // The selected layer's playhead on the canvas, as a fraction of its sound: none while nothing plays,
    // without a selected layer, for a step pattern, or while the playhead lies outside the layer.
    std::optional<double> canvasPlayhead() const;

    // ---- Compare with the sound as opened ("b")

    // Plays the sound as it was opened instead of the current one, or returns to the current one. Nothing
    // without an opened version or layers. The opened version is rendered in the background; a rendering
    // that ends after compare mode was left plays nothing.
    void toggleCompare();
    bool comparing() const { return history_.comparing; }

    // ---- Takes and versions of the selected layer (a layer made from a catalogue kind)

    // The next version (made when there is none after the one in use) or the previous one, its hit kept
    // where the replaced version's was; the cue goes 0.5 s before that hit and the version plays once
    // mixed. Beeps on a layer that cannot be made anew and back at the first version.
    void stepTake(bool forward);
    // A fresh version of the kind with new timing, in place of the selected layer's sound.
    void newRandomVersion();
    // The picked variation, under the selected layer's name, in place of its sound.
    void pickVariation(StudioSound sound);
    // Whether the layer's sound can be made anew: a known catalogue kind, not a recording, an instrument
    // or a file.
    static bool canMakeVersions(const StudioLayer& layer);

    // ---- Timeline commands at the playhead

    // A marker at the playhead (on whole frames with frame units) unless one lies within 1 ms. One step.
    void addMarkerAtPlayhead();
    // The cue to the next (or previous) video cut, video hit or marker; beeps when there is none.
    void jumpToMoment(bool forward);
    // The selected layer's clip start (or end) at the playhead; beeps when the playhead lies more than a
    // sound's length outside the clip. One step, then a remix that plays.
    void setClipAtPlayhead(bool start);
    // The whole sound's hit: the last mix's while nothing renders, else found in a mix made now.
    std::optional<double> currentMixHit();
    // Moves every layer so that the whole sound's hit lands at `seconds`; a layer that would start before
    // 0 s is clipped instead. One step and a remix; a move within 0.5 ms only refreshes the hit field.
    void moveHit(double seconds);
    // The hit field follows the mixed sound (publishes `hitField`).
    void refreshHitField();

    // ---- Drafts and recovery
    //
    // Every sound worked on is kept as a draft (its JSON text in the state dictionary, newest first, at
    // most 120 written); a removed sound, or one closed without saving, waits 15 days in recovery (at most
    // 60). Entries that do not read are never shown and are kept, as text, after the ones written. After a
    // change of the lists the session publishes `home` (see `refreshHome`).

    using Recovered = StudioRecovered;

    // The drafts list decoded: from the cache while the stored list is unchanged, else decoded anew.
    const StudioDraftCache& readDraftStore();
    // The stored sounds in stored order; the older recent list when there are no drafts.
    std::vector<StudioMix> loadDrafts();
    // Replaces the drafts list with the first 120 of `mixes` and the unreadable entries after them.
    void writeDrafts(const std::vector<StudioMix>& mixes);
    // The recovery list, latest first; expired entries are dropped and the stored list rewritten.
    std::vector<Recovered> loadRecovery();
    // Replaces the recovery list with the first 60 entries and the unreadable ones after them.
    void writeRecovery(const std::vector<Recovered>& entries);
    // The texts under `key` that do not read as recovery entries, in stored order.
    std::vector<std::string> unreadableEntries(std::string_view key) const;
    // Moves a sound from the drafts to the front of recovery; the open sound becomes a blank "Untitled".
    void closeSoundToRecovery(const StudioMix& mix);
    // Moves a recovery entry back to the front of the drafts, and opens it when `open`.
    void restoreFromRecovery(const std::string& mixID, bool open);
    // Drops a recovery entry for good.
    void deleteFromRecovery(const std::string& mixID);
    // Opens a stored sound: its recordings are read in the background; layers whose recording is gone
    // are left out with a notice, and with none left nothing opens. Start it on the main queue.
    Job<void> openDraft(StudioMix mix);
    // The session's half of returning to the start page: stores the sound, stops playback, the ticker and
    // looping, closes the variations and publishes `startPage`; the page fades.
    void showStartPage();
    // The start page is rebuilt: runs the one-time renaming, then publishes `home`.
    void refreshHome();
    // Gives template-named stored sounds untitled names, once per state file.
    void renameTemplateNamedDrafts();

    // ---- Actions on stored sounds (the rows of Home and Your sounds)
    //
    // Each finds the first stored sound with the id and does nothing (false, none) when there is none.
    // After a change the open sound, when it is that sound, takes its name and status, and `home` is
    // published.

    // Opens the stored sound; false without one.
    bool openDraftWithID(const std::string& id);
    // Renames it to `answer` without spaces and tabs at either end; nothing for an empty name.
    bool renameDraft(const std::string& id, std::string_view answer);
    // A copy right below it: new ids for it and its layers, " copy" after the name, in progress, not in the
    // library, modified now. Gives the copy's id.
    std::optional<std::string> duplicateDraft(const std::string& id);
    // Complete becomes in progress and the other way round; its place and date stay.
    bool toggleDraftComplete(const std::string& id);
    // The stored sound with the id, if any.
    std::optional<StudioMix> storedDraft(const std::string& id);
    // The stored sounds in stored order, shared with the drafts cache (nothing is copied).
    std::vector<std::shared_ptr<const StudioMix>> storedDrafts() { return draftMixes(); }
    // The moment as the main queue's clock has it: what the lists measure ages against.
    StudioDate currentDate() const { return now(); }

    // ---- Clean-ups

    // Drops the per-layer state (render tasks, takes, hits, drag state, macro positions) of the layers
    // in `ids`, or of every layer with none. Renders and the mix stay.
    void pruneLayerState(const std::optional<std::set<std::string>>& ids);
    // Deletes the copies in "Studio Videos" that no stored, recovered or open sound uses. Nothing when a
    // stored sound does not read or the folder cannot be listed.
    void removeUnusedVideoCopies();
    // `removeUnusedVideoCopies` on Studio's first appearance only.
    void removeUnusedVideoCopiesOnce();
    // Gives freed memory back to the system 0.8 s from now (after Studio hides).
    void scheduleMemoryRelief();

    // ---- New sounds from the start page

    // A new empty sound under the next free untitled name, with no loaded sources.
    void newBlankSound();
    // A sound the person picked for a new sound or a layer: its first 30 s as mono, its name and its file.
    struct PickedSource {
        StudioSource source;
        std::string name;
        std::filesystem::path file;
    };
    // The library's sound picker ("Choose a sound", or "Choose an AI voice" with "Voice Designer" typed),
    // the chosen file read while the folder's access lasts. None when cancelled or without access; a file
    // that cannot be read (or leaves the folder) also posts the "couldn't be opened" notice.
    std::optional<PickedSource> chooseNewSoundSource(bool aiVoice);
    // A new sound whose one layer holds a picked library sound or AI voice (at most 30 s), under the next
    // free untitled name. Answers whether a sound opened; a cancelled picker changes nothing.
    bool newSoundFromSource(bool aiVoice);
    // "Clean up a recording": the selected layer's first Remove noise effect switches its bypass, or a new
    // one goes first in its chain; one undo step. Nothing while the editor is hidden or nothing is selected.
    void toggleRemoveNoiseOnSelectedLayer(bool editorShown);
    // Taps the haptic pattern in time with `placements` (sound, start seconds from now) on the main
    // queue's clock; taps of earlier calls become stale. An empty list does nothing.
    void scheduleHapticTaps(const std::vector<std::pair<StudioSound, double>>& placements);
    // A tile's preview button: plays the kind's sound once on the preview player (rendered in the
    // background), or stops it when that kind previews already; a press on another tile replaces its
    // preview at once. Haptic kinds tap along. Publishes `tilePreview`.
    void toggleKindPreview(const StudioKind& kind);
    // Ends a running tile preview (player, mark and pending taps); nothing when none plays.
    void stopKindPreview();

    // ---- Adding, removing and arranging layers, and the microphone
    //
    // Layers are named by id; an id no layer has changes nothing. Every way of adding keeps the cap of
    // kStudioMaxLayers layers and each gesture is one undo step.

    void setLayerHost(std::shared_ptr<StudioLayerHost> host) { layerEditing_.host = std::move(host); }
    // Whether this build may record (tests switch it off).
    void setMicrophoneDeclared(bool declared) { layerEditing_.microphoneDeclared = declared; }

    // Appends `layer` as the last layer in the first free colour, selected, as one undo step, and renders
    // it (playing afterwards when playback runs or waits). Nothing at the cap.
    void appendLayer(StudioLayer layer);
    // The same for several layers in order, as far as the cap leaves room: one undo step, the last one
    // selected, every one rendering and the sound playing once the last is done.
    void appendLayers(std::vector<StudioLayer> layers);
    // A catalogue kind as a new layer at level 0.7; nothing for an id that names no kind.
    void addKindLayer(const std::string& kindID);
    // A library sound (or an AI voice) the person picks, its first 30 s, at level 0.85.
    void addLibraryLayer() { addPickedLibraryLayer(false); }
    void addVoiceLayer() { addPickedLibraryLayer(true); }
    // Starts or stops a microphone take into the open sound.
    void addRecordingLayer() { toggleRecording(true); }
    // Files dropped or chosen, placed at `time`: the first movie becomes the reference video (each further
    // one in turn), every other file is decoded in the background and added as a layer, up to the cap.
    // Start it on the main queue; it ends when the layers are added.
    Job<void> addFiles(std::vector<std::filesystem::path> files, double time);

    void removeLayer(const std::string& layerID);
    // Two or more at once keep the selection's number within the layers; one is `removeLayer`.
    void removeLayers(const std::vector<std::string>& layerIDs);
    // The answer to "remove these layers?": only the first button acts, and only on the sound asked about.
    void confirmRemoveLayers(int response, const std::string& mixID, const std::vector<std::string>& layerIDs);
    // Each copy right after its layer, named with " copy", playing at once with the layer's render.
    void duplicateLayers(const std::vector<std::string>& layerIDs);
    void renameLayer(const std::string& layerID);
    void toggleMute(const std::string& layerID);
    // Solo is heard at once while playing; it is no edit of the sound.
    void toggleSolo(const std::string& layerID);
    // Shift (`range`) selects from the main selection to this layer; Ctrl toggles this layer.
    void extendLayerSelection(const std::string& layerID, bool range);
    void toggleLayerDetails(const std::string& layerID);
    // A lane drag reports live (`commit` false) and once on release; the release is the undo step.
    void setLayerSpan(bool commit, const std::string& layerID, double clipIn, double clipOut, double offset);
    void setLayerOffset(const std::string& layerID, bool commit, double offset);
    void setLayerPattern(const std::string& layerID, std::optional<std::vector<bool>> pattern);
    // Folds or opens an inspector section and stores the folded titles; answers whether it is now folded.
    bool toggleInspectorSection(const std::string& title);
    // The folded inspector sections, read from the stored choice the first time.
    const std::set<std::string>& foldedSections();

    // Starts a take (into the open sound or as a new sound) when none runs, else ends the running one.
    void toggleRecording(bool intoMix);
    // The microphone's answer, asked for under `session`; a stale answer starts nothing.
    void microphoneAccessResolved(bool granted, std::int64_t session);
    // The recording clock: the shown time, and the end of the take at 30 s.
    void recordingClockTick();
    // Stops the microphone and drops a take in progress; the Record pills go back to idle.
    void discardTake();

    // ---- Shaping the selected layer's sound (the inspector's sound section)
    //
    // Each change goes to the selected layer through `updateSelectedLayer` (`commit` false previews live,
    // true is one undo step and a new render); with nothing selected nothing changes.

    // One amount of the sound, the slider's position written as it is (kept within 0…1).
    void setSoundValue(double StudioSound::*amount, double position, bool commit);
    // The amount as the selected sound's kind was designed (the default sound's without a known kind).
    double resetSoundValue(double StudioSound::*amount) const;
    // Moves the whole pitch curve so that its first key sits at the voice slider's position (±12
    // semitones); nothing for a sound without pitch keys.
    void setVoicePitch(double position, bool commit);
    // Where the selected recording starts; nothing until its samples are loaded.
    void setTrimStart(double position, bool commit);
    // The longest length the selected layer allows: its loaded recording after the trim start, at most
    // 30 s; 30 s for every other layer and without a selection.
    double longestSoundLength() const;
    // The Length slider's change: the position on the logarithmic scale, rounded as the units store it.
    void setSoundLengthPosition(double position, bool commit);
    // The length in seconds, the layer moved so that its loudest point stays put, with the hit
    // bookkeeping that lets the renders put the layer's and the sound's hit back where the gesture began.
    void setSoundLength(bool commit, double seconds);
    // The Length slider's double-click position: the kind's designed length; none for a kind the
    // catalogue does not hold.
    std::optional<double> soundLengthReset() const;
    // The Texture segment's character (one step); nothing for a segment beyond the four.
    void setTexture(std::size_t segment);
    void setLook(StudioSound::Look look);
    void toggleReverse();
    // A 16-step pattern (a hit on every beat) for the selected layer, placed at 0 s, or none again; one
    // step and a remix that plays. Answers whether a pattern was added.
    bool toggleBeat();
    // The mix's tempo (60 … 180 beats per minute) and bars (1 … 4): live while dragged, one step and a
    // remix that plays once committed.
    void setTempo(double position, bool commit);
    void setBars(double position, bool commit);
    void setTempoBPM(double bpm, bool commit);
    // Six close relatives of the selected sound (the default sound without one) from a new seed.
    void refreshVariationSet();
    // Shows the strip with a fresh set, or hides it. Answers whether it shows.
    bool toggleVariationStrip();
    // Hides the strip and tells the views.
    void closeVariationStrip();
    // Opens or closes the "More" fold and stores the choice. Answers whether it is open.
    bool toggleMoreSliders();
    void setVariationSeeds(std::function<std::uint64_t()> seeds) { soundShaping_.seeds = std::move(seeds); }
    // The sound as designed for the selected layer's kind (the default sound without a selected layer).
    StudioSound designedSound() const;
    // A macro slider at `position`: the selected layer's target amounts move around the designed sound and
    // the position is remembered with the sound it made; live while dragged, one step on release.
    void macroChanged(bool commit, StudioMacro macro, double position);
    // ---- Instrument layers and their notes

    // Switches the selected instrument layer to `instrumentID` (one undo step; the same instrument only
    // auditions and reopens its panel; a layer with notes changing between melodic and kit stays and a
    // new layer is added), or adds an instrument layer at the cue. Nothing for an unknown instrument.
    void addInstrumentLayer(const std::string& instrumentID);
    // The note editor's notes into the selected layer: live (`final` false: the layer only grows, no undo
    // step) or as one undo step that fits the layer's length to its notes and renders it again.
    void commitNotes(std::vector<StudioNote> notes, bool final);
    // The recording reached the note limit: it stops, with a notice.
    void noteLimitReached();
    // Closes the notes panel of the selected layer until an instrument is chosen for it again.
    void closeNoteEditor();
    const std::set<std::string>& closedNoteEditors() const { return closedNoteEditors_; }
    // Sounds (`on`) or releases a pitch on the live instrument, at velocity 96.
    void auditionNote(std::int64_t pitch, bool on);
    // Plays a few notes of an instrument, and readies an instrument for the keys.
    void previewInstrument(const std::string& instrumentID);
    void loadInstrument(const std::string& instrumentID);
    // ---- The timeline: markers, selection, span, sources and units

    // Moves the marker at `from` towards `to`: on whole frames with frame units, stepped off other markers
    // back towards `from` (at most 1,000 steps; a marker that finds no free place stays where it was).
    // Live while dragging, one undo step when `ended`. Answers the marker nearest the new time (the time
    // itself without markers); none for a time that is not a number.
    std::optional<double> moveMarker(double from, double to, bool ended);
    // The markers as given, sorted, as one undo step; the views that show markers follow.
    void setMarkers(std::vector<double> markers);
    void addMarkerAt(double time);
    // Every marker equal to `time` goes.
    void removeMarkerAt(double time);
    // Shows the whole sound instead of a layer; answers whether it did (layers and a selection needed).
    bool selectNoLayer();
    // Keeps the selected layer (or selects the first) and selects every other layer with it.
    void selectAllLayers();
    // The visible part of the timeline, as fractions of its length (the callers keep 0 ≤ start ≤ end ≤ 1).
    void setTimelineSpan(double start, double end);
    // Opens or closes the sources column and remembers it.
    void setSourcesShown(bool shown);
    // Switches the time units and remembers them (0 for seconds, else the rate).
    void chooseTimeUnits(std::optional<double> rate);
    // Drops open detail rows of layers no longer in the sound.
    void pruneOpenDetails();
    // The AI panel's stored style, as the panel names it; none when absent or not a text.
    std::optional<std::string> readAIStyle() const;
    void storeAIStyle(const std::string& style);
    // ---- Layer values, detail rows and copied keys
    //
    // Layers are named by id and looked up again on every call; an id no layer has changes nothing. A live
    // change (`commit` false) replaces the sound without an undo step; the committed one ends the gesture
    // as one step and remixes, playing on.

    // The one road for changing one layer: `change` edits a copy of the first layer with that id; its lane
    // takes the changed layer, then the inspector (the selected layer) or only the detail rows refresh.
    void editLayer(const std::string& layerID, bool commit, const std::function<void(StudioLayer&)>& change);
    // The Volume slider: a level key at the cue while the layer has level keys, else its level.
    void setLayerLevel(const std::string& layerID, bool commit, double position);
    // The Left ↔ Right, Fade and Lower under sliders of the selected layer; nothing without one.
    void setSelectedLayerValue(StudioDetailKind kind, bool commit, double position);
    // A detail row's slider: the row's value (a key at the cue on a keyed level or pan row).
    void setDetailValue(const std::string& layerID, const StudioDetailTarget& target, bool commit, double position);
    // A level or pan row's keys: a list, or none for a constant value. A list past the key ceiling beeps.
    void setDetailKeys(const std::string& layerID, StudioDetailKind kind, std::optional<std::vector<StudioKey>> keys,
                       bool commit);
    // The open detail rows read the sound again.
    void refreshDetailRows() { publish({StudioChange::Kind::detailRows}); }

    void setKeysPasteboard(std::shared_ptr<StudioPasteboard> pasteboard) {
        layerEditing_.pasteboard = std::move(pasteboard);
    }
    // Copies the selected sound's pitch and loudness keys (a default sound's with nothing selected) and
    // posts a notice naming it; nothing on the start page or in a sound without layers.
    void copyKeys();
    // Puts the copied keys in place of the selected layer's sound's curves, as one step. Beeps on the start
    // page, in a sound without layers and when the clipboard holds no keys that read.
    void pasteKeys();

    // ---- Canvas edits of the selected layer, markers and the timeline menu's actions
    //
    // Positions inside a sound are fractions 0…1 of its length, times on the timeline seconds. Edits of
    // the selected layer do nothing without one and find it again by its id before writing.

    // The selected layer's clip, held within 0…1 with the start below the end: live (no undo step), or
    // one step with the lanes and a remix.
    void setClip(bool commit, double in, double out);
    // Keeps [start, end] of the selected sound as its clip, with the cuts that overlap it. One step.
    void keepSelection(double start, double end);
    // Cuts [start, end] out of the selected sound; beeps when 1 % of it or less would still play. One step.
    void deleteSelection(double start, double end);
    // Takes [start, end] out of the selected layer, which becomes the part before it and a new layer
    // (named with " 2") for the part after, playing where it played before. At the layer cap a notice.
    void splitSelection(double start, double end);
    // The sound's loudness target in LUFS, or none; one step and a remix that plays. Nothing without layers.
    void setLoudnessTarget(std::optional<double> lufs);
    // The playhead to `time`, then the selected layer's clip start (or end) at the playhead.
    void setClipAtTime(double time, bool start);
    // A copy of the selected layer for each time, its hit on that time: copies of recordings, instruments,
    // files and unknown kinds play the same audio at once; catalogue sounds get a fresh variation each.
    // Times at the layer's own hit or before its lead are skipped; beeps when nothing can be placed.
    void putLayerOnTimes(const std::vector<double>& times);
    void putLayerOnMarker(double time) { putLayerOnTimes({time}); }
    void putLayerOnEveryMarker() { putLayerOnTimes(std::vector<double>(document_.mix.markers)); }
    // The playhead to `time`, then the page shows the Add menu there (publishes `addLayerMenu`).
    void addLayerAt(double time);
    void zoomTimelineToFit() { setTimelineSpan(0, 1); }
    // The first layer of the open sound with that id.
    std::optional<StudioLayer> layerWithID(const std::string& layerID) const;
    // The composition settings sheet's answer: only "Done" on the sound it was opened for applies; the
    // duration first (an invalid one refuses everything with a notice), then name, time units, loudness,
    // tempo and beat length, each change its own undo step.
    void applyCompositionSettings(const StudioCompositionAnswer& answer);
    static constexpr const char* kCompositionDurationRefusal =
        "Choose a duration up to 600 seconds that fits every layer and marker.";
    // ---- Effects, clean-up and the layer menu
    //
    // Layers and effects are named by id and looked up again on every call; an id that is gone changes
    // nothing. Values that are not numbers, a path past kStudioMaxPathPoints points and a chain at
    // kStudioMaxEffectsPerLayer effects are refused with a beep, so the stored sound always reads back.

    // Appends a new effect of `kind` to the layer as one step and rebuilds the lanes.
    void addEffect(StudioEffect::Kind kind, const std::string& layerID);
    // The on/off pill and the remove button of an effect column: one step each.
    void toggleLayerEffect(const std::string& layerID, const std::string& effectID);
    void removeLayerEffect(const std::string& layerID, const std::string& effectID);
    // A parameter slider of an effect column: live while dragged, one step at the gesture's end.
    void setLayerEffectParameter(const std::string& layerID, const std::string& effectID, const std::string& key,
                                 double position, bool commit);
    // A filter or bounce pad's values: live while dragged, one step at the gesture's end.
    void setLayerEffectValues(const std::string& layerID, const std::string& effectID,
                              const std::map<std::string, double>& values, bool commit);
    // A drawn stroke or a ready-made path: one step.
    void setLayerEffectPath(const std::string& layerID, const std::string& effectID,
                            const std::vector<StudioEffect::Point>& path);
    // The Isolate voice and Isolate sounds pills on the selected layer: the kind's first effect switches
    // its bypass, or a new one of the kind takes the place of every isolation effect at the chain's start.
    // Then the isolation status follows. Nothing without a selected layer.
    void toggleIsolation(StudioEffect::Kind kind);
    // The Remove noise pill on the selected layer: its first Remove noise effect switches its bypass, or
    // one is appended. Nothing without a selected layer.
    void toggleRemoveNoise();
    // The layer menu's commands on its target layers, each one step (the move with its own rules).
    void setLayerColour(const std::vector<std::string>& targets, std::int64_t colour);
    void addEffectToLayers(const std::vector<std::string>& targets, StudioEffect::Kind kind);
    // Every isolation effect goes; one of `kind` leads the chain of a target that held none of that kind.
    void switchIsolationOn(const std::vector<std::string>& targets, StudioEffect::Kind kind);
    // Dips the targets under `layerID`, or (none) under nothing.
    void setDipUnder(const std::vector<std::string>& targets, std::optional<std::string> layerID);
    void setLayersMuted(const std::vector<std::string>& targets, bool unmute);
    // Swaps the layer with its neighbour (`step` −1 up, +1 down); the selection stays on its layer. No remix.
    void moveLayer(const std::string& layerID, int step);
    bool isLayerMuted(const std::string& layerID) const;
    // Whether voices can be separated: a separator was given, or the shipped one can.
    bool separationAvailable() const;
    // The separation the isolation runs use (tests put stand-ins in); none: the shipped separator.
    using Separate = std::function<StudioRenderer::Output(const StudioRenderer::Output&, const std::function<void(double)>&)>;
    void setSeparator(Separate separate) { separate_ = std::move(separate); }

    // ---- Seams

    // Makes `mix` the open sound as one undo step.
    virtual void commitMix(StudioMix mix);
    // Renders the layer again in the background and then remixes; `playWhenReady` sets `pendingPlay`.
    virtual void scheduleLayerRenders(const std::string& layerID, bool playWhenReady);
    // Mixes the current renders down in the background; `play` restarts running or requested playback
    // in the new mix.
    virtual void scheduleRemix(bool play);
    // Renders and plays the selected layer at once while a control is dragged (sets `scrubTask`).
    virtual void startQuickRender();
    // The finished mix of the open sound for saving, exporting and sending, at once: the current mixed
    // sound when nothing is pending, else mixed now (layers without a render are rendered), matched to
    // its loudness target and limited to −1 dBFS.
    virtual StudioAudio finishedMix();
    // The soloed layer alone, placed and levelled; none when nothing is soloed or it has no render.
    virtual StudioAudio soloMixdown();
    // Starts or ends the note editor's recording of notes.
    virtual void setNoteRecording(bool recording);
    // Folds the note editor's recorded take into its notes.
    virtual void commitNoteTake();
    // Timed feedback of the haptic layers, (sound, offset) each, in time with playback.
    virtual void scheduleHaptics(const std::vector<std::pair<StudioSound, double>>& layers);
    // Renders ahead another version of the selected layer's sound.
    virtual void prepareNextTake();
    // The frame ticker that calls `playheadTick`, and the reference video that follows it. Stopping
    // also publishes `playheadStopped` (pause the video, hide the playhead), with or without a ticker.
    virtual void startPlayheadTicker();
    virtual void stopPlayheadTicker();
    // Stores the open sound at the front of the drafts, newly dated, unless it is empty, a lone untouched
    // default layer, or unchanged in content and saved path. Cancels a pending autosave.
    virtual void storeDraft();
    // Stores the draft 0.5 s after the last commit (a burst of edits stores once).
    virtual void scheduleAutosave();
    // "Untitled n" for the smallest n ≥ 1 that no stored sound and not the open sound uses.
    virtual std::optional<std::string> nextUntitledName();
    // Unless an isolation is shown, takes the separation cache's wanted inputs and starts isolating their
    // voices, shown as the activity "studio-isolate".
    virtual void refreshIsolationStatus();
    // Separates the taken inputs one after another, stores each voice, ends the activity and remixes.
    virtual void runIsolationJobs(std::map<StudioSeparation::Key, StudioRenderer::Output> jobs);
    // Places the mixed sound on an After Effects comp; the message to post (none posts nothing).
    virtual std::string placeOnComp(const SpotComp& comp);
    // Keeps `comp` for the next sound opened, which is fitted to it once mixed with a hit (replacing a
    // comp that waits already).
    void waitForNextSound(SpotComp comp);
    // Makes the movie the sound's reference video (with its own checks and messages).
    virtual void importReferenceVideo(const std::filesystem::path& movie);

    // ---- The reference video
    //
    // Cut markers (markers whose note is of kind `cut`) follow the video: they move with it when only its
    // start moves, and go when it is replaced by another file or removed.

    // Attaches, replaces or (none) removes the reference video as one undo step. The sound grows to the
    // video's end, up to 600 s (with a notice beyond); it never shrinks here.
    void setReferenceVideo(std::optional<StudioVideo> video);
    // Moves the video's start to `seconds` on the timeline's frames (the video's own without frame units),
    // not before 0. Nothing without a video.
    void setVideoOffset(double seconds);
    // Offers to make a 1080p copy of a movie too large to show, then makes it as an activity that can
    // be stopped and imports the copy when it is done.
    void offerVideoCopy(const std::filesystem::path& movie, int width, int height);
    // The reading and copying the video work runs on (tests put stand-ins in).
    void setVideoWork(StudioVideoWork work) { videoWork_ = std::move(work); }

    // ---- The reference video in the editor
    //
    // After every lane rebuild the editor follows the sound's video: the lane, the preview (loaded once per
    // file), the missing flag, a renewed bookmark, the cue, and the analysis of a video not yet analysed.

    const StudioVideoLane& videoLane() const { return videoLane_; }
    // The preview the video is loaded into; by default one that resolves the file and shows nothing.
    void setVideoPreview(std::shared_ptr<StudioVideoPreviewPort> preview);
    // Brings the lane and preview in line with the open sound's video and publishes `videoLane`.
    void refreshVideoLane();
    // Hide Video / Show Video: the pane shows when not hidden and the preview found the file.
    void toggleVideoPreview();
    // A placement was chosen: stored, and a hidden video shows again.
    void chooseVideoPlace(StudioChoices::VideoPlace place);
    // Markers named "Cut" at the analysed video's cuts that have no marker within a frame; once per sound.
    void addCutMarkers();
    // Reads the video's cuts and hits in the background under the activity `activityID` and, when the
    // same sound and file are still open, writes them into the sound without an undo step.
    virtual void runVideoAnalysis(StudioVideo video, std::string mixID, std::string activityID);
    // Mute Video Sound / Hear Video Sound: flips the preview's muted flag (not stored).
    void toggleVideoSound();
    // A click on the lane: a hidden preview shows again (when it has a file); otherwise nothing.
    void clickVideoLane();
    // The lane's 40 thumbnails of the video at `file`, read at utility priority; set only while the
    // sound `mixID` is open with its lane.
    void loadVideoFilmStrip(std::filesystem::path file, std::string mixID, double duration);
    // The analyses finished while the editor lives, by the video's path.
    const std::map<std::string, StudioVideoLane::Moments>& videoAnalyses() const { return videoLane_.analyses; }

    // ---- The AI's checkpoint
    //
    // The sound as it was before the AI's first change of a request; it counts only for the sound it was
    // taken of.

    const std::optional<StudioMix>& aiCheckpoint() const { return history_.aiCheckpoint; }
    // Takes the checkpoint unless one of the open sound is held.
    void ensureAICheckpoint();
    // The checkpoint belongs to the open sound and differs from it.
    bool aiChangedSound() const;
    // Puts the sound back to the checkpoint as one undo step (deleting the AI's frames); with nothing
    // changed, or another sound open, only drops the checkpoint. Whether the sound was put back.
    bool revertAIChanges();
    // Whether a sound has been opened in the editor since the session began (by the person or the AI):
    // until then the open sound is the page's placeholder, which nobody chose.
    bool soundOpened() const { return soundOpened_; }
    void clearAICheckpoint() { setAICheckpoint(std::nullopt); }
    // The AI connection keeps its own checkpoint (none drops it); it counts only for the sound it holds.
    // It is the only one: a checkpoint set aside for another sound goes.
    void setAICheckpoint(std::optional<StudioMix> checkpoint) {
        history_.aiCheckpoint = std::move(checkpoint);
        history_.leftByAI.reset();
    }
    // The decoded audio a file-made layer plays, kept before the layer is added so its first render has it.
    void setLayerSource(const std::string& layerID, StudioSource source) {
        document_.sources[layerID] = std::move(source);
    }

    // ---- The columns' stored widths

    // Writes the layout 0.5 s after the last call, with the widths `measure` then gives (a burst of drags
    // writes once); nothing is written when the dictionary is unchanged.
    struct ColumnWidths {
        bool byHand = false;
        std::optional<double> sources;   // none while the column is hidden
        std::optional<double> inspector; // likewise
    };
    void scheduleLayoutSave(std::function<std::optional<ColumnWidths>()> measure);
    static constexpr std::string_view kLayoutKey = "native:studio-layout";
    // ---- Saving to the library

    // The open sound carries its library file now: the committed step takes it, and a person's save
    // (`usersSave`) makes it the saved version as well.
    void noteSavedInLibrary(bool usersSave);
    // ---- The sources column: catalogue kinds, recordings, previews and the WAV of a kind

    // Adds the catalogue kind at `time` seconds (rounded to hundredths): a block as one new layer (level
    // 0.85 in an empty sound, else 0.75); a kind with a recipe as its layers, as many as the layer cap
    // leaves room for (with a notice naming what fit), coloured, as one undo step with the last one
    // selected, all rendering and the last playing when ready. Nothing for an id the catalogue lacks; at
    // the cap only the notice. Answers how many layers were added.
    std::size_t addBlockLayer(const std::string& kindID, double time);
    // The kind as a new sound under the next free untitled name: one layer of a fresh take (numbered by
    // how many sounds this run made from the kind), or the recipe's layers with every catalogue sound
    // taken afresh at its own length; the loaded sources go. A motion preset's hit is kept for its
    // one-shot layers.
    void openKindAsNewSound(const StudioKind& kind);
    // The folded groups of the sources column as its build reads them: the stored titles, the
    // instruments never folded (their title leaves the stored list).
    std::set<std::string> loadBlockGroupFolds();
    // Folds or unfolds a group of the sources column; the folded titles are stored sorted and returned.
    std::set<std::string> toggleBlockGroup(const std::string& title);
    // A kind tile's or recording tile's preview: a press on the previewing tile stops it; a press on
    // another replaces the running preview at once (`previewKind` names the previewing tile: a kind id,
    // or `recordingPreviewKey` of the file). The sound renders in the background and plays unless
    // replaced meanwhile; 0.05 s after its end the tile is no longer previewing. A recording that cannot
    // be read plays nothing and stays marked until pressed again or replaced.
    void toggleRecordingPreview(const std::filesystem::path& file);
    static std::string recordingPreviewKey(const std::filesystem::path& file);
    // A recording tile's 72 waveform columns, made on the utility executor; `apply` runs on the main
    // queue while the session lives (with no columns for a file that cannot be read).
    void loadRecordingPeaks(const std::filesystem::path& file, std::function<void(std::vector<float>)> apply);
    // Writes the kind mixed down (its recipe, or a fresh take) as a 24-bit 48 kHz stereo WAV file at
    // `destination`, atomically, in the background; posts "Exported …" or the failure as a notice.
    void exportKindAsWav(const StudioKind& kind, std::filesystem::path destination);

    // Frames of the playhead ticker per second.
    static constexpr double kTickerRate = 60;
    // A live change previews the layer at once only for sounds that end this soon (seconds).
    static constexpr double kQuickPreviewLongest = 3;

protected:
    StudioDocument& mutableDocument() { return document_; }
    StudioHistory& mutableHistory() { return history_; }
    StudioRenderWork& mutableRenderWork() { return renderWork_; }
    StudioTransport& mutableTransport() { return transport_; }
    void publish(const StudioChange& change) { observers_.publish(change); }
    void refreshInspector(bool toCanvas = true) { publish({StudioChange::Kind::inspector, toCanvas}); }
    void refreshLanes() { publish({StudioChange::Kind::lanes}); }
    // Cancels the layer renders and drops every render, take, hit, cache and what the views draw of them.
    void dropLayerState();

private:
    struct LayerRenderRequest;
    struct LayerRenderResult;
    static Task<void> layerRenderTask(std::weak_ptr<const void> life, StudioSession* session,
                                      Executor* background, LayerRenderRequest request);
    static Task<void> remixTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                StudioMix mix, StudioRenders renders, StudioProcessedCache processed,
                                std::int64_t generation, bool play);
    static Task<void> quickRenderTask(std::weak_ptr<const void> life, StudioSession* session,
                                      Executor* background, std::string layerID, StudioSound sound,
                                      std::optional<StudioSource> source);
    void applyLayerRender(const std::string& layerID, const StudioSound& sound, LayerRenderResult result);
    void keepLayerHit(std::size_t index, double kept, const StudioRenderer::Output& render);
    void showRender(const std::string& layerID, const StudioRenderer::Output& render);
    void applyRemix(std::int64_t generation, bool play, StudioMixDownResult result);
    void applyMixed(bool play);
    // Moves layer `index` to `offset` in the open sound and the committed step (no step of its own).
    void moveLayerInPlace(std::size_t index, double offset);
    bool targetMixHit();
    void placeOnWaitingComp();
    void stepHistory(bool undo);
    static Task<void> playOpenedVersion(std::weak_ptr<const void> life, StudioSession* session,
                                        Executor* background, StudioMix opened, StudioSources sources,
                                        std::int64_t generation);
    void playComparison(std::int64_t generation, const StudioRenderer::Output& opened);
    void finishIsolation(const std::optional<std::string>& failure);
    static Task<void> prefetchTask(std::weak_ptr<const void> life, StudioSession* session, Executor* utility,
                                   std::string layerID, StudioSound sound);
    static Task<void> isolationTask(std::weak_ptr<const void> life, StudioSession* session,
                                    Executor* background, std::map<StudioSeparation::Key, StudioRenderer::Output> jobs);
    // A fresh version of the sound's kind under its name and reverse, with its length too when
    // `keepLength`; none when the kind is unknown.
    static std::optional<StudioSound> freshVersion(const StudioSound& current, bool keepLength);
    void beep() { publish({StudioChange::Kind::beep}); }
    void finishLayerCommand(StudioMix changed);
    void restoreMix(StudioMix mix);
    // A new tempo or bars: live, or one step with the lanes and a remix that plays.
    void applyBeatMix(StudioMix mix, bool commit);
    void renderEveryLayer();
    // The layers of `target` whose audio, were it the open sound, would differ from what is rendered
    // now: taken out, holding another sound, never rendered or still rendering.
    std::vector<std::string> layersToRenderFor(const StudioMix& target) const;

    // The moment as the main queue's clock has it (virtual under tests).
    StudioDate now() const;
    std::vector<std::shared_ptr<const StudioMix>> draftMixes();
    void writeDraftMixes(const std::vector<std::shared_ptr<const StudioMix>>& mixes);
    // The open sound takes a changed stored sound's name and status; then `home`.
    void draftChanged(const std::string& id);
    static Task<void> openDraftTask(std::weak_ptr<const void> life, StudioSession* session,
                                    Executor* background, StudioMix mix);
    void finishOpeningDraft(StudioMix mix, std::map<std::string, std::optional<StudioSource>> loaded);

    // The (sound, offset) of every unmuted layer whose kind is a haptic catalogue entry.
    std::vector<std::pair<StudioSound, double>> hapticLayers() const;
    void removeAIFrameFolder(const std::string& mixID) const;
    void addPickedLibraryLayer(bool voice);
    static Task<void> addFilesTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                   std::vector<std::filesystem::path> files, double time);
    void setRecordingState(std::optional<std::string> clock);
    void startTake();
    void endTake();
    void showSelectedRenderOnCanvas();
    void postLayerNotice(const std::string& text, bool failed = false);
    static Task<void> kindPreviewTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                      StudioKind kind, std::int64_t serial);
    void endKindPreview(std::int64_t serial);

    static Task<void> videoAnalysisTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                        StudioVideoWork work, StudioVideo video, std::string mixID,
                                        std::string activityID);
    static Task<void> filmStripTask(std::weak_ptr<const void> life, StudioSession* session, Executor* utility,
                                    StudioVideoWork work, std::filesystem::path file, std::string mixID,
                                    double duration);
    // Before the lane shows another video (or none): the same sound's running analysis is cancelled with
    // its activity; one started for another sound runs on.
    void settleVideoAnalysis();
    void finishVideoAnalysis(const StudioVideo& video, const std::string& mixID, const std::string& activityID,
                             StudioVideoLane::Moments moments);
    static Task<void> importVideoTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                      std::filesystem::path movie, StudioVideoWork work);
    static Task<void> videoCopyTask(std::weak_ptr<const void> life, StudioSession* session, Services services,
                                    StudioVideoWork work, std::string activityID, std::filesystem::path movie,
                                    FolderAccessScope access);

    Services services_;
    StudioVideoWork videoWork_;
    Separate separate_;
    StudioDocument document_;
    StudioHistory history_;
    StudioRenderWork renderWork_;
    StudioTransport transport_;
    StudioChoices choices_;
    StudioDrafts drafts_;
    StudioLayerEditing layerEditing_;
    StudioSoundShaping soundShaping_;
    StudioChangeObservers observers_;
    bool soundOpened_ = false;
    StudioVideoLane videoLane_;
    TimerHandle layoutSave_;
    // Layers whose notes panel the person closed.
    std::set<std::string> closedNoteEditors_;
    // Background work holds this weakly and applies nothing once the session is gone.
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

// The sound `mix` as a comparison plays it: every unmuted layer rendered from scratch (with its recorded
// source from `sources`), shaped by its clip and pattern, through its chain when it has processing, and
// placed at its offset and level. Neither level curves, ducking nor the loudness target apply. Any thread.
StudioRenderer::Output mixForComparison(const StudioMix& mix, const StudioSources& sources);

// The finished sound of `mix`: the audible layers (rendered now where `renders` has none), summed, and
// matched to the loudness target with the −1 dBFS limit when it is above −69 LUFS. `processed` is a copy
// the mix-down may fill; any thread.
StudioRenderer::Output finishStudioMix(const StudioMix& mix, const StudioRenders& renders,
                                       StudioProcessedCache processed, const StudioSources& sources);

} // namespace zav
