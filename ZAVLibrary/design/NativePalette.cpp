/*
 * Defines the colour tokens of the interface and pushes appearance changes out to the widgets. Two
 * process-wide settings hold the chosen mode and colour intensity; `currentAppearance` combines
 * the mode with the system's dark and contrast preferences, and tokens turn into plain colours for
 * such an appearance. Setting a mode only stores it: `repaintAllWindows` must follow to rebuild
 * the application palette, notify each widget tree and repaint the window backgrounds. Widgets
 * that copied resolved colours into their own palettes refresh them when the appearance event
 * arrives.
 */
#include "design/NativePalette.h"

#include "design/ColourHelpers.h"
#include "design/SystemAccessibility.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace zav::NativePalette {
namespace {

// Plain globals without a lock, so they are to be read and written on one thread. The defaults
// hold until a setter is called.
Mode currentMode = Mode::system;
Colours currentColours = Colours::vivid;

QColor hex(std::string_view text) {
    return *parseHexColour(text); // the literals below all parse; the token tests read every one
}

QColor whiteAt(double alpha) {
    return withAlpha(Qt::white, alpha);
}

QColor blackAt(double alpha) {
    return withAlpha(Qt::black, alpha);
}

DynamicColour hexPair(std::string_view light, std::string_view dark) {
    return adaptiveHexColour(light, dark);
}

// Takes light before dark, as the token table does, whereas `resolve` takes dark first; the
// arguments are swapped on purpose in the call below.
DynamicColour colourPair(const QColor& light, const QColor& dark) {
    return DynamicColour(
        [light, dark](const Appearance& appearance) { return resolve(dark, light, appearance); });
}

// The array order is the one `resolveContrast` indexes: light, dark, light with contrast, dark
// with contrast. The strings are parsed once here, and the function keeps its own copy of the
// colours.
DynamicColour four(std::string_view light, std::string_view dark, std::string_view lightContrast,
                   std::string_view darkContrast) {
    const std::array<QColor, 4> colours{hex(light), hex(dark), hex(lightContrast), hex(darkContrast)};
    return DynamicColour([colours](const Appearance& appearance) {
        return resolveContrast(Contrast::followSystem, colours, appearance);
    });
}

// White or black with an alpha chosen by appearance and contrast, computed at every resolution.
DynamicColour contrastAware(const QColor& lightBase, double light, double lightContrast,
                            const QColor& darkBase, double dark, double darkContrast) {
    // Captures by value because the function outlives this call. For `cardBorder`, a light
    // appearance gives black at 0.05, or at 0.45 with increased contrast.
    return DynamicColour([=](const Appearance& appearance) {
        if (appearance.dark) {
            return withAlpha(darkBase, appearance.increaseContrast ? darkContrast : dark);
        }
        return withAlpha(lightBase, appearance.increaseContrast ? lightContrast : light);
    });
}

} // namespace

std::string_view modeName(Mode mode) {
    switch (mode) {
    case Mode::system:
        return "system";
    case Mode::light:
        return "light";
    case Mode::dark:
        return "dark";
    }
    // Reached only by a value outside the enumeration; it falls back to the default mode.
    return "system";
}

