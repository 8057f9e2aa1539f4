#pragma once

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioNote.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class StudioSession;

// What the notes panel shows for the selected instrument layer: the editor's instrument, notes and time
// axis, the bar's title, the instrument pill and which help button shows. None hides the panel: nothing
// selected, not an instrument layer, its panel closed, the editor page not shown, or an instrument the
// catalogue does not hold.
struct StudioNotePanelState {
    std::string layerID;
    StudioInstrumentInfo info;
    std::vector<StudioNote> notes;
    double layerOffset = 0;
    double layerLength = 0;
    double total = 0; // the timeline's length: the content or the composition, at most 600 s
    double tempo = 120;
    std::vector<double> markers;
    std::optional<std::int64_t> colour; // the layer's palette index
    std::string title;                  // the layer's sound name
    std::string instrumentTitle;        // the instrument pill's title
    bool instrumentPillHidden = false;  // the title already names the instrument
    bool kit = false;                   // the drums tip shows instead of the keys tip
};
std::optional<StudioNotePanelState> studioNotePanel(const StudioSession& session, bool editPageShown);

// The bar's texts.
struct StudioNotePanelTexts {
    static constexpr std::string_view keysTip =
        "Click the grid to add a note, drag a note to move it or its right end to lengthen it, and double-click "
        "to remove it. Keys A W S E D F T G Y H U J K play, Z and X change octave.";
    static constexpr std::string_view drumsTip =
        "Click the grid to add a hit, drag to move it, and double-click to remove it. Keys A S D F G H play the "
        "drums.";
    static constexpr std::string_view instrumentTip = "Change this layer's instrument";
    static constexpr std::string_view recordTip =
        "Play along: playback starts at the playhead and what you play is added";
    static constexpr std::string_view snapTip = "Move every note onto the nearest sixteenth";
    static constexpr std::string_view closeTip = "Close the notes (select the layer again to reopen them)";
    static constexpr std::string_view selectTip = "Select notes to move, stretch or delete them";
    static constexpr std::string_view drawTip = "Draw notes: click or drag on the grid";
};

// The instrument tile's tool tip: "Play the piano in a layer of its own, or switch …".
std::string studioInstrumentTileTip(const StudioInstrumentInfo& info);

// The instrument menu: every catalogue instrument in order, the selected layer's (a drum lane counting as
// "drums") checked. Each entry's id, title and state.
struct StudioInstrumentMenuEntry {
    std::string id;
    std::string title;
    bool on = false;
};
std::vector<StudioInstrumentMenuEntry> studioInstrumentMenu(const StudioSession& session);

} // namespace zav
