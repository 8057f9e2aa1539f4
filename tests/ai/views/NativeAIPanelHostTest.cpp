#include "ai/views/NativeAIPanelHost.h"
#include "QtTestSupport.h"
#include "TemporaryFolder.h"
#include "ai/NativeStudioAIPanel.h"
#include "ai/StudioAIConversation.h"
#include "ai/StudioAIExecutor.h"
#include "ai/views/NativeAILauncher.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAISmallViews.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"
#include "platform/UserDefaults.h"
#include "studio/views/NativeStudioPill.h"

#include "../helpers/FakeStudioAIHost.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zav {
namespace {

using nlohmann::json;

// Finds the choice buttons by object name at any depth, so other pills in the question area are
// not counted.
QList<NativeStudioPill*> choicePills(NativeAIPanelContent& content) {
    return content.questionChoices().findChildren<NativeStudioPill*>(QStringLiteral("aiQuestionChoice"));
}

// A Studio page stand-in: a root view with a dock pane on its right.
struct FakeStudioPage {
    FakeStudioPage() {
        root = std::make_unique<QWidget>();
        root->resize(1000, 700);
        auto* row = new QHBoxLayout(root.get());
        // Without margins the dock reaches the right edge, and the empty widget beside it takes
        // the width that is left.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QWidget(root.get()), 1);
        dock = new QWidget(root.get());
        dock->setFixedWidth(340);
        dock->hide();
        row->addWidget(dock);
    }
    // Owns the dock and the row as its children, so destroying the page destroys the dock too.
    std::unique_ptr<QWidget> root;
    QWidget* dock = nullptr;
};

class AIPanelHostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel reads and writes its placement style through `stored`. A test picks a style by
        // setting the string before a client connects; none means that no style was chosen.
        panel.store = NativeStudioAIPanel::Store{[this] { return stored; },
                                                 [this](const std::string& style) { stored = style; }};
        host = std::make_unique<NativeAIPanelHost>(panel, defaults);
        // Counts instead of making a sound.
        host->beep = [this] { ++beeps; };
        // Registers the panel as the conversation that tool calls use, so `ask_user` reaches the
        // panel under test.
        setStudioAIConversation(&panel);
    }
    void TearDown() override {
        // The registered pointer is cleared while the panel still exists, since the registration
        // would otherwise outlive it.
        setStudioAIConversation(nullptr);
        host.reset();
        // Motion and palette settings are shared by the whole process, so they are put back for
        // the tests that follow.
        SystemAccessibility::shared().setReduceMotion(false);
        NativePalette::setMode(NativePalette::Mode::system);
    }
    void lend(FakeStudioPage& page) {
        // The host may keep this callback longer than the page lives. QPointer turns null when the
        // dock is deleted, and the call then does nothing.
        host->setDockHost(page.dock, [dock = QPointer<QWidget>(page.dock)](bool shown) {
            if (dock) {
                dock->setVisible(shown);
            }
        });
        host->setOverlayHost(page.root.get());
    }
    NativeAIPanelContent& content() { return host->content(); }

    // The order of these members matters: the panel is built on the queue, the defaults on the
    // folder, and the host on panel and defaults. Members are destroyed in reverse, so each goes
    // before what it was built from.
    ManualMainQueue queue;
    testing::TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
    NativeStudioAIPanel panel{queue};
    std::unique_ptr<NativeAIPanelHost> host;
    std::optional<std::string> stored;
    int beeps = 0;
};

TEST_F(AIPanelHostFixture, theSendBoxSendsTrimmedTextOfAtMostFiveHundredCharacters) {
    std::vector<std::string> sent;
    content().onSend = [&](const std::string& text) { sent.push_back(text); };
    QLineEdit& field = content().field();
    field.setText(QStringLiteral(" \n\t "));
    content().submit();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(field.text(), QStringLiteral(" \n\t ")) << "nothing to send stays in the field";
    field.setText(QStringLiteral("  softer  "));
    test::pressKey(field, Qt::Key_Return);
    // Each of these characters takes two bytes in UTF-8, so the 500 that are kept make 1000 bytes.
    // A limit counted in bytes would fail the size check below.
    field.setText(QString(600, QChar(0x00E9)));
    content().sendPill().performPress();
    // Stops the test here if a message is missing, because the lines below index into the vector.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "softer");
    EXPECT_EQ(QString::fromStdString(sent[1]).size(), 500);
    EXPECT_TRUE(field.text().isEmpty());
    content().onSend = nullptr;
    field.setText(QStringLiteral("gone"));
    content().submit();
    EXPECT_TRUE(field.text().isEmpty()) << "emptied also without a listener";
}

