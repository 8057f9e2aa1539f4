/*
 * Checks the palette from single colour tokens up to the palette of the whole application. A token
 * is a function returning a shared `DynamicColour`, which is resolved for an appearance made of a
 * dark flag and a contrast flag; one table holds the values expected for the four combinations.
 * Further tests cover how the mode and the desktop choose the current appearance, and how colour
 * intensity mutes a marking colour. The last ones change the mode and then call
 * `repaintAllWindows`, which carries the colours to widgets, window backgrounds and QApplication.
 * Mode, colours and accessibility settings are process-wide, so the fixture puts them back after
 * each test.
 */
#include "design/NativePalette.h"
#include "design/ColourHelpers.h"
#include "design/SystemAccessibility.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

// "#RRGGBB", "#RRGGBB/alpha", "white/alpha", "black/alpha", "white", "black" or "clear".
QColor colourFrom(const std::string& text) {
    // Without a slash find gives npos, and substr(0, npos) is then the whole text. "#3D66E0/0.5"
    // splits into the base "#3D66E0" and an alpha of 0.5.
    const auto slash = text.find('/');
    const std::string base = text.substr(0, slash);
    // Text other than the three words goes to `parseHexColour`, whose result is dereferenced at
    // once, so an entry in the table has to be a well-formed hex colour.
    QColor colour = base == "white"   ? QColor(Qt::white)
                    : base == "black" ? QColor(Qt::black)
                    : base == "clear" ? QColor(Qt::transparent)
                                      : *parseHexColour(base);
    if (slash != std::string::npos) {
        colour.setAlphaF(std::stof(text.substr(slash + 1)));
    }
    return colour;
}

// Red, green and blue have to match exactly, even where alpha is 0, so "clear" means transparent
// black and not transparent white. Alpha gets a tolerance because QColor stores it as an integer,
// and a value such as 0.97 does not come back unchanged. `where` names the token and appearance in
// a failure.
void expectColour(const QColor& actual, const std::string& expected, const std::string& where) {
    const QColor wanted = colourFrom(expected);
    EXPECT_EQ(actual.red(), wanted.red()) << where;
    EXPECT_EQ(actual.green(), wanted.green()) << where;
    EXPECT_EQ(actual.blue(), wanted.blue()) << where;
    EXPECT_NEAR(actual.alphaF(), wanted.alphaF(), 1e-3) << where;
}

struct TokenRow {
    const char* name;
    // The function and not its colour, so the token is fetched inside the test and not while the
    // table is being built.
    const DynamicColour& (*token)();
    std::string light;
    std::string dark;
    std::string lightContrast; // empty: as without contrast
    // Empty falls back in the same way, to `dark`.
    std::string darkContrast;
};

