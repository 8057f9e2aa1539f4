/*
 * Serves the editor page's fixed wording, icons and slider settings from tables, and works out the
 * texts, fits and menus that depend on the current state. Each table is a function-local static,
 * built once on its first call and handed out by const reference, so callers on different threads
 * share one copy. Pills and inspector sliders are looked up by casting an enumerator to an array
 * index, which ties the order of those tables to the enums in the header. The canvas bar runs in
 * two steps: fitStudioCanvasBar decides which pieces go, and studioViewOptionsMenu takes that
 * result and offers the hidden controls as menu items.
 */
#include "studio/session/viewmodels/StudioEditorControls.h"

#include "studio/session/StudioChoices.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace zav {
namespace {

using Style = StudioPillSpec::Style;

// Fills StudioPillSpec by position, so the arguments below must follow the struct's field order.
// Two neighbouring strings swapped there, such as label and identifier, would still compile.
StudioPillSpec editorPill(std::string title, std::string symbol, Style style, bool checkBox, std::string label,
                          std::string identifier, std::string tip, std::string shortTitle = {},
                          bool chevron = false) {
    return {std::move(title),      std::move(symbol), style, checkBox, std::move(label), std::move(identifier),
            std::move(tip),        std::move(shortTitle), chevron};
}

// Entry n belongs to the nth StudioToolbarPill, so a new pill goes at the same place in both and
// raises kStudioToolbarPillCount. With too few entries the array still compiles and ends in blank
// pills; with too many it does not compile.
const std::array<StudioPillSpec, kStudioToolbarPillCount>& toolbarPills() {
    static const std::array<StudioPillSpec, kStudioToolbarPillCount> pills{
        editorPill("", "chevron.left", Style::plain, false, "Back to all sounds", "studioBack", "All sounds"),
        editorPill("", "studio.repeat", Style::plain, true, "Loop", "studioLoop",
                   "Play again and again while you shape it (L)"),
        editorPill("Try another", "arrow.clockwise", Style::bordered, false, "Try another", "studioTryAnother",
                   "Another version of the selected sound, at the same length and timing (→, ← goes back), "
                   "or six Variations to choose from",
                   "Another", true),
        editorPill("Variations", "wand.and.stars", Style::plain, true, "Variations", "studioVariationsButton",
                   "Variations: six close relatives of this sound to choose from"),
        editorPill("", "sidebar.left", Style::plain, true, "Sources", "studioMix",
                   "Show or hide the sources: blocks, your recordings and files"),
        editorPill("Match loudness", "speaker.wave.2", Style::bordered, true, "Match loudness", "studioLoudness",
                   "", "Loudness"),
        editorPill("Remove noise", "zav.voice", Style::bordered, true, "Remove noise", "studioDenoise",
                   "Remove noise: turn down steady hiss, hum and room noise on the selected layer (tune it "
                   "under Effects)",
                   "Noise"),
        editorPill("Isolate voice", "zav.voiceover", Style::bordered, true, "Isolate voice", "studioIsolateVoice",
                   "Isolate voice: keep only the voice on the selected layer. Worked out on this computer; "
                   "nothing is sent anywhere.",
                   "Voice"),
        editorPill("Isolate sounds", "studio.Ambient", Style::bordered, true, "Isolate sounds",
                   "studioIsolateSounds",
                   "Isolate sounds: remove the voice from the selected layer and keep everything else. Worked "
                   "out on this computer.",
                   "Sounds"),
        editorPill("Clean up", "zav.voice", Style::plain, true, "Clean up", "studioCleanUp",
                   "For recordings: remove noise, or keep only the voice or only the other sounds. Worked out "
                   "on this computer.",
                   "", true),
        editorPill("", "studio.undo", Style::plain, false, "Undo", "studioUndo", "Undo (Ctrl+Z)"),
        editorPill("", "studio.redo", Style::plain, false, "Redo", "studioRedo", "Redo (Ctrl+Shift+Z)"),
        editorPill("", "studio.export", Style::plain, false, "Export", "studioExport",
                   "Export a WAV, or several variations at once"),
        editorPill("", "keyboard", Style::plain, false, "Keyboard shortcuts", "studioShortcuts",
                   "Keyboard shortcuts (?)"),
        editorPill("After Effects", "", Style::plain, false, "After Effects", "studioAfterEffects",
                   "Send this sound to After Effects at the playhead (Ctrl+Return), match an After Effects "
                   "comp, or reopen a layer sent from here",
                   "", true),
        editorPill("Connect AI", "link", Style::plain, false, "Connect AI", "studioConnectAI",
                   "Let the AI app you already use make sounds in Studio"),
        editorPill("Save to library", "folder.badge.plus", Style::prominent, false, "Save to library",
                   "studioSave", ""),
    };
    return pills;
}

// Indexed by StudioBarPill, from units to more; moving an entry without moving its enumerator
// gives a pill another pill's icon and identifier.
const std::array<StudioPillSpec, 7>& barPills() {
    static const std::array<StudioPillSpec, 7> pills{
        // The units pill's title is the units' label, set when it is made.
        editorPill("", "", Style::bordered, false, "", "studioUnits",
                   "Show time in seconds or in frames (remembered)"),
        editorPill("", "minus", Style::plain, false, "Zoom out", "studioZoomOut", "Zoom out (Ctrl-scroll or pinch)"),
        editorPill("", "plus", Style::plain, false, "Zoom in", "studioZoomIn", "Zoom in (Ctrl-scroll or pinch)"),
        editorPill("Fit", "", Style::plain, false, "Fit", "studioFit", "Show the whole sound"),
        editorPill("Selected only", "", Style::plain, true, "Selected only", "studioSoloView",
                   "See only the selected layer's waveform (Shift+S). Every layer still plays."),
        editorPill("Layout", "square.grid.2x2", Style::plain, false, "Layout", "studioVideoPlace",
                   "Where the reference video sits: beside the sound picture, above or below it, or hidden", "",
                   true),
        editorPill("", "ellipsis", Style::plain, false, "More view options", "studioCanvasMore", ""),
    };
    return pills;
}

// Indexed by StudioInspectorPill. Most tips come from StudioEditorTexts, so their wording is
// changed there and not in this table.
const std::array<StudioPillSpec, 7>& inspectorPills() {
    static const std::array<StudioPillSpec, 7> pills{
        editorPill("New set", "arrow.clockwise", Style::plain, false, "New set", "studioNewSet", ""),
        editorPill("Original", "", Style::bordered, false, "Original", "studioLook", StudioEditorTexts::lookTip),
        editorPill("Reverse", "", Style::bordered, true, "Reverse", "studioReverse", StudioEditorTexts::reverseTip),
        editorPill("Beat", "", Style::bordered, true, "Beat", "studioBeat", StudioEditorTexts::beatTip),
        editorPill("", "info.circle", Style::plain, true, "Details", "studioDetailsButton",
                   StudioEditorTexts::detailsTip),
        editorPill("Add", "plus", Style::plain, false, "Add", "studioAddEffect", StudioEditorTexts::addEffectTip),
        editorPill("", "trash", Style::plain, false, "Remove layer", "studioRemoveLayer",
                   StudioEditorTexts::removeLayerTip),
    };
    return pills;
}

std::vector<double> quarterTicks() {
    return {0, 0.25, 0.5, 0.75, 1};
}

// Sets the fields by name, so it does not depend on the order of StudioSliderSpec. The low and
// high words stay empty here; macro() adds them. A reset of nullopt means the slider itself offers
// none, which differs from a reset to 0.
StudioSliderSpec slider(std::string name, double start, StudioSliderCaption caption, std::vector<double> ticks,
                        bool defaultTicks, std::optional<double> reset, std::string identifier, std::string tip) {
    StudioSliderSpec spec;
    spec.name = std::move(name);
    spec.start = start;
    spec.caption = caption;
    spec.ticks = std::move(ticks);
    spec.defaultTicks = defaultTicks;
    spec.reset = reset;
    spec.identifier = std::move(identifier);
    spec.tip = std::move(tip);
    return spec;
}

// A macro slider starts and resets at 0.5, the point studioMacroCaption reads as "As designed".
// Moving the start alone would open the slider with a percentage showing.
StudioSliderSpec macro(std::string name, std::string low, std::string high, std::string identifier,
                       std::string tip) {
    StudioSliderSpec spec = slider(std::move(name), 0.5, StudioSliderCaption::macro, quarterTicks(), false, 0.5,
                                   std::move(identifier), std::move(tip));
    spec.low = std::move(low);
    spec.high = std::move(high);
    return spec;
}

const std::array<StudioSliderSpec, kStudioInspectorSliderCount>& inspectorSliders() {
    using C = StudioSliderCaption;
    // Under the fades' square law these ticks stand at 0, 0.1, 0.5, 1 and 2 seconds.
    const std::vector<double> fadeTicks{0, std::sqrt(0.05), 0.5, std::sqrt(0.5), 1};
    // Order follows StudioInspectorSlider. The square law behind fadeTicks is seconds = 2 ×
    // position², so a tick at 0.5 stands for 0.5 s and one at √0.5 for 1 s. Bars starts at 1/3,
    // which is the second of its four ticks. Bars and Length carry no reset. Where ticks are {}
    // and defaultTicks is true the slider draws its own; Start at has {} and false, so it shows
    // none.
    static const std::array<StudioSliderSpec, kStudioInspectorSliderCount> sliders{
        slider("Tempo", 0.5, C::tempo, studioStepTicks(12), false, 0.5, "",
               "Speed of the beat, in beats per minute. Click the value to type it."),
        slider("Bars", 1.0 / 3.0, C::bars, studioStepTicks(3), false, std::nullopt, "",
               "How many bars the beat lasts"),
        slider("Start at", 0, C::startAt, {}, false, 0, "", "Skip the beginning of the recording"),
        slider("Pitch", 0.5, C::semitones, studioStepTicks(24), false, 0.5, "",
               "Raise or lower the whole voice in semitones; the pitch line moves with it. Double-click to "
               "reset."),
        slider("Volume", 0.85, C::percent, {}, true, 0.85, "studioLevel",
               "How loud this layer is in the mix. Drag or click the value to type it; double-click to reset."),
        slider("Left ↔ Right", 0.5, C::balance, quarterTicks(), false, 0.5, "studioPan",
               "Where the layer sits between the left and right speakers. Double-click to centre it."),
        slider("Fade in", 0, C::seconds, fadeTicks, false, 0, "studioFadeIn",
               "Rises from silence over this long. Double-click to remove it."),
        slider("Fade out", 0, C::seconds, fadeTicks, false, 0, "studioFadeOut",
               "Falls to silence over this long. Double-click to remove it."),
        slider("Lower under", 0.6, C::levelReduction, {}, true, 0.6, "studioDuck",
               "How far this layer dips while the other layer sounds. Right-click the layer ▸ Duck Under to "
               "choose which."),
        slider("Length", 0, C::length, {}, true, std::nullopt, "studioSlider-Length",
               "How long the sound lasts. Drag or click the value to type it (seconds, or seconds:frames)."),
        macro("Smaller ↔ Bigger", "Smaller", "Bigger", "studioMacro-Bigger",
              "Bigger adds body, room and punch together; smaller takes them away. The middle is the sound as "
              "designed. Double-click to reset."),
        macro("Darker ↔ Brighter", "Darker", "Brighter", "studioMacro-Brighter",
              "Brighter makes it clearer and cleaner; darker more muffled and gritty. The middle is the sound "
              "as designed. Double-click to reset."),
    };
    return sliders;
}

} // namespace

