/*
 * Checks a custom button on two levels: the rules that compute its look, and the widget that
 * applies them. The rule tests hand a look, an appearance and sizes to plain functions and compare
 * radii, colours and frames, without a window. The widget tests send pointer, keyboard and menu
 * events, move the animation time on by hand, and read back state, layers or drawn pixels. A fade
 * keeps its old look in a layer or in an outgoing title copy, so a test has to let one transition
 * end before it checks the next. Reduce Motion and the palette mode are shared by the whole
 * program and are put back afterwards.
 */
#include "controls/buttons/NativeButton.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

using T = ButtonTreatment;

// Default-constructed, so neither flag is set; the dark appearance further down sets the first
// one.
const Appearance light{};

// Starts from the defaults with a title present. Tests then change only the fields they are about,
// so a new default in the look affects every rule test here.
ButtonLook lookOf(T treatment) {
    ButtonLook look;
    look.treatment = treatment;
    look.hasTitle = true;
    return look;
}

// A 16 × 16 glyph with `leftMargin` transparent columns on the left.
QImage glyph(int leftMargin) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The image has two pixels for each point, so the margin is doubled: glyph(2) leaves pixel
    // columns 0 to 3 clear and fills 4 to 31, in rows 4 to 27.
    painter.fillRect(QRect(leftMargin * 2, 4, 32 - leftMargin * 2, 24), Qt::black);
    return image;
}

TEST(NativeButtonRules, cornerRadiusByTreatment) {
    struct Case {
        T treatment;
        bool hasTitle;
        bool active;
        std::optional<qreal> radius;
    };
    // An empty radius means that the look has no shape of its own at rest. A cluster segment has
    // one only while it is active, and a quiet button only while it has a title.
    const Case cases[] = {
        {T::standard, true, false, 10},
        {T::quiet, true, false, 10},
        {T::quiet, false, false, std::nullopt},
        {T::utility, true, false, std::nullopt},
        {T::subtle, true, false, std::nullopt},
        {T::sidebarAction, true, false, std::nullopt},
        {T::primary, true, false, 10},
        {T::destructive, true, false, 10},
        {T::voice, true, false, 10},
        {T::navigation, true, true, std::nullopt},
        {T::play, false, false, 20},
        {T::cluster, true, true, 8},
        {T::cluster, true, false, std::nullopt},
        {T::brand, true, false, 10},
    };
    for (const Case& c : cases) {
        ButtonLook look = lookOf(c.treatment);
        look.hasTitle = c.hasTitle;
        look.active = c.active;
        EXPECT_EQ(buttonCornerRadius(look, 40), c.radius) << int(c.treatment);
    }
    ButtonLook iconOnly = lookOf(T::quiet);
    iconOnly.hasTitle = false;
    iconOnly.pillFill = NativePalette::controlFill();
    EXPECT_EQ(buttonCornerRadius(iconOnly, 32), 10); // a pill fill gives it back its corners
    ButtonLook pill = lookOf(T::utility);
    pill.pill = true;
    // A pill is rounded by half its height, 28 / 2 = 14, and this applies even to a treatment that
    // has no radius otherwise.
    EXPECT_EQ(buttonCornerRadius(pill, 28), 14);
    EXPECT_EQ(buttonDrawingRadius(pill, 28), 14);
    // The drawing radius is a number even where the corner radius is empty: the inactive segment
    // has no corners of its own but is drawn with 8.
    EXPECT_EQ(buttonDrawingRadius(lookOf(T::cluster), 28), 8);
    EXPECT_EQ(buttonDrawingRadius(lookOf(T::play), 40), 20);
    EXPECT_EQ(buttonDrawingRadius(lookOf(T::quiet), 32), 10);
}

TEST(NativeButtonRules, preferredSizes) {
    // The title gets 28 around it and the sum is rounded up: 40.2 + 28 = 68.2 becomes 69. An image
    // adds 20, so 88.2 becomes 89.
    EXPECT_EQ(buttonPreferredSize(T::quiet, 40.2, true, false), QSizeF(69, 32));
    EXPECT_EQ(buttonPreferredSize(T::quiet, 40.2, true, true), QSizeF(89, 32));
    EXPECT_EQ(buttonPreferredSize(T::quiet, 0, false, true), QSizeF(32, 32));   // icon-only
    EXPECT_EQ(buttonPreferredSize(T::primary, 2, true, false), QSizeF(32, 32)); // never narrower than 32
    // A navigation row adds 48 to the title and keeps the fraction. The play button ignores its
    // content and is 40 square.
    EXPECT_EQ(buttonPreferredSize(T::navigation, 40.25, true, true), QSizeF(88.25, 32)); // not rounded
    EXPECT_EQ(buttonPreferredSize(T::play, 100, true, true), QSizeF(40, 40));
}

TEST(NativeButtonRules, feedbackTargetAndFill) {
    // The second argument is the press and the third the hover. A press wins when both are set,
    // and a disabled look gives 0 whatever the pointer does.
    EXPECT_EQ(buttonFeedbackTarget(lookOf(T::quiet), false, true), 0.45);
    EXPECT_EQ(buttonFeedbackTarget(lookOf(T::quiet), true, true), 1);
    EXPECT_EQ(buttonFeedbackTarget(lookOf(T::quiet), false, false), 0);
    EXPECT_EQ(buttonFeedbackTarget(lookOf(T::standard), true, true), 0);
    EXPECT_EQ(buttonFeedbackTarget(lookOf(T::navigation), true, true), 0);
    ButtonLook disabled = lookOf(T::primary);
    disabled.enabled = false;
    EXPECT_EQ(buttonFeedbackTarget(disabled, true, true), 0);

    const Appearance dark{true, false};
    // Solid fills are tinted with the colour of the text on them, the others with the normal text
    // colour, so the overlay shows against either kind.
    for (T solid : {T::primary, T::voice, T::play, T::brand})
        EXPECT_EQ(buttonFeedbackFill(solid, dark),
                  withAlpha(NativePalette::textOnPrimary().resolve(dark), 0.1));
    for (T other : {T::quiet, T::utility, T::destructive, T::cluster})
        EXPECT_EQ(buttonFeedbackFill(other, dark),
                  withAlpha(NativePalette::textPrimary().resolve(dark), 0.06));
}

