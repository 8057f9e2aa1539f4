/*
 * Checks the text that a hot key becomes for the desktop portal, and that a registration with no
 * backend to use reports itself as unavailable.
 */
#include "platform/ManualMainQueue.h"
#include "quicksearch/GlobalShortcutBackends.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(GlobalShortcutBackends, portalTriggersNameModifiersAndKeysAsThePortalDoes) {
    constexpr std::uint32_t kControl = NativeHotKey::kControl;
    constexpr std::uint32_t kOption = NativeHotKey::kOption;
    constexpr std::uint32_t kShift = NativeHotKey::kShift;
    constexpr std::uint32_t kCommand = NativeHotKey::kCommand;
    struct Case {
        NativeHotKey key;
        const char* trigger;
    };
    // Modifiers come out in the order CTRL, ALT, SHIFT, LOGO, followed by the key. A key code
    // without a name, such as 200, makes the whole trigger empty, even with Control set.
    for (const Case& c : {Case{NativeHotKey::optionSpace(), "ALT+space"},
                          Case{{96, kControl | kShift}, "CTRL+SHIFT+F5"},
                          Case{{36, kControl | kOption | kShift | kCommand}, "CTRL+ALT+SHIFT+LOGO+Return"},
                          Case{{123, kCommand}, "LOGO+Left"},
                          Case{{200, kControl}, ""}}) {
        EXPECT_EQ(portalTrigger(c.key), QString::fromUtf8(c.trigger)) << c.key.stateValue();
    }
}

TEST(GlobalShortcutBackends, withoutX11OrASessionBusThereIsNoGlobalShortcut) {
    // With a bus there could be a portal backend, and the null checks below would not hold.
    if (QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "a session bus is running";
    }
    EXPECT_FALSE(isX11Desktop()); // the tests draw offscreen
    EXPECT_EQ(makeX11GlobalShortcut(), nullptr);
    EXPECT_EQ(makePortalGlobalShortcut(), nullptr);
    ManualMainQueue queue;
    // Neither kind of backend can be made here, yet the registration can still be built and asked;
    // registering returns false and failure() gives the reason.
    NativeHotKeyRegistration registration(makeGlobalShortcutBackend(), queue, [] {});
    EXPECT_FALSE(registration.isAvailable());
    EXPECT_FALSE(registration.registerHotKey(NativeHotKey::optionSpace()));
    EXPECT_EQ(registration.failure(), NativeHotKeyRegistration::Failure::unavailable);
}

} // namespace
} // namespace zav
