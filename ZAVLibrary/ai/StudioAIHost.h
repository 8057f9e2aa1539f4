#pragma once

#include "studio/model/StudioMix.h"

#include <optional>

// What the AI tool executor needs of the Studio page: the open sound with the AI's checkpoint, and the
// few page operations the executor's own steps call. The Studio session implements it; the tool
// families add what their tools need as they arrive. Main thread only; every change goes through the
// page's undo history.
namespace zav {

class StudioAIHost {
public:
    virtual ~StudioAIHost() = default;

    // The open sound.
    virtual const StudioMix& mix() const = 0;

    // The sound as it was before the AI's first change to it; none until then.
    virtual const std::optional<StudioMix>& aiCheckpoint() const = 0;
    virtual void setAICheckpoint(std::optional<StudioMix> checkpoint) = 0;

    // Whether the Studio page has been built in this run.
    virtual bool composed() const = 0;

    // Where playback starts, in seconds: the default start of new layers.
    virtual double cue() const = 0;

    // The units reply texts show times in: the frame rate of frame units, none for seconds.
    virtual std::optional<double> timeUnitsRate() const = 0;

    // Opens a new empty "Untitled" sound (tempo 120, 2 bars, 30 s, no layers) in the editor and shows
    // the sources; the page is built afterwards (`composed` true).
    virtual void startNewSound() = 0;

    // Puts the open sound back to the checkpoint as one undo step and deletes its AI frames.
    virtual void revertAIChanges() = 0;
};

} // namespace zav