TEST(NativeButtonRules, backgroundsAndTitleColours) {
    // A colour made up for the test, so a result taken from the accent argument can be told from
    // one taken from the palette.
    const QColor accent(10, 100, 200);
    ButtonLook primary = lookOf(T::primary);
    EXPECT_EQ(buttonBackground(primary, light, accent).fill, NativePalette::primaryFill().resolve(light));
    primary.enabled = false;
    EXPECT_EQ(buttonBackground(primary, light, accent).fill, NativePalette::controlFill().resolve(light));
    EXPECT_EQ(buttonTitleColour(primary, light), NativePalette::textSecondary().resolve(light));

    ButtonLook destructive = lookOf(T::destructive);
    EXPECT_EQ(buttonBackground(destructive, light, accent).fill,
              withAlpha(NativePalette::danger().resolve(light), 0.1));
    // As a pill the destructive look changes from a faint tint of 0.1 to a solid fill, and its
    // title has to turn white to be readable on it.
    destructive.pill = true;
    EXPECT_EQ(buttonBackground(destructive, light, accent).fill, NativePalette::dangerFill().resolve(light));
    EXPECT_EQ(buttonTitleColour(destructive, light), QColor(Qt::white));

    ButtonLook quiet = lookOf(T::quiet);
    EXPECT_EQ(buttonBackground(quiet, light, accent).fill, NativePalette::controlFill().resolve(light));
    quiet.hasTitle = false;
    // An icon-only quiet button has no background until it is given a pill fill.
    EXPECT_FALSE(buttonBackground(quiet, light, accent).fill);
    quiet.pillFill = DynamicColour(QColor(1, 2, 3));
    const ButtonBackground withPill = buttonBackground(quiet, light, accent);
    EXPECT_EQ(withPill.fill, QColor(1, 2, 3));
    EXPECT_EQ(withPill.stroke, NativePalette::hairline().resolve(light));
    // The stroke lies half a point inside the edge and its radius shrinks by the same half, so its
    // corners stay concentric with those of the fill.
    EXPECT_EQ(withPill.strokeInset, 0.5);
    EXPECT_EQ(withPill.strokeRadiusDelta, -0.5);
    ButtonLook disabledQuiet = lookOf(T::utility);
    disabledQuiet.enabled = false;
    // QColor stores alpha as an integer, so 0.5 comes back slightly rounded and is compared with a
    // tolerance.
    EXPECT_NEAR(buttonTitleColour(disabledQuiet, light).alphaF(), 0.5, 0.002);

    // The same look is changed step by step, so each check builds on the ones before: active, then
    // accented, then with the fill left to the cluster.
    ButtonLook cluster = lookOf(T::cluster);
    cluster.active = true;
    EXPECT_EQ(buttonBackground(cluster, light, accent).fill, NativePalette::segmentFill().resolve(light));
    cluster.accentsSelection = true;
    EXPECT_EQ(buttonBackground(cluster, light, accent).fill, accent);
    EXPECT_EQ(buttonTitleColour(cluster, light), QColor(Qt::white));
    cluster.clusterDrawsSelection = true; // the enclosing cluster draws the sliding highlight
    EXPECT_FALSE(buttonBackground(cluster, light, accent).fill);
    cluster.active = false;
    EXPECT_NEAR(buttonTitleColour(cluster, light).alphaF(), 0.78, 0.002);

    ButtonLook voice = lookOf(T::voice);
    voice.enabled = false;
    const ButtonBackground voiceBackground = buttonBackground(voice, light, accent);
    EXPECT_EQ(voiceBackground.gradient.size(), 3u);
    EXPECT_EQ(voiceBackground.gradientAngle, -20);
    // Disabled voice and brand buttons keep their gradient and fade the whole background instead
    // of changing to the grey fill that the primary one gets.
    EXPECT_EQ(voiceBackground.alpha, 0.4);
    EXPECT_NEAR(buttonTitleColour(voice, light).alphaF(), 0.75, 0.002);
    ButtonLook brand = lookOf(T::brand);
    brand.enabled = false;
    EXPECT_EQ(buttonBackground(brand, light, accent).alpha, 0.45);
    EXPECT_EQ(buttonBackground(brand, light, accent).gradient,
              (std::vector<QColor>{QColor("#476CE8"), QColor("#3D66E0")}));
}