// at() checks the index, so a value cast from outside the enum throws std::out_of_range instead of
// reading past the table. The reference stays valid after the call because the table is static.
const StudioPillSpec& studioToolbarPill(StudioToolbarPill pill) {
    return toolbarPills().at(static_cast<std::size_t>(pill));
}

const StudioToolbarPlan& studioToolbarPlan() {
    using P = StudioToolbarPill;
    // Filled by position: leading, centre, trailing, squeezable, iconOrder. connectAI stands in
    // both trailing and squeezable, since the second list marks a pill already placed. The groups
    // in iconOrder repeat those in centre, so a change to one group belongs in both. The trailing
    // order is the display order and differs from the enum's.
    static const StudioToolbarPlan plan{
        {P::back, P::sources},
        {{P::tryAnother, P::loudness}, {P::denoise, P::isolateVoice, P::isolateSounds}},
        {P::undo, P::redo, P::shortcuts, P::connectAI, P::afterEffects, P::exportSound, P::save},
        {P::connectAI},
        {{P::tryAnother, P::loudness}, {P::denoise, P::isolateVoice, P::isolateSounds}},
    };
    return plan;
}

// The match is on the start of the title and is case-sensitive: "From Mac" and anything after it
// gives "File", while "from mac" or an empty title gives none.
std::optional<std::string> studioAddSourceShortTitle(const std::string& title) {
    if (std::string_view(title).starts_with("From Mac")) {
        return "File";
    }
    return std::nullopt;
}

