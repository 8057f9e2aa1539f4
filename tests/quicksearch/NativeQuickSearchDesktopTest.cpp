// The controller's side of the desktop, on a fake desktop, model and click monitor: presses outside the
// card close the panel, a desktop without a compositor gets the card alone, the header shows the stored
// result kind and the registered shortcut, and the "Shown:" line waits for the keyboard.
#include "quicksearch/NativeQuickSearch.h"

#include "QtTestSupport.h"
#include "controls/popups/NativeWindowMotion.h"
#include "design/SystemAccessibility.h"
#include "model/QuickSearchLog.h"
#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"
#include "quicksearch/NativeHotKey.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/QuickSearchClicks.h"
#include "quicksearch/QuickSearchLibrary.h"
#include "quicksearch/QuickSearchMotion.h"

#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace zav {
namespace {

using namespace QuickSearchLayout;

// Answers with fixed facts: another program (process 42) is in front, this one (process 7) is
// inactive, and one screen of 1440 by 900 has its upper edge at 900, so the screen and the desktop
// top agree. The one answer a test can change is whether there is a compositor.
class Desktop final : public QuickSearchDesktop {
public:
    std::optional<Application> frontmostApplication() const override {
        // The id must be the one isRunning accepts, or the controller would be told that the
        // program in front has already ended. The name turns up in the log line about the
        // shortcut.
        return Application{42, "Kdenlive", "org.kde.kdenlive"};
    }
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return false; }
    bool isRunning(long long process) const override { return process == 42; }
    bool buttonHeld() const override { return false; }
    std::optional<UpFrame> screenUnderPointer() const override { return UpFrame{0, 0, 1440, 900}; }
    double desktopTop() const override { return 900; }
    bool otherWindowVisible() const override { return false; }
    void handBack(const Application&) override {}
    bool compositing() const override { return *compositor; }

    // Shared because the controller takes ownership of the desktop: the fixture keeps a second
    // pointer to the same flag and can switch the compositor off and on between showings.
    std::shared_ptr<bool> compositor = std::make_shared<bool>(true);
};

// Hands the presses a test makes to the controller's handler, as the desktop's monitors would.
class FakeClicks final : public QuickSearchClickMonitor {
public:
    void install(Handler handler) override {
        // A second install replaces the handler and still counts, so two showings in a row give
        // installs == 2 with a single handler in place.
        handler_ = std::move(handler);
        ++installs;
    }
    // An empty handler is what isInstalled reports as not installed, and it turns later presses
    // into no-ops.
    void remove() override { handler_ = nullptr; }
    bool isInstalled() const override { return handler_ != nullptr; }
    void press(ClickSource source, QPoint position) {
        if (handler_) {
            handler_({source, position});
        }
    }
    int installs = 0;

private:
    Handler handler_;
};

// A library that only records the result kinds stored through it.
class KindRecorder final : public QuickSearchLibrary {
public:
    // Holds a reference to the fixture's vector, so the vector has to outlive the controller that
    // owns this library. The fixture declares kinds before search and resets search in TearDown,
    // which keeps that order.
    explicit KindRecorder(std::vector<bool>& kinds)
        : kinds_(kinds) {}
    void setSearchResultKind(bool byName) override { kinds_.push_back(byName); }

private:
    std::vector<bool>& kinds_;
};

class NativeQuickSearchDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lines still waiting from an earlier test are written out before the file is removed; the
        // other way round they could land in the new file and spoil the line counts below.
        QuickSearchLog::flush();
        std::error_code ignored;
        // The overload with an error code does not throw, so a log file that cannot be removed
        // does not end the set-up here.
        std::filesystem::remove(logsFolder() / std::string(QuickSearchLog::kFileName), ignored);
        QuickSearchModel hooks;
        // Returns a pointer into the map, or null for a key that was never stored. Nodes of a
        // std::map keep their address, so adding other keys does not invalidate a pointer handed
        // out earlier.
        hooks.stateValue = [this](const std::string& key) -> const nlohmann::json* {
            const auto found = state.find(key);
            return found == state.end() ? nullptr : &found->second;
        };
        hooks.setStateValue = [this](const std::string& key, const nlohmann::json& value) {
            state[key] = value;
        };
        hooks.isPlaying = [] { return false; };
        hooks.library = std::make_shared<KindRecorder>(kinds);
        auto desktop = std::make_unique<Desktop>();
        // Copied before the desktop is moved into the controller on the next line; afterwards the
        // fixture has no other way to reach the flag.
        compositor = desktop->compositor;
        search = std::make_unique<NativeQuickSearch>(hooks, std::move(desktop));
        auto monitor = std::make_unique<FakeClicks>();
        // A plain pointer to an object the controller is about to own. It may be used as long as
        // the controller keeps this monitor, so a test that sets another one must leave it alone.
        clicks = monitor.get();
        search->setClickMonitor(std::move(monitor));
    }
    void TearDown() override {
        // The controller goes first, while the state, kinds and compositor flag its hooks refer to
        // still exist; events it left behind are then run here and not in the next test.
        search.reset();
        test::runPostedEvents();
    }
    // Flushes the log and returns its lines without their first word. A file that does not exist
    // yet means nothing was logged and gives an empty list.
    static std::vector<std::string> logTexts() {
        QuickSearchLog::flush();
        std::vector<std::string> texts;
        if (!std::filesystem::exists(logsFolder() / std::string(QuickSearchLog::kFileName))) {
            return texts;
        }
        std::istringstream lines(readFile(logsFolder() / std::string(QuickSearchLog::kFileName)));
        for (std::string line; std::getline(lines, line);) {
            // Cuts everything up to the first blank. A line without a blank stays whole: find
            // gives npos, and npos + 1 wraps round to 0.
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }
    // A point of the card, or of the margin, on the desktop.
    QPoint onDesktop(QPoint inPanel) const { return search->panel().mapToGlobal(inPanel); }
    // The card's rectangle is taken in the panel's coordinates and mapped to the desktop, since
    // the presses handed to the monitor carry desktop positions.
    QPoint cardCentre() const { return onDesktop(search->halo().cardRect().center()); }
    QPoint inMargin() const { return onDesktop(QPoint(20, 20)); }

    std::map<std::string, nlohmann::json> state;
    std::vector<bool> kinds;
    std::shared_ptr<bool> compositor;
    std::unique_ptr<NativeQuickSearch> search;
    FakeClicks* clicks = nullptr;
};

TEST_F(NativeQuickSearchDesktopTest, pressesOutsideTheCardCloseWithTheirReason) {
    EXPECT_FALSE(clicks->isInstalled()) << "no monitors while hidden";
    search->show();
    EXPECT_TRUE(clicks->isInstalled());
    search->show();
    // Both calls of show install, hence 2; the second one replaced the handler of the first.
    EXPECT_EQ(clicks->installs, 2) << "showing again keeps the one monitor";

    // The position decides for presses reported from elsewhere: over the card they are ignored,
    // whichever source names them. A press in the panel's own window is ignored here even in the
    // margin.
    clicks->press(ClickSource::otherProgram, cardCentre());
    clicks->press(ClickSource::otherWindow, cardCentre());
    clicks->press(ClickSource::panelWindow, inMargin());
    EXPECT_TRUE(search->panel().isVisible()) << "presses over the card and in the panel's own window";

    search->isDragging = true;
    clicks->press(ClickSource::otherProgram, inMargin());
    EXPECT_TRUE(search->panel().isVisible()) << "nothing closes the panel while sounds are dragged out";
    search->isDragging = false;

    // The same press that was ignored during the drag now closes the panel, so the flag alone made
    // the difference.
    clicks->press(ClickSource::otherProgram, inMargin());
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_FALSE(clicks->isInstalled()) << "closing removes the monitors";

    search->show();
    // Another source gives another reason in the log: otherProgram writes "clicked outside",
    // otherWindow writes "clicked in the app".
    clicks->press(ClickSource::otherWindow, onDesktop(QPoint(2, 2)));
    EXPECT_FALSE(search->panel().isVisible());

    std::vector<std::string> closes;
    // The log also holds the "Shown:" lines, so only the closing lines are compared, in the order
    // they were written.
    for (const auto& text : logTexts()) {
        if (text.starts_with("Closed: ")) {
            closes.push_back(text);
        }
    }
    EXPECT_EQ(closes, (std::vector<std::string>{"Closed: clicked outside", "Closed: clicked in the app"}));
}