// The columns run light, dark, then the same two under increased contrast. `separator` has four
// different values, while `textPrimary` leaves the last two empty and so has to stay the same when
// contrast is raised.
const std::vector<TokenRow>& tokenTable() {
    using namespace NativePalette;
    // Built on the first call and kept, so the reference returned stays valid for later callers.
    static const std::vector<TokenRow> rows{
        {"textPrimary", &textPrimary, "#1D1D1F", "#F2F2F5", "", ""},
        {"textSecondary", &textSecondary, "#636368", "#B9B9C0", "#3B3B40", "#D7D7DC"},
        {"textTertiary", &textTertiary, "#A7A7AD", "#8A8A92", "", ""},
        {"titleText", &titleText, "#1D1D1F", "#F2F2F5", "", ""},
        {"textOnPrimary", &textOnPrimary, "white", "#1D1D1F", "", ""},
        {"sidebarIcon", &sidebarIcon, "#5A5A5F", "#D0D0D5", "#3B3B40", "#E4E4E8"},
        {"windowBackground", &windowBackground, "#EFEFF3", "#151517", "", ""},
        {"toolbarFill", &toolbarFill, "#F7F7F8/0.97", "#303033/0.97", "", ""},
        {"surfaceFill", &surfaceFill, "white", "#27272A", "", ""},
        {"tableBackground", &tableBackground, "white", "#27272A", "", ""},
        {"inputFill", &inputFill, "white", "#2C2C30", "", ""},
        {"searchFieldFill", &searchFieldFill, "white", "#3A3A3E", "", ""},
        {"elevatedFill", &elevatedFill, "white", "#3A3A3E", "", ""},
        {"controlFill", &controlFill, "#F1F1F3", "#36363A", "", ""},
        {"wellFill", &wellFill, "#E6E6EB", "#232326", "", ""},
        {"wellFillOnSurface", &wellFillOnSurface, "white", "#2E2E31", "", ""},
        {"segmentFill", &segmentFill, "#EFEFF2", "#333337", "", ""},
        {"navigationActiveFill", &navigationActiveFill, "#D5D5DC", "#505056", "", ""},
        {"popupFill", &popupFill, "#F7F7F9", "#2D2D30", "", ""},
        {"neutralPillFill", &neutralPillFill, "#E9E9ED", "#505055", "", ""},
        {"primaryFill", &primaryFill, "#1D1D1F", "#F2F2F5", "", ""},
        {"raisedFill", &raisedFill, "white", "#46464B", "", ""},
        {"knobFill", &knobFill, "white", "#E6E6EA", "", ""},
        {"rowHoverFill", &rowHoverFill, "#F5F5F8", "#333337", "", ""},
        {"sidebarHoverFill", &sidebarHoverFill, "white/0.3", "white/0.07", "", ""},
        {"selectionFill", &selectionFill, "#E4E8F1", "#363D4B", "", ""},
        {"materialTint", &materialTint, "#E3E3E7/0.86", "#4A4A4E/0.86", "", ""},
        {"sidebarGlassFill", &sidebarGlassFill, "white/0.55", "white/0.075", "", ""},
        {"sidebarGlassFillHover", &sidebarGlassFillHover, "white/0.85", "white/0.13", "", ""},
        {"sidebarGlassBorder", &sidebarGlassBorder, "black/0.08", "white/0.1", "black/0.3", "white/0.35"},
        {"backdrop", &backdrop, "#333A35/0.16", "black/0.45", "", ""},
        {"tabDivider", &tabDivider, "black/0.12", "black/0.55", "black/0.4", "black/0.85"},
        {"separator", &separator, "#E2E2E7", "#45454B", "#707078", "#92929B"},
        {"borderEmphasis", &borderEmphasis, "#C9CCD3", "#4A505C", "#4F5562", "#CBD1DD"},
        {"cardBorder", &cardBorder, "black/0.05", "white/0.06", "black/0.45", "white/0.45"},
        {"hairline", &hairline, "black/0.07", "white/0.1", "black/0.45", "white/0.45"},
        {"raisedStroke", &raisedStroke, "black/0.12", "black/0.45", "", ""},
        {"focusRing", &focusRing, "#8E8E93", "#8E8E93", "", ""},
        {"waveformInk", &waveformInk, "#3A3A3F", "#D4D4DA", "", ""},
        {"success", &success, "#1E7A35", "#32C25A", "", ""},
        {"positive", &positive, "#30B350", "#34C759", "", ""},
        {"danger", &danger, "#D70015", "#FF6961", "", ""},
        {"dangerFill", &dangerFill, "#D70015", "#C42B23", "", ""},
        {"warning", &warning, "#B25000", "#FF9F0A", "", ""},
        {"accent", &accent, "#3D66E0", "#4F7DFF", "", ""},
        {"accentFixed", &accentFixed, "#3D66E0", "#3D66E0", "", ""},
        {"accentOutline", &accentOutline, "#4F7DFF", "#8FB0FF", "", ""},
        {"accentWash", &accentWash, "#4F7DFF/0.12", "#4F7DFF/0.2", "", ""},
        {"spotlightRing", &spotlightRing, "#3D66E0/0.5", "#8FB0FF/0.75", "", ""},
        {"shadow", &shadow, "black", "black", "", ""},
        {"clear", &clear, "clear", "clear", "", ""},
        {"white", &NativePalette::white, "white", "white", "", ""},
    };
    return rows;
}

// Restores the process-wide settings a test changes.
class NativePaletteTest : public ::testing::Test {
protected:
    void TearDown() override {
        NativePalette::setMode(NativePalette::Mode::system);
        NativePalette::setColours(NativePalette::Colours::vivid);
        // Replaces the accessibility settings as a whole, so a test may change the desktop's
        // darkness or the contrast without putting them back itself.
        SystemAccessibility::shared().setSettings({});
    }
};

