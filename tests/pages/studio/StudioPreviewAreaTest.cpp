/*
 * Drives the Studio editor in a shown window and checks how the canvas, the reference video, the
 * side columns and the AI dock share its space. A test sets the window size, opens the one-layer
 * sound, attaches the video if it needs one, and then reads splitter sizes and widget visibility.
 * Some layout work waits on the manual queue or in posted events, which is why many steps are
 * followed by settle before anything is read. The person's choices live in the model's state under
 * native:studio keys, which some tests write before the page is made and others read back
 * afterwards.
 */
#include "StudioPreviewFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "studio/session/viewmodels/StudioCanvasRoutines.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class StudioPreviewArea : public StudioPreviewFixture {};

// Separators become "-" so that a comparison covers the grouping as well as the order, and so that
// list positions match action indexes.
QStringList menuTitles(const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : menuItemTitle(*action));
    }
    return titles;
}

TEST_F(StudioPreviewArea, thePreviewStacksBarSplitAndTransportWithThePaneHidden) {
    shown(1440, 900);
    openSound();
    EXPECT_EQ(find(QStringLiteral("studioPreviewHolder")), preview().previewHolder.data());
    QWidget* stack = find(QStringLiteral("studioPreview"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(editor().canvasBarHost->height(), 40);
    EXPECT_EQ(find(QStringLiteral("studioTransport"))->height(), 48);
    EXPECT_EQ(split().objectName(), QStringLiteral("studioPreviewSplit"));
    EXPECT_EQ(split().handleWidth(), 12);
    EXPECT_EQ(split().width(), stack->width() - 48);
    EXPECT_TRUE(pane().isHidden());
    EXPECT_EQ(pane().minimumSize(), QSize(140, 90));
    // 440 is the height asked for while no video is on show. The split may get less when the page
    // has less to give, so its real height has only an upper bound.
    EXPECT_EQ(split().preferredHeight(), 440);
    EXPECT_LE(split().height(), 440);
    EXPECT_TRUE(editor().barPill(StudioBarPill::videoPlace)->isHidden()) << "no video, no placement pill";
    // With no signature on record, the first fit after a video arrives cannot be mistaken for one
    // already done at this size.
    EXPECT_FALSE(preview().previewFittedFor);
}

TEST_F(StudioPreviewArea, aVideoTakesItsPlaceBesideOrAroundTheCanvasByTheStoredChoice) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(1440, 900);
    openSound();
    attachVideo();
    ASSERT_FALSE(pane().isHidden());
    EXPECT_FALSE(editor().barPill(StudioBarPill::videoPlace)->isHidden());
    // The player's decoder hands the frame at the cue over from its own thread.
    EXPECT_TRUE(queue.runUntil([&] { return !preview().videoPreview->picture().isNull(); }))
        << "the frame at the cue is shown";
    EXPECT_NEAR(preview().videoAspect, 16.0 / 9.0, 1e-9);

    // Right by default: canvas first, side by side, the video as wide as the rule gives.
    EXPECT_EQ(split().orientation(), Qt::Horizontal);
    EXPECT_EQ(split().widget(0), page->canvas());
    const double width = split().width();
    // The rule works in doubles and splitter sizes are whole pixels, so the expected width is
    // truncated: 533.8 would be compared as 533.
    const int video = static_cast<int>(studioSideVideoWidth(width, 16.0 / 9.0));
    EXPECT_EQ(split().sizes().at(1), video);
    ASSERT_TRUE(preview().previewFittedFor);
    EXPECT_EQ(preview().previewFittedFor->at(3), 1.0);
    // The picture keeps 16:9 at the top against the canvas.
    const QRect picture = preview().videoPreview->geometry();
    EXPECT_EQ(picture.top(), 0);
    EXPECT_EQ(picture.left(), 0);
    // Whole pixels keep the ratio from being exact: 300 wide by 169 high gives 1.775 against
    // 1.778, well inside 0.02.
    EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9.0, 0.02);

    struct Case {
        StudioVideoPlace place;
        Qt::Orientation orientation;
        bool videoFirst;
    };
    // The video starts on the right, so right comes last here: each pass then makes a real change,
    // and the last one has to turn a vertical split back to horizontal.
    for (const Case& c : {Case{StudioVideoPlace::left, Qt::Horizontal, true},
                          Case{StudioVideoPlace::above, Qt::Vertical, true},
                          Case{StudioVideoPlace::below, Qt::Vertical, false},
                          Case{StudioVideoPlace::right, Qt::Horizontal, false}}) {
        page->chooseVideoPlacement(c.place);
        settle();
        // The stored value has to exist before it is dereferenced: stateValue gives a pointer,
        // null for a key that was not written.
        EXPECT_EQ(*model->stateValue("native:studio-video-place"), studioVideoPlaceValue(c.place));
        EXPECT_EQ(split().orientation(), c.orientation) << studioVideoPlaceValue(c.place);
        // Index 0 is the left or the top pane, so one check serves both orientations: the video is
        // first for left and above, second for below and right.
        EXPECT_EQ(split().widget(0) == &pane(), c.videoFirst) << studioVideoPlaceValue(c.place);
        if (c.orientation == Qt::Vertical) {
            // An odd height cannot be halved evenly: 401 splits into 200 and 201, hence the
            // tolerance of 1.
            EXPECT_NEAR(split().sizes().at(0), split().sizes().at(1), 1) << "stacked panes share the height";
        }
    }
}