TEST_F(AIPanelHostFixture, thePlanBoxCountsFinishedStepsAndReadsItsRows) {
    EXPECT_TRUE(content().planBox().isHidden());
    // One step for each state. Done and skipped both count as finished, which gives 2 of 5, a
    // fraction of 0.4 and a spoken 40%.
    content().renderPlan({{"Listen", "done"},
                          {"Cut", "skipped"},
                          {"Add a whoosh", "working"},
                          {"Mix", "waiting"},
                          {"Trim the tail", "paused"}});
    EXPECT_FALSE(content().planBox().isHidden());
    EXPECT_EQ(content().planCount().text(), QStringLiteral("2 of 5"));
    EXPECT_DOUBLE_EQ(content().progress().fraction(), 0.4);
    EXPECT_EQ(content().progress().accessibleDescription(), QStringLiteral("40%"));
    std::vector<NativeAIStepRow*> rows;
    // Only direct children are looked at, so widgets nested inside a row can't be taken for rows.
    for (QWidget* child : content().planSteps().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* row = dynamic_cast<NativeAIStepRow*>(child)) {
            rows.push_back(row);
        }
    }
    ASSERT_EQ(rows.size(), 5);
    // Spoken numbers start at 1, so index 3 is step 4, and "waiting" is read out as "to do".
    EXPECT_EQ(rows[3]->accessibleName(), QStringLiteral("Step 4, to do: Mix"));
    EXPECT_EQ(rows[4]->accessibleName(), QStringLiteral("Step 5, paused: Trim the tail"));
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rows[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->childCount(), 0) << "a step row is one element";
    content().renderPlan({});
    EXPECT_TRUE(content().planBox().isHidden());
}

TEST_F(AIPanelHostFixture, theStreamKeepsEightyEntriesAndOnlyTheNewestGroupOpen) {
    content().beginGroup(QStringLiteral("First"));
    NativeAIActionGroup* first = content().group();
    first->addLine(QStringLiteral("one"), true);
    // A failed line counts as a step like the others, hence "2 steps" with one line marked as
    // failed.
    first->addLine(QStringLiteral("two"), false);
    EXPECT_EQ(first->header().title(), QStringLiteral("First · 2 steps"));
    EXPECT_EQ(first->body().findChildren<QWidget*>(QStringLiteral("aiLineFailed")).size(), 1);
    // Starting a group folds the one before it, but leaves it in the stream.
    content().beginGroup(QStringLiteral("Second"));
    EXPECT_TRUE(first->collapsed());
    EXPECT_TRUE(first->body().isHidden());
    EXPECT_EQ(first->header().symbol(), QStringLiteral("chevron.right"));
    first->header().performPress();
    EXPECT_FALSE(first->collapsed()) << "the person opens a folded group";
    // The newest 80 of these 85 bubbles are numbers 5 to 84, so both groups and bubbles 0 to 4
    // leave the stream. `first` is not used after this point.
    for (int i = 0; i < 85; ++i) {
        content().appendToStream(new NativeAIBubble(QString::number(i)));
    }
    EXPECT_EQ(content().streamCount(), 80);
    EXPECT_EQ(content().streamEntry(0)->accessibleName(), QStringLiteral("You: 5"));
}

TEST_F(AIPanelHostFixture, aBubbleDetailShowsOnlyWhenThereIsOne) {
    NativeAIBubble bubble(QStringLiteral("Softer"));
    // Checked with isHidden because the bubble itself is never shown: isVisible would be false
    // with or without a detail.
    EXPECT_TRUE(bubble.detailLabel().isHidden());
    bubble.setDetail(QStringLiteral("Seen by your AI"));
    EXPECT_FALSE(bubble.detailLabel().isHidden());
    bubble.setDetail(QString());
    EXPECT_TRUE(bubble.detailLabel().isHidden());
}

