#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zav {

// One kept state of the open sound. Its layers are shared, immutably, with the step it was made after
// wherever they are equal, so a hundred steps of a large sound cost little more than the layers edits
// changed.
class StudioSnapshot {
public:
    StudioSnapshot() = default;
    // `mix` kept whole, sharing every layer that equals the layer of the same id at the same position in
    // `previous`.
    StudioSnapshot(const StudioMix& mix, const StudioSnapshot* previous);

    // The kept state as a sound of its own.
    StudioMix mix() const;
    // Field-by-field equality with a sound.
    bool equals(const StudioMix& mix) const;
    // True when the snapshot was made from a sound equal to `previous` (every layer shared, the rest
    // equal): a step to skip. Set by the constructor.
    bool sameAsPrevious() const { return sameAsPrevious_; }

    std::size_t layerCount() const { return layers_.size(); }
    // Moves layer `index` to `offset` (a hit kept in place is not a step of its own).
    void setLayerOffset(std::size_t index, double offset);
    double compositionDuration() const { return shell_.compositionDuration; }
    double contentEnd() const;

private:
    StudioMix shell_; // everything but the layers
    std::vector<std::shared_ptr<const StudioLayer>> layers_;
    bool sameAsPrevious_ = false;
};

// The open sound's past: undo and redo steps, the last committed step and the versions the page compares
// against. At most `kLimit` steps are kept, undo and redo together.
class StudioHistory {
public:
    static constexpr std::size_t kLimit = 100;

    std::vector<StudioSnapshot> history;      // undo steps, oldest first
    std::vector<StudioSnapshot> future;       // redo steps, the next redo last
    std::optional<StudioSnapshot> committed;  // the sound as of the last committed step
    std::optional<StudioMix> aiCheckpoint;    // before the AI assistant changed it
    // The checkpoint set aside when another sound opened, with the sound as it was left: opening that
    // sound again unchanged gives it back. There is one checkpoint, of one sound: the AI's next change of
    // another sound takes its own and drops this one.
    struct LeftByAI {
        StudioMix checkpoint;
        StudioMix left;
    };
    std::optional<LeftByAI> leftByAI;
    std::optional<StudioMix> openedMix;       // as opened; comparing plays it instead
    bool comparing = false;
    std::int64_t compareGeneration = 0; // each switch into compare mode; a rendering for an older one plays nothing
    std::optional<StudioMix> lastSaved; // unsaved while the open sound differs from it

    bool canUndo() const { return !history.empty(); }
    bool canRedo() const { return !future.empty(); }

    // A fresh history whose first committed state is `opened`.
    void start(const StudioMix& opened);

    // The committed step's composition length grown to cover new content: when `next` keeps the previous
    // step's length, the larger of it and each content end (the previous step's and its own), each held
    // to 600 s; a length above 600 s stays. `next` unchanged without a previous step or when it set the
    // length itself.
    double grownCompositionDuration(const StudioMix& next) const;

    // Records `next` as the committed state. A change pushes the previous step (dropping the oldest
    // beyond the limit) and empties the redo steps; an equal state changes neither stack. True when a
    // step was recorded.
    bool commit(const StudioMix& next);

    // One step back (`undo`) or forward: the state to show, with `current` (live changes included) put on
    // the other stack; none when there is nothing to step to. The returned state is the new committed one.
    std::optional<StudioMix> step(bool undo, const StudioMix& current);
};

} // namespace zav
