#pragma once

#include "studio/model/StudioMix.h"

#include <optional>
#include <vector>

namespace zav {

// The open sound's past: undo and redo steps, the last committed step and the versions the page compares
// against. The edit history's operations (commit, undo, redo, the AI checkpoint) work on these fields.
struct StudioHistory {
    std::vector<StudioMix> history;        // undo steps, oldest first
    std::vector<StudioMix> future;         // redo steps
    std::optional<StudioMix> committed;    // the sound as of the last committed step
    std::optional<StudioMix> aiCheckpoint; // before the AI assistant changed it
    std::optional<StudioMix> openedMix;    // as opened; comparing plays it instead
    bool comparing = false;
    std::optional<StudioMix> lastSaved; // unsaved while the open sound differs from it
};

} // namespace zav