TEST_F(NativeQuickSearchDesktopTest, theDesktopsMonitorClosesOnAPressInAnotherWindowOfTheApp) {
    // Replaces the fake from SetUp with the monitor that watches real Qt events. The fixture's
    // clicks pointer is not used from here on.
    search->setClickMonitor(std::make_unique<NativeQuickSearchClicks>(search->panel()));
    QWidget main;
    main.setGeometry(0, 0, 200, 100);
    main.show();
    search->show();
    test::runPostedEvents();
    QWindow* panel = search->panel().windowHandle();
    const QPoint card = search->halo().cardRect().center();
    // The press goes to the QWindow and not to a widget, so it takes Qt's normal window delivery,
    // where the monitor under test can see it.
    QTest::mousePress(panel, Qt::LeftButton, {}, card);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, card);
    EXPECT_TRUE(search->panel().isVisible()) << "a press on the card";
    QTest::mousePress(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_EQ(logTexts().back(), "Closed: clicked in the app");
    // The panel closed on the press already; the release keeps Qt from carrying a held button into
    // the next test.
    QTest::mouseRelease(main.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
}

TEST_F(NativeQuickSearchDesktopTest, withoutACompositorTheWindowIsTheCardAlone) {
    *compositor = false;
    search->show();
    EXPECT_TRUE(search->showsCardAlone());
    EXPECT_TRUE(search->halo().root().isSolid()) << "nothing shows through the card";
    const QRegion mask = search->panel().mask();
    const QRect card = search->halo().cardRect();
    // Rounded corners do not shrink the bounding rectangle, because the straight edges still reach
    // all four sides. The corner check below is what tells a round shape from a plain rectangle.
    EXPECT_EQ(mask.boundingRect(), card);
    EXPECT_TRUE(mask.contains(card.center()));
    EXPECT_FALSE(mask.contains(QPoint(20, 20))) << "the margin is no part of the window";
    EXPECT_FALSE(mask.contains(card.topLeft())) << "the card's corners are round";

    // The card grows with the keyboard advice; the window's shape follows it.
    for (int i = 0; i < 7; ++i) {
        // Seven attempts in a row to get the keyboard back are enough to bring up the advice,
        // which makes the card taller.
        search->recoverFocus();
    }
    // Without the notice the card would not have grown, and the comparison of the masks below
    // would prove nothing.
    ASSERT_TRUE(search->noticeText());
    const QRect grown = search->halo().cardRect();
    ASSERT_GT(grown.height(), card.height());
    EXPECT_EQ(search->panel().mask().boundingRect(), grown);
    search->close("Escape");

    // A compositor started meanwhile: the next showing has the margin and the shadow again.
    *compositor = true;
    // The compositor is asked again at this showing, so the mask from the earlier one has to be
    // taken off. QWidget reports an empty region when no mask is set.
    search->show();
    EXPECT_FALSE(search->showsCardAlone());
    EXPECT_FALSE(search->halo().root().isSolid());
    EXPECT_TRUE(search->panel().mask().isEmpty());
}

TEST_F(NativeQuickSearchDesktopTest, theHeaderShowsTheStoredKindAndTheShortcutAndTheControlStoresTheKind) {
    auto& kind = search->card().searchKind();
    auto& chip = search->card().shortcutChip();
    EXPECT_EQ(kind.selectedSegment(), 0);
    EXPECT_EQ(chip.text(), QStringLiteral("Alt+Space")) << "nothing stored: the default shortcut";

    // Stored after the controller was built and picked up by show(), so the header is read anew
    // when the panel opens.
    state["native:search-result-kind"] = "name";
    state["native:quick-search-shortcut"] = NativeHotKey::controlOptionSpace().stateValue();
    search->show();
    EXPECT_EQ(kind.selectedSegment(), 1);
    EXPECT_EQ(chip.text(), QStringLiteral("Ctrl+Alt+Space"));
    search->close("Escape");

    // What the shortcut holds now wins over the stored value; "Name" is not the stored text "name".
    search->activeShortcut = [] { return std::optional<NativeHotKey>(NativeHotKey::optionSpace()); };
    state["native:search-result-kind"] = "Name";
    search->show();
    EXPECT_EQ(kind.selectedSegment(), 0);
    EXPECT_EQ(chip.text(), QStringLiteral("Alt+Space"));

    // Choosing a segment stores the kind through the model.
    const UpFrame name = kind.segments().selectionRect(1);
    // Segment 0 was selected just before, so "name" is clicked first and "meaning" second: each
    // click changes the selection. The clicks land in the centre of the segment's rectangle.
    QTest::mouseClick(
        &kind, Qt::LeftButton, {},
        QPoint(static_cast<int>(name.x + name.width / 2), static_cast<int>(name.y + name.height / 2)));
    const UpFrame meaning = kind.segments().selectionRect(0);
    QTest::mouseClick(&kind, Qt::LeftButton, {},
                      QPoint(static_cast<int>(meaning.x + meaning.width / 2),
                             static_cast<int>(meaning.y + meaning.height / 2)));
    // One entry for each click: true for the search by name, false for the one by meaning. Showing
    // the panel with a stored kind wrote nothing.
    EXPECT_EQ(kinds, (std::vector<bool>{true, false}));
}

TEST_F(NativeQuickSearchDesktopTest, theShownLineWaitsForTheKeyboardAndPrecedesTheClose) {
    search->show();
    const QWindow* window = search->panel().windowHandle();
    ASSERT_NE(window, nullptr);
    // Some platforms give the keyboard to the window within show(), others answer later. The
    // expected number of lines follows from what happened here, so the test holds on both.
    const bool answeredAtOnce = QGuiApplication::focusWindow() == window;
    std::vector<std::string> texts = logTexts();
    EXPECT_EQ(texts.size(), answeredAtOnce ? 1u : 0u) << "written only once the panel holds the keyboard";
    // The window system's answer arrives through the event loop.
    for (int wait = 0; wait < 100 && QGuiApplication::focusWindow() != window; ++wait) {
        // Waits in steps of 10 ms, 100 at most, so a platform that never gives the focus fails at
        // the assertion after about a second instead of hanging.
        QTest::qWait(10);
    }
    ASSERT_EQ(QGuiApplication::focusWindow(), window);
    texts = logTexts();
    // Still exactly one line, also where the answer came at once: the wait did not write it a
    // second time.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "Shown: app was inactive, now inactive, regular, panel has the keyboard, field focused");

    // Closed before any answer came: the line is written first, as it stands.
    search->close("Escape");
    // No event loop runs between this show and the close, so the close itself has to write the
    // outstanding line.
    search->show();
    search->close("shortcut");
    texts = logTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "Closed: Escape");
    // Only the start is compared, because the rest of the line depends on whether the keyboard had
    // already arrived.
    EXPECT_TRUE(texts[2].starts_with("Shown: app was inactive")) << texts[2];
    EXPECT_EQ(texts[3], "Closed: shortcut");
}