TEST_F(NativePaletteTest, everyTokenResolvesToItsValueInEachAppearanceAndContrast) {
    // Counts the rows of the table, not the tokens of the palette: a new token has to be entered
    // by hand, and this number raised with it.
    ASSERT_EQ(tokenTable().size(), 52u);
    for (const TokenRow& row : tokenTable()) {
        const DynamicColour& token = row.token();
        const std::string name = row.name;
        expectColour(token.resolve({false, false}), row.light, name + " light");
        expectColour(token.resolve({true, false}), row.dark, name + " dark");
        // The braces hold dark first, then contrast. For `textPrimary` the contrast column is
        // empty, so {false, true} is expected to give "#1D1D1F" again, which also catches a token
        // that changes under contrast when it should not.
        expectColour(token.resolve({false, true}), row.lightContrast.empty() ? row.light : row.lightContrast,
                     name + " light, increased contrast");
        expectColour(token.resolve({true, true}), row.darkContrast.empty() ? row.dark : row.darkContrast,
                     name + " dark, increased contrast");
    }
}

TEST_F(NativePaletteTest, tokensAreSharedObjectsAndTwoAreSecondHandlesOnOthers) {
    EXPECT_EQ(&NativePalette::textPrimary(), &NativePalette::textPrimary());
    // Equal addresses, so these are two names for one object, and a change to one token's colour
    // changes the other's too.
    EXPECT_EQ(&NativePalette::titleText(), &NativePalette::textPrimary());
    EXPECT_EQ(&NativePalette::tableBackground(), &NativePalette::surfaceFill());
    // Both have the same values in the table, white and #3A3A3E, and yet are separate objects.
    // `isSameObject` tells identity, not equal colour, so either one can be given a new value
    // without touching the other.
    EXPECT_FALSE(NativePalette::searchFieldFill().isSameObject(NativePalette::elevatedFill()));
}

TEST_F(NativePaletteTest, theCurrentAppearanceFollowsTheModeAndTheDesktop) {
    struct Case {
        NativePalette::Mode mode;
        bool desktopDark;
        bool expectDark;
    };
    // The system mode is tried on both desktops and has to follow them. The fixed modes are each
    // paired with the opposite desktop, so a pass means that the desktop was ignored.
    for (const Case& c :
         {Case{NativePalette::Mode::system, false, false}, Case{NativePalette::Mode::system, true, true},
          Case{NativePalette::Mode::light, true, false}, Case{NativePalette::Mode::dark, false, true}}) {
        NativePalette::setMode(c.mode);
        SystemAccessibility::shared().setPrefersDark(c.desktopDark);
        EXPECT_EQ(NativePalette::currentAppearance().dark, c.expectDark)
            << NativePalette::modeName(c.mode)
            << (c.desktopDark ? " on a dark desktop" : " on a light desktop");
    }

    // Increased contrast is read at each resolution: turning it on needs no new token.
    NativePalette::setMode(NativePalette::Mode::dark);
    const DynamicColour& separator = NativePalette::separator();
    expectColour(separator.resolve(), "#45454B", "before");
    SystemAccessibility::shared().setIncreaseContrast(true);
    expectColour(separator.resolve(), "#92929B", "after");
    expectColour(NativePalette::textSecondary().resolve(), "#D7D7DC", "text");
}

TEST_F(NativePaletteTest, resolveContrastIndexesLightDarkThenTheContrastPair) {
    // Red serves as a label for the slot, so the test can read back which one was chosen. The
    // index is 2 × contrast + dark: light 0, dark 1, light with contrast 2, dark with contrast 3.
    const std::array<QColor, 4> colours{QColor(1, 0, 0), QColor(2, 0, 0), QColor(3, 0, 0), QColor(4, 0, 0)};
    using C = NativePalette::Contrast;
    struct Case {
        C contrast;
        Appearance appearance;
        int red;
    };
    // `off` is paired with a raised contrast flag and `on` with a lowered one, so both have to
    // override the appearance. `followSystem` takes the flag as it is: {true, true} leads to index
    // 3, whose red is 4.
    for (const Case& c : {Case{C::off, {false, true}, 1}, Case{C::off, {true, true}, 2},
                          Case{C::on, {false, false}, 3}, Case{C::on, {true, false}, 4},
                          Case{C::followSystem, {false, false}, 1}, Case{C::followSystem, {true, true}, 4}}) {
        EXPECT_EQ(NativePalette::resolveContrast(c.contrast, colours, c.appearance).red(), c.red);
    }
    // Mind the order of the arguments: this overload takes the dark colour first and the light one
    // second, the reverse of the array above.
    EXPECT_EQ(NativePalette::resolve(Qt::black, Qt::white, {true, false}), QColor(Qt::black));
    EXPECT_EQ(NativePalette::resolve(Qt::black, Qt::white, {false, true}), QColor(Qt::white));
}

