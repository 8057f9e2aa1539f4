// The controller on a fake desktop and model: showing where the user left the card, closing with a
// reason, the log, the transport, toggling, and the fight over the keyboard.
#include "quicksearch/NativeQuickSearch.h"

#include "QtTestSupport.h"
#include "model/QuickSearchLog.h"
#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <nlohmann/json.hpp>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace zav::native_quick_search_test {
namespace {

using namespace QuickSearchLayout;

// State the tests change while a controller is alive. The fake keeps a reference to this struct,
// so a new value counts from the controller's next question, with nothing to notify. Each test
// gets a fresh one through the fixture, so a button left held at the end of one test doesn't reach
// the next.
struct Desktop {
    std::optional<QuickSearchDesktop::Application> front =
        QuickSearchDesktop::Application{42, "Kdenlive", "org.kde.kdenlive"};
    bool active = false;
    bool held = false;
    bool otherWindow = false;
    std::optional<UpFrame> screen = UpFrame{0, 0, 1440, 900};
    std::vector<long long> running = {42};
    std::vector<std::string> handedBack;
};

// The controller owns this object, so a test can't reach it after SetUp and works through the
// Desktop it refers to. That Desktop must outlive the controller.
class FakeDesktop final : public QuickSearchDesktop {
public:
    explicit FakeDesktop(Desktop& d)
        : d_(d) {}
    std::optional<Application> frontmostApplication() const override { return d_.front; }
    // Differs from the 42 and 99 that the tests put in front, so neither of those applications can
    // be mistaken for the program's own process.
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return d_.active; }
    bool isRunning(long long process) const override {
        return std::find(d_.running.begin(), d_.running.end(), process) != d_.running.end();
    }
    bool buttonHeld() const override { return d_.held; }
    std::optional<UpFrame> screenUnderPointer() const override { return d_.screen; }
    // The y-up coordinates are flipped against this height: a window top at 759 becomes 900 − 759
    // = 141 in Qt's y-down coordinates.
    double desktopTop() const override { return 900; }
    bool otherWindowVisible() const override { return d_.otherWindow; }
    void handBack(const Application& application) override { d_.handedBack.push_back(application.name); }

private:
    Desktop& d_;
};

struct Model {
    std::map<std::string, nlohmann::json> state;
    bool playing = false;
    // Starts as true, so a false after show() proves that the controller resumed the transport.
    bool suspended = true;
    int stops = 0;
    std::vector<std::string> failed;
};