TEST(QuickSearchMotion, closingIsShorterThanOpeningAndReduceMotionOnlyFades) {
    using QuickSearchMotion::Motion;
    // The first number is the length of the fade in seconds, the second that of the card's
    // movement. Under Reduce Motion the second is 0, so the card stays where it is.
    EXPECT_EQ(QuickSearchMotion::opening(false), (Motion{0.18, 0.25}));
    EXPECT_EQ(QuickSearchMotion::closing(false), (Motion{0.15, 0.15}));
    EXPECT_EQ(QuickSearchMotion::opening(true), (Motion{0.1, 0}));
    EXPECT_EQ(QuickSearchMotion::closing(true), (Motion{0.1, 0}));
}

// Runs the same fixture with window motion switched on, so that tests step through the animations
// by hand.
class NativeQuickSearchMotionTest : public NativeQuickSearchDesktopTest {
protected:
    void TearDown() override {
        // The setting is shared by the whole process; left on, it would shorten the animations of
        // later tests.
        SystemAccessibility::shared().setReduceMotion(false);
        NativeQuickSearchDesktopTest::TearDown();
    }
    double opacity() const { return search->panel().windowOpacity(); }
    double drop() const { return search->halo().cardDrop(); }

    // As a member it is set before SetUp builds the controller and undone after TearDown has
    // destroyed it.
    ScopedWindowMotion motion{true};
};

TEST_F(NativeQuickSearchMotionTest, thePanelFadesInWhileTheCardSettlesAndFadesOutBeforeItHides) {
    search->show();
    EXPECT_TRUE(search->isAnimating());
    EXPECT_EQ(opacity(), 0);
    EXPECT_EQ(drop(), QuickSearchMotion::kCardDrop);
    // 90 ms is half of the 180 ms fade and well inside the 250 ms of the card's movement, so both
    // values must lie strictly between their ends.
    test::advanceAnimations(90);
    EXPECT_GT(opacity(), 0);
    EXPECT_LT(opacity(), 1);
    EXPECT_GT(drop(), 0);
    EXPECT_LT(drop(), QuickSearchMotion::kCardDrop);
    test::advanceAnimations(300);
    EXPECT_EQ(opacity(), 1);
    EXPECT_EQ(drop(), 0);
    EXPECT_FALSE(search->isAnimating());

    search->close("Escape");
    EXPECT_TRUE(search->panel().isVisible()) << "the panel fades out first";
    // The close is logged when it is asked for, not when the 150 ms fade has ended and the panel
    // hides.
    EXPECT_EQ(logTexts().back(), "Closed: Escape");
    test::advanceAnimations(200);
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_EQ(opacity(), 1) << "ready for the next showing";
    EXPECT_EQ(drop(), 0);
}

