#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace zav {

// What a session operation changed, for the views to redraw. The session never calls a view; the page
// subscribes and applies the matching view models.
struct StudioChange {
    enum class Kind {
        inspector, // refill the inspector from the session (`toCanvas`: hand the layer's sound to the canvas)
        lanes,     // rebuild the lanes
        playhead,  // the time display, the ruler, the overlay and the note editor's playhead and total
        selection, // another layer is selected: cross-fade the canvas, reset its key and visible range,
                   // mark the lanes, show the layer's waveform (`leftOverview`: the canvas leaves the
                   // whole-sound overview)
        multipleSelection, // the further selected layers were cleared
        canvasOthers,      // the faint waveforms of the other layers behind the canvas
        variationsClosed,  // hide the variation strip and switch its pill off
        playback,          // playing started or stopped: the play button, the canvas playhead
        compare,           // compare mode changed: the compare label
        beep,              // a command could not act: sound the desktop's beep
        hitField,          // the hit field's value and enabled state (`studioHitFieldState`)
        isolation,         // a voice isolation started, moved on or ended: the clean-up pills
        variations,        // the selected layer has a new version: a shown variation strip rebuilds its tiles
        keySelection,      // the selected layer's sound is replaced: the canvas drops its selected key
        markers,           // the markers changed: the canvas, the note editor and the lanes show them
        noteRecording,     // recording notes started or stopped: the note editor and its pill
        opened,            // another sound was opened: the canvas drops its samples, selected key and
                           // overview and shows the whole sound, the timeline shows all, the edit page shows
        history,           // the undo and redo steps changed: the Undo and Redo pills
        looping,           // looping was switched: the Loop pill
        laneItem,          // layer `layer` moved: its lane takes the layer again and redraws
        lanePeaks,         // layer `layer` has a new render: its lane draws `StudioRenderWork::lanePeaks`
        canvasSamples,     // the canvas draws `StudioRenderWork::canvasSamples` (its columns are stale)
        mixed,             // a new mixed sound: the lanes' totals and durations, the video lane's total,
                           // the hit field, and the inspector header while nothing is selected
        home,              // the stored lists changed: rebuild the start page (Your sounds, recovery)
        startPage,         // the editor was left: show the start page's header and section, fade to it
        playheadStopped,   // the playhead ticker stopped: pause the reference video, hide the playhead
        recording,         // a take started, ticked or ended: every Record pill and the clock line
        alsoSelected,      // the further selected layers changed: every lane marks its own
        laneAppeared,      // layer `layer` was added: its lane appears
        detailsAppeared,   // layer `layer`'s detail rows opened: they appear
        canvasStart,       // the selected layer moved: the canvas starts at its offset − clipIn × length
        notePanel,         // the notes panel shows, hides or takes the selected layer's notes and length
        tilePreview,       // a tile preview started or ended: only `StudioTransport::previewKind`'s tile plays
        timelineSpan,      // the visible part of the timeline changed: every view along it takes the span
        sources,           // the sources column opened or closed: its tip, the columns, the tiles
        units,             // the time units changed: the units pill, then the inspector and the lanes
        detailRows,        // a layer's values changed: the open detail rows and the layer sliders read them again
        videoLane,         // the reference video's lane, pane or preview changed (`StudioSession::videoLane`)
        addLayerMenu,      // the Add menu opens under the Add Layer pill and adds at the cue
        takeOpened,        // a microphone take became a new sound and is open: the editor page shows
    };

    Kind kind;
    bool toCanvas = true;
    bool leftOverview = false;
    std::size_t layer = 0; // the layer's index for `laneItem` and `lanePeaks`

    friend bool operator==(const StudioChange&, const StudioChange&) = default;
};

// The observers of a session. An observer lives as long as its owner: once the owner is gone it is
// dropped at the next broadcast. Main thread only; an observer may add observers while it runs (they
// hear the next broadcast).
class StudioChangeObservers {
public:
    using Callback = std::function<void(const StudioChange&)>;

    void observe(const std::shared_ptr<const void>& owner, Callback callback) {
        observers_.push_back({owner, std::move(callback)});
    }

    void publish(const StudioChange& change) {
        // The dropping waits while an outer broadcast runs (a callback may broadcast again): that one
        // walks the list by position, which a drop would shift under it.
        if (publishing_ == 0) {
            std::erase_if(observers_, [](const Observer& observer) { return observer.owner.expired(); });
        }
        ++publishing_;
        const struct Finished {
            int& depth;
            ~Finished() { --depth; }
        } finished{publishing_};
        const std::size_t count = observers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Copied: a callback may add observers, which moves the list.
            const Observer observer = observers_[i];
            if (!observer.owner.expired()) {
                observer.callback(change);
            }
        }
    }

private:
    struct Observer {
        std::weak_ptr<const void> owner;
        Callback callback;
    };
    std::vector<Observer> observers_;
    int publishing_ = 0; // broadcasts running, the outer ones among them
};

} // namespace zav