TEST_F(AIPanelHostFixture, everyTextFromTheAIIsShownAsPlainText) {
    // The same markup goes in as client name, plan step, activity, question and choice, so each of
    // these ways into the panel is covered.
    const std::string markup = "<b>Bold</b> <img src=x>";
    panel.clientConnected(markup);
    panel.showPlan({markup});
    panel.addActivity(markup, std::nullopt, true);
    auto job = spawn(queue, panel.ask(markup, {markup}));
    // The question reaches the panel when the queue runs; before that its label would not hold the
    // text.
    queue.runPending();
    int labels = 0;
    for (QWidget* view : content().findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<NativeLabel*>(view)) {
            ++labels;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    // Guards the loop above, which would also pass if it found no labels at all.
    EXPECT_GT(labels, 5);
    EXPECT_EQ(content().questionLabel().text(), QString::fromStdString(markup));
    // Answers with none so that the waiting job ends within the test.
    panel.submitAnswer(std::nullopt);
    queue.runPending();
}

TEST_F(AIPanelHostFixture, clickingAChoiceInThePanelAnswersTheAI) {
    testing::FakeStudioAIHost studio;
    FakeStudioPage page;
    lend(page);
    page.root->show();
    // Six choices go in and four buttons come out, as the count of pills below shows.
    json choices = json::array({"Dark", "Bright", "Calm", "Wild", "Odd", "Loud"});
    Job<json> call = spawn(queue, runAITool(studio, "ask_user", {{"question", "Which mood?"}, {"choices", choices}}));
    // Runs the tool call up to its question, where it waits; the posted Qt events then bring the
    // widgets up to date.
    queue.runPending();
    test::runPostedEvents();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(content().questionCard().isHidden());
    EXPECT_EQ(content().field().placeholderText(), QStringLiteral("Or type your answer…"));
    const auto pills = choicePills(content());
    ASSERT_EQ(pills.size(), 4);
    EXPECT_EQ(content().statusLabel().text(), QStringLiteral("Waiting for your answer"));
    // Index 2 is "Calm", the answer expected in the reply.
    test::clickAt(*pills[2], pills[2]->rect().center());
    // The click only hands over the answer; the call resumes and finishes when the queue runs
    // again.
    queue.runPending();
    ASSERT_TRUE(call.isDone());
    EXPECT_EQ(call.result().at("content").at(0).at("text"), "The person answered: Calm");
    EXPECT_TRUE(content().questionCard().isHidden());
    EXPECT_EQ(content().field().placeholderText(), QStringLiteral("Message your AI…"));
    EXPECT_NE(content().statusLabel().text(), QStringLiteral("Waiting for your answer"));
}

TEST_F(AIPanelHostFixture, theLauncherPressesByClickKeysAndAccessibilityOnly) {
    NativeAILauncher& launcher = host->launcher();
    int clicks = 0;
    launcher.onClick = [&] { ++clicks; };
    QWidget window;
    launcher.setParent(&window);
    window.resize(200, 200);
    test::showActive(window);
    // The middle of the launcher, which is 52 by 52.
    test::clickAt(launcher, {26, 26});
    EXPECT_EQ(clicks, 1);
    // Press and release are sent as separate events so that they can differ in place: pressed at
    // (26, 26), released at (80, 80), beyond the 52-pixel button.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(26, 26), launcher.mapToGlobal(QPointF(26, 26)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&launcher, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(80, 80), launcher.mapToGlobal(QPointF(80, 80)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&launcher, &release);
    EXPECT_EQ(clicks, 1) << "released outside: no press";
    // Each key adds one press to the single click so far, which makes 4; the accessibility action
    // below makes it 5.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        test::pressKey(launcher, key);
    }
    EXPECT_EQ(clicks, 4);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&launcher);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 5);
    // With no listener a press must be harmless, and the count stays at 5.
    launcher.onClick = nullptr;
    test::pressKey(launcher, Qt::Key_Space);
    EXPECT_EQ(clicks, 5);

    launcher.setWorking(true);
    EXPECT_TRUE(launcher.ringShown());
    EXPECT_TRUE(launcher.spinning());
    // Opening hides the ring but doesn't end the work: once closed again, the launcher spins
    // without another setWorking.
    launcher.setOpen(true);
    EXPECT_FALSE(launcher.ringShown());
    EXPECT_FALSE(launcher.spinning());
    EXPECT_EQ(launcher.accessibleName(), QStringLiteral("Fold the AI panel"));
    launcher.setOpen(false);
    EXPECT_TRUE(launcher.spinning());
    SystemAccessibility::shared().setReduceMotion(true);
    // Applies the changed motion setting to a launcher that is already working.
    launcher.updateSpin();
    EXPECT_TRUE(launcher.ringShown());
    EXPECT_FALSE(launcher.spinning()) << "a still arc under Reduce Motion";
    // The local window would delete the launcher as its child, but the launcher belongs to the
    // host, so it is taken out first.
    launcher.setParent(nullptr);
}

