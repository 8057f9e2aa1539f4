/*
 * Checks how notifications travel from the application to the desktop's service.
 * NativeSystemNotifications sits on a sink, here mostly a fake that records what was shown and
 * closed and lets a test fire clicks and the service's coming and going by hand. The ids that the
 * sink gives out tie it together, since later posts, removals and clicks refer to them. The
 * remaining tests cover the host that forwards the model's requests, the naming of the frontmost
 * application from its window class, and the real sink without a session bus.
 */
#include "shell/NativeSystemNotifications.h"
#include "ShellFixture.h"
#include "shell/ShellDesktopHost.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Kind = NativeSystemNotifications::Kind;
using testing::FakeNotificationSink;

// The object under test together with a view of its sink. The sink pointer does not own anything:
// it is valid as long as `notifications` lives.
struct Notifications {
    FakeNotificationSink* sink;
    std::unique_ptr<NativeSystemNotifications> notifications;
};

// Builds the object over a fake sink. `usable` false makes it behave as if there were no service,
// whatever the sink itself could do.
Notifications make(bool usable = true) {
    auto sink = std::make_unique<FakeNotificationSink>();
    // Taken before the move, since the unique_ptr is null afterwards.
    FakeNotificationSink* raw = sink.get();
    return {raw, std::make_unique<NativeSystemNotifications>(std::move(sink), usable)};
}

TEST(NativeSystemNotifications, aNewerNotificationOfAKindReplacesTheOneOnScreen) {
    auto [sink, notifications] = make();
    notifications->post(Kind::update, "Update ready", "Version 2");
    notifications->post(Kind::directDrop, "Direct Drop", "Open Premiere Pro.");
    notifications->post(Kind::update, "Update ready", "Version 3");
    ASSERT_EQ(sink->shown.size(), 3u);
    // A `replaces` of 0 means there is nothing on screen to replace, so the service shows a new
    // notification.
    EXPECT_EQ(sink->shown[0].replaces, 0u);
    EXPECT_EQ(sink->shown[0].kind, "update");
    EXPECT_EQ(sink->shown[1].replaces, 0u);
    EXPECT_EQ(sink->shown[1].kind, "directDrop");
    // The Direct Drop posted in between does not disturb this, because the last id is remembered
    // for each kind separately.
    EXPECT_EQ(sink->shown[2].replaces, sink->shown[0].id); // the same kind replaces
    EXPECT_EQ(sink->shown[2].body, "Version 3");
}

TEST(NativeSystemNotifications, removingAKindClosesOnlyThatKind) {
    auto [sink, notifications] = make();
    notifications->post(Kind::update, "Update ready", "");
    notifications->post(Kind::directDrop, "Direct Drop", "");
    // Removing closes the notification by its id and also forgets that id. This is why the second
    // removal closes nothing and the later post starts again with 0.
    notifications->remove(Kind::update);
    EXPECT_EQ(sink->closedIDs, std::vector<std::uint32_t>{sink->shown[0].id});
    notifications->remove(Kind::update); // nothing left of that kind
    EXPECT_EQ(sink->closedIDs.size(), 1u);
    notifications->post(Kind::update, "Update ready", "");
    EXPECT_EQ(sink->shown.back().replaces, 0u); // a fresh notification, not a replacement
}

TEST(NativeSystemNotifications, aClickActivatesAndOpensTheUpdateOnlyForUpdates) {
    auto [sink, notifications] = make();
    int activations = 0;
    int updates = 0;
    notifications->activate = [&] { ++activations; };
    notifications->post(Kind::update, "Update ready", "");
    notifications->post(Kind::directDrop, "Direct Drop", "");
    // shown[1] is the Direct Drop, so the click brings the application forward and leaves the
    // update alone.
    sink->click(sink->shown[1].id);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(updates, 0);
    sink->click(sink->shown[0].id); // no update handler yet: only activates
    EXPECT_EQ(activations, 2);
    notifications->openUpdate = [&] { ++updates; };
    // The same id as before: a click does not make the object forget its notification. The handler
    // is looked up at the time of the click, so one that was set after the post is still used.
    sink->click(sink->shown[0].id);
    EXPECT_EQ(activations, 3);
    EXPECT_EQ(updates, 1);
    sink->click(9999); // another application's notification
    EXPECT_EQ(activations, 3);
}