TEST(NativeButtonRules, navigationRowColours) {
    const QColor accent(10, 100, 200);
    ButtonLook row = lookOf(T::navigation);
    row.active = true;
    NavigationRowLook active = navigationRowLook(row, light, accent, NativePalette::Colours::vivid);
    EXPECT_EQ(active.fill, accent);
    EXPECT_EQ(active.title, QColor(Qt::white));
    // A secondary row keeps its active state but uses a quieter palette fill in place of the
    // accent.
    row.secondaryNavigation = true;
    EXPECT_EQ(navigationRowLook(row, light, accent, NativePalette::Colours::vivid).fill,
              NativePalette::navigationActiveFill().resolve(light));
    // Neither active nor hovered, so there is no fill; the hover set next brings one back.
    row.active = false;
    EXPECT_FALSE(navigationRowLook(row, light, accent, NativePalette::Colours::vivid).fill);
    row.hovered = true;
    EXPECT_EQ(navigationRowLook(row, light, accent, NativePalette::Colours::vivid).fill,
              NativePalette::sidebarHoverFill().resolve(light));
    const NavigationRowLook off = navigationRowLook(row, light, accent, NativePalette::Colours::off);
    // With colours off the icon takes the text colour at 0.72; with vivid colours it takes the
    // accent.
    EXPECT_EQ(off.icon, withAlpha(NativePalette::textPrimary().resolve(light), 0.72));
    EXPECT_EQ(navigationRowLook(row, light, accent, NativePalette::Colours::vivid).icon,
              NativePalette::accent().resolve(light));

    const QPainterPath star = sparklePath(QPointF(20, 10));
    // The star reaches 4.5 from its centre in each direction, so around (20, 10) the box starts at
    // (15.5, 5.5) and is 9 wide. The point (23, 7) lies in that box but outside the star, because
    // the sides curve inwards.
    EXPECT_EQ(star.boundingRect(), QRectF(15.5, 5.5, 9, 9));
    EXPECT_TRUE(star.contains(QPointF(20, 10)));
    EXPECT_FALSE(star.contains(QPointF(23, 7))); // between two points of the star
}

TEST(NativeButtonRules, contentLayoutCentresInk) {
    ButtonContentInput input;
    input.buttonSize = QSizeF(120, 32);
    input.titleSize = QSizeF(40, 16);
    // The ink is the part of the title that is really painted: it starts 1 to the right of the
    // text origin and is 38 wide, while the measured title is 40. Its y counts from the baseline,
    // hence −12.
    input.titleInk = QRectF(1, -12, 38, 12);
    input.hasTitle = true;
    ButtonContentLayout plain = buttonContentLayout(input);
    // Ink 38 wide: free = (120 − 38) / 2 = 41; the title box starts one side bearing earlier.
    EXPECT_EQ(plain.title, QRectF(40, 8, 42, 16));
    EXPECT_EQ(plain.icon.width(), 0);

    input.hasImage = true;
    input.iconInk = InkInsets{2, 0};
    ButtonContentLayout withIcon = buttonContentLayout(input);
    // free = (120 − (6 + 16 + 38 − 2)) / 2 = 31; the icon moves 2 left for its transparent margin.
    EXPECT_EQ(withIcon.icon, QRectF(29, 8, 16, 16));
    // The icon ends at 45, the ink follows 6 later at 51, and the title box starts 1 earlier for
    // the side bearing.
    EXPECT_EQ(withIcon.title.left(), 29 + 16 + 6 - 1);
    input.iconInk = InkInsets{};
    // Without a transparent margin the content is 16 + 6 + 38 = 60 wide, so (120 − 60) / 2 = 30.
    EXPECT_EQ(buttonContentLayout(input).icon.left(), 30);

    input.imagePosition = ButtonImagePosition::trailing;
    ButtonContentLayout trailing = buttonContentLayout(input);
    // The order is swapped but the content still starts at 30. The title box moves 1 left for its
    // bearing, and the icon starts after the ink and the space.
    EXPECT_EQ(trailing.title.left(), 30 - 1);
    EXPECT_EQ(trailing.icon.left(), 30 + 38 + 6);

    input.sidebarAction = true;
    input.imagePosition = ButtonImagePosition::leading;
    // A sidebar action starts at a fixed 10 and is not centred.
    EXPECT_EQ(buttonContentLayout(input).icon.left(), 10);

    // Too wide: laid out at the available width from its left edge, no ink correction.
    ButtonContentInput wide;
    wide.buttonSize = QSizeF(80, 32);
    wide.titleSize = QSizeF(200, 16);
    wide.titleInk = QRectF(1, -12, 198, 12);
    wide.hasTitle = true;
    ButtonContentLayout truncated = buttonContentLayout(wide);
    EXPECT_EQ(truncated.title, QRectF(11, 8, 58, 16)); // width 80 − 22; free = (80 − 58) / 2
}

TEST(NativeButtonRules, inkAlignment) {
    // Preferred 100, ink 60: slack 20 on each side.
    EXPECT_EQ(buttonInkAlignment(100, 60, true, false, 0).insets, QMarginsF(20, 0, 20, 0));
    // The insets let a layout align by the ink: 100 − 20 − 20 = 60. With the fourth argument set,
    // the left slack stays in the layout and the width is 100 − 20 = 80.
    EXPECT_EQ(buttonInkAlignment(100, 60, true, false, 0).width, 60);
    EXPECT_EQ(buttonInkAlignment(100, 60, true, true, 0).insets, QMarginsF(0, 0, 20, 0));
    EXPECT_EQ(buttonInkAlignment(100, 60, true, true, 0).width, 80);
    EXPECT_EQ(buttonInkAlignment(50, 60, true, false, 0).insets, QMarginsF()); // ink wider: no negative slack
    // A given inset replaces the computed slack and applies on all four sides.
    EXPECT_EQ(buttonInkAlignment(100, 60, true, false, 4).insets, QMarginsF(4, 4, 4, 4));
    // With the third argument off there is no correction and the full width of 100 is reported.
    EXPECT_EQ(buttonInkAlignment(100, 60, false, false, 0).insets, QMarginsF());
    EXPECT_EQ(buttonInkAlignment(100, 60, false, false, 0).width, 100);
}