const StudioPillSpec& studioInspectorPill(StudioInspectorPill pill) {
    return inspectorPills().at(static_cast<std::size_t>(pill));
}

const StudioPillSpec& studioBarPill(StudioBarPill pill) {
    return barPills().at(static_cast<std::size_t>(pill));
}

const std::array<StudioSound::Character, 4>& studioTextureCharacters() {
    static const std::array<StudioSound::Character, 4> characters{
        StudioSound::Character::smooth, StudioSound::Character::bright, StudioSound::Character::buzzy,
        StudioSound::Character::noisy};
    return characters;
}

std::string studioMacroCaption(const std::string& low, const std::string& high, double position) {
    // NaN or an infinite position counts as the middle, so it reads "As designed" and never
    // reaches the integer conversion below.
    const double x = std::isfinite(position) ? position : 0.5;
    const double distance = std::abs(x - 0.5);
    // The dead zone spares the user tiny percentages: 0.52 still reads "As designed", and the
    // smallest figure ever shown is 6%.
    if (distance < 0.03) {
        return "As designed";
    }
    // Half the slider's travel is 0.5, so × 200 makes either end 100%. At 0.25 the distance is
    // 0.25, giving 50% with the low word. Positions are not clamped: 1.2 would read 140%.
    const auto percent = static_cast<long long>(std::round(distance * 200));
    return (x < 0.5 ? low : high) + " " + std::to_string(percent) + "%";
}

