/*
 * Checks how SystemAccessibility gathers desktop settings, accessibility bus answers and direct
 * setter calls into one Settings value, and when it emits changed. The tests pass group, key and
 * value straight to applyDesktopSetting, and the bus state to applyAccessibilityBusState, then
 * compare the result. Apart from the first test, which reads the shared() instance, they work on
 * objects of their own, so no setting carries over.
 */
#include "design/SystemAccessibility.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(SystemAccessibility, aTestRunStartsFromTheDefaults) {
    // Holds only while nothing run earlier in this process has changed the shared instance.
    EXPECT_EQ(SystemAccessibility::shared().settings(), SystemAccessibility::Settings{});
}

TEST(SystemAccessibility, fullKeyboardAccessIsOnUntilATestTurnsItOff) {
    SystemAccessibility accessibility;
    EXPECT_TRUE(accessibility.fullKeyboardAccess());
    int changes = 0;
    // Connected without a context object, the lambda runs inside the emit itself, so the count is
    // up to date when a setter returns.
    QObject::connect(&accessibility, &SystemAccessibility::changed, [&changes] { ++changes; });
    accessibility.setFullKeyboardAccess(false);
    // Repeating the value must not signal again: the count stays at 1.
    accessibility.setFullKeyboardAccess(false);
    EXPECT_FALSE(accessibility.fullKeyboardAccess());
    EXPECT_EQ(changes, 1);
}

TEST(SystemAccessibility, desktopSettingsAreReadFromThePortalKeys) {
    using S = SystemAccessibility::Settings;
    // Expected values are filled by position: dark scheme first, higher contrast second, reduced
    // motion third. Reordering the members of Settings would change what the rows mean.
    struct Case {
        const char* group;
        const char* key;
        QVariant value;
        S expected;
    };
    // The animation keys work in reverse: enable-animations false, or a duration factor of 0.0,
    // gives reduced motion, while a factor of 0.5 only shortens animations and leaves the
    // defaults.
    const Case cases[] = {
        {"org.freedesktop.appearance", "color-scheme", QVariant(1u), S{true, false, false, false}},
        {"org.freedesktop.appearance", "color-scheme", QVariant(2u), S{}},
        {"org.freedesktop.appearance", "color-scheme", QVariant(0u), S{}},
        {"org.freedesktop.appearance", "contrast", QVariant(1u), S{false, true, false, false}},
        {"org.gnome.desktop.interface", "color-scheme", QVariant("prefer-dark"),
         S{true, false, false, false}},
        {"org.gnome.desktop.interface", "color-scheme", QVariant("default"), S{}},
        {"org.gnome.desktop.interface", "enable-animations", QVariant(false), S{false, false, true, false}},
        {"org.gnome.desktop.interface", "enable-animations", QVariant(true), S{}},
        {"org.gnome.desktop.a11y.interface", "high-contrast", QVariant(true), S{false, true, false, false}},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(0.0), S{false, false, true, false}},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QVariant(0.5), S{}},
        // Older portals answer Read with the value inside a second variant.
        {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(QDBusVariant(QVariant(1u))),
         S{true, false, false, false}},
    };
    for (const Case& c : cases) {
        // A new object for each row, or the dark scheme of the first would still be set when the
        // second expects defaults.
        SystemAccessibility accessibility;
        // True means the key is known, even where its value leaves the defaults, as color-scheme 2
        // does.
        EXPECT_TRUE(accessibility.applyDesktopSetting(c.group, c.key, c.value)) << c.group << ' ' << c.key;
        EXPECT_EQ(accessibility.settings(), c.expected) << c.group << ' ' << c.key;
    }
    SystemAccessibility accessibility;
    EXPECT_FALSE(
        accessibility.applyDesktopSetting("org.gnome.desktop.interface", "font-name", QVariant("Cantarell")));
    EXPECT_EQ(accessibility.settings(), S{});
}

// Whether a screen reader runs: the desktop's setting stands only until the accessibility bus answers,
// and from then on the bus alone decides.
TEST(SystemAccessibility, aScreenReaderIsTakenFromTheAccessibilityBusBeforeTheDesktopSetting) {
    SystemAccessibility accessibility;
    EXPECT_FALSE(accessibility.screenReaderRunning());
    EXPECT_TRUE(accessibility.applyDesktopSetting("org.gnome.desktop.a11y.applications", "screen-reader-enabled",
                                                  QVariant(true)));
    EXPECT_TRUE(accessibility.screenReaderRunning());
    // A false from the bus counts as an answer and overrides the desktop's true.
    accessibility.applyAccessibilityBusState(false);
    EXPECT_FALSE(accessibility.screenReaderRunning());
    // The desktop's key is still followed (known), but no longer decides.
    EXPECT_TRUE(accessibility.applyDesktopSetting("org.gnome.desktop.a11y.applications", "screen-reader-enabled",
                                                  QVariant(true)));
    EXPECT_FALSE(accessibility.screenReaderRunning());
    accessibility.applyAccessibilityBusState(true);
    EXPECT_TRUE(accessibility.screenReaderRunning());
    // Nothing else of the settings moves with it.
    SystemAccessibility::Settings expected;
    expected.screenReaderRunning = true;
    EXPECT_EQ(accessibility.settings(), expected);
}

TEST(SystemAccessibility, changedIsSignalledOnlyWhenASettingChanges) {
    SystemAccessibility accessibility;
    int changes = 0;
    QObject::connect(&accessibility, &SystemAccessibility::changed, [&] { ++changes; });
    accessibility.setReduceMotion(true);
    accessibility.setReduceMotion(true);
    // Disabled animations mean reduced motion, which is already set, so this adds no signal.
    accessibility.applyDesktopSetting("org.gnome.desktop.interface", "enable-animations", QVariant(false));
    EXPECT_EQ(changes, 1);
    accessibility.setReduceTransparency(true);
    // Two settings go back to their defaults in one call and signal once: 1 for motion, 1 for
    // transparency and 1 here make 3.
    accessibility.setSettings({});
    EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace zav