class NativeQuickSearchTest : public ::testing::Test {
protected:
    // Flushing comes before the removal, so that lines an earlier test left waiting go away with
    // the file and aren't counted here.
    void SetUp() override {
        QuickSearchLog::flush();
        std::error_code ignored;
        std::filesystem::remove(logFile(), ignored);
        QuickSearchModel hooks;
        // A missing key gives null, not a JSON null. The pointer leads into the map itself;
        // std::map keeps it valid when other keys are added, but a later write to the same key
        // changes what it shows.
        hooks.stateValue = [this](const std::string& key) -> const nlohmann::json* {
            const auto found = model.state.find(key);
            return found == model.state.end() ? nullptr : &found->second;
        };
        hooks.setStateValue = [this](const std::string& key, const nlohmann::json& value) {
            model.state[key] = value;
        };
        hooks.isPlaying = [this] { return model.playing; };
        // Clears playing as well as counting, so an isPlaying question asked after the stop gets
        // the answer a real transport would give.
        hooks.stopPlayback = [this] {
            ++model.stops;
            model.playing = false;
        };
        hooks.setTransportSuspended = [this](bool suspended) { model.suspended = suspended; };
        hooks.failActivity = [this](const std::string& id, const std::string&, const std::string& message) {
            model.failed.push_back(id + ": " + message);
        };
        search = std::make_unique<NativeQuickSearch>(hooks, std::make_unique<FakeDesktop>(desktop));
    }
    // The controller goes first, while the desktop and model its hooks refer to still exist. The
    // events it leaves posted then run before the next test starts.
    void TearDown() override {
        search.reset();
        test::runPostedEvents();
    }
    static std::filesystem::path logFile() { return logsFolder() / std::string(QuickSearchLog::kFileName); }
    // The texts of the log's entries, without their times.
    static std::vector<std::string> logTexts() {
        // The flush is needed before reading, or the newest entries could be absent from the file.
        // Each text starts after the line's first space; a line with no space stays whole, as npos
        // + 1 wraps to 0.
        QuickSearchLog::flush();
        std::vector<std::string> texts;
        std::istringstream lines(readFile(logFile()));
        std::string line;
        while (std::getline(lines, line)) {
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }
    QRect panelGeometry() const { return search->panel().geometry(); }

    Desktop desktop;
    Model model;
    std::unique_ptr<NativeQuickSearch> search;
};

TEST_F(NativeQuickSearchTest, showsCentredAQuarterDownWithTheKeyboardInTheField) {
    search->show();
    test::runPostedEvents();
    EXPECT_TRUE(search->panel().isVisible());
    EXPECT_FALSE(model.suspended) << "the transport runs while the panel shows";
    // Card at x 380, top 675 (y-up) on 1440 × 900: the window at 296, y-down top 900 − 759 = 141.
    EXPECT_EQ(panelGeometry(), QRect(296, 141, 848, 348));
    EXPECT_EQ(search->placement().top, 675);
    auto& field = static_cast<QLineEdit&>(static_cast<QWidget&>(search->card().field()));
    EXPECT_EQ(search->panel().focusWidget(), &field);
    // The "Shown:" line waits for the window system to give the panel the keyboard.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == search->panel().windowHandle(); }, 120'000));
    const auto texts = logTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("Shown: app was inactive, now inactive, regular, panel ")) << texts[0];
}

TEST_F(NativeQuickSearchTest, closeLogsParksAndRemembersOnlyTheUsersDrag) {
    search->show();
    search->close("Escape");
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_TRUE(model.suspended) << "nothing plays and no other window shows: parked";
    // Uses count because operator[] would create the key and so spoil the later checks on what was
    // stored.
    EXPECT_EQ(model.state.count("native:quick-placement"), 0u) << "not moved";

    // The user drags the panel 30 to the right with the button held; a close stores dx 30.
    search->show();
    // The button has to be down until the move event has been delivered, since a held button is
    // what marks a move as the user's. The first showing also placed the window, but with no
    // button held, and stored nothing.
    desktop.held = true;
    search->panel().move(panelGeometry().topLeft() + QPoint(30, 0));
    test::runPostedEvents();
    desktop.held = false;
    desktop.otherWindow = true;
    search->close("clicked outside");
    // The pair is the shift from the centred left edge and the card's distance from the screen's
    // top: 326 − 296 = 30 and 900 − 675 = 225.
    EXPECT_EQ(model.state["native:quick-placement"], nlohmann::json::array({30.0, 225.0}));
    EXPECT_FALSE(model.suspended) << "another window shows: not parked";

    // The next showing opens where it was left.
    search->show();
    EXPECT_EQ(panelGeometry(), QRect(326, 141, 848, 348));
    search->close("Escape");
    const auto texts = logTexts();
    // Each showing adds an entry ahead of its close, even when the close follows at once, so the
    // closes stand at the odd indexes 1 and 3.
    EXPECT_EQ(texts[1], "Closed: Escape");
    EXPECT_EQ(texts[3], "Closed: clicked outside");
    EXPECT_EQ(texts.back(), "Closed: Escape");
    // A hidden panel writes no close.
    search->close("closed");
    EXPECT_EQ(logTexts().size(), texts.size());
}

