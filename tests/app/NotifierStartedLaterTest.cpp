#include "RunningApplication.h"

#include "model/DesktopHost.h"
#include "model/NativeLibraryModel.h"
#include "pages/settings/NativeSettingsController.h"
#include "platform/ChildProcess.h"
#include "shell/NativeWindowController.h"
#include "shell/ShellDesktopHost.h"

#include "controls/buttons/NativeButton.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// The program started at login before the desktop's notifier: once the notifier is up, what the program
// posts reaches it and Settings › Permissions, shown meanwhile, says notifications are allowed; when the
// notifier ends, the row says so again. Run as a process of its
// own on a private session bus (app.NotifierStartedLater, under dbus-run-session), with a notification
// service the test starts after the program.
namespace zav::app_test {
namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NotifierStartedLater, aNotifierStartedAfterTheProgramShowsWhatItPostsAndSettingsFollowsItWhileShown) {
    const char* service = std::getenv("ZAV_TEST_NOTIFICATION_SERVICE");
    if (service == nullptr) {
        GTEST_SKIP() << "no notification service of the test's own (run as app.NotifierStartedLater)";
    }
    // Run as its entry, the test has its own session bus: without one it fails rather than skips.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "dbus-run-session gave the test no session bus";
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotifications))
        << "the session bus of the test's own has no notifier yet";
    auto running = std::make_unique<RunningApplication>(nullptr, std::vector<std::string>{}, true);
    running->walkFirstRunSetup();
    DesktopHost& desktop = *running->delegate().services().desktop;
    desktop.postSystemNotification(DesktopHost::NotificationKind::directDrop, "Before the notifier", "");

    // Settings › Permissions before: no service.
    running->delegate().showSettings();
    auto* settings = dynamic_cast<NativeSettingsController*>(running->window().page(QStringLiteral("settings")));
    ASSERT_NE(settings, nullptr);
    settings->showSection("permissions");
    EXPECT_EQ(settings->notificationsButton().title(), QStringLiteral("Not in This Copy"));

    // The desktop's notifier comes up.
    const std::filesystem::path shown = running->home() / "notifications.txt";
    ChildProcess notifier(service, {shown.string()});
    ASSERT_TRUE(running->waitFor(
        [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kNotifications).value(); }))
        << "the notification service did not start";

    // Settings › Permissions, still showing, says they are allowed as soon as the notifier is up.
    EXPECT_TRUE(running->waitFor([&] { return settings->notificationsButton().title() == QStringLiteral("Allowed"); }))
        << settings->notificationsButton().title().toStdString();

    desktop.postSystemNotification(DesktopHost::NotificationKind::directDrop, "Direct Drop to Premiere Pro",
                                   "Open Premiere Pro and try again.");
    EXPECT_TRUE(running->waitFor([&] { return contentsOf(shown).find("Direct Drop to Premiere Pro") != std::string::npos; }))
        << "the notifier was given: " << contentsOf(shown);
    EXPECT_EQ(contentsOf(shown).find("Before the notifier"), std::string::npos);

    // The notifier ends while the page shows: the row says so again.
    notifier.sendSignal(SIGTERM);
    (void)notifier.wait(ChildProcess::Seconds(60));
    EXPECT_TRUE(running->waitFor(
        [&] { return settings->notificationsButton().title() == QStringLiteral("Not in This Copy"); }))
        << settings->notificationsButton().title().toStdString();
    EXPECT_FALSE(settings->notificationsButton().isEnabled());
    running.reset();
}

} // namespace
} // namespace zav::app_test