// Gives each test a window at a known place, so pointer positions can be written as plain numbers.
// Buttons created with the window as parent are deleted with it.
class NativeButtonTest : public ::testing::Test {
protected:
    void SetUp() override { window.setGeometry(100, 100, 400, 200); }
    // This setting is shared by the whole program; left on, it would shorten the fades in later
    // tests.
    void TearDown() override { SystemAccessibility::shared().setReduceMotion(false); }
    QWidget window;
};

TEST_F(NativeButtonTest, hoverFadesTheOverlayAndPressShowsItFully) {
    auto* button = new NativeButton("Save", std::nullopt, {}, &window); // owned by the window
    button->setGeometry(10, 10, 100, 32);
    test::showActive(window);
    // In window coordinates, inside the button's 10 to 110 by 10 to 42. The press below uses the
    // button's own coordinates.
    test::hoverAt(window, {50, 25});
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->feedbackTarget(), 0.45);
    // Partway through the fade, so the opacity lies strictly between the two ends. The further 100
    // ms take it past the end, where it must equal the target exactly.
    test::advanceAnimations(70);
    EXPECT_GT(button->feedbackOpacity(), 0);
    EXPECT_LT(button->feedbackOpacity(), 0.45);
    test::advanceAnimations(100);
    EXPECT_DOUBLE_EQ(button->feedbackOpacity(), 0.45);

    QTest::mousePress(button, Qt::LeftButton, {}, {40, 15});
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->feedbackTarget(), 1);
    test::advanceAnimations(200);
    EXPECT_DOUBLE_EQ(button->feedbackOpacity(), 1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, {40, 15});
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->feedbackTarget(), 0.45);
    test::hoverAt(window, {300, 150});
    // Only the target is checked: it changes at once, while the opacity still needs time to
    // follow.
    EXPECT_EQ(button->feedbackTarget(), 0);
}

TEST_F(NativeButtonTest, reduceMotionStillFadesButShorter) {
    SystemAccessibility::shared().setReduceMotion(true);
    auto* button = new NativeButton("Save", std::nullopt, {}, &window);
    button->setGeometry(10, 10, 100, 32);
    test::showActive(window);
    test::hoverAt(window, {50, 25});
    // 48 ms is before the end of the shortened fade and 112 ms is after it, so the overlay neither
    // jumps at once nor takes its normal time.
    test::advanceAnimations(48);
    EXPECT_LT(button->feedbackOpacity(), 0.45);
    test::advanceAnimations(64); // 0.1 s in all
    EXPECT_DOUBLE_EQ(button->feedbackOpacity(), 0.45);
}

TEST_F(NativeButtonTest, disabledButtonShowsNoOverlayAndDoesNotRun) {
    int runs = 0;
    auto* button = new NativeButton(
        "Delete", std::nullopt, [&] { ++runs; }, &window);
    button->setGeometry(10, 10, 100, 32);
    test::showActive(window);
    button->setEnabled(false);
    // Both hover and click reach the disabled button, and neither may have an effect. The same
    // click after enabling shows that the position was right.
    test::hoverAt(window, {50, 25});
    test::clickAt(*button, {40, 15});
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(button->feedbackOpacity(), 0);
    button->setEnabled(true);
    test::clickAt(*button, {40, 15});
    EXPECT_EQ(runs, 1);
}

TEST_F(NativeButtonTest, standardButtonHasNoFeedback) {
    auto* button = new NativeButton("OK", std::nullopt, {}, &window);
    button->setTreatment(ButtonTreatment::standard);
    button->setGeometry(10, 10, 100, 32);
    test::showActive(window);
    test::hoverAt(window, {50, 25});
    QTest::mousePress(button, Qt::LeftButton, {}, {40, 15});
    // The system look shows its own press, so this button does not track one, and its title view
    // stays hidden.
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->feedbackTarget(), 0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, {40, 15});
    EXPECT_FALSE(button->titleView().isVisibleTo(button));
}

TEST_F(NativeButtonTest, keyboardActivationFocusRingAndAccessibility) {
    int runs = 0;
    auto* first = new NativeButton("First", std::nullopt, {}, &window);
    first->setGeometry(10, 10, 100, 32);
    auto* button = new NativeButton(
        "Export", std::nullopt, [&] { ++runs; }, &window);
    button->setGeometry(120, 10, 100, 32);
    test::showActive(window);

    test::clickAt(*button, {40, 15});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lastInvokedControl(), button);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->showsKeyboardFocus()); // focused by a click
    // The focus is set with a mouse reason first, so the Tab key alone is what brings the ring to
    // the second button.
    first->setFocus(Qt::MouseFocusReason);
    test::pressKey(*first, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_TRUE(button->showsKeyboardFocus());
    test::pressKey(*button, Qt::Key_Space);
    EXPECT_EQ(runs, 2);
    // The action runs on the release, not on the press: the count is still 2 while the key is down
    // and becomes 3 afterwards.
    QTest::keyPress(button, Qt::Key_Space); // held down: the overlay shows fully until the release
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->feedbackTarget(), 1);
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(runs, 3);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Export");
    // The title view has a neutral role, since its text is already given as the button's name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button->titleView())->role(), QAccessible::Client);

    auto* iconOnly = new NativeButton("", glyph(0), {}, &window);
    iconOnly->setHelp("Add to favourites");
    // Without a title the help text serves as the accessible name, so an icon-only button is not
    // left nameless.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(iconOnly)->text(QAccessible::Name), "Add to favourites");
    EXPECT_EQ(iconOnly->sizeHint(), QSize(32, 32));
    EXPECT_EQ(iconOnly->cornerRadius(), std::nullopt);
}