TEST_F(NativeQuickSearchTest, closingStopsOnlyAPreviewItStarted) {
    search->show();
    // Playback that began elsewhere: startedPlayback is still false, so the close leaves it
    // running. It goes on into the second showing, where only the flag differs.
    model.playing = true;
    search->close("Escape");
    EXPECT_EQ(model.stops, 0);
    EXPECT_FALSE(model.suspended) << "something plays: not parked";
    search->show();
    search->startedPlayback = true;
    search->close("Escape");
    EXPECT_EQ(model.stops, 1);
    // The flag has to be cleared with the stop, or the next close would stop playback that quick
    // search didn't start.
    EXPECT_FALSE(search->startedPlayback);
}

TEST_F(NativeQuickSearchTest, theShortcutToggles) {
    search->toggleFromHotKey();
    EXPECT_TRUE(search->isOpen());
    search->toggleFromHotKey();
    EXPECT_FALSE(search->panel().isVisible());
    desktop.front.reset();
    // The override is asked before the toggle does anything: returning true uses up the press. The
    // count of 4 below shows that such a press isn't logged either.
    search->shortcutOverride = [] { return true; };
    search->toggleFromHotKey();
    EXPECT_FALSE(search->panel().isVisible()) << "setup took the press";
    const auto texts = logTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Shortcut pressed over Kdenlive; panel closed, opening");
    EXPECT_EQ(texts[2], "Shortcut pressed over Kdenlive; panel open, closing");
    EXPECT_EQ(texts[3], "Closed: shortcut");
}

TEST_F(NativeQuickSearchTest, theSeventhLossStopsTheFightAndShowsTheAdvice) {
    search->show();
    // The same process as when the panel opened, so each loss counts as interference and not as a
    // switch to another application.
    desktop.front = QuickSearchDesktop::Application{42, "Kdenlive", "org.kde.kdenlive"};
    for (int i = 0; i < 6; ++i) {
        search->recoverFocus();
        EXPECT_TRUE(search->panel().isVisible()) << i;
    }
    EXPECT_FALSE(search->noticeText());
    const int plainHeight = panelGeometry().height();
    // Calls seven and eight. The seventh gives up and shows the advice; the eighth must add
    // nothing, which is why eight calls leave six "taking it back" lines, one advice line and one
    // failed activity.
    search->recoverFocus();
    search->recoverFocus();
    ASSERT_TRUE(search->noticeText());
    EXPECT_TRUE(search->noticeText()->starts_with("Another app keeps moving the keyboard away"));
    EXPECT_GT(panelGeometry().height(), plainHeight) << "the notice bar shows";
    EXPECT_EQ(model.failed, (std::vector<std::string>{
                                "interference: Another app kept taking the keyboard from quick search"}));
    const auto texts = logTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Another window kept taking the keyboard; showing how to fix it"),
              1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Another window took the keyboard without a click; taking it back"),
              6);

    // The advice stays across closes until dismissed.
    search->close("Escape");
    search->show();
    EXPECT_TRUE(search->noticeText());
    search->dismissNotice();
    EXPECT_FALSE(search->noticeText());
    EXPECT_EQ(panelGeometry().height(), plainHeight);

    // A switch to another application closes; so does a loss with a button held.
    desktop.front = QuickSearchDesktop::Application{99, "Files", "org.gnome.Nautilus"};
    search->recoverFocus();
    EXPECT_FALSE(search->panel().isVisible());
    EXPECT_EQ(logTexts().back(), "Closed: switched to Files");
    // Put back before showing again, so that the held button is the only reason left for the
    // close.
    desktop.front = QuickSearchDesktop::Application{42, "Kdenlive", "org.kde.kdenlive"};
    search->show();
    desktop.held = true;
    search->recoverFocus();
    EXPECT_EQ(logTexts().back(), "Closed: clicked elsewhere");
}

