/*
 * Carries out the tool calls that change the layers of the open sound and answers each with a JSON
 * reply. Each function checks its arguments first and returns an error reply before touching the
 * host, so a refused call leaves the sound as it was. Adding and copying build a finished layer
 * and hand it to the host's append; editing notes or taking another take changes a working copy of
 * the whole mix, commits it and then refreshes the page. Ids, names and start times that a reply
 * needs are copied out before the layer or mix is moved away.
 */
#include "ai/StudioAIArguments.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAILibrarySounds.h"
#include "ai/StudioAISoundTools.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace zav {

using nlohmann::json;

namespace {

constexpr std::string_view kAINoBlock = "No block with that id. Use list_blocks.";
constexpr std::string_view kAINoInstrument = "No instrument with that id. Use list_instruments.";
constexpr std::string_view kAIGiveNotes = "Give notes (an empty list clears them).";
constexpr std::string_view kAINotInstrumentLayer = "That isn't an instrument layer's id. Use get_project.";
constexpr std::string_view kAINoLibrarySound = "No sound with that id. Use search_library.";
constexpr std::string_view kAISoundNotOpened = "That sound couldn't be opened (missing or not a sound file).";
constexpr std::string_view kAINotBlockLayer = "That isn't a block layer's id. Use get_project.";

// A new layer as every adding tool starts it: the whole sound, no fades, pan, effects or curves, ducking
// amount 0.6, a colour chosen when it is appended.
StudioLayer newAILayer(StudioSound sound, double offset, double level) {
    StudioLayer layer;
    layer.sound = std::move(sound);
    layer.offset = offset;
    layer.level = level;
    layer.duckAmount = 0.6;
    return layer;
}

// The start of a new layer: `at`, else the cue.
double newAILayerStart(const StudioAIHost& host, const json& arguments) {
    // A call without a usable `at` falls back to the cue, so the new layer starts where the person
    // would start listening.
    return aiTimeArgument(arguments, "at").value_or(host.cue());
}

std::string addedLayerReply(const StudioAIHost& host, const std::string& what, double start, const std::string& id) {
    return what + " at " + studioAITimeText(host, start) + ". Layer id: " + id;
}

// An instrument sound's length only grows: to the last note's end plus 1 s, or to 1 s without notes.
void growToNotes(StudioSound& sound, const std::vector<StudioNote>& notes) {
    // The latest end is searched for because an early long note can outlast the notes after it.
    // With a last end of 4.5 s the wanted length is 5.5 s: a 3 s sound grows to 5.5 s, an 8 s one
    // stays at 8 s. Taking notes away therefore never shortens the sound.
    const auto ends = noteEnds(notes);
    const double wanted = ends.empty() ? 1.0 : *std::max_element(ends.begin(), ends.end()) + 1.0;
    sound.length = std::max(sound.length, wanted);
}

} // namespace

json aiAddBlock(StudioAIHost& host, const json& arguments) {
    const auto blockID = aiStringArgument(arguments, "block_id");
    // A missing id and an unknown one both end up as no kind, so one message covers the two.
    const auto kind = blockID ? StudioKind::lookup(*blockID) : std::nullopt;
    if (!kind) {
        return studioAIErrorReply(kAINoBlock);
    }
    // The layer cap is tested before anything is built or appended, against the layers the sound
    // has now.
    if (!studioAIHasRoomForLayer(host.mix().layers.size())) {
        return studioAIErrorReply(studioAILayerCapMessage());
    }
    const double start = newAILayerStart(host, arguments);
    // The level is a linear gain held within 0 to 1: 1.7 becomes 1, -0.2 becomes 0, and none given
    // means 0.8.
    const double level = std::clamp(aiNumberArgument(arguments, "level").value_or(0.8), 0.0, 1.0);
    StudioLayer layer = newAILayer(kind->makeSound(1), start, level);
    // The id has to be copied here, because the next line moves the layer into the host and the
    // reply still needs it.
    const std::string id = layer.id;
    host.appendLayer(std::move(layer));
    return studioAITextReply(addedLayerReply(host, "Added " + kind->name, start, id));
}