// A title's "&" is a character, as drawn: the accessible name keeps it and Alt with the next key is no
// shortcut of the button.
TEST_F(NativeButtonTest, anAmpersandInTheTitleIsReadAsWrittenAndMakesNoMnemonic) {
    int runs = 0;
    auto* button = new NativeButton("Review & approve…", std::nullopt, [&] { ++runs; }, &window);
    button->setGeometry(10, 10, 160, 32);
    auto* other = new NativeButton("Other", std::nullopt, {}, &window);
    other->setGeometry(200, 10, 100, 32);
    test::showActive(window);
    // Asks the accessibility interface and not the widget's own accessibleName, because the
    // interface also falls back to the title.
    const auto name = [](NativeButton* b) { return QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name); };
    EXPECT_EQ(name(button), "Review & approve…");
    // Qt's buttons turn "&" in their text into an Alt shortcut with the character after it. Here
    // that is a space, so Alt with Space is tried as well as Alt with A.
    EXPECT_TRUE(button->shortcut().isEmpty());
    other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(other, Qt::Key_Space, Qt::AltModifier);
    QTest::keyClick(other, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(runs, 0);

    button->setAnimatesTitleChanges(false);
    button->setTitle("Sound & Picture");
    // The name is set by the button itself for a title with "&" and cleared again for a plain one.
    // That must not touch a name set by the caller, which is why the last step sets one before
    // another "&" title.
    EXPECT_EQ(name(button), "Sound & Picture");
    button->setTitle("Approve");
    EXPECT_EQ(name(button), "Approve");
    EXPECT_TRUE(button->accessibleName().isEmpty()) << "a plain title needs no name of its own";

    button->setAccessibleName("Approve the plan");
    button->setTitle("Save & close");
    EXPECT_EQ(name(button), "Approve the plan") << "a name the caller gave stays";
}

TEST_F(NativeButtonTest, titleChangesCrossfadeWithOneOutgoingCopy) {
    auto* button = new NativeButton("Play", std::nullopt, {}, &window);
    button->setGeometry(10, 10, 120, 32);
    test::showActive(window);
    button->repaint();
    button->setTitle("Pause");
    ASSERT_NE(button->titleView().outgoing(), nullptr);
    EXPECT_EQ(button->titleView().outgoing()->value(), "Play");
    EXPECT_EQ(button->titleView().value(), "Pause");
    // A second change during the first crossfade. The copy of "Play" has to go at once, so a
    // single child remains and it shows "Pause".
    button->setTitle("Stop");
    ASSERT_NE(button->titleView().outgoing(), nullptr);
    EXPECT_EQ(button->titleView().outgoing()->value(), "Pause");
    EXPECT_EQ(button->titleView().findChildren<NativeButtonTextView*>().size(), 1);
    test::advanceAnimations(200);
    test::runPostedEvents();
    // Objects given to deleteLater are not removed by ordinary event processing at this loop
    // level, so their deletion events are sent explicitly before the children are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button->titleView().outgoing(), nullptr);
    EXPECT_TRUE(button->titleView().findChildren<NativeButtonTextView*>().empty());
    EXPECT_DOUBLE_EQ(button->titleView().opacity(), 1);

    button->setTitle("Same");
    button->setTitle("Same"); // no change, no new copy
    // Had the repeated title counted as a change, the outgoing copy would read "Same".
    EXPECT_EQ(button->titleView().outgoing()->value(), "Stop");

    // Navigation rows never cross-fade; a button off screen changes at once.
    button->titleView().endTransition();
    button->setTreatment(ButtonTreatment::navigation);
    button->setTitle("Library");
    EXPECT_EQ(button->titleView().outgoing(), nullptr);
    // On the stack although it has a parent: it is destroyed at the end of the test, before the
    // window, and Qt takes it off the window's list of children.
    NativeButton hidden("One", std::nullopt, {}, &window);
    hidden.hide();
    hidden.resize(100, 32);
    hidden.setTitle("Two");
    EXPECT_EQ(hidden.titleView().outgoing(), nullptr);
}

TEST_F(NativeButtonTest, navigationActiveFollowsCheckedState) {
    int changes = 0;
    auto* row = new NativeButton("Library", std::nullopt, {}, &window);
    row->setTreatment(ButtonTreatment::navigation);
    row->setActive(true);
    EXPECT_TRUE(row->isChecked());
    auto* segment = new NativeButton("A", std::nullopt, {}, &window);
    segment->setTreatment(ButtonTreatment::cluster);
    // The callback is told about changes and not about calls, so setting the same state twice
    // counts once.
    segment->setClusterSelectionDidChange([&] { ++changes; });
    segment->setActive(true);
    segment->setActive(true);
    EXPECT_EQ(changes, 1);
    QFontMetricsF metrics(row->font());
    // The same 48 as in the size rule, and compared as a fraction because navigation widths are
    // not rounded.
    EXPECT_DOUBLE_EQ(row->preferredSize().width(), metrics.horizontalAdvance("Library") + 48);
}

TEST_F(NativeButtonTest, iconIsTintedAndCachedAndPrimaryFillIsDrawn) {
    auto* button = new NativeButton("Send", glyph(2), {}, &window);
    button->setTreatment(ButtonTreatment::primary);
    button->setGeometry(10, 10, 120, 32);
    const QImage first = *button->tintedIcon(Qt::red);
    // Equal cache keys mean that the very same image is handed out again. Another colour must give
    // another image, or a tint would stick after a colour change.
    EXPECT_EQ(button->tintedIcon(Qt::red)->cacheKey(), first.cacheKey());
    EXPECT_NE(button->tintedIcon(Qt::blue)->cacheKey(), first.cacheKey());
    // Column 20 lies in the filled part of the glyph. Column 1 lies in the margin, which covers
    // columns 0 to 3, and has to stay clear after tinting.
    EXPECT_EQ(first.pixelColor(20, 16), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(1, 16).alpha(), 0);

    const QImage drawn = button->grab().toImage();
    // Two pixels below the top edge, above the title and the icon, so the plain fill is read.
    EXPECT_EQ(drawn.pixelColor(60, 2), NativePalette::primaryFill().resolve());
    EXPECT_EQ(button->iconFrame().size(), QSizeF(16, 16));
}

