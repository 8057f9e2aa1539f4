/*
 * Builds the menu entries that hand a sound to an editor, and holds the table of shortcut texts.
 * The full menu starts from the drop items and appends its After Effects commands, so both places
 * offer the same targets. Nothing is sent while a menu is built; the work happens when an entry's
 * action runs.
 */
#include "studio/session/viewmodels/StudioSendMenu.h"

namespace zav {

StudioMenuModel studioDropItems(const std::string& currentTargetID,
                                const std::function<void(const SpotTarget&)>& send) {
    StudioMenuModel items;
    for (const SpotTarget* target : {&SpotTarget::afterEffects(), &SpotTarget::premiere()}) {
        // An unavailable target gets no entry at all, so with none available the list is empty and
        // the send menu begins with its divider.
        if (target->unavailable) {
            continue;
        }
        // The action can run after this call has returned, so it captures copies of the target and
        // of `send`, not the loop pointer or the reference parameter.
        const SpotTarget chosen = *target;
        StudioMenuEntry item = StudioMenuEntry::item("Drop to " + target->label, [send, chosen] {
            // Calling an empty std::function throws, so without a `send` the item does nothing.
            if (send) {
                send(chosen);
            }
        });
        item.tip = kStudioDropTip;
        if (target->id == currentTargetID) {
            item.key = kStudioSendKey;
        }
        items.push_back(std::move(item));
    }
    return items;
}

StudioMenuModel studioSendMenu(const std::string& currentTargetID, bool follows, const StudioSendActions& actions) {
    StudioMenuModel menu = studioDropItems(currentTargetID, actions.send);
    menu.push_back(StudioMenuEntry::divider());
    // This command and the two below pass their functions on unwrapped, unlike the drop items with
    // their check for an empty one.
    StudioMenuEntry match = StudioMenuEntry::item("Match After Effects Comp", actions.matchComp);
    match.tip = kStudioMatchCompTip;
    menu.push_back(std::move(match));
    StudioMenuEntry follow = StudioMenuEntry::item("Keep Matched to the Comp", actions.toggleFollow);
    follow.tip = kStudioFollowCompTip;
    // The mark is fixed when the menu is built, so a change of `follows` shows only in a newly
    // built menu.
    follow.state = follows ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
    menu.push_back(std::move(follow));
    StudioMenuEntry edit = StudioMenuEntry::item("Edit Selected After Effects Layer", actions.editSelectedLayer);
    edit.tip = kStudioEditLayerTip;
    menu.push_back(std::move(edit));
    return menu;
}

const std::vector<std::pair<std::string, std::string>>& studioShortcutRows() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The rows are display text and bind no keys; the Ctrl+Return row is spelled out apart
    // from `kStudioSendKey`, so the two have to change together.
    static const std::vector<std::pair<std::string, std::string>> rows{
        {"Space", "Play or stop"},
        {"L", "Loop"},
        {"B", "Hear the original, then your edit"},
        {"\u2190 / \u2192", "Try another version of the selected sound, or go back (keeps its timing)"},
        {"Ctrl+Return", "Direct Drop to After Effects, with the hit on the playhead (drop again to update)"},
        {"I / O", "Layer starts / ends at the playhead"},
        {"M", "Add a marker at the playhead (right-click the ruler to remove)"},
        {"F9", "Easy Ease on the selected key (all keys if none)"},
        {"Shift+F9 / Alt+F9", "Linear / Hold"},
        {"\u2190 \u2192 \u2191 \u2193", "Nudge the selected key by a frame or a step"},
        {"Delete", "Remove the key, or cut the selection"},
        {"Ctrl+C / Ctrl+V", "Copy / paste pitch and loudness keys"},
        {"U", "Show or hide the selected layer's details"},
        {"S", "Solo the selected layer: hear only it"},
        {"Shift+S", "Selected only: see just the selected layer's waveform"},
        {"Ctrl-click / Shift-click a layer", "Choose several layers; right-click acts on all of them"},
        {"Return", "Rename the selected layer"},
        {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
        {"Alt while dragging", "No snapping, or scrub a value finely"},
        {"Double-click a value", "Reset it"},
        {"Esc", "Stop"},
    };
    return rows;
}

} // namespace zav
