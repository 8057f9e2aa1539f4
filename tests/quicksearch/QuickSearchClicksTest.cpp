// Presses outside the quick search panel: the rule that turns a press into a close reason, the X11 raw
// press recogniser, and the application's own presses as the event filter reports them.
#include "quicksearch/QuickSearchClicks.h"

#include "QtTestSupport.h"
#include "quicksearch/X11RawPresses.h"

#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xinput.h>

#include <gtest/gtest.h>

#include <vector>

namespace zav {
namespace {

TEST(QuickSearchClicks, aPressClosesOnlyOutsideTheCardOfAShownPanel) {
    // One row of the rule's inputs with the expected result. An empty reason means that the press
    // leaves the panel open.
    struct Case {
        ClickSource source;
        bool shown;
        bool dragging;
        bool overContent;
        std::optional<std::string> reason;
    };
    // The first two rows are the presses that close. The rows after them each change one
    // condition, so a failing row points to the condition that was ignored.
    const std::vector<Case> cases = {
        {ClickSource::otherProgram, true, false, false, "clicked outside"},
        {ClickSource::otherWindow, true, false, false, "clicked in the app"},
        // The margin of the panel's own window closes through the halo, not here.
        {ClickSource::panelWindow, true, false, false, std::nullopt},
        {ClickSource::otherProgram, true, false, true, std::nullopt},
        {ClickSource::otherWindow, true, false, true, std::nullopt},
        {ClickSource::otherProgram, false, false, false, std::nullopt},
        {ClickSource::otherWindow, false, false, false, std::nullopt},
        {ClickSource::otherProgram, true, true, false, std::nullopt},
        {ClickSource::otherWindow, true, true, false, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(clickCloseReason(c.source, c.shown, c.dragging, c.overContent), c.reason) << "case " << i;
    }
}

TEST(QuickSearchClicks, rawPressesAreButtonPressesOfTheInputExtensionButNotWheelSteps) {
    // An X server assigns extension opcodes at run time, so the recogniser takes the opcode as an
    // argument. Any number serves here, as long as the events carry the same one.
    constexpr std::uint8_t kOpcode = 131;
    // Starts from a zeroed event and sets only the fields that tell one raw event from another.
    const auto raw = [](std::uint8_t extension, std::uint16_t type, std::uint32_t detail) {
        xcb_input_raw_button_press_event_t event{};
        event.response_type = XCB_GE_GENERIC;
        event.extension = extension;
        event.event_type = type;
        event.detail = detail;
        return event;
    };
    struct Case {
        xcb_input_raw_button_press_event_t event;
        bool press;
    };
    // X numbers wheel steps as buttons 4 to 7, so these are refused between the accepted 3 and 8.
    // A release or motion fails by its type, even with the right extension.
    const std::vector<Case> cases = {
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 1), true},
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 3), true},
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 8), true}, // a side button
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 4), false},
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 7), false},
        {raw(kOpcode, XCB_INPUT_RAW_BUTTON_RELEASE, 1), false},
        {raw(kOpcode, XCB_INPUT_RAW_MOTION, 0), false},
        {raw(kOpcode + 1, XCB_INPUT_RAW_BUTTON_PRESS, 1), false}, // another extension's event
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(X11RawPresses::isRawButtonPress(&cases[i].event, kOpcode), cases[i].press) << "case " << i;
    }
    // A core button press is no generic event at all; a generic event sent by a client keeps the
    // "sent" bit and is still read by its type.
    xcb_button_press_event_t core{};
    core.response_type = XCB_BUTTON_PRESS;
    // Button 1 would pass as a press if only the detail were read; the response type has to rule
    // the event out.
    core.detail = 1;
    EXPECT_FALSE(X11RawPresses::isRawButtonPress(&core, kOpcode));
    auto sent = raw(kOpcode, XCB_INPUT_RAW_BUTTON_PRESS, 1);
    // The top bit marks an event sent by a client. With it set, a plain comparison with
    // XCB_GE_GENERIC no longer matches.
    sent.response_type |= 0x80;
    EXPECT_TRUE(X11RawPresses::isRawButtonPress(&sent, kOpcode));
}

TEST(QuickSearchClicks, theFilterReportsPressesInTheAppsWindowsWhileInstalled) {
    QWidget panel;
    panel.resize(300, 200);
    QWidget main;
    // A second top-level window, unrelated to the panel by parentage, plays the application's
    // other window.
    main.setGeometry(400, 0, 300, 200);
    panel.show();
    main.show();
    test::runPostedEvents();

    // The panel given here is the reference for telling panelWindow from otherWindow.
    NativeQuickSearchClicks clicks(panel);
    EXPECT_FALSE(clicks.seesOtherPrograms()) << "no X11 server on the offscreen platform";
    std::vector<ClickPress> presses;
    const auto record = [&presses](const ClickPress& press) { presses.push_back(press); };

    // Presses before installation must leave no trace, not even one delivered late by install().
    QTest::mousePress(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(presses.empty()) << "not installed yet";

    clicks.install(record);
    clicks.install(record); // a second install only replaces the handler
    EXPECT_TRUE(clicks.isInstalled());
    // A right press is reported just as a left one is. Releases are sent too but add nothing to
    // the list.
    QTest::mousePress(main.windowHandle(), Qt::RightButton, {}, QPoint(10, 20));
    QTest::mouseRelease(main.windowHandle(), Qt::RightButton, {}, QPoint(10, 20));
    QTest::mousePress(panel.windowHandle(), Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseRelease(panel.windowHandle(), Qt::LeftButton, {}, QPoint(5, 6));
    ASSERT_EQ(presses.size(), 2u) << "each press once, however many widgets it passes";
    EXPECT_EQ(presses[0].source, ClickSource::otherWindow);
    // Positions are reported in global coordinates, so they are comparable whichever window was
    // hit.
    EXPECT_EQ(presses[0].position, main.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(presses[1].source, ClickSource::panelWindow);
    EXPECT_EQ(presses[1].position, panel.mapToGlobal(QPoint(5, 6)));

    // A menu the panel opened counts as the panel.
    QMenu menu(&panel);
    menu.addAction(QStringLiteral("Reveal"));
    // A popup has a window of its own. Its press counts as the panel's because of the menu's
    // parent, not because of the window it lands in.
    menu.popup(panel.mapToGlobal(QPoint(20, 20)));
    test::runPostedEvents();
    // The native window must exist before an event can be sent to it.
    ASSERT_NE(menu.windowHandle(), nullptr);
    QTest::mousePress(menu.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[2].source, ClickSource::panelWindow);
    menu.close();

    clicks.remove();
    EXPECT_FALSE(clicks.isInstalled());
    QTest::mousePress(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    // The count stays at the three presses seen while installed. One remove() is enough although
    // install() ran twice.
    EXPECT_EQ(presses.size(), 3u);
}

} // namespace
} // namespace zav