TEST_F(NativeButtonTest, aTitleChangeMorphsTheRowAroundTheButton) {
    auto* row = new QWidget(&window);
    row->setGeometry(0, 0, 400, 50);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* button = new NativeButton("Play", std::nullopt, {}, row);
    auto* neighbour = new QWidget(row);
    neighbour->setFixedSize(40, 20);
    layout->addWidget(button);
    layout->addWidget(neighbour);
    layout->addStretch();
    test::showActive(window);
    // The layout has to be settled before the old width and position are read; otherwise the later
    // differences would include the first layout.
    layOutSubtree(*row);
    const int oldWidth = button->width();
    const int oldX = neighbour->x();

    button->setTitle("Play every sound");
    // The row is laid out for the new title at once; the neighbour slides over from where it was.
    const int grown = button->width() - oldWidth;
    EXPECT_EQ(button->width(), button->sizeHint().width());
    ASSERT_GT(grown, 0);
    EXPECT_EQ(neighbour->x(), oldX + grown);
    const NativeLayer* layer = NativeLayer::existing(*neighbour);
    ASSERT_NE(layer, nullptr);
    const auto slide = layer->animation(kMorphPositionXKey);
    ASSERT_TRUE(slide.has_value());
    // The neighbour already stands at its new place and is drawn shifted back by the growth. If
    // the button grows by 60, it starts 60 to the left, exactly where it stood, and the shift runs
    // out to 0.
    EXPECT_EQ(slide->from, -grown);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_FALSE(morphPresentedSize(*button).has_value()); // a control never stretches
    ASSERT_NE(button->titleView().outgoing(), nullptr);    // while its title crossfades
    test::advanceAnimations(320);
    EXPECT_FALSE(hasLayoutMorph(*neighbour));

    // Under Reduce Motion the row crossfades instead, for 0.1 s, and nothing slides.
    SystemAccessibility::shared().setReduceMotion(true);
    button->setTitle("Stop");
    // The new position holds at once, 8 being the row's spacing. The fade belongs to the row's
    // layer and not to the neighbour's.
    EXPECT_EQ(neighbour->x(), button->width() + 8);
    EXPECT_FALSE(hasLayoutMorph(*neighbour));
    ASSERT_NE(NativeLayer::existing(*row), nullptr);
    EXPECT_EQ(NativeLayer::existing(*row)->fadeTransitionDuration(), 0.1);
}

// The colour in the middle of the button's top edge, where the keyboard ring runs.
QColor topEdge(NativeButton& button) {
    return button.grab().toImage().pixelColor(button.width() / 2, 1);
}