TEST_F(AIPanelHostFixture, withNoStyleThePanelDocksWhenTheDockExistsElseItFloats) {
    FakeStudioPage page;
    lend(page);
    page.root->show();
    panel.clientConnected("Claude");
    EXPECT_EQ(content().parentWidget(), page.dock);
    EXPECT_TRUE(page.dock->isVisible());
    EXPECT_EQ(host->floatingWindow(), nullptr);

    // Takes the dock away; the next connection chooses the placement anew and, with no style
    // stored, falls back to the window.
    host->setDockHost(nullptr, {});
    panel.clientConnected("Claude");
    QWidget* window = host->floatingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(content().parentWidget(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Your AI"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Keeps the window from taking the focus when it appears.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->minimumSize(), QSize(300, 360));
    EXPECT_EQ(window->size(), QSize(360, 560));
}

TEST(AIPanelFrames, theFirstFrameSitsAtTheTopRightAndASavedOneMustStillBeOnAScreen) {
    const QRect work(0, 30, 1920, 1050);
    // The right edge is 1920, so x is 1920 - 360 - 20 = 1540, and y is 30 + 40 = 70.
    EXPECT_EQ(firstAIPanelFrame(work), QRect(1540, 70, 360, 560));
    const QRect saved(100, 100, 400, 600);
    EXPECT_EQ(restoredAIPanelFrame(saved, {work}), saved);
    EXPECT_EQ(restoredAIPanelFrame(QRect(3000, 100, 400, 600), {work}), std::nullopt) << "its screen is gone";
    // Lies at the same place as the accepted frame and is refused for its size alone.
    EXPECT_EQ(restoredAIPanelFrame(QRect(100, 100, 100, 100), {work}), std::nullopt);
    EXPECT_EQ(restoredAIPanelFrame(std::nullopt, {work}), std::nullopt);
}

// Opened over a window, the panel goes beside it where the screen has room, else where it covers the
// fewest of the window's controls.
TEST(AIPanelFrames, theFirstFrameOverAWindowGoesBesideItOrWhereItCoversNoControl) {
    const QRect wide(0, 0, 2560, 1440);
    const std::vector<QRect> settingsControls = {QRect(1200, 180, 360, 40), QRect(1200, 260, 360, 40),
                                                 QRect(20, 100, 180, 600), QRect(300, 900, 1260, 80)};
    struct Case {
        const char* what;
        QRect work, window;
        std::vector<QRect> controls;
        QRect expected;
    };
    // The gap to the window is 12. On the right, 100 + 1600 + 12 = 1712. In the second case only
    // 60 pixels are left there, so the panel goes to 900 - 12 - 360 = 528. In the third, a top of
    // 1200 would pass the bottom of the screen, so it moves up to 1440 - 560 = 880. The last has
    // no room beside and takes the corner, 1600 - 360 - 20 = 1220.
    const Case cases[] = {
        {"room on the right", wide, QRect(100, 100, 1600, 1000), settingsControls, QRect(1712, 100, 360, 560)},
        {"room only on the left", wide, QRect(900, 200, 1600, 1000), settingsControls, QRect(528, 200, 360, 560)},
        {"beside, kept on the screen", wide, QRect(100, 1200, 1600, 1000), {}, QRect(1712, 880, 360, 560)},
        {"no room beside and nothing covered", QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000), {},
         QRect(1220, 40, 360, 560)},
    };
    for (const Case& each : cases) {
        // Names the failing case in the output, as they all share one expectation.
        SCOPED_TRACE(each.what);
        EXPECT_EQ(firstAIPanelFrame(each.work, each.window, each.controls), each.expected);
    }
    // A window that fills its screen: the corner would cover the two pop-ups at the top right, so the
    // panel finds a spot between them and the dock that covers nothing.
    const QRect screen(0, 0, 1600, 1000);
    // The corner frame would span x 1220 to 1580 and y 40 to 600, across the controls at y 180 and
    // 260. Room is left between x 200 and 1200 above y 900. The checks ask for a free spot of full
    // size, not for one exact position.
    const QRect placed = firstAIPanelFrame(screen, screen, settingsControls);
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_EQ(placed.size(), QSize(360, 560));
    for (const QRect& control : settingsControls) {
        EXPECT_FALSE(placed.intersects(control));
    }
    // Covered wherever it goes: the corner among equals.
    EXPECT_EQ(firstAIPanelFrame(screen, screen, {screen}), QRect(1220, 40, 360, 560));
}

TEST_F(AIPanelHostFixture, theFloatingFrameIsSavedAndClosingAnswersNone) {
    stored = "floating";
    panel.clientConnected("Claude");
    QWidget* window = host->floatingWindow();
    ASSERT_NE(window, nullptr);
    window->setGeometry(200, 150, 380, 600);
    // Leaves a question open, so that closing the window has something to answer.
    auto job = spawn(queue, panel.ask("Still there?", {}));
    queue.runPending();
    window->close();
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), std::nullopt);
    const auto frame = defaults.value(NativeAIPanelHost::kFrameKey);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->at("width"), 380);

    // The old host goes first, since a plain assignment would build the new one while the old was
    // still attached to the same panel. The frame can then only come from the shared defaults.
    host.reset();
    host = std::make_unique<NativeAIPanelHost>(panel, defaults);
    panel.clientConnected("Claude");
    ASSERT_NE(host->floatingWindow(), nullptr);
    EXPECT_EQ(host->floatingWindow()->size(), QSize(380, 600)) << "a later launch uses the saved frame";
}