TEST(NativeSystemNotifications, withoutTheServiceNothingIsShownAndAccessIsUnavailable) {
    auto [sink, notifications] = make(false);
    EXPECT_FALSE(notifications->isAvailable());
    EXPECT_EQ(notifications->access(), NativeSystemNotifications::Access::unavailable);
    // Posting and removing are allowed without a service and do nothing, so callers need not check
    // isAvailable first.
    notifications->post(Kind::update, "Update ready", "");
    notifications->remove(Kind::update);
    EXPECT_TRUE(sink->shown.empty());
    EXPECT_TRUE(sink->closedIDs.empty());

    auto [usableSink, usable] = make(true);
    EXPECT_EQ(usable->access(), NativeSystemNotifications::Access::allowed);
    std::optional<NativeSystemNotifications::Access> answer;
    // The reply arrives before requestAccess returns, which is why `answer` can be read on the
    // next line.
    usable->requestAccess(NativeSystemNotifications::Access::allowed, [&](auto access) { answer = access; });
    EXPECT_EQ(answer, NativeSystemNotifications::Access::allowed);
}

// A notifier that starts after the application (at login, before the desktop's own) is looked up when a
// notification is to be shown, and the settings see it from then on; one that goes is asked again.
TEST(NativeSystemNotifications, aServiceThatStartsAfterTheApplicationIsUsedOnceItAnswers) {
    auto late = std::make_unique<FakeNotificationSink>();
    FakeNotificationSink* lateSink = late.get();
    // Set before the object is built, so that it starts out with no service to talk to.
    lateSink->reachable = false;
    NativeSystemNotifications later(std::move(late), true);
    EXPECT_FALSE(later.isAvailable());
    EXPECT_EQ(later.access(), NativeSystemNotifications::Access::unavailable);
    later.post(Kind::directDrop, "Direct Drop", "Open the editor.");
    EXPECT_TRUE(lateSink->shown.empty());

    lateSink->reachable = true; // the notifier started
    later.post(Kind::directDrop, "Direct Drop", "Open the editor.");
    // One and not two: the post made while nobody was listening is dropped, not kept for later.
    // The sink's `appeared` is not fired here, so it is the second post itself that finds the
    // service.
    ASSERT_EQ(lateSink->shown.size(), 1u);
    EXPECT_EQ(later.access(), NativeSystemNotifications::Access::allowed);
    std::optional<NativeSystemNotifications::Access> answer;
    // The answer is the access as it stands, not the `undecided` that was passed in.
    later.requestAccess(NativeSystemNotifications::Access::undecided, [&](auto access) { answer = access; });
    EXPECT_EQ(answer, NativeSystemNotifications::Access::allowed);
}

// The notifier taking its name on the bus, or giving it up, is told to whoever shows the access, which
// then reads it as it stands.
TEST(NativeSystemNotifications, aNotifierStartingOrEndingIsToldAndTheAccessFollows) {
    auto [sink, notifications] = make();
    sink->reachable = false;
    int told = 0;
    std::vector<NativeSystemNotifications::Access> seen;
    // The access is read inside the handler to show that it is already up to date when the handler
    // runs. The handler is held by the object it points to, so the plain pointer is good whenever
    // it is called.
    notifications->accessChanged = [&, n = notifications.get()] {
        ++told;
        seen.push_back(n->access());
    };
    // The test calls both callbacks itself below, so it stops here if the object has not set them
    // on its sink.
    ASSERT_TRUE(sink->appeared);
    ASSERT_TRUE(sink->vanished);
    sink->vanished();
    EXPECT_EQ(seen.back(), NativeSystemNotifications::Access::unavailable);
    // `reachable` changes before the callback fires, here and below, because the access is read
    // during the call.
    sink->reachable = true;
    sink->appeared();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(seen.back(), NativeSystemNotifications::Access::allowed);
    notifications->post(Kind::update, "Update ready", "");
    ASSERT_EQ(sink->shown.size(), 1u);

    // It ends: unavailable at once, without a failed post first, and the next one is not a replacement.
    sink->reachable = false;
    sink->vanished();
    EXPECT_EQ(told, 3);
    EXPECT_EQ(seen.back(), NativeSystemNotifications::Access::unavailable);
    sink->reachable = true;
    sink->appeared();
    notifications->post(Kind::update, "Update ready", "");
    ASSERT_EQ(sink->shown.size(), 2u);
    // The id of the first notification belonged to the notifier that ended. It must not be handed
    // to the new one, so the count starts again at 0 even though the kind is the same.
    EXPECT_EQ(sink->shown.back().replaces, 0u);
}