TEST_F(NativeButtonTest, noKeyboardRingWhileAMenuOpenedFromTheButtonIsOpen) {
    auto* first = new NativeButton("First", std::nullopt, {}, &window);
    first->setGeometry(10, 10, 100, 32);
    auto* button = new NativeButton("Sound", std::nullopt, {}, &window);
    button->setGeometry(120, 10, 100, 32);
    QMenu menu(&window);
    int updates = 0;
    // Rebuilds the menu just before it opens, as a menu with changing entries would. The counter
    // later proves that this happened once although the QMenu itself never appears.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++updates;
        menu.clear();
        menu.addAction("Rename");
    });
    button->setContextMenu(&menu);
    test::showActive(window);
    const QColor plain = topEdge(*button);

    first->setFocus(Qt::MouseFocusReason);
    test::pressKey(*first, Qt::Key_Tab);
    ASSERT_TRUE(button->showsKeyboardFocus());
    const QColor ringed = topEdge(*button);
    // Makes sure that the sampled pixel really shows the ring; without a difference here the later
    // colour comparisons would prove nothing.
    ASSERT_NE(ringed, plain);

    // Sent directly, so the result can be read from the event afterwards: accepted with a menu,
    // and not accepted for the button without one.
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(50, 16), button->mapToGlobal(QPoint(50, 16)));
    QApplication::sendEvent(button, &open);
    test::runPostedEvents();
    EXPECT_TRUE(open.isAccepted());
    ASSERT_NE(NativeCommandMenu::current(), nullptr); // the application's own menu, not the system's
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(updates, 1); // brought up to date before it showed
    EXPECT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(openMenuAnchor(), button);
    // The button may still have the focus, but the ring is left out while it anchors an open menu,
    // and the drawn edge has to agree with the flag.
    EXPECT_FALSE(button->showsKeyboardFocus());
    EXPECT_EQ(topEdge(*button), plain);

    NativeCommandMenu::dismissCurrent(true);
    test::runPostedEvents();
    EXPECT_EQ(openMenuAnchor(), nullptr);
    EXPECT_TRUE(button->showsKeyboardFocus()); // the focus came back the way it first came
    EXPECT_EQ(topEdge(*button), ringed);

    // Without a menu the event goes on to the parent.
    QContextMenuEvent other(QContextMenuEvent::Mouse, QPoint(20, 16), first->mapToGlobal(QPoint(20, 16)));
    QApplication::sendEvent(first, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(openMenuAnchor(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Switching treatments, fading row states, the accent colour and the title's fractional position.

std::unique_ptr<QVariantAnimation> pulse(NativeActionIcon& icon) {
    // Runs for a full second, so the short steps in the tests leave it in mid-flight. The icon is
    // the context object of the connection, so Qt drops the connection if the icon goes first. The
    // caller passes the ownership on.
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setStartValue(1.0);
    animation->setEndValue(1.3);
    animation->setDuration(1000);
    QObject::connect(animation.get(), &QVariantAnimation::valueChanged, &icon,
                     [&icon](const QVariant& value) { icon.setIconScale(value.toReal()); });
    return animation;
}

TEST_F(NativeButtonTest, switchingTreatmentClearsWhatTheOldOneDrew) {
    auto* button = new NativeButton("Share", QString("star"), {}, &window);
    button->setGeometry(10, 10, 160, 40);
    test::showActive(window);
    button->repaint();
    NativeActionIcon& icon = button->actionIcon();
    ASSERT_TRUE(icon.isVisibleTo(button));
    icon.runAnimation(pulse(icon));
    test::advanceAnimations(200);
    ASSERT_TRUE(icon.isAnimating());

    button->setTreatment(ButtonTreatment::standard);
    EXPECT_FALSE(icon.isVisibleTo(button));
    EXPECT_FALSE(icon.isAnimating());
    // Stopping partway would leave a scale between 1 and 1.3, and the icon would come back
    // enlarged when it is next shown.
    EXPECT_EQ(icon.iconScale(), 1);
    button->repaint();
    EXPECT_FALSE(icon.isVisibleTo(button)); // the system look draws no icon

    button->setTreatment(ButtonTreatment::quiet);
    button->repaint();
    EXPECT_TRUE(icon.isVisibleTo(button));
    // Back in a drawn look the icon needs its frame again, which the repaint provides.
    EXPECT_EQ(button->iconFrame().size(), QSizeF(16, 16));

    // Every treatment, there and back through `standard`: the icon view and the title view are shown
    // exactly by the looks that draw them, and a running icon animation never survives a switch.
    const ButtonTreatment all[] = {
        ButtonTreatment::quiet,         ButtonTreatment::utility,    ButtonTreatment::subtle,
        ButtonTreatment::sidebarAction, ButtonTreatment::primary,    ButtonTreatment::destructive,
        ButtonTreatment::voice,         ButtonTreatment::navigation, ButtonTreatment::play,
        ButtonTreatment::cluster,       ButtonTreatment::brand,
    };
    // Each treatment is entered from standard. The animation started at the end of one step is
    // still running when the next step switches, which is what the first check of that step relies
    // on.
    for (ButtonTreatment treatment : all) {
        for (ButtonTreatment step : {ButtonTreatment::standard, treatment}) {
            button->setTreatment(step);
            button->repaint();
            const bool standard = step == ButtonTreatment::standard;
            EXPECT_FALSE(icon.isAnimating()) << int(step);
            EXPECT_EQ(icon.iconScale(), 1);
            EXPECT_EQ(icon.isVisibleTo(button), !standard) << int(step);
            // A navigation row draws its title itself, so the separate title view stays hidden
            // there as it does in the standard look.
            EXPECT_EQ(button->titleView().isVisibleTo(button),
                      !standard && step != ButtonTreatment::navigation)
                << int(step);
            icon.runAnimation(pulse(icon));
            test::advanceAnimations(50);
            EXPECT_EQ(icon.isAnimating(), !standard) << int(step); // a hidden icon never animates
        }
    }
}

TEST_F(NativeButtonTest, navigationRowsAndPlainSegmentsFadeTheirHoverAndActiveChanges) {
    auto* row = new NativeButton("Library", QString("folder"), {}, &window);
    row->setTreatment(ButtonTreatment::navigation);
    row->setGeometry(10, 10, 200, 32);
    auto* segment = new NativeButton("Grid", std::nullopt, {}, &window);
    segment->setTreatment(ButtonTreatment::cluster);
    segment->setGeometry(10, 60, 100, 32);
    auto* handled = new NativeButton("List", std::nullopt, {}, &window);
    handled->setTreatment(ButtonTreatment::cluster);
    // Having a callback, even an empty one, marks the segment as one whose cluster draws the
    // selection, so it must not fade on its own.
    handled->setClusterSelectionDidChange([] {});
    handled->setGeometry(120, 60, 100, 32);
    test::showActive(window);
    // A pointer left over the row by an earlier test would add a hover fade to the changes checked
    // here.
    test::hoverAt(window, {390, 190}); // the pointer rests away from every button
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor accent = NativePalette::accent().resolve(appearance);

    row->setActive(true);
    NativeLayer* layer = NativeLayer::existing(*row);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->fadeTransitionDuration(), 0.14);
    // The old look (no selection fill) fades out above the new one.
    EXPECT_NE(layer->transitionSnapshot().toImage().pixelColor(6, 16), accent);
    test::advanceAnimations(200);
    EXPECT_FALSE(layer->hasFadeTransition());
    EXPECT_EQ(row->grab().toImage().pixelColor(6, 16), accent);

    segment->setActive(true);
    ASSERT_NE(NativeLayer::existing(*segment), nullptr);
    EXPECT_EQ(NativeLayer::existing(*segment)->fadeTransitionDuration(), 0.14);
    handled->setActive(true); // its cluster draws the selection
    // Either is correct: no layer was ever made, or there is one without a fade.
    EXPECT_TRUE(NativeLayer::existing(*handled) == nullptr ||
                !NativeLayer::existing(*handled)->hasFadeTransition());
    test::advanceAnimations(200);

    // Hover, in and out: each snapshot shows the look the row had before.
    row->setActive(false);
    // Lets the fade from this change end, so the resting colour and the hover snapshot are not
    // read in the middle of it.
    test::advanceAnimations(200);
    const QRgb resting = row->grab().toImage().pixel(6, 16);
    test::hoverAt(window, {60, 25});
    ASSERT_TRUE(row->isHovered());
    ASSERT_TRUE(layer->hasFadeTransition());
    EXPECT_EQ(layer->fadeTransitionDuration(), 0.14);
    EXPECT_EQ(layer->transitionSnapshot().toImage().pixel(6, 16), resting);
    test::advanceAnimations(200);
    const QRgb hovered = row->grab().toImage().pixel(6, 16);
    EXPECT_NE(hovered, resting); // the hover fill
    test::hoverAt(window, {390, 190});
    ASSERT_FALSE(row->isHovered());
    ASSERT_TRUE(layer->hasFadeTransition());
    EXPECT_EQ(layer->transitionSnapshot().toImage().pixel(6, 16), hovered);
    test::advanceAnimations(200);
    EXPECT_EQ(row->grab().toImage().pixel(6, 16), resting);

    // Shorter under Reduce Motion; none off screen.
    SystemAccessibility::shared().setReduceMotion(true);
    row->setActive(true);
    // 0.1 in place of 0.14 seconds: the fade is shortened and not dropped. A hidden window, by
    // contrast, starts none, since nobody would see it.
    EXPECT_EQ(layer->fadeTransitionDuration(), 0.1);
    test::advanceAnimations(200);
    SystemAccessibility::shared().setReduceMotion(false);
    window.hide();
    row->setActive(false);
    EXPECT_FALSE(layer->hasFadeTransition());
    segment->setActive(false);
    EXPECT_FALSE(NativeLayer::existing(*segment)->hasFadeTransition());
}

// The brightest red value in `area` of `image`.
int brightestRed(const QImage& image, const QRect& area) {
    // QRect's right and bottom name the last pixel inside, so the loops include them. An area
    // without pixels gives 0.
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, y).red());
    return brightest;
}