// Unlike aiSetNotes, this does not insist on `notes`: a layer without any is added with a sound of
// at least 1 s, ready to be filled later.
json aiAddInstrument(StudioAIHost& host, const json& arguments) {
    const auto instrumentID = aiStringArgument(arguments, "instrument_id");
    const StudioInstrumentInfo* instrument = instrumentID ? StudioInstrumentInfo::find(*instrumentID) : nullptr;
    if (instrument == nullptr) {
        return studioAIErrorReply(kAINoInstrument);
    }
    if (!studioAIHasRoomForLayer(host.mix().layers.size())) {
        return studioAIErrorReply(studioAILayerCapMessage());
    }
    StudioSound sound = StudioSound::makeInstrument(instrument->id);
    const auto notes = aiNotesArgument(arguments);
    sound.setNotes(notes);
    growToNotes(sound, notes);
    const double start = newAILayerStart(host, arguments);
    StudioLayer layer = newAILayer(std::move(sound), start, 0.8);
    const std::string id = layer.id;
    host.appendLayer(std::move(layer));
    // The number told is that of the notes taken from the arguments by aiNotesArgument, the same
    // list the sound was given.
    return studioAITextReply(addedLayerReply(
        host, "Added " + instrument->name + " with " + std::to_string(notes.size()) + " notes", start, id));
}

json aiSetNotes(StudioAIHost& host, const json& arguments) {
    // The key must be present and hold an array, so that forgetting it is not mistaken for the
    // empty list that clears the notes. The object test comes first because `at` throws on other
    // JSON values.
    if (!arguments.is_object() || !arguments.contains("notes") || !arguments.at("notes").is_array()) {
        return studioAIErrorReply(kAIGiveNotes);
    }
    const auto index = aiLayerIndex(host, arguments);
    // The index is tested before it is used; an unknown layer and a layer of another type get the
    // same reply.
    if (!index || !host.mix().layers[*index].sound.isInstrument()) {
        return studioAIErrorReply(kAINotInstrumentLayer);
    }
    // The host gives out its mix read-only, so the edit is made on a copy. `layer` refers into
    // that copy and must not be used once the copy has been moved into commitMix.
    StudioMix working = host.mix();
    StudioLayer& layer = working.layers[*index];
    const auto notes = aiNotesArgument(arguments);
    layer.sound.setNotes(notes);
    growToNotes(layer.sound, notes);
    const std::string id = layer.id;
    const std::string name = layer.sound.name;
    host.commitMix(std::move(working));
    // The refreshes and the render come after the commit because they work from the open sound,
    // which holds the new notes only from then on.
    host.refreshLanes();
    host.showNoteEditor();
    host.scheduleLayerRenders(id);
    return studioAITextReply("Set " + std::to_string(notes.size()) + " notes on " + name + ".");
}

json aiAddLibrarySound(StudioAIHost& host, const json& arguments) {
    const auto soundID = aiStringArgument(arguments, "sound_id");
    const LibrarySnapshot::Item* found = soundID ? librarySoundWithID(host.libraryItems(), *soundID) : nullptr;
    if (found == nullptr) {
        return studioAIErrorReply(kAINoLibrarySound);
    }
    // The library may change while the file is read; keep what the layer needs.
    const LibrarySnapshot::Item sound = *found;
    if (!studioAIHasRoomForLayer(host.mix().layers.size())) {
        return studioAIErrorReply(studioAILayerCapMessage());
    }
    // Declared outside the block so that the decoded audio outlives the folder access, which ends
    // with the block, before the layer is built.
    std::optional<DecodedLibrarySound> loaded;
    {
        auto access = host.accessSourceRoot();
        if (!access) {
            return studioAIErrorReply(kAISoundNotOpened);
        }
        loaded = loadLibrarySoundSource(access->folder(), sound);
    }
    if (!loaded) {
        return studioAIErrorReply(kAISoundNotOpened);
    }
    const std::string name = host.displayName(sound);
    const double start = newAILayerStart(host, arguments);
    // The layer is as long as the decoded audio, not the file: loading keeps at most the first 30
    // s, so a 50 s file gives a 30 s layer. The duration must be read before the source is moved
    // out below.
    StudioLayer layer = newAILayer(StudioSound::recording(name, loaded->source.duration()), start, 0.85);
    layer.sourcePath = loaded->path;
    const std::string id = layer.id;
    // The audio is registered under the layer's id before the layer is appended, since appending
    // renders the layer and a layer made from a file needs its source for that.
    host.setSource(id, std::make_shared<const StudioSource>(std::move(loaded->source)));
    host.appendLayer(std::move(layer));
    return studioAITextReply(addedLayerReply(host, "Added " + name, start, id));
}

