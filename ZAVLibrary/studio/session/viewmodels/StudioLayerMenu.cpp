/*
 * Builds a layer's context menu from top to bottom as a list of entries, each carrying a closure
 * over a copied command. The session gives the targets the commands will act on, and their count
 * decides the wording, which items appear and whether state marks are shown. Nothing in the
 * session changes while the menu is built; a command runs only when its entry does.
 */
#include "studio/session/viewmodels/StudioLayerMenu.h"

#include "composition/model/StudioLimits.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioEffectsPanel.h"
#include "studio/viewcore/StudioLayerPalette.h"

#include <algorithm>
#include <utility>

namespace zav {

namespace {

using State = StudioMenuEntry::State;

// Copies the command and its arguments into the closure, so an entry stays valid after the loops
// and the caller's command struct are gone. An empty command becomes an entry that does nothing,
// where calling an empty `std::function` would throw.
template <typename Action, typename... Args>
std::function<void()> bound(const Action& action, Args... args) {
    return [action, args...] {
        if (action) {
            action(args...);
        }
    };
}

StudioMenuEntry layerItem(std::string title, std::function<void()> run, bool enabled = true,
                          State state = State::off) {
    StudioMenuEntry entry = StudioMenuEntry::item(std::move(title), std::move(run));
    entry.enabled = enabled;
    entry.state = state;
    return entry;
}

// The plural is fixed, as in "Duplicate 3 Layers", so callers use it only when the count is not
// one.
std::string layersTitle(const std::string& verb, std::size_t count) {
    return verb + " " + std::to_string(count) + " Layers";
}

} // namespace

StudioMenuModel studioLayerContextMenu(const StudioSession& session, const std::string& layerID, bool separation,
                                       const StudioLayerMenuCommands& commands) {
    StudioMenuModel menu;
    const StudioMix& mix = session.mix();
    const auto index = session.document().indexOf(layerID);
    // The id may no longer be in the sound; returning here also keeps the index below from being
    // read when empty.
    if (!index) {
        return menu;
    }
    const StudioLayer& layer = mix.layers[*index];
    const std::vector<std::string> targets = session.layersToActOn(layerID);
    const std::size_t count = targets.size();
    // Marks and single-layer items depend on this: several targets can differ in colour, isolation
    // or dip, so no one mark would speak for them all.
    const bool single = count == 1;
    const std::size_t layerCount = mix.layers.size();
    const auto isTarget = [&targets](const std::string& id) {
        return std::find(targets.begin(), targets.end(), id) != targets.end();
    };
    const auto on = [](bool marked) { return marked ? State::on : State::off; };

    // 1–3. Rename, details and duplicate.
    if (single) {
        menu.push_back(layerItem("Rename\u2026", bound(commands.rename)));
        menu.push_back(layerItem(session.layerEditing().openDetails.contains(layerID) ? "Hide Details" : "Show Details",
                                 bound(commands.details)));
    }
    // All the copies must fit, not just one: with room for two more layers, duplicating three
    // targets is disabled.
    menu.push_back(layerItem(single ? "Duplicate" : layersTitle("Duplicate", count), bound(commands.duplicate),
                             layerCount + count <= kStudioMaxLayers));
    menu.push_back(StudioMenuEntry::divider());

    // 4. Colour. A stored index outside the palette marks none here (its swatch wraps elsewhere).
    std::vector<StudioMenuEntry> colours;
    const auto& palette = studioLayerPalette();
    // A layer with no stored colour counts as index 0, so the first palette entry is marked.
    const std::int64_t ownColour = layer.colour.value_or(0);
    for (std::size_t k = 0; k < palette.size(); ++k) {
        const auto colour = static_cast<std::int64_t>(k);
        StudioMenuEntry entry = layerItem(std::string(palette[k].name), bound(commands.setColour, colour), true,
                                          on(single && ownColour == colour));
        entry.swatch = k;
        colours.push_back(std::move(entry));
    }
    menu.push_back(StudioMenuEntry::nested("Colour", std::move(colours)));

    // 5. Add Effect, without the isolation kinds.
    menu.push_back(StudioMenuEntry::nested("Add Effect", studioEffectKindMenu(false, commands.addEffect)));

    // 6. The isolation choice, only where voices can be separated.
    if (separation) {
        for (const StudioEffect::Kind kind : {StudioEffect::Kind::isolateVoice, StudioEffect::Kind::isolateSounds}) {
            menu.push_back(layerItem(std::string(StudioEffect::info(kind).name), bound(commands.toggleIsolation, kind),
                                     true, on(single && hasEffectOfKind(layer, kind))));
        }
    }

    // 7. Dip Under: every layer that is not a target.
    std::vector<StudioMenuEntry> dips;
    // "Off" is marked only when the layer stores no dip target. If it stores an id that matches no
    // listed layer, no entry in this submenu is marked.
    dips.push_back(layerItem("Off", bound(commands.clearDipUnder), true, on(single && !layer.duckUnder)));
    bool others = false;
    for (const StudioLayer& other : mix.layers) {
        // Targets are left out so that a layer can't be told to dip under itself or under another
        // layer being changed with it.
        if (isTarget(other.id)) {
            continue;
        }
        others = true;
        StudioMenuEntry entry = layerItem(other.sound.name, bound(commands.setDipUnder, other.id), true,
                                          on(single && layer.duckUnder == other.id));
        entry.swatch = layerPaletteIndex(other.colour);
        dips.push_back(std::move(entry));
    }
    StudioMenuEntry dipUnder = StudioMenuEntry::nested("Dip Under", std::move(dips));
    dipUnder.tip = StudioLayerMenuTexts::dipUnderTip;
    // When every layer is a target there is nothing to dip under, and the whole submenu is
    // disabled, "Off" included.
    dipUnder.enabled = others;
    menu.push_back(std::move(dipUnder));
    menu.push_back(StudioMenuEntry::divider());

    // 9–10. Solo and mute.
    if (single) {
        menu.push_back(layerItem("Solo", bound(commands.solo), true, on(session.document().soloed == layerID)));
        // The argument means "unmute", so passing the present muted state flips it: a muted layer
        // sends true.
        menu.push_back(layerItem("Mute", bound(commands.setMuted, layer.muted), true, on(layer.muted)));
    } else {
        // A mixed selection counts as not all muted: with two of three muted the item reads "Mute
        // 3 Layers" and sends false, so one use brings them to the same state. An id that is not
        // found also counts as not muted.
        const bool allMuted = std::all_of(targets.begin(), targets.end(), [&](const std::string& id) {
            const auto at = session.document().indexOf(id);
            return at && mix.layers[*at].muted;
        });
        menu.push_back(layerItem(layersTitle(allMuted ? "Unmute" : "Mute", count), bound(commands.setMuted, allMuted)));
    }

    // 11. Order.
    if (single) {
        menu.push_back(StudioMenuEntry::divider());
        // A step of -1 goes towards index 0. The first layer can't move up nor the last down, so a
        // lone layer has both disabled.
        menu.push_back(layerItem("Move Up", bound(commands.move, -1), *index > 0));
        menu.push_back(layerItem("Move Down", bound(commands.move, 1), *index + 1 < layerCount));
    }

    // 12. Removal.
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(layerItem(single ? "Remove Layer" : layersTitle("Remove", count), bound(commands.remove)));
    return menu;
}

} // namespace zav