// A new list grows the panel over a fifth of a second, its top edge staying put; under Reduce Motion the
// height changes at once.
TEST_F(NativeQuickSearchMotionTest, aNewListMovesTheHeightOverAFifthOfASecondUnlessMotionIsReduced) {
    search->show();
    test::advanceAnimations(400);
    // The geometry of the settled panel without results is the reference for the top edge and for
    // the return at the end.
    const QRect empty = search->panel().geometry();
    QuickSearchContent content;
    for (int i = 0; i < 5; ++i) {
        LibrarySnapshot::Item item;
        item.id = "rain" + std::to_string(i);
        item.name = "Rain " + std::to_string(i);
        content.results.push_back(item);
    }
    search->showContent(content, "rain");
    EXPECT_TRUE(search->heightAnimates());
    // 48 of about 200 ms: the height must have left its start without having reached its end.
    test::advanceAnimations(48);
    const QRect between = search->panel().geometry();
    EXPECT_GT(between.height(), empty.height());
    EXPECT_EQ(between.top(), empty.top()) << "the card grows downwards";
    test::advanceAnimations(300);
    EXPECT_FALSE(search->heightAnimates());
    const QRect full = search->panel().geometry();
    EXPECT_GT(full.height(), between.height());
    EXPECT_EQ(full.top(), empty.top());

    SystemAccessibility::shared().setReduceMotion(true);
    // The empty content brings back the starting geometry in one step, with no animation to
    // advance.
    search->showContent(QuickSearchContent{}, "zzz");
    EXPECT_FALSE(search->heightAnimates());
    EXPECT_EQ(search->panel().geometry(), empty);
}

TEST_F(NativeQuickSearchMotionTest, theShortcutDuringTheFadeOutOpensAgainWhereItIs) {
    search->show();
    test::advanceAnimations(300);
    const QRect frame = search->panel().geometry();
    search->close("Escape");
    // Steps 10 ms at a time until the controller counts as closed while its panel is still fading,
    // which is the moment the shortcut has to handle. Twenty steps, 200 ms, outlast the 150 ms
    // fade, so the loop ends in any case.
    for (int step = 0; step < 20 && search->isOpen(); ++step) {
        test::advanceAnimations(10, 10);
    }
    ASSERT_TRUE(search->panel().isVisible());
    ASSERT_LE(opacity(), 0.5);
    search->toggleFromHotKey();
    // Long enough for the abandoned fade to have ended too; had it survived, it would have hidden
    // the panel by now.
    test::advanceAnimations(400);
    EXPECT_TRUE(search->panel().isVisible()) << "the closing fade did not hide the reopened panel";
    EXPECT_EQ(opacity(), 1);
    EXPECT_EQ(drop(), 0);
    EXPECT_EQ(search->panel().geometry(), frame);
    const auto texts = logTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Shortcut pressed over Kdenlive; panel closed, opening"),
              texts.end());
    // Reopening in the middle of the fade adds no second closing line.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Closed: Escape"), 1);
}

TEST_F(NativeQuickSearchMotionTest, underReduceMotionOnlyAShortFadeAndWithoutACompositorNone) {
    SystemAccessibility::shared().setReduceMotion(true);
    search->show();
    EXPECT_EQ(opacity(), 0);
    EXPECT_EQ(drop(), 0) << "the card does not move";
    // Half of the 100 ms fade; the next step brings the total to 110 ms, just past its end.
    test::advanceAnimations(50);
    EXPECT_GT(opacity(), 0);
    EXPECT_EQ(drop(), 0);
    test::advanceAnimations(60);
    EXPECT_EQ(opacity(), 1);
    search->close("Escape");
    test::advanceAnimations(110);
    EXPECT_FALSE(search->panel().isVisible());

    // Without a compositor a window cannot fade: it shows and hides at once.
    *compositor = false;
    search->show();
    // Opacity is full right after show(), with no time advanced.
    EXPECT_EQ(opacity(), 1);
    EXPECT_FALSE(search->isAnimating());
    search->close("Escape");
    EXPECT_FALSE(search->panel().isVisible());
}

} // namespace
} // namespace zav