TEST(NativeSystemNotifications, aTestRunNeverUsesTheDesktopsService) {
    // Nothing is passed in, so forDesktop has to recognise a test run by itself. Otherwise the
    // tests could put real notifications on the screen of whoever runs them.
    EXPECT_FALSE(NativeSystemNotifications::forDesktop()->isAvailable());
}

TEST(ShellDesktopHost, theFrontmostApplicationIsNamedByItsWindowClass) {
    struct Case {
        QByteArray wmClass;
        std::string name;
        bool fileManager;
    };
    // A window class is two strings, each ended by a null: the instance, then the class, and the
    // second one gives the name. The lengths are spelled out because a QByteArray made from a
    // literal alone would stop at the first null. The first case's 27 bytes (9 + 18) end before
    // the closing null and still give the whole name; the 16 bytes of the next two (8 + 8) include
    // it. Empty data, a lone string and an empty class fall back to "another app".
    const std::vector<Case> cases = {
        {QByteArray("nautilus\0org.gnome.Nautilus\0", 27), "org.gnome.Nautilus", true},
        {QByteArray("dolphin\0dolphin\0", 16), "dolphin", true},
        {QByteArray("resolve\0Resolve\0", 16), "Resolve", false},
        {QByteArray(), "another app", false},
        {QByteArray("broken", 6), "another app", false},
        {QByteArray("x\0\0", 3), "another app", false},
    };
    for (const Case& c : cases) {
        const auto application = ShellDesktopHost::applicationForWindowClass(c.wmClass);
        EXPECT_EQ(application.name, c.name) << c.wmClass.toStdString();
        EXPECT_EQ(application.isFileManager, c.fileManager) << c.wmClass.toStdString();
    }
}

TEST(ShellDesktopHost, modelNotificationsReachTheService) {
    auto [sink, notifications] = make();
    // The host works on the notifications by reference, so they must outlive it.
    ShellDesktopHost host(*notifications);
    host.postSystemNotification(DesktopHost::NotificationKind::directDrop, "Direct Drop", "Open the editor.");
    ASSERT_EQ(sink->shown.size(), 1u);
    EXPECT_EQ(sink->shown[0].title, "Direct Drop");
    // The model's own kind is translated to the service's kind on the way, and the sink sees the
    // latter's name.
    EXPECT_EQ(sink->shown[0].kind, "directDrop");
    host.setPasteboardText("kick.wav");
    // The text goes to the application's clipboard, so this test needs a running QGuiApplication.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kick.wav");
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST(FreedesktopNotificationSink, withoutASessionBusNothingIsReachableOrShown) {
    // Set before anything of this process asks for the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zav-no-bus");
    FreedesktopNotificationSink sink;
    EXPECT_FALSE(sink.isReachable());
    // The first argument is the id to replace, 0 for none. An empty result means that nothing was
    // shown and there is no id to remember.
    EXPECT_FALSE(sink.notify(0, "Update ready", "", "update").has_value());
    sink.close(7); // no bus: nothing happens
}

} // namespace
} // namespace zav