TEST_F(NativePaletteTest, colourIntensityKeepsMutesOrReplacesAMarkingColour) {
    const DynamicColour red(QColor(255, 0, 0));
    // Vivid hands back the very colour it was given, and off swaps it for the shared
    // `textSecondary` token. Neither makes a new colour, which is why identity can be checked
    // here.
    EXPECT_TRUE(NativePalette::applyColourIntensity(red, NativePalette::Colours::vivid).isSameObject(red));
    EXPECT_TRUE(NativePalette::applyColourIntensity(red, NativePalette::Colours::off)
                    .isSameObject(NativePalette::textSecondary()));

    // Soft: half-way to textSecondary in the appearance being drawn (#636368 light, #B9B9C0 dark).
    const DynamicColour soft = NativePalette::applyColourIntensity(red, NativePalette::Colours::soft);
    const QColor light = soft.resolve({false, false});
    // Each channel is the mean of the two colours. For red in light that is (255 + 99) / 2 = 177
    // of 255, about 0.694; green starts from 0 and ends at 99 / 2 = 49.5 of 255, about 0.194.
    EXPECT_NEAR(light.redF(), (1.0 + 0x63 / 255.0) / 2, 1e-3);
    EXPECT_NEAR(light.greenF(), (0x63 / 255.0) / 2, 1e-3);
    EXPECT_NEAR(light.blueF(), (0x68 / 255.0) / 2, 1e-3);
    const QColor dark = soft.resolve({true, false});
    // The same object now mixes with the dark value: 185 / 2 = 92.5 of 255, about 0.363. A mix
    // fixed when `soft` was made would still give the light result.
    EXPECT_NEAR(dark.greenF(), (0xB9 / 255.0) / 2, 1e-3);
}

TEST_F(NativePaletteTest, settingNamesRoundTripAndUnknownTextGivesNone) {
    for (const auto mode :
         {NativePalette::Mode::system, NativePalette::Mode::light, NativePalette::Mode::dark}) {
        EXPECT_EQ(NativePalette::modeNamed(NativePalette::modeName(mode)), mode);
    }
    for (const auto colours :
         {NativePalette::Colours::vivid, NativePalette::Colours::soft, NativePalette::Colours::off}) {
        EXPECT_EQ(NativePalette::coloursNamed(NativePalette::coloursName(colours)), colours);
    }
    // Unknown text is not turned into a default: the caller receives nullopt and has to choose
    // what to use instead.
    EXPECT_EQ(NativePalette::modeNamed("Dark"), std::nullopt);
    EXPECT_EQ(NativePalette::coloursNamed(""), std::nullopt);
    // Still the starting values, since looking up names and modes sets nothing.
    EXPECT_EQ(NativePalette::mode(), NativePalette::Mode::system);
    EXPECT_EQ(NativePalette::colours(), NativePalette::Colours::vivid);
}

// Counts the appearance events it receives.
class AppearanceProbe : public QWidget {
public:
    using QWidget::QWidget;
    int appearanceEvents = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == NativePalette::appearanceChangeEvent()) {
            ++appearanceEvents;
        }
        // Passed on after counting, so the probe watches the event without keeping it from
        // QWidget.
        return QWidget::event(event);
    }
};