const StudioSliderSpec& studioInspectorSlider(StudioInspectorSlider slider) {
    // The parameter hides the helper function slider() inside this body.
    return inspectorSliders().at(static_cast<std::size_t>(slider));
}

const std::array<StudioDetailSliderSpec, 11>& studioDetailSliders() {
    // The double braces are needed because the entries are braced lists themselves; with a single
    // pair the first entry would be taken for the whole inner array. Each field is a pointer to
    // member, so one piece of code can read or write any of these values through sound.*field.
    static const std::array<StudioDetailSliderSpec, 11> sliders{{
        {"Muffled ↔ Clear", &StudioSound::tone, 10,
         "Left sounds further away or behind a wall; right sounds crisp and close."},
        {"Punch", &StudioSound::punch, 10, "A short crack at each hit, so the sound lands."},
        {"Weight", &StudioSound::weight, 10, "A low body underneath, felt as much as heard."},
        {"Room", &StudioSound::space, 10, "From dry and close to a large hall."},
        {"Wobble", &StudioSound::wobble, 10, "A gentle wavering, or gusts for airy sounds."},
        {"Lo-fi", &StudioSound::retro, 10, "Old speakers and early games: fewer details, more grit."},
        {"Steps up", &StudioSound::steps, 4, "Jumps up in pitch, like a coin or a chime."},
        {"Repeat", &StudioSound::repeats, 11, "Plays the hit several times within the length."},
        {"Jet sweep", &StudioSound::swirl, 10, "A sweeping, jet-like movement."},
        {"Fly-by", &StudioSound::pass, 10, "Travels from left to right, like something going by."},
        {"Detune", &StudioSound::detune, 10, "A second voice slightly out of tune, for a thicker sound."},
    }};
    return sliders;
}

