#pragma once

#include "design/DynamicColour.h"

#include <QColor>
#include <QEvent>
#include <QPalette>

#include <array>
#include <optional>
#include <string_view>

class QWidget;

// The application's colours: two user settings (appearance mode and colour intensity) and the named
// colour tokens every view takes its colours from. A token is one shared `DynamicColour` that resolves
// to its light or dark value (some also to increased-contrast values) whenever it is drawn, so an
// appearance change costs only a repaint. Main thread only.
namespace zav::NativePalette {

// The appearance mode; stored by the settings page under "native:theme-mode".
enum class Mode { system, light, dark };

// How strongly user-chosen and accent colours show; stored under "native:colours".
enum class Colours { vivid, soft, off };

std::string_view modeName(Mode mode);                 // "system", "light", "dark"
std::optional<Mode> modeNamed(std::string_view name); // none for any other text
std::string_view coloursName(Colours colours);        // "vivid", "soft", "off"
std::optional<Colours> coloursNamed(std::string_view name);

// The current settings, `system` and `vivid` at start. Only the application shell writes them (and
// then calls `repaintAllWindows`); tests restore what they change.
Mode mode();
Colours colours();
void setMode(Mode mode);
void setColours(Colours colours);

// The appearance views draw under now: dark when the mode is `dark`, or `system` while the desktop
// prefers dark; increased contrast as the desktop says, read at every call.
Appearance currentAppearance();

// The body of every two-value token: `dark` under a dark appearance, else `light`.
QColor resolve(const QColor& dark, const QColor& light, const Appearance& appearance);

// The body of every four-value token. `colours` holds light, dark, light with increased contrast and
// dark with increased contrast; index = (contrast on: 2, else 0) + (dark: 1, else 0). Tokens pass
// `followSystem`, which takes the contrast setting carried by `appearance`.
enum class Contrast { off, on, followSystem };
QColor resolveContrast(Contrast contrast, const std::array<QColor, 4>& colours, const Appearance& appearance);

// `colour` blended half-way toward `textSecondary`, both resolved for the appearance being drawn: the
// look of a marking colour under the `soft` intensity.
DynamicColour mutedColour(const DynamicColour& colour);

// The one rule for a colour that marks something (sidebar icons, step numbers, pool marks): `vivid`
// keeps it, `soft` mutes it, `off` shows `textSecondary` instead.
DynamicColour applyColourIntensity(const DynamicColour& colour, Colours colours = NativePalette::colours());

// The colour tokens. Each is created on first use and lives for the process; `titleText` is the very
// object of `textPrimary`, `tableBackground` that of `surfaceFill`.
const DynamicColour& textPrimary();
const DynamicColour& textSecondary();
const DynamicColour& textTertiary();
const DynamicColour& titleText();
const DynamicColour& textOnPrimary();
const DynamicColour& sidebarIcon();
const DynamicColour& windowBackground();
const DynamicColour& toolbarFill();
const DynamicColour& surfaceFill();
const DynamicColour& tableBackground();
const DynamicColour& inputFill();
const DynamicColour& searchFieldFill();
const DynamicColour& elevatedFill();
const DynamicColour& controlFill();
const DynamicColour& wellFill();
const DynamicColour& wellFillOnSurface();
const DynamicColour& segmentFill();
const DynamicColour& navigationActiveFill();
const DynamicColour& popupFill();
const DynamicColour& neutralPillFill();
const DynamicColour& primaryFill();
const DynamicColour& raisedFill();
const DynamicColour& knobFill();
const DynamicColour& rowHoverFill();
const DynamicColour& sidebarHoverFill();
const DynamicColour& selectionFill();
const DynamicColour& materialTint();
const DynamicColour& sidebarGlassFill();
const DynamicColour& sidebarGlassFillHover();
const DynamicColour& sidebarGlassBorder();
const DynamicColour& backdrop();
const DynamicColour& tabDivider();
const DynamicColour& separator();
const DynamicColour& borderEmphasis();
const DynamicColour& cardBorder();
const DynamicColour& hairline();
const DynamicColour& raisedStroke();
const DynamicColour& focusRing();
const DynamicColour& waveformInk();
const DynamicColour& success();
const DynamicColour& positive();
const DynamicColour& danger();
const DynamicColour& dangerFill();
const DynamicColour& warning();
const DynamicColour& accent();
const DynamicColour& accentFixed();
const DynamicColour& accentOutline();
const DynamicColour& accentWash();
const DynamicColour& spotlightRing();
const DynamicColour& shadow();
const DynamicColour& clear();
const DynamicColour& white();

// The event every widget receives from `refreshViewTree` when the palette or the appearance changed.
// Widgets that keep resolved colours (in a QPalette, say) re-resolve them when it arrives; those that
// resolve tokens in paintEvent need nothing, since the refresh also repaints them.
QEvent::Type appearanceChangeEvent();

// The palette of the widgets the toolkit draws itself (the menu bar, its menus, line edits, scroll bars,
// tool tips and whatever falls back to the application's palette) under `appearance`, made from the
// tokens: text on window, base and button, placeholders, selections and disabled text. Every text role
// keeps at least 4.5:1 against the background it is drawn on.
QPalette widgetPalette(const Appearance& appearance);

// Repaints the whole interface after the appearance settings, the desktop's appearance or Reduce
// Transparency changed: every top-level window's widget tree is refreshed and every opaque window
// gets `windowBackground` as its background. The application's palette becomes `widgetPalette` of the
// present appearance first, also without windows.
void repaintAllWindows();

// One widget and its child widgets (not child windows), in child order: each receives
// `appearanceChangeEvent`, is repainted and has its layout invalidated.
void refreshViewTree(QWidget& view);

// An opaque window's background: `windowBackground` resolved for the present appearance, set as the
// window role of its palette. A translucent window is left alone.
void paintWindowBackground(QWidget& window);

} // namespace zav::NativePalette
