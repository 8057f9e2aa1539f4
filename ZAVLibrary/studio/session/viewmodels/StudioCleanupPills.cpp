/*
 * Turns the selected layer, the loudness target and a running isolation into the look of the
 * clean-up pills, and builds the menus for loudness and clean-up. The pill states are computed
 * afresh on each call and nothing is kept between calls. The menus carry callbacks, so a choice
 * goes back to the caller through the functions it handed in.
 */
#include "studio/session/viewmodels/StudioCleanupPills.h"

#include "composition/model/StudioEffect.h"
#include "studio/session/StudioCaptions.h"
#include "studio/session/viewmodels/StudioEffectsPanel.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Rounded to a whole number, halves away from zero, held to what a long long holds.
long long roundedPercentOf(double fraction) {
    // A progress that is not finite counts as 0, since clamping would let a NaN through to the
    // integer cast. 0.456 gives 46, and 1.7 is held to 100.
    const double value = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) * 100 : 0.0;
    return static_cast<long long>(std::round(value));
}

std::string isolatingTitle(double progress) {
    return "Isolating " + std::to_string(roundedPercentOf(progress)) + "%";
}

// "−16 LUFS": the target rounded, with a minus sign.
std::string lufsText(double lufs) {
    // Held to a billion either way before the cast, so the value fits a long long. A target of
    // -0.4 becomes integer 0 and so carries no sign.
    const double rounded = std::isfinite(lufs) ? std::round(std::clamp(lufs, -1e9, 1e9)) : 0.0;
    std::string text = std::to_string(static_cast<long long>(rounded)) + " LUFS";
    if (text.starts_with('-')) {
        text.replace(0, 1, "\u2212");
    }
    return text;
}

} // namespace

bool studioLayerSuitsCleanup(const StudioLayer& layer) {
    return layer.sound.kind == "recording" || layer.sourcePath.has_value();
}

// Suitability and the effects already on the layer are judged separately: an effect that is on
// keeps its pill usable even where the layer no longer suits it, so it can still be switched off.
StudioCleanupPillStates studioCleanupPills(const StudioLayer* selected, std::optional<double> loudness,
                                           std::optional<double> isolating, bool separation) {
    using K = StudioEffect::Kind;
    StudioCleanupPillStates pills;

    pills.loudness.on = loudness.has_value();
    pills.loudness.title = loudness ? "Loudness: " + loudnessTargetName(*loudness) : "Match loudness";
    pills.loudness.tip = loudness ? "The finished sound is matched to " + lufsText(*loudness) +
                                        ". Click to change or switch it off."
                                  : StudioCleanupTexts::loudnessOffTip;
    if (!selected) {
        // With a layer selected, enabled stays unset and the pill keeps the state it has.
        pills.loudness.enabled = true;
    }

    // An empty layer gives the reference something to bind to when none is selected; the checks on
    // selected below keep it from being read as a real one.
    const StudioLayer empty;
    const StudioLayer& layer = selected ? *selected : empty;
    pills.denoise.on = selected && hasActiveEffect(layer, K::denoise);
    pills.isolateVoice.on = selected && hasActiveEffect(layer, K::isolateVoice);
    pills.isolateSounds.on = selected && hasActiveEffect(layer, K::isolateSounds);
    pills.denoise.title = "Remove noise";
    for (auto [pill, name] : {std::pair{&pills.isolateVoice, "Isolate voice"}, std::pair{&pills.isolateSounds, "Isolate sounds"}}) {
        // Progress shows on an isolation pill only while that pill is on. At 0.4 the active one
        // reads "Isolating 40%" and the other keeps its name.
        pill->title = isolating && pill->on ? isolatingTitle(*isolating) : name;
    }

    const bool suits = selected && studioLayerSuitsCleanup(layer);
    pills.cleanUp.on = pills.denoise.on || pills.isolateVoice.on || pills.isolateSounds.on;
    pills.cleanUp.enabled = suits || pills.cleanUp.on;
    // Unlike the isolation pills, this one shows the progress whichever layer is selected, and
    // even with none.
    pills.cleanUp.title = isolating ? isolatingTitle(*isolating) : "Clean up";
    pills.denoise.enabled = pills.denoise.on || suits;

    for (auto [pill, tip] : {std::pair{&pills.isolateVoice, StudioCleanupTexts::isolateVoiceTip},
                             std::pair{&pills.isolateSounds, StudioCleanupTexts::isolateSoundsTip}}) {
        pill->enabled = (suits && separation) || pill->on;
        // A lack of separation is explained before an unsuitable layer, because selecting another
        // layer would not help then.
        pill->tip = !separation ? StudioCleanupTexts::noSeparation : !suits ? StudioCleanupTexts::forRecordings : tip;
    }
    pills.denoise.tip = suits ? StudioCleanupTexts::denoiseTip : StudioCleanupTexts::forRecordings;
    return pills;
}

StudioMenuModel studioLoudnessMenu(std::optional<double> loudness,
                                   const std::function<void(std::optional<double>)>& set) {
    StudioMenuModel menu;
    // Each entry captures its own copy of the callback, so the menu does not depend on the
    // caller's function object staying alive. An empty callback makes the choice do nothing.
    StudioMenuEntry off = StudioMenuEntry::item("Off", [set] {
        if (set) {
            set(std::nullopt);
        }
    });
    off.state = loudness ? StudioMenuEntry::State::off : StudioMenuEntry::State::on;
    menu.push_back(std::move(off));
    menu.push_back(StudioMenuEntry::divider());
    for (const StudioEffect::LoudnessTarget& target : loudnessTargets()) {
        StudioMenuEntry item = StudioMenuEntry::item(target.label, [set, lufs = target.lufs] {
            if (set) {
                set(lufs);
            }
        });
        // The match is exact, so a target that equals no entry, such as -18, leaves every entry
        // unmarked, "Off" included.
        item.state = loudness && *loudness == target.lufs ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        menu.push_back(std::move(item));
    }
    return menu;
}

StudioMenuModel studioCleanupMenu(const std::vector<StudioCleanupMenuPill>& pills) {
    StudioMenuModel menu;
    for (const StudioCleanupMenuPill& pill : pills) {
        if (pill.hidden) {
            continue;
        }
        StudioMenuEntry item = StudioMenuEntry::item(pill.title, pill.run);
        item.state = pill.on ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        item.enabled = pill.enabled;
        menu.push_back(std::move(item));
    }
    return menu;
}

} // namespace zav