TEST_F(AIPanelHostFixture, theCornerCardSitsAboveTheLauncherAndFoldsAtOnceUnderReduceMotion) {
    // Lets the card fold at once, so the test can check it without running animations on.
    SystemAccessibility::shared().setReduceMotion(true);
    stored = "standard";
    FakeStudioPage page;
    lend(page);
    page.root->show();
    panel.clientConnected("Claude");
    NativeAILauncher& launcher = host->launcher();
    EXPECT_EQ(launcher.parentWidget(), page.root.get());
    // The launcher keeps 16 pixels from both edges: 1000 - 16 - 52 = 932 and 700 - 16 - 52 = 632.
    EXPECT_EQ(launcher.geometry(), QRect(1000 - 16 - 52, 700 - 16 - 52, 52, 52));
    NativeSurface& card = host->card();
    EXPECT_EQ(content().parentWidget(), &card);
    EXPECT_FALSE(card.isHidden());
    // QRect::bottom is the last row inside the rectangle, so one is added to get the edge before
    // comparing it with the 12-pixel gap.
    EXPECT_EQ(card.geometry().bottom() + 1, launcher.y() - 12);
    EXPECT_EQ(card.geometry().right(), launcher.geometry().right());
    EXPECT_EQ(card.width(), 360);
    EXPECT_FALSE(page.dock->isVisible());
    // Calls the listener that the host installed, which is what a press of the launcher runs.
    launcher.onClick();
    EXPECT_TRUE(card.isHidden()) << "folded at once";
    EXPECT_EQ(launcher.accessibleName(), QStringLiteral("Open the AI panel"));
    launcher.onClick();
    EXPECT_FALSE(card.isHidden());
    test::pressKey(content().field(), Qt::Key_Escape);
    EXPECT_TRUE(card.isHidden());
    // The launcher follows the overlay's size and keeps its distance from the corner.
    page.root->resize(800, 500);
    EXPECT_EQ(launcher.geometry(), QRect(800 - 68, 500 - 68, 52, 52));
}

TEST_F(AIPanelHostFixture, aStudioPageThatGoesHandsThePanelBack) {
    // Kept on the heap so that the page can be destroyed in the middle of the test.
    auto page = std::make_unique<FakeStudioPage>();
    lend(*page);
    panel.clientConnected("Claude");
    panel.addActivity("Set the tempo.", std::nullopt, true);
    EXPECT_EQ(content().parentWidget(), page->dock);
    const int entries = content().streamCount();
    page.reset();
    // The content was a child of the dock, and Qt deletes children with their parent, so the host
    // has to take it out before the dock goes.
    EXPECT_EQ(content().parentWidget(), nullptr);
    EXPECT_EQ(content().streamCount(), entries) << "the stream survives its host";
    stored = "standard";
    panel.clientConnected("Claude");
    EXPECT_EQ(host->launcher().parentWidget(), nullptr) << "no overlay host: nothing shown";
    // A new page is enough to show the panel again, with the same host and content.
    FakeStudioPage next;
    lend(next);
    panel.clientConnected("Claude");
    EXPECT_EQ(host->launcher().parentWidget(), next.root.get());
}