// Copies everything of the layer except its identity. Without `at` the copy lands on the
// original's own start, not at the cue as other new layers do.
json aiDuplicateLayer(StudioAIHost& host, const json& arguments) {
    const auto index = aiLayerIndex(host, arguments);
    if (!index) {
        return studioAIErrorReply(kStudioAINoSuchLayer);
    }
    if (!studioAIHasRoomForLayer(host.mix().layers.size())) {
        return studioAIErrorReply(studioAILayerCapMessage());
    }
    const StudioLayer& original = host.mix().layers[*index];
    StudioLayer copy = original;
    // Layers are found by id, and renders and sources are kept under it, so the copy needs its
    // own; its effects get new ids too.
    copy.id = newUuidText();
    copy.offset = aiTimeArgument(arguments, "at").value_or(original.offset);
    copy.effects = effectsWithNewIDs(std::move(copy.effects));
    // Only the pointer is shared, so the audio is not decoded or stored twice. Layers without a
    // loaded source skip this.
    if (auto shared = host.source(original.id)) {
        host.setSource(copy.id, std::move(shared));
    }
    const std::string name = copy.sound.name;
    const std::string id = copy.id;
    const double start = copy.offset;
    host.appendLayer(std::move(copy));
    return studioAITextReply("Copied " + name + " to " + studioAITimeText(host, start) + ". Layer id: " + id);
}

json aiTryAnother(StudioAIHost& host, const json& arguments) {
    const auto index = aiLayerIndex(host, arguments);
    // Looking the sound's kind up again tells block layers from the rest: a layer whose kind is
    // not found is refused.
    const auto kind = index ? StudioKind::lookup(host.mix().layers[*index].sound.kind) : std::nullopt;
    if (!kind) {
        return studioAIErrorReply(kAINotBlockLayer);
    }
    StudioMix working = host.mix();
    StudioLayer& layer = working.layers[*index];
    StudioSound take = kind->makeSound(1);
    // Only the sound is replaced. The layer keeps its id, start, level and effects, and the new
    // sound takes over the old name, so a renamed layer stays recognisable.
    take.name = layer.sound.name;
    layer.sound = std::move(take);
    const std::string id = layer.id;
    const std::string name = layer.sound.name;
    host.commitMix(std::move(working));
    host.refreshLanes();
    // The inspector is built anew because the whole sound behind the layer has been exchanged.
    host.refreshInspector(true);
    host.scheduleLayerRenders(id);
    return studioAITextReply("Gave " + name + " another take.");
}

json aiRemoveLayer(StudioAIHost& host, const json& arguments) {
    const auto index = aiLayerIndex(host, arguments);
    if (!index) {
        return studioAIErrorReply(kStudioAINoSuchLayer);
    }
    const StudioLayer& layer = host.mix().layers[*index];
    // `layer` refers into the host's mix, which removeLayer changes, so the name and id are copied
    // first.
    const std::string name = layer.sound.name;
    const std::string id = layer.id;
    host.removeLayer(id);
    return studioAITextReply("Removed " + name + ". The person can undo it.");
}

} // namespace zav