std::vector<double> studioStepTicks(int steps) {
    std::vector<double> ticks;
    // Without this, 0 steps would divide 0 by 0 and yield a NaN tick. Zero or negative steps give
    // no ticks.
    if (steps <= 0) {
        return ticks;
    }
    // Counts up to and including steps, so both ends get a tick: 4 steps give 0, 0.25, 0.5, 0.75
    // and 1.
    for (int i = 0; i <= steps; ++i) {
        // Dividing each time, instead of adding 1/steps repeatedly, keeps rounding errors from
        // building up and makes the last tick exactly 1.
        ticks.push_back(static_cast<double>(i) / steps);
    }
    return ticks;
}

const std::array<StudioSectionSpec, 4>& studioInspectorSections() {
    // StudioEditorSettings names its default folded section by title, "Transitions", so renaming
    // that section here calls for the same change there.
    static const std::array<StudioSectionSpec, 4> sections{{
        {"Sound", "tones"},
        {"Audio", "speaker.wave.2"},
        {"Transitions", "studio.Rise"},
        {"Effects", "wand.and.stars"},
    }};
    return sections;
}

std::string studioSectionTip(const std::string& title) {
    std::string lower = title;
    // Works byte by byte on the copy. The lambda takes unsigned char because std::tolower is
    // undefined for negative values, which a plain char can hold for non-ASCII text.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "Click to hide or show " + lower;
}

StudioEditorSettings studioEditorSettings(const StudioChoices& choices) {
    StudioEditorSettings settings;
    const auto rate = choices.unitsRate();
    // No stored rate means seconds; a rate means frames at that rate. Either way the struct's
    // default of 24 frames is replaced.
    settings.units = rate ? StudioTimeUnits::frames(*rate) : StudioTimeUnits::seconds();
    // The cast relies on the display enum running in the order displayIndex documents: waveform,
    // frequencies, both.
    settings.displayIndex = static_cast<int>(choices.display());
    settings.moreSliders = choices.moreSliders();
    const auto folded = choices.inspectorFolded();
    // Replaces the default set rather than adding to it, so an empty answer leaves every section
    // open, "Transitions" included. Holding the answer in a local first makes both iterators come
    // from the same container.
    settings.foldedSections = {folded.begin(), folded.end()};
    return settings;
}

StudioZoomReadout studioZoomReadout(double visibleStart, double visibleEnd) {
    const double width = visibleEnd - visibleStart;
    // The range is in fractions of the whole sound, so 0.25 to 0.75 has width 0.5 and reads 200%.
    // An empty, reversed or non-finite range falls back to 1, which shows 100% with Fit disabled.
    const double zoom = std::isfinite(width) && width > 0 ? 1.0 / width : 1.0;
    const auto percent = static_cast<long long>(std::round(zoom * 100));
    // The margin over 1 keeps rounding error in the width from enabling Fit on an unzoomed view.
    // The text is coarser than this test: a zoom of 1.004 reads 100% with Fit enabled.
    return {std::to_string(percent) + "%", zoom > 1.001};
}

bool StudioCanvasBarFit::hides(StudioBarPiece piece) const {
    return std::find(hidden.begin(), hidden.end(), piece) != hidden.end();
}

namespace {

// Hides pieces in order while the bar is wider than `room`; answers those hidden.
std::vector<StudioBarPiece> collapseCanvasBar(const StudioCanvasBarMeasure& measure, double width, double room) {
    std::vector<StudioBarPiece> hidden;
    // The width is tested again before each piece, so hiding stops as soon as the bar fits. With
    // room 400, width 500 and pieces of 60, 70, 80 and 90, the first two go (440, then 370) and
    // the legends stay. If everything present has gone and the bar is still too wide, the result
    // is simply all of them.
    for (std::size_t i = 0; i < measure.pieceWidths.size() && width > room; ++i) {
        // An absent piece takes up no width, so subtracting it would make the bar seem narrower
        // than it is. It is not reported as hidden either, which keeps it out of the more menu.
        if (!measure.present[i]) {
            continue;
        }
        // The index doubles as the enumerator, so the order of StudioBarPiece sets both how the
        // measure is laid out and which piece goes first.
        hidden.push_back(static_cast<StudioBarPiece>(i));
        width -= measure.pieceWidths[i];
    }
    return hidden;
}

} // namespace