TEST_F(AIPanelHostFixture, theOptionsMenuChecksThePlacementAndHides) {
    QMenu menu;
    // Sets which placement is ticked; the menu reads it when it is filled below.
    content().setStyleCurrent(AIPanelStyle::standard);
    std::vector<AIPanelStyle> chosen;
    int hides = 0;
    // Replaces the host's own listeners, so a chosen entry is recorded here and nothing is moved
    // or hidden.
    content().onStyle = [&](AIPanelStyle style) { chosen.push_back(style); };
    content().onHide = [&] { ++hides; };
    content().fillOptionsMenu(menu);
    QStringList titles;
    QStringList checked;
    for (QAction* action : menu.actions()) {
        titles << action->text();
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Docked in Studio")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Floating Window")));
    EXPECT_EQ(checked, QStringList{QStringLiteral("Corner Button")});
    for (QAction* action : menu.actions()) {
        if (action->text() == QStringLiteral("Floating Window") || action->text() == QStringLiteral("Hide Panel")) {
            // Triggers the entry directly, as the menu is never opened.
            action->trigger();
        }
    }
    EXPECT_EQ(chosen, std::vector<AIPanelStyle>{AIPanelStyle::floating});
    EXPECT_EQ(hides, 1);
}

TEST_F(AIPanelHostFixture, tenThousandActivitiesInOneTurnStayBounded) {
    FakeStudioPage page;
    lend(page);
    // Activities without a layer id gather in one group. Its count goes up to 10000 while the
    // lines it shows stop at kShownLines.
    for (int i = 0; i < 10000; ++i) {
        panel.addActivity("Line " + std::to_string(i), std::nullopt, true);
    }
    ASSERT_NE(content().group(), nullptr);
    EXPECT_EQ(content().group()->count(), 10000u);
    EXPECT_EQ(content().group()->header().title(), QStringLiteral("Getting started · 10000 steps"));
    EXPECT_EQ(content().group()->shownLines(), NativeAIActionGroup::kShownLines);
    const std::string layer = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // Activities with a layer id become stream entries of their own, which push the group out at
    // the limit of 80.
    for (int i = 0; i < 10000; ++i) {
        panel.addActivity("Card " + std::to_string(i), layer, true);
    }
    EXPECT_EQ(content().streamCount(), 80);
    // The pointer to the current group has to be cleared when the group leaves the stream, or the
    // next activity would go to a group that is gone.
    EXPECT_EQ(content().group(), nullptr) << "the group left the stream with the oldest entries";
    panel.addActivity("After", std::nullopt, true);
    ASSERT_NE(content().group(), nullptr);
    EXPECT_EQ(content().group()->count(), 1u);
}

