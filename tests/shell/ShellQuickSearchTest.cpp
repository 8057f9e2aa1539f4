/*
 * Tests the desktop side of quick search: the X11 message that gives the front back to another
 * application, the queries about processes, screens and windows, and the real panel shown and
 * closed through the QuickSearchPanel interface. The desktop queries run without X11, so they
 * check the answers given when no front application can be known. The panel test reads its results
 * from the visible Qt widgets and from the last line of the quick search log.
 */
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "model/QuickSearchLog.h"
#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "shell/BackgroundMode.h"
#include "shell/ShellQuickSearchDesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace zav {
namespace {

using testing::ShellFixture;

// Returns the last log line without its first word. The log is flushed first so that the file
// holds what was just written. From "10 A\n20 B\n" the last line is "20 B" and the result "B"; a
// file that is empty or holds only line ends gives an empty string.
std::string lastLogText() {
    QuickSearchLog::flush();
    const std::string text = readFile(logsFolder() / std::string(QuickSearchLog::kFileName));
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t start = text.rfind('\n', end);
    // With a single line `start` is npos, and start + 1 wraps to 0, so the length is still end +
    // 1.
    const std::string line = text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
    return line.substr(line.find(' ') + 1);
}

// Looks through the application's windows because the QuickSearchPanel interface does not give out
// its widget. A panel that exists but is hidden counts as none.
NativeQuickSearchPanel* shownPanel() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<NativeQuickSearchPanel*>(window); panel && panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

TEST(ShellQuickSearchDesktop, theHandBackIsAPagersActivationRequest) {
    const xcb_client_message_event_t message = ShellQuickSearchDesktop::activationRequest(0x2a00007, 301);
    EXPECT_EQ(message.response_type, XCB_CLIENT_MESSAGE);
    EXPECT_EQ(message.format, 32);
    EXPECT_EQ(message.window, 0x2a00007u);
    EXPECT_EQ(message.type, 301u);
    // Window managers may hold back an activation asked for by an ordinary application, while
    // source 2 marks it as a direct wish of the user.
    EXPECT_EQ(message.data.data32[0], 2u) << "source: a pager";
    EXPECT_EQ(message.data.data32[1], static_cast<uint32_t>(XCB_CURRENT_TIME));
    EXPECT_EQ(message.data.data32[2], static_cast<uint32_t>(XCB_WINDOW_NONE));

    struct Case {
        std::uint16_t mask;
        bool held;
    };
    // Keyboard modifiers share the mask with the mouse buttons and must not count as a held
    // button: Shift with Mod2 gives false, Button 5 with Control gives true.
    for (const Case& c : {Case{0, false}, Case{XCB_KEY_BUT_MASK_SHIFT | XCB_KEY_BUT_MASK_MOD_2, false},
                          Case{XCB_KEY_BUT_MASK_BUTTON_1, true}, Case{XCB_KEY_BUT_MASK_BUTTON_3, true},
                          Case{XCB_KEY_BUT_MASK_BUTTON_5 | XCB_KEY_BUT_MASK_CONTROL, true}}) {
        EXPECT_EQ(ShellQuickSearchDesktop::anyButton(c.mask), c.held) << c.mask;
    }
}

TEST(ShellQuickSearchDesktop, withoutX11TheFrontIsUnknownAndScreensComeFromQt) {
    ShellQuickSearchDesktop desktop;
    EXPECT_FALSE(desktop.frontmostApplication()) << "offscreen, as on Wayland: no application in front";
    desktop.handBack({42, "Kdenlive", "kdenlive"}); // nothing to hand back to, and no failure
    EXPECT_FALSE(desktop.buttonHeld());

    EXPECT_EQ(desktop.ownProcess(), static_cast<long long>(::getpid()));
    EXPECT_TRUE(desktop.isRunning(::getpid()));
    // To the system's kill call, 0 and -1 mean groups of processes and not a single one, so
    // neither may pass for a running application.
    EXPECT_FALSE(desktop.isRunning(0));
    EXPECT_FALSE(desktop.isRunning(-1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit so that it does not run the exit handlers and static destructors
    // it copied from the test program.
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    // Reaping the child matters here: until then an ended process keeps its entry, and its id
    // would still look taken.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(desktop.isRunning(child)) << "a previous application that quit";

    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const auto screen = desktop.screenUnderPointer();
    ASSERT_TRUE(screen);
    const QRect visible = primary->availableGeometry();
    EXPECT_EQ(screen->x, visible.x());
    EXPECT_EQ(screen->width, visible.width());
    EXPECT_EQ(screen->height, visible.height());
    // downTop takes the desktop's top and must give the screen's top edge in Qt's coordinates,
    // where y grows downwards.
    EXPECT_EQ(screen->downTop(desktop.desktopTop()), visible.y());
}

TEST(ShellQuickSearchDesktop, otherWindowsAreThoseBesideThePanel) {
    ShellQuickSearchDesktop desktop;
    EXPECT_FALSE(desktop.otherWindowVisible());
    NativeQuickSearchPanel panel;
    panel.show();
    // The panel is itself a visible top-level window, so it has to be left out of the count.
    EXPECT_FALSE(desktop.otherWindowVisible());
    QWidget window;
    window.show();
    EXPECT_TRUE(desktop.otherWindowVisible());
    window.hide();
    EXPECT_FALSE(desktop.otherWindowVisible());
}

class ShellQuickSearch : public ShellFixture {};

TEST_F(ShellQuickSearch, theDesktopsQuickSearchIsThePanelItShowsAndCloses) {
    // The model alone: the panel needs no workspace window.
    services = makeServices();
    model = NativeLibraryModel::make(queue, services.model, folder);
    // From here on the local `services` hides the fixture's member of the same name, which the
    // model above was made from.
    BackgroundServices services = makeDesktopBackgroundServices();
    std::unique_ptr<QuickSearchPanel> quick = services.makeQuickSearch(*model);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(shownPanel(), nullptr);
    quick->show();
    NativeQuickSearchPanel* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    // The "Shown:" line waits for the window system to give the panel the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([panel] { return QGuiApplication::focusWindow() == panel->windowHandle(); }, 120'000));
    EXPECT_TRUE(lastLogText().starts_with("Shown:")) << lastLogText();
    quick->close("Escape");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(lastLogText(), "Closed: Escape");
    // The panel goes and the posted events run while the model it was made for still exists;
    // TearDown releases the model later.
    quick.reset();
    test::runPostedEvents();
}

} // namespace
} // namespace zav