StudioCanvasBarFit fitStudioCanvasBar(const StudioCanvasBarMeasure& measure, double hostWidth) {
    const double room = hostWidth - 24;
    StudioCanvasBarFit fit;
    // The first pass counts the more pill as shown, because hiding the units or solo pill is what
    // makes it necessary.
    fit.hidden = collapseCanvasBar(measure, measure.fullWidth, room);
    fit.moreShown = true;
    // Pieces go in order, so if either of these two is present and still shown, nothing was hidden
    // at all. Legends can have gone here only when both pills are absent.
    if (!fit.hides(StudioBarPiece::units) && !fit.hides(StudioBarPiece::soloView)) {
        // The more pill would offer nothing: without it the pieces may have room again.
        fit.moreShown = false;
        // Starting narrower can only hide the same pieces or fewer, so this pass cannot bring back
        // the need for the more pill. With both pills absent, room 400, width 420 and a more pill
        // of 30, the first pass drops a legend; this one starts at 390 and keeps it.
        fit.hidden = collapseCanvasBar(measure, measure.fullWidth - measure.moreWidth, room);
    }
    if (fit.moreShown) {
        std::vector<std::string> held;
        if (fit.hides(StudioBarPiece::units)) {
            held.emplace_back("time units");
        }
        if (fit.hides(StudioBarPiece::soloView)) {
            held.emplace_back("Selected only");
        }
        // front() is valid because moreShown stays true only when at least one of the two pills
        // was hidden, so held has one or two entries. With two, back() is the second.
        fit.moreTip = "More: " + held.front() + (held.size() > 1 ? ", " + held.back() : std::string());
    }
    return fit;
}

namespace {

void appendUnitsItems(StudioMenuModel& menu, const StudioTimeUnits& current,
                      const std::function<void(StudioTimeUnits)>& choose) {
    for (const StudioTimeUnits& units : StudioTimeUnits::choices()) {
        // The callback and units are captured by value, since the menu outlives this loop and may
        // outlive the caller's function object.
        auto item = StudioMenuEntry::item(units.label(), [choose, units] {
            // Calling an empty std::function would throw, so an item without a callback does
            // nothing when picked.
            if (choose) {
                choose(units);
            }
        });
        // The check mark is fixed when the menu is built, so a change of units needs a new menu.
        // If the current units are not among the choices, no item is checked.
        item.state = units == current ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        menu.push_back(std::move(item));
    }
}

} // namespace

StudioMenuModel studioUnitsMenu(const StudioTimeUnits& current, const std::function<void(StudioTimeUnits)>& choose) {
    StudioMenuModel menu;
    appendUnitsItems(menu, current, choose);
    return menu;
}

// Expects the fit of the bar as it is now shown. When neither pill is hidden the menu comes back
// empty, which matches a fit with moreShown false.
StudioMenuModel studioViewOptionsMenu(const StudioCanvasBarFit& fit, const StudioTimeUnits& current, bool soloView,
                                      const std::function<void(StudioTimeUnits)>& choose,
                                      const std::function<void()>& toggleSolo) {
    StudioMenuModel menu;
    if (fit.hides(StudioBarPiece::units)) {
        menu.push_back(StudioMenuEntry::heading("Time"));
        appendUnitsItems(menu, current, choose);
    }
    if (fit.hides(StudioBarPiece::soloView)) {
        // The menu has entries here only if the units went too, so the solo item never opens with
        // a divider above it.
        if (!menu.empty()) {
            menu.push_back(StudioMenuEntry::divider());
        }
        auto item = StudioMenuEntry::item("Selected Only", [toggleSolo] {
            if (toggleSolo) {
                toggleSolo();
            }
        });
        // Shows the solo state passed in; toggling the item does not update this menu, so it has
        // to be built again to show the new state.
        item.state = soloView ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        menu.push_back(std::move(item));
    }
    return menu;
}

} // namespace zav