TEST_F(NativeQuickSearchTest, activationHandsBackToTheEditorUnlessItQuit) {
    search->show();
    search->handleAppActivation(4, true, false);
    EXPECT_EQ(desktop.handedBack, (std::vector<std::string>{"Kdenlive"}));
    EXPECT_TRUE(search->handingBack());
    EXPECT_EQ(logTexts().back(),
              "App activated while the panel was in use (event: 4); returning to Kdenlive");
    // While handing back, losing the keyboard is expected, so it neither closes the panel nor
    // counts as a switch.
    search->recoverFocus();
    EXPECT_TRUE(search->panel().isVisible());
    test::advanceAnimations(0);
    QTest::qWait(300);
    EXPECT_FALSE(search->handingBack());

    // Process 42 no longer runs, so isRunning is false and there is nobody to hand back to; the
    // count stays at 1.
    desktop.running.clear();
    search->handleAppActivation(4, true, false);
    EXPECT_EQ(desktop.handedBack.size(), 1u) << "the editor quit";
    search->isDragging = true;
    search->handleAppActivation(std::nullopt, true, true);
    EXPECT_EQ(logTexts().back(), "App activated during a drag; waiting for the drop");
}

TEST_F(NativeQuickSearchTest, anActivationThePanelAskedForIsNotHandedBack) {
    search->show();
    const QRect card = search->halo().cardRect();
    QCursor::setPos(search->halo().mapToGlobal(card.center()));
    search->applicationActivated();
    EXPECT_TRUE(desktop.handedBack.empty()) << "the answer to showing the panel";
    // Waits in real time until an activation can no longer pass for the answer to show().
    // Shortening it could make the next call fall under the first rule.
    QTest::qWait(600);
    search->applicationActivated();
    EXPECT_EQ(desktop.handedBack, (std::vector<std::string>{"Kdenlive"}));
    search->applicationActivated();
    EXPECT_EQ(desktop.handedBack.size(), 1u) << "while handing back";
    QTest::qWait(300);
    // The hand-back must be over here, or the last call would be ignored for the same reason as
    // the one before it and prove nothing new.
    ASSERT_FALSE(search->handingBack());
    search->applicationActivated();
    EXPECT_EQ(desktop.handedBack.size(), 1u) << "the answer to the follow-up's own activation";
}

// Reports the loss of the keyboard while the panel's window hides, before the panel counts as hidden,
// as happens under X11.
class ResignOnHide final : public QObject {
public:
    explicit ResignOnHide(NativeQuickSearchPanel& panel)
        : panel_(panel) {}

protected:
    // A filter on the window runs before the window handles the event, which places the report in
    // the middle of hiding. The base class returns false, so the hide itself still goes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && panel_.onResign) {
            panel_.onResign();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    NativeQuickSearchPanel& panel_;
};

TEST_F(NativeQuickSearchTest, theKeyboardLostWhileClosingIsNoInterference) {
    ResignOnHide resign(search->panel());
    search->show();
    ASSERT_NE(search->panel().windowHandle(), nullptr);
    // Installed after show(), because a widget has no window handle until its native window
    // exists.
    search->panel().windowHandle()->installEventFilter(&resign);
    search->close("Escape");
    EXPECT_EQ(logTexts().back(), "Closed: Escape");
    // A recovery that was only posted during the close gets its chance to run here; without this
    // step the check below could pass too early.
    test::runPostedEvents();
    EXPECT_FALSE(search->panel().isVisible()) << "not taken back";
    search->panel().windowHandle()->removeEventFilter(&resign);
}

TEST_F(NativeQuickSearchTest, aScreenTooSmallAndNoScreenAtAll) {
    desktop.screen = UpFrame{0, 0, 320, 200};
    search->show();
    // The card's top at 116 (y-up), its left at 0: the window at −84, y-down 200 − 200 … on a 900 desktop.
    EXPECT_EQ(search->placement().top, 116);
    EXPECT_EQ(panelGeometry().x(), -84);
    search->close("Escape");
    const QRect before = panelGeometry();
    desktop.screen.reset();
    search->show();
    EXPECT_EQ(panelGeometry(), before) << "without a screen it opens where it was";
}

} // namespace
} // namespace zav::native_quick_search_test
