#pragma once

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioLayer.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The layer effects panel, its pads and the add-effect menu as plain values: what each effect column
// shows, the pads' values, the layer edits their controls make, and the two menus that add effects.
// Pure; the page applies them and sends the edits through the session.
namespace zav {

// Positions and texts of parameters: `parameterPositionOf`, `parameterDefaultFraction`,
// `effectParameterFraction` and `setEffectParameterFraction` (studio/session/StudioLayerValues.h) and
// `parameterSliderValue`, `parameterSliderText` (studio/viewcore/StudioSliderText.h).

// ---- Layer edits of the effect chain (each does nothing when no effect has the id or kind)

// Flips `bypassed` of the first effect with the id.
void toggleEffectBypass(StudioLayer& layer, const std::string& effectID);
// Removes every effect with the id; the others keep their order.
void removeEffect(StudioLayer& layer, const std::string& effectID);
// Flips `bypassed` of the first effect of the kind.
void toggleEffectOfKind(StudioLayer& layer, StudioEffect::Kind kind);
// Every isolation effect goes, then a new effect of `kind` leads the chain.
void placeIsolationEffect(StudioLayer& layer, StudioEffect::Kind kind);
// The layer menu's isolation choice: every isolation effect goes; a new one of `kind` leads the chain
// only when the chain held none of that kind (choosing the kind a layer has turns isolation off).
void switchIsolation(StudioLayer& layer, StudioEffect::Kind kind);
// Appends `StudioEffect::make(kind)`. False, changing nothing, at kStudioMaxEffectsPerLayer effects: a
// longer chain would not read back.
bool appendEffect(StudioLayer& layer, StudioEffect::Kind kind);
// Stores the values under their keys in the first effect with the id. False, changing nothing, for a
// value that is not a number (a stored value must be finite to read back).
bool setEffectValues(StudioLayer& layer, const std::string& effectID, const std::map<std::string, double>& values);
// The first effect with the id takes `path`. False, changing nothing, for a path past kStudioMaxPathPoints
// points or holding a coordinate that is not a number.
bool setEffectPath(StudioLayer& layer, const std::string& effectID, const std::vector<StudioEffect::Point>& path);

// Whether the chain holds an effect of the kind that is not bypassed.
bool hasActiveEffect(const StudioLayer& layer, StudioEffect::Kind kind);
// Whether the chain holds an effect of the kind, bypassed or not.
bool hasEffectOfKind(const StudioLayer& layer, StudioEffect::Kind kind);

// ---- The effects panel

// What the panel shows of a layer: the layer id, then each effect id in chain order. The columns are
// rebuilt only when this changes.
std::vector<std::string> studioEffectsSignature(const StudioLayer& layer);

enum class StudioEffectPadKind { none, filter, motion, bounce };
StudioEffectPadKind studioEffectPadKind(StudioEffect::Kind kind);

// One parameter slider of a column.
struct StudioEffectSliderModel {
    std::string key;
    std::string name;
    double position = 0; // the current value's position (a stored value out of range sits at the end)
    double resetPosition = 0;
    std::string text; // the value text at `position`
    std::string tip;  // the parameter's tip and how to use the slider
};

// The values a pad shows for its effect.
struct StudioEffectPadModel {
    StudioEffectPadKind kind = StudioEffectPadKind::none;
    double x = 0; // filter: brightness and ring
    double y = 0;
    std::vector<StudioEffect::Point> path; // motion: the stored path, else the first preset's
    double drop = 0;                        // bounce
    double bounciness = 0;
    std::string help; // accessible label and tool tip
};

// One column of the panel.
struct StudioEffectColumnModel {
    std::string effectID;
    StudioEffect::Kind kind = StudioEffect::Kind::eq;
    std::string name;   // the kind's name
    std::string symbol; // the kind's icon
    std::string tip;    // the kind's help sentence, the title's tool tip
    bool bypassed = false;
    std::string toggleTitle; // "On", or "Off" while bypassed
    std::string toggleLabel; // name + " on"
    std::string removeLabel; // "Remove " + name
    StudioEffectPadModel pad;
    bool shapes = false; // the "Shapes" button under a motion pad
    std::vector<StudioEffectSliderModel> sliders;
};

std::vector<StudioEffectColumnModel> studioEffectColumns(const StudioLayer& layer);
// The first effect of the layer with the id; null without one.
const StudioEffect* studioEffectWithID(const StudioLayer& layer, const std::string& effectID);
// The position of the current value of the first effect with the id, for its kind's first parameter with
// `key`; none when the layer has no such effect or the kind no such parameter.
std::optional<double> studioEffectSliderPosition(const StudioLayer& layer, const std::string& effectID,
                                                 const std::string& key);
// The pad values of one effect (kind none for kinds without a pad).
StudioEffectPadModel studioEffectPad(const StudioEffect& effect);

namespace StudioEffectTexts {
inline constexpr const char* toggleTip = "Switch this effect off and on to compare";
inline constexpr const char* removeTip = "Remove this effect";
inline constexpr const char* sliderTipEnd = " Drag or click the value to type it; double-click to reset.";
inline constexpr const char* shapesTitle = "Shapes";
inline constexpr const char* shapesLabel = "Ready-made paths";
inline constexpr const char* shapesTip = "Choose a ready-made path instead of drawing one";
inline constexpr const char* filterPadHelp =
    "Filter pad: drag the point. Left to right is darker to brighter; bottom to top is smoother to ringing. "
    "Arrow keys move it.";
inline constexpr const char* motionPadHelp =
    "Motion path: draw where the sound travels over its length. You are at the bottom; across is left to "
    "right, lower is nearer. Shapes has ready-made paths.";
inline constexpr const char* bouncePadHelp =
    "Bounce: the ball's path. Drag the top point to set the height, the second bounce's top to set how bouncy "
    "it is.";
} // namespace StudioEffectTexts

// ---- Menus

// The effect kinds by section: "Visual" (the pads), then "Procedural"; the isolation kinds last, and only
// when `isolation`.
struct StudioEffectSection {
    std::string title;
    std::vector<StudioEffect::Kind> kinds;
};
std::vector<StudioEffectSection> studioEffectSections(bool isolation);

// Sections with their headings, a separator between them, one item per kind titled with its name and
// carrying its help sentence; choosing one runs `add` with the kind.
StudioMenuModel studioEffectKindMenu(bool isolation, const std::function<void(StudioEffect::Kind)>& add);

// The ready-made paths: one item per motion preset, in table order.
StudioMenuModel studioReadyMadePathsMenu(const std::function<void(const std::vector<StudioEffect::Point>&)>& choose);

} // namespace zav