// The panel as the person sees it, light beside dark: the docked content with a plan, groups, a sound
// card, bubbles, a question and the decision row; the corner card over the launcher; the folded launcher;
// the floating window. Written to ai-panel.png for a person to look at.
TEST_F(AIPanelHostFixture, rendersThePanelLightAndDark) {
    std::vector<std::vector<QImage>> rows;
    for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        // The fixture's host is attached to the fixture's panel; this test builds a panel of its
        // own for each palette and a host to go with it.
        host.reset();
        NativeStudioAIPanel shown(queue);
        std::optional<std::string> style;
        shown.store = NativeStudioAIPanel::Store{[&] { return style; }, [&](const std::string& s) { style = s; }};
        host = std::make_unique<NativeAIPanelHost>(shown, defaults);
        host->beep = [] {};
        FakeStudioPage page;
        page.root->resize(420, 720);
        lend(page);
        page.root->show();
        shown.clientConnected("claude-desktop");
        shown.showPlan({"Listen to the picture", "Add a low whoosh", "Layer a metal hit", "Balance the mix",
                        "Trim the tail"});
        // Steps are numbered from 0 here, although the rows read them out from 1.
        shown.markStep(0, "done", std::nullopt);
        shown.markStep(1, "skipped", std::nullopt);
        shown.markStep(2, "working", std::string("Trying a bright hit first"));
        shown.addActivity("Added a metal hit at 1.20 s. Layer id: 0F8FAD5B-D9CB-469F-A165-70867728950E",
                          std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"), true);
        shown.addActivity("A step didn't work; your AI was told why.", std::nullopt, false);
        shown.sendMessage("Make it darker");
        shown.sendMessage("And shorter, please");
        shown.takeOutbox();
        auto job = spawn(queue, shown.ask("Should the hit ring out or stop short?",
                                          {"Ring out", "Stop short", "Somewhere between", "You choose"}));
        queue.runPending();
        host->setDecisionVisible(true);
        host->flushStream();
        // Runs the animations on, so the pictures show a settled panel and not a moment in
        // between.
        test::advanceAnimations(600);
        // A dock of its own, taller than the page, so that more of the stream and the question
        // fits into the picture.
        QWidget docked;
        docked.resize(340, 900);
        auto* fill = new QVBoxLayout(&docked);
        fill->setContentsMargins(0, 0, 0, 0);
        docked.setAutoFillBackground(true);
        QPalette palette = docked.palette();
        palette.setColor(QPalette::Window, NativePalette::windowBackground().resolve());
        docked.setPalette(palette);
        // The callback does nothing because the test shows this dock itself.
        host->setDockHost(&docked, [](bool) {});
        host->installInDock();
        docked.show();
        test::runPostedEvents();
        std::vector<QImage> cells;
        cells.push_back(docked.grab().toImage());

        // The style is changed behind the panel's back, so styleChosenInSettings has to be called
        // to make it move.
        style = "standard";
        page.root->setAutoFillBackground(true);
        page.root->setPalette(palette);
        shown.styleChosenInSettings();
        test::advanceAnimations(600);
        test::runPostedEvents();
        cells.push_back(page.root->grab().toImage());

        // Answers the first question, so its job can end before a second one is asked.
        shown.submitAnswer(std::string("Ring out"));
        shown.launcherClicked();
        shown.beginWorking();
        shown.markStep(3, "working", std::nullopt);
        auto second = spawn(queue, shown.ask("Louder?", {"Yes", "No"}));
        queue.runPending();
        shown.launcherClicked();
        test::advanceAnimations(600);
        // The launcher is 52 wide, so an offset of 34 puts it in the middle: 34 + 52 + 34 = 120.
        QImage launcher(120, 120, QImage::Format_ARGB32_Premultiplied);
        launcher.fill(NativePalette::windowBackground().resolve());
        {
            // The block ends the painter before the image is stored among the cells.
            QPainter painter(&launcher);
            host->launcher().render(&painter, QPoint(34, 34));
        }
        cells.push_back(launcher);

        style = "floating";
        shown.styleChosenInSettings();
        test::runPostedEvents();
        ASSERT_NE(host->floatingWindow(), nullptr);
        cells.push_back(host->floatingWindow()->grab().toImage());
        host->floatingWindow()->hide();
        // Ends the second question before its panel goes out of scope.
        shown.submitAnswer(std::nullopt);
        queue.runPending();
        rows.push_back(std::move(cells));
        // The host is a member of the fixture and refers to the local panel, so it has to go
        // before that panel does at the end of this turn.
        host.reset();
    }
    int width = 20;
    int height = 0;
    for (const QImage& cell : rows[0]) {
        width += cell.width() + 20;
    }
    for (const auto& row : rows) {
        for (const QImage& cell : row) {
            height = std::max(height, cell.height());
        }
    }
    // Two rows of the tallest cell's height, with 20 pixels above, between and below them, make up
    // the 60.
    QImage image(width, 2 * height + 60, QImage::Format_RGB32);
    image.fill(QColor("#808080"));
    QPainter painter(&image);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int x = 20;
        for (const QImage& cell : rows[r]) {
            painter.drawImage(x, 20 + static_cast<int>(r) * (height + 20), cell);
            x += cell.width() + 20;
        }
    }
    // Ends the painting before the image is saved.
    painter.end();
    ASSERT_TRUE(image.save(QDir(QCoreApplication::applicationDirPath()).filePath("ai-panel.png")));
}

} // namespace
} // namespace zav
