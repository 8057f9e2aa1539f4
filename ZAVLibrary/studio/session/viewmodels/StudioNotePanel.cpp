/*
 * Derives the notes panel's state and the instrument menu from the session's selected layer, and
 * words the instrument tile's tip. The panel state is a snapshot gathered in one pass, so it has
 * to be built again after the session changes.
 */
#include "studio/session/viewmodels/StudioNotePanel.h"

#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cctype>

namespace zav {

std::optional<StudioNotePanelState> studioNotePanel(const StudioSession& session, bool editPageShown) {
    const std::optional<StudioLayer> layer = session.selectedLayer();
    // The layer test must come before the tests that read through it.
    if (!editPageShown || !layer || !layer->sound.isInstrument() || session.closedNoteEditors().contains(layer->id)) {
        return std::nullopt;
    }
    // An instrument layer that stores no instrument is shown as a piano.
    const std::string id = layer->sound.instrument ? layer->sound.instrument->instrument : std::string("piano");
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(id);
    if (info == nullptr) {
        return std::nullopt;
    }
    const StudioMix& mix = session.mix();
    StudioNotePanelState state;
    state.layerID = layer->id;
    state.info = *info;
    state.notes = layer->sound.notes();
    state.layerOffset = layer->offset;
    state.layerLength = layer->playedDuration(mix);
    state.total = mix.playLength();
    state.tempo = mix.tempo;
    state.markers = mix.markers;
    state.colour = layer->colour;
    state.title = layer->sound.name;
    state.instrumentTitle = info->name;
    // Compares the catalogue name with the sound's name, so the pill appears once the two differ.
    state.instrumentPillHidden = info->name == layer->sound.name;
    state.kit = info->isKit();
    return state;
}

std::string studioInstrumentTileTip(const StudioInstrumentInfo& info) {
    std::string name = info.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "Play the " + name + " in a layer of its own, or switch the selected instrument layer to it";
}

std::vector<StudioInstrumentMenuEntry> studioInstrumentMenu(const StudioSession& session) {
    std::string current;
    if (const auto layer = session.selectedLayer(); layer && layer->sound.instrument) {
        current = layer->sound.instrument->instrument;
        // A layer that stores a single drum lane has no matching id of its own to check, so it is
        // matched as "drums".
        if (isLegacyDrumLane(current)) {
            current = "drums";
        }
    }
    std::vector<StudioInstrumentMenuEntry> entries;
    for (const StudioInstrumentInfo& info : StudioInstrumentInfo::all()) {
        entries.push_back({info.id, info.name, info.id == current});
    }
    return entries;
}

} // namespace zav
