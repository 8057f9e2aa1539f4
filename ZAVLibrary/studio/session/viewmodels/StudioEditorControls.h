#pragma once

#include "composition/model/StudioSound.h"
#include "composition/model/StudioTimeUnits.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the Studio editor page is built from, as plain values: the pills of the toolbar and the canvas
// bar, the inspector's sliders, the choices the page reads when it is built, the canvas bar's fit to a
// width and the view-options menus. The page turns these into widgets; nothing here knows a toolkit.
// Pure, any thread.
namespace zav {

class StudioChoices;

// ---- Pills

struct StudioPillSpec {
    enum class Style { bordered, plain, prominent };

    std::string title;      // empty: an icon-only pill
    std::string symbol;     // icon name; empty for none
    Style style = Style::plain;
    bool checkBox = false;  // an on/off pill (else a button)
    std::string label;      // the accessibility label
    std::string identifier; // empty for none
    std::string tip;        // empty for none
    std::string shortTitle; // shown when the toolbar runs out of room; empty for none
    bool chevron = false;   // the small menu indicator
};

// The editor toolbar's pills, in the order they are made.
enum class StudioToolbarPill {
    back,
    loop,
    tryAnother,
    variations,
    sources,
    loudness,
    denoise,
    isolateVoice,
    isolateSounds,
    cleanUp,
    undo,
    redo,
    exportSound,
    shortcuts,
    afterEffects,
    connectAI,
    save,
};
inline constexpr std::size_t kStudioToolbarPillCount = 17;
const StudioPillSpec& studioToolbarPill(StudioToolbarPill pill);

// Where each pill goes in the toolbar: the leading side (with the name field and the compare label
// after the sources toggle), the centre groups after the add-source pills, the trailing tools, the one
// squeezable pill, and the order in which centre groups turn into icons (the add-source group last).
// Variations and Clean up are made but not placed.
struct StudioToolbarPlan {
    std::vector<StudioToolbarPill> leading;
    std::vector<std::vector<StudioToolbarPill>> centre;
    std::vector<StudioToolbarPill> trailing;
    std::vector<StudioToolbarPill> squeezable;
    std::vector<std::vector<StudioToolbarPill>> iconOrder;
};
const StudioToolbarPlan& studioToolbarPlan();

// The short title of an add-source pill: "File" for one whose title begins with "From Mac" (the file
// pill), else none.
std::optional<std::string> studioAddSourceShortTitle(const std::string& title);

// The canvas bar's pills, in the order they are made.
enum class StudioBarPill { units, zoomOut, zoomIn, fit, soloView, videoPlace, more };
const StudioPillSpec& studioBarPill(StudioBarPill pill);

// The inspector's pills: the variation strip's New set, the look, reverse, beat and details pills, the
// effects section's Add pill and the inspector bar's remove pill.
enum class StudioInspectorPill { newSet, look, reverse, beat, details, addEffect, removeLayer };
const StudioPillSpec& studioInspectorPill(StudioInspectorPill pill);

// ---- Texts of the editor that are not a pill's

struct StudioEditorTexts {
    static constexpr const char* playTip = "Play the whole sound (Space)";
    static constexpr const char* timeTip = "Playhead / length. Click to type an exact length.";
    static constexpr const char* compareTip =
        "You're hearing the sound as it was opened. Press B to go back to your edit.";
    static constexpr const char* hitTip = "Where the sound is loudest. Drag or type a time (or frame) to move "
                                          "the hit there, so it lands on your keyframe.";
    static constexpr const char* displayTip =
        "Waveform shows loudness over time; Frequencies (a spectrogram) shows which frequencies sound when: "
        "voice, hiss, hum. Both shows them one above the other.";
    static constexpr const char* pitchLegendTip =
        "The line in the layer's colour is the pitch: drag its points up or down to bend the sound";
    static constexpr const char* canvasTip =
        "Click a line to add a point · drag points · double-click a point to remove it · right-click for "
        "easing (F9) · drag across the sound to crop or cut · click the ruler to choose where playback starts";
    static constexpr const char* textureTip =
        "Pure: a clean tone · Retro: like old games · Buzzy: rich and edgy · Airy: breath and wind";
    static constexpr const char* lookTip = "How the recording sounds: through a phone, a radio, a robot…";
    static constexpr const char* reverseTip = "Play it backwards: the tail becomes a swell";
    static constexpr const char* beatTip = "Play this layer on a 16-step beat, at the tempo below";
    static constexpr const char* detailsTip = "Technical details: frequencies, keys, format";
    static constexpr const char* variationsDisclosureTip = "Six close relatives of this sound. Click one to use it.";
    static constexpr const char* moreDisclosureTip = "Every detail of the sound, one slider each";
    static constexpr const char* addEffectTip = "Add an effect to this layer: EQ, filter, compressor, reverb, "
                                                "echo, distortion, pitch shift or chorus";
    static constexpr const char* removeLayerTip = "Remove this layer";
    // Appended to the tip of every detail slider.
    static constexpr const char* detailTipEnd = " Drag or click the value to type it; double-click to reset.";
};

// The texture control's items, in the order of `StudioSound::Character`.
const std::array<StudioSound::Character, 4>& studioTextureCharacters();

// ---- Inspector sliders

enum class StudioSliderCaption {
    tempo,          // "120 BPM"
    bars,           // "1 bar", "2 bars"
    startAt,        // the page's own text of the layer's start offset
    semitones,      // "0 st", "+5 st"
    percent,        // "85%"
    balance,        // "Centre", "L 50"
    seconds,        // the fades: "Off", "0.50 s"
    levelReduction, // "Off", "−14 dB"
    length,         // the page's own text of the sound's length
    macro,          // the words of a macro slider around the value
    detail,         // a detail slider's own caption (`studioSoundSliderText`)
};

struct StudioSliderSpec {
    std::string name;
    double start = 0;
    StudioSliderCaption caption = StudioSliderCaption::percent;
    // The tick positions; none for no ticks, and `defaultTicks` for the slider's own.
    std::vector<double> ticks;
    bool defaultTicks = false;
    std::optional<double> reset; // none: no reset (the length slider's reset is the page's)
    std::string identifier;      // empty for none
    std::string tip;
    std::string low;  // a macro slider's words at its two ends
    std::string high;
};

// The caption of a macro slider at `position`: "As designed" within 0.03 of the middle, else the low
// word below it or the high word above it, a blank, and the distance from the middle × 200 in percent
// (halves away from zero): "Bigger 40%" at 0.7.
std::string studioMacroCaption(const std::string& low, const std::string& high, double position);

// The inspector's own sliders.
enum class StudioInspectorSlider {
    tempo,
    bars,
    startAt,
    pitch,
    volume,
    pan,
    fadeIn,
    fadeOut,
    duck,
    length,
    size,
    brightness,
};
inline constexpr std::size_t kStudioInspectorSliderCount = 12;
const StudioSliderSpec& studioInspectorSlider(StudioInspectorSlider slider);

// The eleven detail sliders, each bound to one field of the sound, in their order.
struct StudioDetailSliderSpec {
    std::string name;
    double StudioSound::*field;
    int steps; // the slider has steps + 1 ticks
    std::string tip;
};
const std::array<StudioDetailSliderSpec, 11>& studioDetailSliders();
// The ticks of a slider with `steps` steps: steps + 1 positions at every 1/steps.
std::vector<double> studioStepTicks(int steps);

// The inspector's foldable sections, in order, with their icons.
struct StudioSectionSpec {
    std::string title;
    std::string symbol;
};
const std::array<StudioSectionSpec, 4>& studioInspectorSections();
// "Click to hide or show " and the title in lower case.
std::string studioSectionTip(const std::string& title);

// ---- Choices read when the page is built

struct StudioEditorSettings {
    StudioTimeUnits units = StudioTimeUnits::frames(24);
    int displayIndex = 0; // 0 waveform, 1 frequencies, 2 both
    bool moreSliders = false;
    std::set<std::string> foldedSections{"Transitions"};
};
StudioEditorSettings studioEditorSettings(const StudioChoices& choices);

// The zoom readout of the canvas's visible range [start, end]: 1 / width × 100 rounded and "%"; the
// Fit pill is enabled while zoomed in (more than 1.001×).
struct StudioZoomReadout {
    std::string text;
    bool fitEnabled = false;
};
StudioZoomReadout studioZoomReadout(double visibleStart, double visibleEnd);

// ---- The canvas bar's fit

// The pieces that give way, in the order they go.
enum class StudioBarPiece { units, soloView, loudnessLegend, pitchLegend };

struct StudioCanvasBarMeasure {
    // The bar's width with every piece and the more pill shown.
    double fullWidth = 0;
    // The room each piece takes with its spacing, in `StudioBarPiece` order; a piece hidden by its owner
    // (the solo pill while only frequencies show) is marked absent and never counted.
    std::array<double, 4> pieceWidths{};
    std::array<bool, 4> present{true, true, true, true};
    // The room the more pill takes with its spacing.
    double moreWidth = 0;
};

struct StudioCanvasBarFit {
    std::vector<StudioBarPiece> hidden; // in the order they went
    bool moreShown = false;
    std::string moreTip; // "More: time units, Selected only"; empty while the more pill is hidden

    bool hides(StudioBarPiece piece) const;
    friend bool operator==(const StudioCanvasBarFit&, const StudioCanvasBarFit&) = default;
};

// Fits the bar into its host's `hostWidth` (12 points of margin at either side): the pieces go in order
// while the bar is wider than the room; the more pill stays only when the units or the solo pill went,
// otherwise it is hidden and the fit made again without it.
StudioCanvasBarFit fitStudioCanvasBar(const StudioCanvasBarMeasure& measure, double hostWidth);

// ---- View-option menus

// The seven time units, one checked: the current ones.
StudioMenuModel studioUnitsMenu(const StudioTimeUnits& current, const std::function<void(StudioTimeUnits)>& choose);

// What the more pill offers of the pieces that went: the "Time" heading and the seven units while the
// units pill is out; "Selected Only" (on while the solo view is on) while the solo pill is out; a
// separator only between the two.
StudioMenuModel studioViewOptionsMenu(const StudioCanvasBarFit& fit, const StudioTimeUnits& current, bool soloView,
                                      const std::function<void(StudioTimeUnits)>& choose,
                                      const std::function<void()>& toggleSolo);

} // namespace zav