TEST_F(NativePaletteTest, repaintingAllWindowsReachesEveryWidgetAndRepaintsOpaqueBackgrounds) {
    QWidget window;
    // The probes are nested, so a count of one for both means that each is reached once per
    // repaint, and that the inner one is not refreshed again through its parent. The window is
    // never shown, and its widgets have to be found all the same.
    auto* outer = new AppearanceProbe(&window);
    auto* inner = new AppearanceProbe(outer);
    inner->hide(); // hidden views are refreshed too: they may be shown later
    QWidget translucent;
    translucent.setAttribute(Qt::WA_TranslucentBackground);
    // Remembered because a translucent window has to keep its palette: an opaque background colour
    // would cover what is meant to show through. The plain window beside it does get the new
    // colour.
    const QColor translucentBefore = translucent.palette().color(QPalette::Window);

    NativePalette::setMode(NativePalette::Mode::light);
    NativePalette::repaintAllWindows();
    EXPECT_EQ(outer->appearanceEvents, 1);
    EXPECT_EQ(inner->appearanceEvents, 1);
    expectColour(window.palette().color(QPalette::Window), "#EFEFF3", "light window");

    // From light to system on a dark desktop: the same widgets now show the dark values.
    SystemAccessibility::shared().setPrefersDark(true);
    NativePalette::setMode(NativePalette::Mode::system);
    NativePalette::repaintAllWindows();
    // Two repaints, two events. The count also shows that `setMode` and `setPrefersDark` sent none
    // to this widget, so whoever changes the mode has to call `repaintAllWindows` as well to have
    // it refreshed.
    EXPECT_EQ(inner->appearanceEvents, 2);
    expectColour(window.palette().color(QPalette::Window), "#151517", "dark window");
    EXPECT_EQ(translucent.palette().color(QPalette::Window), translucentBefore);
}

TEST_F(NativePaletteTest, theWidgetPaletteKeepsEveryTextReadableAndBecomesTheApplications) {
    // Contrast ratio of two colours, the lighter over the darker, so the order of the arguments
    // does not matter. Black and white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours
    // give 1.
    const auto ratio = [](const QColor& a, const QColor& b) {
        const double first = relativeLuminance(a);
        const double second = relativeLuminance(b);
        return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
    };
    struct Pair {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
        const char* what;
    };
    // Each row pairs a text role with the background role it is drawn on. A role missing from this
    // list is not checked for readability, so a new pairing in the widgets needs a row here.
    const Pair pairs[] = {
        {QPalette::WindowText, QPalette::Window, "menu bar titles"},
        {QPalette::Text, QPalette::Base, "typed text"},
        {QPalette::PlaceholderText, QPalette::Base, "placeholders"},
        {QPalette::ButtonText, QPalette::Button, "buttons and menus"},
        {QPalette::HighlightedText, QPalette::Highlight, "a highlighted menu item"},
        {QPalette::ToolTipText, QPalette::ToolTipBase, "tool tips"},
    };
    for (const bool dark : {false, true}) {
        for (const bool contrast : {false, true}) {
            const QPalette palette = NativePalette::widgetPalette(Appearance{dark, contrast});
            for (const Pair& pair : pairs) {
                // Disabled is held to the same limit as the other groups, so greyed text may not
                // fade below it. With two modes, two contrasts, six pairs and three groups this
                // makes 72 comparisons.
                for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                    EXPECT_GE(ratio(palette.color(group, pair.text), palette.color(group, pair.background)),
                              4.5)
                        << pair.what << (dark ? " dark" : " light") << (contrast ? " with contrast" : "")
                        << " group " << group;
                }
            }
        }
    }
    // The menu bar of a dark appearance is drawn light on dark, once the windows were repainted.
    QWidget window;
    NativePalette::setMode(NativePalette::Mode::dark);
    NativePalette::repaintAllWindows();
    // Read from QApplication and not from the window: `repaintAllWindows` has to replace the
    // application's palette too, from which menus and new widgets take their colours.
    expectColour(QApplication::palette().color(QPalette::WindowText), "#F2F2F5", "dark text");
    expectColour(QApplication::palette().color(QPalette::Window), "#151517", "dark window");
    NativePalette::setMode(NativePalette::Mode::light);
    // The fixture resets the mode without a repaint, so the application would otherwise keep the
    // dark palette after this test. The repaint here leaves it light and shows that the switch
    // works in both directions.
    NativePalette::repaintAllWindows();
    expectColour(QApplication::palette().color(QPalette::WindowText), "#1D1D1F", "light text");
}

} // namespace
} // namespace zav