TEST_F(NativeButtonTest, selectionsUseThePalettesAccentInLightAndDark) {
    // The mode is shared by the whole program, so it is kept here and set back at the end.
    const NativePalette::Mode saved = NativePalette::mode();
    for (NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        const QColor accent = NativePalette::accent().resolve(NativePalette::currentAppearance());
        // These two are not shown in a window; grab draws them all the same, at the size given by
        // resize.
        NativeButton row("Library", QString("folder"));
        row.setTreatment(ButtonTreatment::navigation);
        row.setActive(true);
        row.resize(200, 32);
        NativeButton segment("Grid", std::nullopt);
        segment.setTreatment(ButtonTreatment::cluster);
        segment.setAccentsSelection(true);
        segment.setActive(true);
        segment.resize(100, 32);

        const QImage enabledRow = row.grab().toImage();
        EXPECT_EQ(enabledRow.pixelColor(6, 16), accent) << int(mode);
        EXPECT_EQ(segment.grab().toImage().pixelColor(6, 16), accent) << int(mode);

        // Disabled, the row keeps its accent fill; the white title and icon drop to half opacity.
        row.setEnabled(false);
        const QImage disabledRow = row.grab().toImage();
        EXPECT_EQ(disabledRow.pixelColor(6, 16), accent) << int(mode);
        // The part of the row where the title stands, to the right of the icon's 10 to 26.
        const QRect title(34, 6, 50, 20);
        EXPECT_EQ(brightestRed(enabledRow, title), 255);
        // White at half opacity over the accent gives the mean of the two: an accent with red 60
        // would give (60 + 255) / 2 = 157.5. The tolerance of 3 covers rounding and the blending
        // of glyph edges.
        EXPECT_NEAR(brightestRed(disabledRow, title), (accent.red() + 255) / 2.0, 3) << int(mode);
        EXPECT_NEAR(brightestRed(disabledRow, QRect(10, 8, 16, 16)), (accent.red() + 255) / 2.0, 3);
    }
    NativePalette::setMode(saved);
}

TEST_F(NativeButtonTest, theTitleKeepsItsFractionalInkOffset) {
    // Odd and even widths together with an odd height, so that centring also leads to positions
    // between whole pixels.
    for (int width : {97, 100, 121}) {
        auto* button = new NativeButton("Wavy", std::nullopt, {}, &window);
        button->setTreatment(ButtonTreatment::utility);
        button->setGeometry(10, 10, width, 31);
        button->show();
        test::showActive(window);
        button->repaint();
        const ButtonContentLayout layout = button->contentLayout();
        NativeButtonTextView& title = button->titleView();
        // A widget can stand only at whole pixels, so the fraction is kept in the text frame
        // inside it. The two together must give the layout's position; rounding either away would
        // shift the title.
        const QPointF drawnAt = QPointF(title.pos()) + title.textFrame().topLeft();
        EXPECT_NEAR(drawnAt.x(), layout.title.left(), 1e-9) << width;
        EXPECT_NEAR(drawnAt.y(), layout.title.top(), 1e-9) << width;
        EXPECT_NEAR(title.textFrame().width(), layout.title.width(), 1e-9);
        // The title view has to reach out to whole pixels around the text, or its edges would be
        // cut off.
        EXPECT_TRUE(QRectF(title.geometry()).contains(layout.title));

        // Drawn exactly where the text would be drawn at that rectangle.
        QImage drawn(button->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Draws the children without the button's own background, so the image holds the title
        // alone on a clear ground.
        button->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage expected(button->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&expected);
            painter.setFont(title.textFont());
            painter.setPen(title.textColour());
            painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "Wavy");
        }
        // Equal pixel by pixel, antialiased edges included, so even a shift by part of a pixel
        // would show.
        EXPECT_EQ(drawn, expected) << width;
        // Removed before the next width, since the next button is placed at the same spot in the
        // window.
        delete button;
    }
}

} // namespace
} // namespace zav
