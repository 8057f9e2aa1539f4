/*
 * Turns instrument choices and played or edited notes into changes of the selected layer. Choosing
 * an instrument swaps the one on that layer where its notes allow it, and appends a new layer
 * otherwise. An edit in progress sends its notes with final false, which only replaces the mix;
 * the last call, with final true, commits it and schedules the render. Live keys and previews go
 * to the instrument player in transport_ and leave the mix alone.
 */
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

// Instrument layers: adding or switching them, the live keys and previews, and writing the note editor's
// notes back into the layer as undo steps with the layer's length following its notes.
namespace zav {

namespace {

// A new instrument layer's level: the first layer of a sound is a little louder.
constexpr double kFirstInstrumentLevel = 0.85;
constexpr double kInstrumentLevel = 0.8;
// A layer ends this long after its last note, and is never shorter than the shortest sound.
constexpr double kNoteTail = 0.25;
constexpr std::int64_t kAuditionVelocity = 96;

std::string lowerCased(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The instrument a layer's sound plays: its choice's id ("" without one).
std::string instrumentIdOf(const StudioSound& sound) {
    return sound.instrument ? sound.instrument->instrument : std::string();
}

} // namespace

void StudioSession::addInstrumentLayer(const std::string& instrumentID) {
    const StudioInstrumentInfo* wanted = StudioInstrumentInfo::find(instrumentID);
    if (wanted == nullptr) {
        return;
    }
    const std::optional<StudioLayer> selected = document_.selectedLayer();
    const StudioInstrumentInfo* current =
        selected && selected->sound.isInstrument() ? StudioInstrumentInfo::find(instrumentIdOf(selected->sound)) : nullptr;
    if (current != nullptr) {
        closedNoteEditors_.erase(selected->id);
        if (current->id == wanted->id) {
            previewInstrument(wanted->id);
            publish({StudioChange::Kind::notePanel});
            return;
        }
        const std::vector<StudioNote> notes = selected->sound.notes();
        const bool familyChanges = current->isKit() != wanted->isKit();
        // Notes carry over only between two kits or two instruments that are not kits. Across that
        // line an empty layer is still switched, but one with notes stays untouched and the code
        // below adds a new layer.
        if (!(familyChanges && !notes.empty())) {
            StudioSound sound = selected->sound;
            // Only a name still equal to the old instrument's follows the switch; a name of the
            // layer's own is kept.
            if (sound.name == current->name) {
                sound.name = wanted->name;
            }
            StudioInstrumentChoice choice;
            choice.instrument = wanted->id;
            choice.version = 2;
            sound.instrument = choice;
            sound.setNotes(familyChanges ? std::vector<StudioNote>{} : notes);
            updateSelectedLayer(sound, true, false);
            previewInstrument(wanted->id);
            return;
        }
    }
    if (document_.mix.layers.size() > kStudioMaxLayers - 1) {
        postLayerNotice("A Studio sound holds up to " + std::to_string(kStudioMaxLayers) +
                        " layers. Remove one to add the " + lowerCased(wanted->name) + ".");
        beep();
        return;
    }
    StudioLayer layer;
    layer.sound = StudioSound::makeInstrument(wanted->id);
    // Rounds the cue to hundredths: a cue of 1.2345 gives an offset of 1.23.
    layer.offset = std::round(document_.cue * 100) / 100;
    layer.level = document_.mix.layers.empty() ? kFirstInstrumentLevel : kInstrumentLevel;
    appendLayer(std::move(layer));
    previewInstrument(wanted->id);
}

void StudioSession::commitNotes(std::vector<StudioNote> notes, bool final) {
    if (document_.mix.layers.empty() || document_.nothingSelected) {
        return;
    }
    const std::optional<StudioLayer> selected = document_.selectedLayer();
    if (!selected) {
        return;
    }
    const std::optional<std::size_t> index = document_.indexOf(selected->id);
    if (!index) {
        return;
    }
    StudioMix changed = document_.mix;
    StudioLayer& layer = changed.layers[*index];
    layer.sound.setNotes(std::move(notes));
    const std::vector<StudioNote> stored = layer.sound.notes();
    // The floor matters for a layer that starts near or past the end of the play length, where the
    // difference is tiny or negative.
    const double room =
        std::max(changed.playLength() - layer.offset, kStudioShortestSound);
    const std::string layerID = layer.id;
    if (!stored.empty()) {
        double lastEnd = 0;
        for (const StudioNote& note : stored) {
            // Without this test one infinite note would stretch the layer over all the room.
            if (std::isfinite(note.start + note.length)) {
                lastEnd = std::max(lastEnd, note.start + note.length);
            }
        }
        // With a last note ending at 3.0 the length is 3.25, or 2.5 if the room is only 2.5.
        const double length = std::min(room, std::max(lastEnd + kNoteTail, kStudioShortestSound));
        if (!final) {
            // During an edit the length only grows; shrinking waits for the final call.
            if (length > layer.sound.length) {
                layer.sound.length = length;
            }
            replaceMix(std::move(changed));
            publish({StudioChange::Kind::notePanel});
            return;
        }
        const bool lengthChanged = std::abs(length - layer.sound.length) > 0.0005;
        if (lengthChanged) {
            layer.sound.length = length;
        }
        commitMix(std::move(changed));
        if (lengthChanged) {
            refreshLanes();
        }
    } else if (!final) {
        replaceMix(std::move(changed));
        return;
    } else {
        // An emptied layer keeps its length, as there is no last note to follow.
        commitMix(std::move(changed));
    }
    refreshInspector(true);
    scheduleLayerRenders(layerID, false);
}

void StudioSession::noteLimitReached() {
    setNoteRecording(false);
    postLayerNotice("This instrument layer holds " + std::to_string(kStudioMaxNotes) +
                    " notes. Recording stopped; add another layer to keep playing.");
}

void StudioSession::closeNoteEditor() {
    const std::optional<StudioLayer> selected = document_.selectedLayer();
    if (!selected || document_.nothingSelected) {
        return;
    }
    // The layer's id stays in this set until it is erased, which addInstrumentLayer does when an
    // instrument is chosen for that layer again.
    closedNoteEditors_.insert(selected->id);
    publish({StudioChange::Kind::notePanel});
}

void StudioSession::auditionNote(std::int64_t pitch, bool on) {
    if (on) {
        transport_.instrumentPlayer->noteOn(pitch, kAuditionVelocity);
    } else {
        transport_.instrumentPlayer->noteOff(pitch);
    }
}

void StudioSession::previewInstrument(const std::string& instrumentID) {
    transport_.instrumentPlayer->preview(instrumentID);
}

void StudioSession::loadInstrument(const std::string& instrumentID) {
    if (transport_.instrumentPlayer->instrument() != instrumentID) {
        transport_.instrumentPlayer->load(instrumentID);
    }
}

} // namespace zav