// Searches through `modeName`, so both directions share one spelling. The match is exact: "dark"
// is found, while "Dark" or an empty name gives nothing. A new mode has to be added to this list
// as well as to the switch.
std::optional<Mode> modeNamed(std::string_view name) {
    for (const Mode mode : {Mode::system, Mode::light, Mode::dark}) {
        if (modeName(mode) == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view coloursName(Colours colours) {
    switch (colours) {
    case Colours::vivid:
        return "vivid";
    case Colours::soft:
        return "soft";
    case Colours::off:
        return "off";
    }
    // As in `modeName`, a value outside the enumeration gets the name of the default.
    return "vivid";
}

// The inverse of `coloursName`, with the same exact matching; an unknown name gives nothing, which
// leaves the fallback to the caller.
std::optional<Colours> coloursNamed(std::string_view name) {
    for (const Colours colours : {Colours::vivid, Colours::soft, Colours::off}) {
        if (coloursName(colours) == name) {
            return colours;
        }
    }
    return std::nullopt;
}

Mode mode() {
    return currentMode;
}

Colours colours() {
    return currentColours;
}

// Takes effect at the next resolution, but colours already copied into palettes stay until
// `repaintAllWindows` runs.
void setMode(Mode mode) {
    currentMode = mode;
}

// Stores the choice only. `applyColourIntensity` takes its intensity as an argument and does not
// read this value, so callers pass `colours()` themselves.
void setColours(Colours colours) {
    currentColours = colours;
}

Appearance currentAppearance() {
    const SystemAccessibility& system = SystemAccessibility::shared();
    // The system preference counts only in system mode: with `Mode::light` on a dark desktop the
    // result is light. Contrast has no override here and comes from the system in every mode.
    const bool dark = currentMode == Mode::dark || (currentMode == Mode::system && system.prefersDark());
    return {dark, system.increaseContrast()};
}

QColor resolve(const QColor& dark, const QColor& light, const Appearance& appearance) {
    return appearance.dark ? dark : light;
}

// `Contrast::on` forces the contrast pair, `followSystem` takes it when the appearance asks for
// it, and any other value keeps the normal pair.
QColor resolveContrast(Contrast contrast, const std::array<QColor, 4>& colours,
                       const Appearance& appearance) {
    const bool on =
        contrast == Contrast::on || (contrast == Contrast::followSystem && appearance.increaseContrast);
    // Contrast adds 2 and dark adds 1, so dark with contrast reads index 3 and light without it
    // reads index 0.
    return colours[(on ? 2 : 0) + (appearance.dark ? 1 : 0)];
}

// Both colours are resolved for the same appearance and blended half and half at each resolution,
// so the muted colour follows dark mode and contrast like its source.
DynamicColour mutedColour(const DynamicColour& colour) {
    return DynamicColour([colour](const Appearance& appearance) {
        return blendColours(colour.resolve(appearance), textSecondary().resolve(appearance), 0.5);
    });
}

// Off discards the given colour entirely, so items told apart only by colour then look alike.
DynamicColour applyColourIntensity(const DynamicColour& colour, Colours colours) {
    switch (colours) {
    case Colours::vivid:
        return colour;
    case Colours::soft:
        return mutedColour(colour);
    case Colours::off:
        return textSecondary();
    }
    return colour;
}

// Each token is built once, on first use (a function-local static), and never released.
#define ZAV_TOKEN(name, definition)                                                                          \
    const DynamicColour& name() {                                                                            \
        static const DynamicColour token = definition;                                                       \
        return token;                                                                                        \
    }

// `hexPair`, `colourPair` and `four` list light before dark, and `four` adds the contrast pair
// after them: `borderEmphasis` is #4F5562 in light with increased contrast. `contrastAware` groups
// by appearance instead: the light base with its normal and contrast alphas, then the dark base
// with its own. A token built from a single `DynamicColour` value is the same in every appearance.
// Commas in a definition must stay inside parentheses, or the preprocessor takes them as further
// macro arguments.
ZAV_TOKEN(textPrimary, hexPair("#1D1D1F", "#F2F2F5"))
ZAV_TOKEN(textSecondary, four("#636368", "#B9B9C0", "#3B3B40", "#D7D7DC"))
ZAV_TOKEN(textTertiary, hexPair("#A7A7AD", "#8A8A92"))
ZAV_TOKEN(textOnPrimary, colourPair(Qt::white, hex("#1D1D1F")))
ZAV_TOKEN(sidebarIcon, four("#5A5A5F", "#D0D0D5", "#3B3B40", "#E4E4E8"))
ZAV_TOKEN(windowBackground, hexPair("#EFEFF3", "#151517"))
ZAV_TOKEN(toolbarFill, colourPair(withAlpha(hex("#F7F7F8"), 0.97), withAlpha(hex("#303033"), 0.97)))
ZAV_TOKEN(surfaceFill, colourPair(Qt::white, hex("#27272A")))
ZAV_TOKEN(inputFill, colourPair(Qt::white, hex("#2C2C30")))
ZAV_TOKEN(searchFieldFill, colourPair(Qt::white, hex("#3A3A3E")))
ZAV_TOKEN(elevatedFill, colourPair(Qt::white, hex("#3A3A3E")))
ZAV_TOKEN(controlFill, hexPair("#F1F1F3", "#36363A"))
ZAV_TOKEN(wellFill, hexPair("#E6E6EB", "#232326"))
ZAV_TOKEN(wellFillOnSurface, colourPair(Qt::white, hex("#2E2E31")))
ZAV_TOKEN(segmentFill, hexPair("#EFEFF2", "#333337"))
ZAV_TOKEN(navigationActiveFill, hexPair("#D5D5DC", "#505056"))
ZAV_TOKEN(popupFill, hexPair("#F7F7F9", "#2D2D30"))
ZAV_TOKEN(neutralPillFill, hexPair("#E9E9ED", "#505055"))
ZAV_TOKEN(primaryFill, hexPair("#1D1D1F", "#F2F2F5"))
ZAV_TOKEN(raisedFill, colourPair(Qt::white, hex("#46464B")))
ZAV_TOKEN(knobFill, colourPair(Qt::white, hex("#E6E6EA")))
ZAV_TOKEN(rowHoverFill, hexPair("#F5F5F8", "#333337"))
ZAV_TOKEN(sidebarHoverFill, colourPair(whiteAt(0.3), whiteAt(0.07)))
ZAV_TOKEN(selectionFill, hexPair("#E4E8F1", "#363D4B"))
ZAV_TOKEN(materialTint, colourPair(withAlpha(hex("#E3E3E7"), 0.86), withAlpha(hex("#4A4A4E"), 0.86)))
ZAV_TOKEN(sidebarGlassFill, colourPair(whiteAt(0.55), whiteAt(0.075)))
ZAV_TOKEN(sidebarGlassFillHover, colourPair(whiteAt(0.85), whiteAt(0.13)))
ZAV_TOKEN(sidebarGlassBorder, contrastAware(Qt::black, 0.08, 0.3, Qt::white, 0.1, 0.35))
ZAV_TOKEN(backdrop, colourPair(withAlpha(hex("#333A35"), 0.16), blackAt(0.45)))
ZAV_TOKEN(tabDivider, contrastAware(Qt::black, 0.12, 0.4, Qt::black, 0.55, 0.85))
ZAV_TOKEN(separator, four("#E2E2E7", "#45454B", "#707078", "#92929B"))
ZAV_TOKEN(borderEmphasis, four("#C9CCD3", "#4A505C", "#4F5562", "#CBD1DD"))
ZAV_TOKEN(cardBorder, contrastAware(Qt::black, 0.05, 0.45, Qt::white, 0.06, 0.45))
ZAV_TOKEN(hairline, contrastAware(Qt::black, 0.07, 0.45, Qt::white, 0.1, 0.45))
ZAV_TOKEN(raisedStroke, colourPair(blackAt(0.12), blackAt(0.45)))
ZAV_TOKEN(focusRing, DynamicColour(hex("#8E8E93")))
ZAV_TOKEN(waveformInk, hexPair("#3A3A3F", "#D4D4DA"))
ZAV_TOKEN(success, hexPair("#1E7A35", "#32C25A"))
ZAV_TOKEN(positive, hexPair("#30B350", "#34C759"))
ZAV_TOKEN(danger, hexPair("#D70015", "#FF6961"))
ZAV_TOKEN(dangerFill, hexPair("#D70015", "#C42B23"))
ZAV_TOKEN(warning, hexPair("#B25000", "#FF9F0A"))
ZAV_TOKEN(accent, hexPair("#3D66E0", "#4F7DFF"))
ZAV_TOKEN(accentFixed, DynamicColour(hex("#3D66E0")))
ZAV_TOKEN(accentOutline, hexPair("#4F7DFF", "#8FB0FF"))
ZAV_TOKEN(accentWash, colourPair(withAlpha(hex("#4F7DFF"), 0.12), withAlpha(hex("#4F7DFF"), 0.2)))
ZAV_TOKEN(spotlightRing, colourPair(withAlpha(hex("#3D66E0"), 0.5), withAlpha(hex("#8FB0FF"), 0.75)))
ZAV_TOKEN(shadow, DynamicColour(QColor(Qt::black)))
ZAV_TOKEN(clear, DynamicColour(QColor(Qt::transparent)))
ZAV_TOKEN(white, DynamicColour(QColor(Qt::white)))

#undef ZAV_TOKEN

const DynamicColour& titleText() {
    // Returns the very token of `textPrimary`, so a change there changes titles too.
    return textPrimary();
}

const DynamicColour& tableBackground() {
    return surfaceFill();
}

QEvent::Type appearanceChangeEvent() {
    // Registered once and kept: registering on each call would return a new number every time, and
    // receivers comparing against it would never match.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Notifies a widget before its children, so a parent has updated itself when they are told. The
// recursion walks the live child list, so a handler for the event must not add or remove siblings
// of its widget.
void refreshViewTree(QWidget& view) {
    QEvent event(appearanceChangeEvent());
    // `sendEvent` delivers at once and does not take ownership, which is why the event can live on
    // the stack and the handlers have finished before the repaint is requested.
    QCoreApplication::sendEvent(&view, &event);
    view.update();
    view.updateGeometry();
    for (QObject* child : view.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Dialogs and other child windows are skipped here because `repaintAllWindows` reaches
        // them as top-level widgets; without the check they would be refreshed twice.
        if (widget != nullptr && !widget->isWindow()) {
            refreshViewTree(*widget);
        }
    }
}

// Translucent windows are left alone, since an opaque background would cover what should show
// through. For others the palette receives a plain colour, so this must run again after every
// change.
void paintWindowBackground(QWidget& window) {
    if (window.testAttribute(Qt::WA_TranslucentBackground)) {
        return;
    }
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, windowBackground().resolve());
    window.setPalette(palette);
}

// Builds the palette for standard Qt widgets from the tokens. It depends on the given appearance
// alone, not on the stored mode, so a palette for another appearance can be made without
// switching.
QPalette widgetPalette(const Appearance& appearance) {
    const QColor text = textPrimary().resolve(appearance);
    const QColor secondary = textSecondary().resolve(appearance);
    const QColor window = windowBackground().resolve(appearance);
    const QColor base = inputFill().resolve(appearance);
    const QColor button = controlFill().resolve(appearance);
    const QColor line = separator().resolve(appearance);
    // This constructor derives every role from two colours; the loop then replaces the ones that
    // must match the tokens.
    QPalette palette(button, window);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled text uses the secondary colour; active and inactive windows share the same
        // colours, so nothing shifts when a window loses activation.
        const QColor shown = disabled ? secondary : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, rowHoverFill().resolve(appearance));
        palette.setColor(group, QPalette::Text, shown);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, shown);
        palette.setColor(group, QPalette::BrightText, textOnPrimary().resolve(appearance));
        // The input surface's focus border reads this role from the active group, so changing it
        // also recolours that border.
        palette.setColor(group, QPalette::Highlight, accentFixed().resolve(appearance));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, popupFill().resolve(appearance));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, accent().resolve(appearance));
        palette.setColor(group, QPalette::LinkVisited, accent().resolve(appearance));
        // The bevel roles need opposite sources: in dark, highlights are the button colour
        // brightened to 130 and 115 percent, while in light they are white and the unchanged
        // button colour.
        palette.setColor(group, QPalette::Light, appearance.dark ? button.lighter(130) : Qt::white);
        palette.setColor(group, QPalette::Midlight, appearance.dark ? button.lighter(115) : button);
        palette.setColor(group, QPalette::Mid, line);
        // In dark the lower edge is a darkened window colour; in light it is the separator
        // darkened, because the window colour there is already close to white.
        palette.setColor(group, QPalette::Dark, appearance.dark ? window.darker(130) : line.darker(120));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

void repaintAllWindows() {
    // The application palette goes first so that handlers of the appearance event, and colours
    // that read `QApplication::palette()`, already see the new values.
    QApplication::setPalette(widgetPalette(currentAppearance()));
    // Hidden windows are in this list too, so they have the right colours when next shown.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        refreshViewTree(*window);
        paintWindowBackground(*window);
    }
}

} // namespace zav::NativePalette