TEST_F(StudioPreviewArea, aNarrowPreviewStacksTheVideoWhileTheMenusKeepTheChoice) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(900, 820);
    openSound();
    attachVideo();
    // The stored place and the place in use are separate values. At this width only the second
    // changes, so a wider window can go back to the right without a new choice.
    EXPECT_EQ(page->videoPlacement(), StudioVideoPlace::right);
    EXPECT_EQ(page->effectiveVideoPlacement(), StudioVideoPlace::above);
    EXPECT_EQ(split().orientation(), Qt::Vertical);
    EXPECT_EQ(split().widget(0), &pane());
    // Computed from the split's width as laid out, since the height a stacked 16:9 picture needs
    // depends on how wide it is.
    const int preferred = static_cast<int>(studioPreferredPreviewHeight(false, false, split().width(), 16.0 / 9.0));
    EXPECT_EQ(split().preferredHeight(), preferred);

    // The canvas menu: Add, the display item, and the video's layout with the stored place checked.
    QMenu menu;
    page->fillCanvasMenu(menu);
    EXPECT_EQ(menuTitles(menu), (QStringList{QStringLiteral("Add"), QStringLiteral("-"),
                                             QStringLiteral("Show Waveform and Frequencies"), QStringLiteral("-"),
                                             QStringLiteral("Video Layout"), QStringLiteral("Hide Video")}));
    // Action 4 is Video Layout, counting both separators: Add 0, separator 1, the display item 2,
    // separator 3.
    const QList<QAction*> layout = menu.actions().at(4)->menu()->actions();
    ASSERT_EQ(layout.size(), 4);
    // The check mark follows the stored right, although the video is laid out above at this
    // moment.
    EXPECT_TRUE(layout.at(0)->isChecked());
    EXPECT_FALSE(layout.at(2)->isChecked());
}

TEST_F(StudioPreviewArea, aFitIsSkippedForTheSameSizeAndAHiddenPaneEmptiesIt) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(1440, 900);
    openSound();
    attachVideo();
    ASSERT_TRUE(preview().previewFittedFor);
    const QList<int> fitted = split().sizes();
    // Moves the divider by 40 while keeping the sum, so the splitter has nothing to rescale and a
    // later change of sizes can only come from a refit.
    split().setSizes({fitted.at(0) - 40, fitted.at(1) + 40});
    page->fitPreviewSplit(false);
    EXPECT_EQ(split().sizes().at(0), fitted.at(0) - 40) << "the same signature refits nothing";
    // True refits even though the signature is unchanged, which puts the divider back where the
    // first fit left it.
    page->fitPreviewSplit(true);
    EXPECT_EQ(split().sizes(), fitted);

    page->toggleVideoPreview();
    settle();
    EXPECT_TRUE(pane().isHidden());
    // Hiding the pane must drop the signature. Otherwise showing the video again at the same size
    // would look already fitted and be skipped.
    EXPECT_FALSE(preview().previewFittedFor);
    EXPECT_EQ(split().preferredHeight(), 440);
    EXPECT_TRUE(page->session().videoLane().previewHidden);
    // Choosing a place shows the video again.
    page->chooseVideoPlacement(StudioVideoPlace::below);
    settle();
    EXPECT_FALSE(pane().isHidden());
    EXPECT_FALSE(page->session().videoLane().previewHidden);
}

TEST_F(StudioPreviewArea, thePlacementPillOpensItsMenuAndAChoiceIsStored) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(1440, 900);
    openSound();
    attachVideo();
    NativeStudioPill* pill = editor().barPill(StudioBarPill::videoPlace);
    ASSERT_NE(pill, nullptr);
    pill->performPress();
    test::runPostedEvents();
    NativeCommandMenu* menu = NativeCommandMenu::current();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // activate takes a row number, so the row is looked up by title; -1 remains if the title is
    // not in the menu.
    int below = -1;
    for (std::size_t row = 0; row < menu->level(0).entries.size(); ++row) {
        const QString title = menuItemTitle(*menu->level(0).entries[row]);
        titles << title;
        below = title == QStringLiteral("Below the Sound") ? static_cast<int>(row) : below;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Beside the Sound, Right"), QStringLiteral("Beside the Sound, Left"),
                                   QStringLiteral("Above the Sound"), QStringLiteral("Below the Sound"),
                                   QStringLiteral("Hide Video")}));
    menu->activate(below, 0);
    settle();
    EXPECT_EQ(*model->stateValue("native:studio-video-place"), "below");
    EXPECT_EQ(split().widget(1), &pane());
}

