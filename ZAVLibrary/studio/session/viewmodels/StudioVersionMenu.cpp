/*
 * Builds the version menu from scratch out of the session's selected layer and two flags passed by
 * the caller, changing nothing in the session. What the layer allows is worked out first, then the
 * entries are pushed in display order. The entries hold their own copies of the callbacks, so they
 * do not refer back to `actions`.
 */
#include "studio/session/viewmodels/StudioVersionMenu.h"

#include "composition/model/StudioKind.h"
#include "studio/session/StudioSession.h"

namespace zav {

StudioMenuModel studioVersionMenu(const StudioSession& session, bool variationsEnabled, bool variationsShown,
                                  const StudioVersionActions& actions) {
    const auto layer = session.selectedLayer();
    const bool canStep = layer && StudioSession::canMakeVersions(*layer);
    bool canStepBack = false;
    if (canStep) {
        // A layer with no entry under its id has no earlier take to return to, and neither has one
        // at index 0; index 1 is the first that can step back.
        const auto& takes = session.renderWork().takes;
        const auto found = takes.find(layer->id);
        canStepBack = found != takes.end() && found->second.index > 0;
    }
    const StudioSound sound = layer ? layer->sound : StudioSound{};
    const bool inCatalogue = StudioKind::lookup(sound.kind).has_value();

    StudioMenuModel menu;
    // Calling an empty std::function throws, and `enabled` below does not look at `step`, so the
    // closure tests its copy before the call.
    StudioMenuEntry next = StudioMenuEntry::item("Next Version", [step = actions.step] {
        if (step) {
            step(true);
        }
    });
    next.key = "→";
    next.tip = "A new version of this sound, at the same length, with its hit where it was";
    next.enabled = canStep;
    menu.push_back(std::move(next));
    StudioMenuEntry previous = StudioMenuEntry::item("Previous Version", [step = actions.step] {
        if (step) {
            step(false);
        }
    });
    previous.key = "←";
    previous.enabled = canStepBack;
    menu.push_back(std::move(previous));
    menu.push_back(StudioMenuEntry::divider());
    StudioMenuEntry variations = StudioMenuEntry::item("Show Variations", actions.toggleVariations);
    variations.tip = "Six close relatives of this sound side by side, to hear and pick from";
    variations.enabled = variationsEnabled && static_cast<bool>(actions.toggleVariations);
    variations.state = variationsShown ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
    menu.push_back(std::move(variations));
    StudioMenuEntry fresh = StudioMenuEntry::item("New Random Version", actions.newRandom);
    fresh.tip = "Start again from this kind of sound, with new timing";
    // The layer test matters: with nothing selected the lookup ran on a default sound, whose kind
    // alone must not enable the item.
    fresh.enabled = inCatalogue && layer.has_value();
    menu.push_back(std::move(fresh));
    return menu;
}

} // namespace zav
