/*
 * Sizes the timeline area from plain numbers and collects, through the session, the layer waves
 * drawn on the canvas. The two functions share no state.
 */
#include "studio/session/viewmodels/StudioCanvasRoutines.h"

#include <algorithm>

namespace zav {

namespace {

constexpr double kTimelineRowHeight = 36;
constexpr double kTimelineRulerAndMargins = 33;
constexpr double kTimelineNoteEditorHeight = 260;
constexpr double kTimelineWorkspaceWithout = 900;
constexpr double kTimelineWorkspaceWithNotes = 540;

} // namespace

// Without a workspace or note editor, twelve layers want 465 points and get them, as the bounds
// are 360 and 540; five want 213 and get 360.
double studioTimelineAreaHeight(std::size_t layerCount, bool noteEditorOpen, std::optional<double> workspaceHeight) {
    const double rows = static_cast<double>(std::max<std::size_t>(layerCount, 2));
    const double wanted = rows * kTimelineRowHeight + kTimelineRulerAndMargins;
    if (noteEditorOpen) {
        const double least = workspaceHeight ? 0.6 * *workspaceHeight : kTimelineWorkspaceWithNotes;
        return std::max(wanted + kTimelineNoteEditorHeight, least);
    }
    const double workspace = workspaceHeight.value_or(kTimelineWorkspaceWithout);
    // The inner max keeps the upper bound from falling below the lower one for a negative
    // workspace, which std::clamp requires.
    return std::clamp(wanted, 0.4 * workspace, std::max(0.4 * workspace, 0.6 * workspace));
}

std::vector<StudioSession::OtherLayerWave> studioCanvasOthers(StudioSession& session, bool soloView) {
    std::vector<StudioSession::OtherLayerWave> others;
    const std::vector<StudioLayer>& layers = session.mix().layers;
    if (!session.selectedLayer() || soloView || layers.size() <= 1) {
        return others;
    }
    // Copied: filling the processed cache leaves the sound as it is, but the list is read by index.
    const std::vector<StudioLayer> copies = layers;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // A layer the session gives no wave for is skipped, so positions in the result need not
        // match layer indices.
        if (auto wave = session.otherLayerWave(i, copies[i])) {
            others.push_back(std::move(*wave));
        }
    }
    return others;
}

} // namespace zav