TEST_F(StudioPreviewArea, theWorkspaceGivesThePreviewWhatItNeedsOneTurnLater) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    shown(1200, 1000);
    openSound();
    // Chosen before there is a video, so attaching it goes straight to the stacked layout and its
    // larger height need.
    page->chooseVideoPlacement(StudioVideoPlace::below);
    attachVideo();
    NativeStudioSplitView* workspace = editor().workspaceSplit;
    const double need = page->neededPreviewAreaHeight();
    const double total = workspace->height();
    const double timeline = studioTimelineAreaHeight(page->session().mix().layers.size(), false, total);
    // The preview gets what it needs, but leaves the timeline its height plus one pixel, and does
    // not go below 300. With a total of 900 and a timeline of 400, a need of 600 gives 499 and a
    // need of 200 gives 300.
    const double target = std::round(std::max(std::min(need, total - timeline - 1), 300.0));
    EXPECT_NEAR(workspace->sizes().at(0), target, 1);
    EXPECT_EQ(preview().timelineFitted, -1);
}

TEST_F(StudioPreviewArea, theColumnsTakeTheStoredWidthsOnceAndShowOneSideWhenNarrow) {
    // Written before the page exists, because the columns take their stored widths when the editor
    // is first laid out.
    model->setStateValue("native:studio-layout", nlohmann::json{{"sources", 300}, {"inspector", 10000}});
    shown(1400, 820);
    openSound();
    NativeStudioSplitView* columns = editor().columnsSplit;
    EXPECT_EQ(columns->sizes().at(0), 300);
    // The two widths are judged separately: 10000 cannot fit in a 1400 window, so the inspector
    // falls back to 296 while the sources keep their stored 300.
    EXPECT_EQ(columns->sizes().at(2), 296) << "a width that leaves the preview under 320 falls back";
    EXPECT_TRUE(columns->resizedByHand()) << "stored widths were the person's";
    EXPECT_TRUE(editor().pill(StudioToolbarPill::sources)->isOn());

    // Too narrow for both columns: the inspector stays, the sources go, and the pill shows what is
    // visible, not what was chosen.
    window->resize(900, 820);
    settle();
    EXPECT_TRUE(editor().blocksStrip->isHidden());
    EXPECT_FALSE(editor().inspectorColumn->isHidden());
    EXPECT_FALSE(editor().pill(StudioToolbarPill::sources)->isOn());
    // The sources pill brings the sources over the inspector instead of closing them.
    editor().pill(StudioToolbarPill::sources)->performPress();
    settle();
    EXPECT_FALSE(editor().blocksStrip->isHidden());
    EXPECT_TRUE(editor().inspectorColumn->isHidden());
    EXPECT_TRUE(editor().pill(StudioToolbarPill::sources)->isOn());
    // Null means the key was not written at all. Swapping the columns in a narrow window is
    // temporary and must not overwrite the person's choice.
    EXPECT_EQ(model->stateValue("native:studio-sources-open"), nullptr) << "the choice itself did not change";

    // With room again both columns return with no further press, which works because the choice
    // was left alone.
    window->resize(1400, 820);
    settle();
    EXPECT_FALSE(editor().blocksStrip->isHidden());
    EXPECT_FALSE(editor().inspectorColumn->isHidden());
}

TEST_F(StudioPreviewArea, aDividerDraggedByHandIsSavedHalfASecondLater) {
    shown(1400, 820);
    openSound();
    NativeStudioSplitView* columns = editor().columnsSplit;
    EXPECT_EQ(columns->sizes().at(0), 256);
    EXPECT_FALSE(model->stateValue("native:studio-layout"));
    // Handle 1 lies between the first two widgets; Qt keeps handle 0 hidden, so it could not be
    // dragged.
    QSplitterHandle* handle = columns->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPoint middle(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle + QPoint(30, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(30, 0));
    test::runPostedEvents();
    // The delay is half a second: 0.3 is still too early, and the second step brings the total to
    // 0.6, past it.
    queue.advance(0.3);
    EXPECT_FALSE(model->stateValue("native:studio-layout"));
    queue.advance(0.3);
    const nlohmann::json* stored = model->stateValue("native:studio-layout");
    ASSERT_NE(stored, nullptr);
    // Compared with the widths on screen and not with 256 + 30, so the check holds whatever the
    // splitter made of the drag. Both columns are stored even though one divider moved, while the
    // untouched timeline is left out.
    EXPECT_EQ(stored->at("sources"), editor().blocksStrip->width());
    EXPECT_EQ(stored->at("inspector"), editor().inspectorColumn->width());
    EXPECT_FALSE(stored->contains("timeline"));
}

TEST_F(StudioPreviewArea, theAIDockOpensOnceAt340PointsFromTheRightEdge) {
    shown(1400, 820);
    openSound();
    NativeStudioSplitView* ai = editor().aiSplit;
    QWidget* dock = page->aiDockHost();
    ASSERT_TRUE(dock->isHidden());
    page->showAIDock(true);
    test::runPostedEvents();
    EXPECT_FALSE(dock->isHidden());
    // The sizes leave out the divider itself: 340 for the dock and 1 for the divider, so a width
    // of 1400 leaves 1059 for the editor.
    EXPECT_EQ(ai->sizes().at(0), ai->width() - 341);
    ai->setSizes({ai->width() - 500, 499});
    page->showAIDock(true);
    EXPECT_EQ(ai->sizes().at(0), ai->width() - 500) << "already shown: the divider stays";
    page->showAIDock(false);
    EXPECT_TRUE(dock->isHidden());
    // Hiding ends the hand-made size: the next opening starts at 340 again, not at the 499 set
    // above.
    page->showAIDock(true);
    test::runPostedEvents();
    EXPECT_EQ(ai->sizes().at(0), ai->width() - 341);
    // The AI panel's view fills the dock.
    auto* panel = new QWidget;
    // The panel is created without a parent. Docking makes it a child of the dock, which from then
    // on deletes it.
    page->dockAIPanel(*panel);
    test::runPostedEvents();
    EXPECT_EQ(panel->parentWidget(), dock);
    EXPECT_EQ(panel->geometry(), dock->rect());
}

TEST_F(StudioPreviewArea, theAIPillSaysWhetherTheAIIsOnAndOpensTheSheet) {
    // Made ahead of shown, which keeps a page that already exists, so that the sheet is connected
    // before the toolbar is built.
    make();
    int sheets = 0;
    std::function<void()> changed;
    page->setConnectAI([&](QWidget*, std::function<void()> onChange) {
        ++sheets;
        // The callback is kept so that the test can later play the sheet's part and report a
        // change.
        changed = std::move(onChange);
    });
    page->refreshAIButton(); // before the page is built: nothing to change
    shown(1400, 820);
    NativeStudioPill* pill = editor().pill(StudioToolbarPill::connectAI);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->title(), QStringLiteral("Connect AI"));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Let the AI app you already use make sounds in Studio"));
    ASSERT_TRUE(pill->isEnabled());
    pill->performPress();
    EXPECT_EQ(sheets, 1);
    // State first, then the report: the pill takes its new title and tip from the state when it is
    // refreshed.
    model->setStateValue("native:studio-ai-enabled", true);
    ASSERT_TRUE(changed);
    changed();
    EXPECT_EQ(pill->title(), QStringLiteral("Your AI"));
    EXPECT_EQ(pill->toolTip(),
              QStringLiteral("Your AI can work in Studio. Click to change how it works or turn it off."));
}

TEST_F(StudioPreviewArea, withoutTheSheetThePillSaysWhatIsMissing) {
    shown(1400, 820);
    NativeStudioPill* pill = editor().pill(StudioToolbarPill::connectAI);
    // No setConnectAI call was made here, so there is no sheet to open and the pill has to explain
    // itself instead.
    EXPECT_FALSE(pill->isEnabled());
    EXPECT_TRUE(pill->toolTip().contains(QStringLiteral("not part of this build")));
}

TEST_F(StudioPreviewArea, theSplitReportsEachNewSizeOnce) {
    // A split on its own, not shown. Qt holds back resize events for hidden widgets, so the test
    // sends them itself and controls how many arrive.
    NativeStudioPreviewSplit split(queue);
    int resizes = 0;
    split.onResize = [&] { ++resizes; };
    split.resize(400, 300);
    QResizeEvent first(QSize(400, 300), QSize());
    QCoreApplication::sendEvent(&split, &first);
    // The same size twice must count as one: only a size that differs from the last is reported.
    QCoreApplication::sendEvent(&split, &first);
    EXPECT_EQ(resizes, 0) << "after the pass that changed it";
    queue.runPending();
    EXPECT_EQ(resizes, 1);
    split.resize(500, 300);
    QResizeEvent second(QSize(500, 300), QSize(400, 300));
    QCoreApplication::sendEvent(&split, &second);
    queue.runPending();
    EXPECT_EQ(resizes, 2);
}

} // namespace
} // namespace zav::testing
