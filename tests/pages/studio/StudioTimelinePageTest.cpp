/*
 * Opens a mix of known layers and markers in the studio's editor and checks that the session, the
 * lanes, the ruler, the overlay and the canvas agree about it. Input goes in as synthesized mouse
 * and wheel events on the widgets, or as direct calls on the page and its session; results are
 * read back from the session's document and from the widgets. Much of the update is deferred, so
 * the tests turn the `queue` and the posted events before they look. Expected positions rest on
 * one fixed geometry: a track 1,000 points long that starts at x 220.
 */
#include "StudioPageFixture.h"
#include "StudioTimelineFixture.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSkeleton.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/StudioScrollFade.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include <QGraphicsEffect>
#include <QLineEdit>
#include <QScrollBar>
#include <QPointer>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace zav::testing {
namespace {

// The page, its session, the queue and the window belong to the base fixture, and the helpers here
// reach them through `page` at each call. A test may therefore replace `page` with one built on
// other services, as the marker sheet's test does, provided it does so before calling
// openOnTimeline.
class StudioTimelinePage : public StudioPageFixture {
protected:
    // The editor shown at 1,236 points wide (a 1,000-point track) with `mix` open.
    NativeStudioController& openOnTimeline(const StudioMix& mix) {
        // The width is part of the tests' arithmetic: 220 points left of the track plus its 1,000
        // points end at 1,220. Change it and the x positions used for 3 s or for the middle of the
        // track no longer fit.
        shown(1236, 900);
        queue.advance(0.2);
        drain();
        page->session().openMix(mix, false);
        page->showEditorPage(nullptr);
        drain();
        // The even split gives the timeline's half a known height. It comes after the drain that
        // follows showEditorPage, and the posted events run last so that layout has settled before
        // a test reads any geometry.
        if (NativeStudioSplitView* workspace = page->editor().workspaceSplit) {
            workspace->setSizes({400, 400});
        }
        test::runPostedEvents();
        return *page;
    }

    const StudioTimelineWidgets& t() const { return page->timeline(); }

    // at() throws for an index without a lane, so a wrong count ends the test instead of reading
    // past the vector. Tests ask for the lane again after a change rather than holding on to the
    // reference, because removing a layer destroys its lane.
    NativeStudioLane& lane(std::size_t index) const {
        NativeStudioLane* view = t().laneViews.at(index);
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // A wheel event over `view` at `x` in its own coordinates.
    static void wheel(QWidget& view, double x, QPoint pixels, Qt::KeyboardModifiers modifiers) {
        const QPointF at(x, view.height() / 2.0);
        // Both deltas are filled in, the angle as twice the pixels, and there is no scroll phase,
        // as from a plain wheel. sendEvent delivers before it returns and doesn't take ownership,
        // which is why the event can live on the stack.
        QWheelEvent event(at, view.mapToGlobal(at), pixels, pixels * 2, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(&view, &event);
    }
};

TEST_F(StudioTimelinePage, theTimelineIsBuiltOverTheNoteEditorWithItsHeaderLanesAndOverlay) {
    openOnTimeline(sixLayerMix());
    auto* area = qobject_cast<NativeStudioSplitView*>(t().area.data());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->objectName(), QStringLiteral("studioTimelineArea"));
    EXPECT_EQ(area->orientation(), Qt::Vertical);
    ASSERT_EQ(area->count(), 2);
    EXPECT_EQ(area->widget(0), t().timeline.data());
    EXPECT_EQ(area->widget(1), t().noteEditorPanel.data());
    EXPECT_GE(t().timeline->minimumHeight(), 104);
    EXPECT_GE(t().noteEditorPanel->minimumHeight(), 140);
    // The note editor is already the split view's second pane, only hidden, so the count of two
    // above holds before anyone opens it.
    EXPECT_TRUE(t().noteEditorPanel->isHidden());

    // The header: 32 high, its stack 12 in and 184 wide over the ruler, which fills it.
    EXPECT_EQ(t().header->height(), 32);
    EXPECT_EQ(t().ruler->geometry(), t().header->rect());
    EXPECT_EQ(t().layerCount->text(), QStringLiteral("6"));
    EXPECT_EQ(t().layerCount->toolTip(), QStringLiteral("Layers in this sound"));
    QWidget* stack = t().addLayerPill->parentWidget();
    EXPECT_EQ(stack->geometry().x(), 12);
    EXPECT_EQ(stack->geometry().width(), 184);
    EXPECT_TRUE(t().addLayerPill->isEnabled());
    EXPECT_EQ(t().addLayerPill->objectName(), QStringLiteral("studioAddLayer"));
    ASSERT_EQ(t().quietTips.size(), 1u);
    EXPECT_EQ(t().quietTips.front()->text(), QStringLiteral("Click or drag to choose where playback starts"));
    EXPECT_EQ(t().quietTips.front()->view(), t().ruler.data());

    // The overlay lies over the video strip and the lanes, never over the header; the lanes' background
    // reaches at least to the bottom of the scroll view's visible area.
    EXPECT_EQ(t().pinnedVideo->height(), 0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a 32-point header with
    // its top at 0 has its bottom at 31, and the overlay starts at 32. The video strip has no
    // height here, so the overlay begins right under the header.
    EXPECT_EQ(t().overlay->geometry().top(), t().header->geometry().bottom() + 1);
    EXPECT_EQ(t().overlay->geometry().bottom(), t().lanesScroll->geometry().bottom());
    EXPECT_GE(t().background->height(), t().lanesScroll->viewport()->height());
    EXPECT_EQ(t().ruler->total(), 6) << "the composition's length";
}

TEST_F(StudioTimelinePage, eachLayerGetsALaneWithItsFieldsPillsAndCallbacks) {
    StudioMix mix = sixLayerMix();
    openOnTimeline(mix);
    StudioPageSession& session = page->session();
    // Solo and details are set through the session on layers 1 and 3, so the loop below can tell
    // them apart by index. The ids come from the test's own copy of the mix, which works because
    // opening a mix keeps its layers' ids.
    session.toggleSolo(mix.layers[1].id);
    session.toggleLayerDetails(mix.layers[3].id);
    test::runPostedEvents();
    ASSERT_EQ(t().laneViews.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        NativeStudioLane& view = lane(i);
        EXPECT_EQ(view.objectName(), QStringLiteral("studioLane-%1").arg(i));
        EXPECT_EQ(view.accessibleName(), QStringLiteral("Layer ") + QString::fromStdString(mix.layers[i].sound.name));
        EXPECT_TRUE(view.toolTip().startsWith(QStringLiteral("Drag to move")));
        EXPECT_EQ(view.width(), t().lanes->width()) << "as wide as the lanes";
        EXPECT_EQ(view.steps(), 32);
        EXPECT_EQ(view.accessoryWidth(), 52);
        EXPECT_EQ(view.markers(), mix.markers);
        // With layer 1 soloed, every other lane is dimmed, whether or not it is muted itself.
        EXPECT_EQ(view.dimmed(), i != 1);
        EXPECT_EQ(view.detailsOpen(), i == 3);
        EXPECT_EQ(view.frameDuration().has_value(), page->editor().units.isFrames());
    }
    auto* solo = lane(1).findChild<NativeStudioPill*>(QStringLiteral("studioLaneSolo-1"));
    ASSERT_NE(solo, nullptr);
    EXPECT_TRUE(solo->isOn());
    EXPECT_EQ(solo->toolTip(), QStringLiteral("Hear every layer again (S)"));
    auto* soloMute = lane(1).findChild<NativeStudioPill*>(QStringLiteral("studioLaneMute-1"));
    ASSERT_NE(soloMute, nullptr);
    // right() is the last column inside the pill, so adding 1 gives its outer edge. The gap on the
    // next line needs the opposite correction: a mute pill starting at 176 and a solo pill whose
    // right() is 171 lie 176 - 171 - 1 = 4 points apart.
    EXPECT_EQ(soloMute->geometry().right() + 1, 200) << "the pills end 200 points into the lane";
    EXPECT_EQ(soloMute->geometry().left() - solo->geometry().right() - 1, 4);
    EXPECT_EQ(solo->geometry().top(), (lane(1).height() - solo->height()) / 2);
    auto* mute = lane(2).findChild<NativeStudioPill*>(QStringLiteral("studioLaneMute-2"));
    ASSERT_NE(mute, nullptr);
    EXPECT_TRUE(mute->isOn());
    EXPECT_EQ(mute->symbol(), std::optional<QString>(QStringLiteral("speaker.slash")));
    EXPECT_EQ(mute->toolTip(), QStringLiteral("Unmute this layer"));
    EXPECT_GE(mute->width(), 24);
    EXPECT_GE(mute->height(), 24);

    // The pills act, and the lanes are rebuilt from the sound.
    const int refreshes = t().refreshes;
    // The count is taken before the click, so the later comparison shows that this click caused a
    // refresh. The lane's own item is checked as well as the session, since a lane could otherwise
    // go on showing the old mute state.
    auto* firstMute = lane(0).findChild<NativeStudioPill*>(QStringLiteral("studioLaneMute-0"));
    QTest::mouseClick(firstMute, Qt::LeftButton);
    test::runPostedEvents();
    EXPECT_TRUE(session.mix().layers[0].muted);
    EXPECT_GT(t().refreshes, refreshes);
    EXPECT_TRUE(lane(0).item().muted);
    QTest::mouseClick(lane(4).findChild<NativeStudioPill*>(QStringLiteral("studioLaneSolo-4")), Qt::LeftButton);
    test::runPostedEvents();
    // The document holds a single soloed id, so soloing layer 4 replaces the solo set on layer 1
    // earlier in the test instead of joining it.
    EXPECT_EQ(session.document().soloed, std::optional<std::string>(mix.layers[4].id));

    // A click on another lane's item selects it; the lanes mark it.
    NativeStudioLane& fifth = lane(5);
    const StudioRect item = fifth.itemRect();
    QTest::mouseClick(&fifth, Qt::LeftButton, {}, QPoint(int(item.x + item.width / 2), int(item.y + item.height / 2)));
    test::runPostedEvents();
    EXPECT_EQ(session.document().selected, 5u);
    EXPECT_TRUE(lane(5).selected());
    EXPECT_FALSE(lane(0).selected());
}

TEST_F(StudioTimelinePage, aClickOnALayersNameSelectsTheLayer) {
    StudioMix mix = sixLayerMix();
    openOnTimeline(mix);
    StudioPageSession& session = page->session();
    // The page's placeholder has faded away, as it has by the time a person reaches the timeline.
    for (int step = 0; step < 10 && window->findChild<NativeStudioSkeleton*>() != nullptr; ++step) {
        // Two clocks are moved in each round: the queue's, for work that is due later, and the
        // animations', for the fade itself. Moving only one could leave the placeholder in place.
        // Ten rounds are the limit, after which the assertion below stops the test.
        queue.advance(0.5);
        drain();
        test::advanceAnimations(200);
    }
    ASSERT_EQ(window->findChild<NativeStudioSkeleton*>(), nullptr);
    ASSERT_EQ(session.document().selected, 0u);
    // Layer 0 is selected at the start and the two indices differ, so each click has to change the
    // selection to pass. Going from 4 back to 2 also covers a move upwards, onto the muted layer.
    for (std::size_t index : {std::size_t{4}, std::size_t{2}}) {
        SCOPED_TRACE(index);
        // The press goes to whatever the window has under the name, as the window system would deliver it.
        NativeStudioLane& named = lane(index);
        const QPoint inWindow = named.mapTo(window.get(), QPoint(60, named.height() / 2));
        // childAt finds the deepest visible widget at that point, so anything lying over the name
        // would receive the click here just as it would on screen. Sending the event straight to
        // the lane would pass even if the name were covered. The point is then mapped into that
        // widget's own coordinates.
        QWidget* under = window->childAt(inWindow);
        ASSERT_NE(under, nullptr);
        const QPoint local = under->mapFrom(window.get(), inWindow);
        QTest::mouseMove(under, local);
        QTest::mouseClick(under, Qt::LeftButton, {}, local);
        test::runPostedEvents();
        EXPECT_EQ(session.document().selected, index) << under->metaObject()->className();
        EXPECT_TRUE(lane(index).selected());
    }
}

// The canvas shows the trimmed span at once; the inspector's Length is the sound's, which a trim keeps.
TEST_F(StudioTimelinePage, aTrimByDraggingALayersEdgeReachesTheCanvasAtOnceAndLeavesTheInspectorsLengthTheSounds) {
    StudioMix mix = sixLayerMix();
    openOnTimeline(mix);
    StudioPageSession& session = page->session();
    NativeStudioCanvas& canvas = *page->canvas();
    ASSERT_FALSE(canvas.samples().empty()) << "the selected layer's render is on the canvas";
    const double length = session.mix().layers[0].sound.length;
    NativeStudioSlider* lengthSlider = page->editor().slider(StudioInspectorSlider::length);
    ASSERT_NE(lengthSlider, nullptr);
    const QString soundLength = lengthSlider->valueText();

    NativeStudioLane& first = lane(0);
    const StudioRect item = first.itemRect();
    // The press lands 2 points inside the item's left edge, close enough to take the edge rather
    // than the whole item. The drag then covers a quarter of the item's width; on this track 0.1 s
    // is about 17 points, the least the trim has to exceed below.
    const QPoint from(int(item.x + 2), int(item.y + item.height / 2));
    const QPoint to = from + QPoint(int(item.width / 4), 0);
    QTest::mouseMove(&first, from);
    QTest::mousePress(&first, Qt::LeftButton, {}, from);
    // The way is split into four moves, the last one at the release point, so the lane sees a drag
    // in progress and not just a press and a distant release. For a 40-point drag the moves end at
    // 10, 20, 30 and 40.
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(&first, from + (to - from) * step / 4);
    }
    QTest::mouseRelease(&first, Qt::LeftButton, {}, to);
    drain();
    test::runPostedEvents();

    const StudioLayer& trimmed = session.mix().layers[0];
    ASSERT_GT(trimmed.clipIn, 0.1) << "the left edge moved in";
    EXPECT_DOUBLE_EQ(trimmed.sound.length, length) << "a trim keeps the sound and plays less of it";
    EXPECT_EQ(session.document().selected, 0u);
    EXPECT_EQ(lengthSlider->valueText(), soundLength) << "the inspector's Length is the sound's, not the clip's";
    EXPECT_DOUBLE_EQ(canvas.clipIn(), trimmed.clipIn) << "the canvas shows the trimmed span";
    EXPECT_DOUBLE_EQ(canvas.clipOut(), trimmed.clipOut);
    // A buffer of zeros would also count as not empty, so the check after this one asks for at
    // least one sample louder than 0.001.
    EXPECT_FALSE(canvas.samples().empty()) << "the waveform stays on the canvas: a trim needs no new render";
    EXPECT_TRUE(std::any_of(canvas.samples().begin(), canvas.samples().end(),
                            [](float sample) { return std::fabs(sample) > 0.001f; }));
}

// Lanes are kept across refreshes and the stack always lists them in the sound's order, each lane's open
// detail rows right after it: after a removal, an opened detail and the layers put in the reverse order.
TEST_F(StudioTimelinePage, lanesAreKeptAndStackedInTheSoundsOrderWhateverChanges) {
    StudioMix mix = sixLayerMix();
    openOnTimeline(mix);
    StudioPageSession& session = page->session();
    // Lanes are remembered by layer id and not by position, since positions change below. QPointer
    // turns null when its widget is destroyed, which lets the test ask about a removed lane
    // without touching freed memory.
    std::map<std::string, QPointer<NativeStudioLane>> first;
    for (const QPointer<NativeStudioLane>& each : t().laneViews) {
        first.emplace(each->item().id, each);
    }
    // The stack's views are the sound's lanes in its order, each followed by as many detail rows as it has.
    const auto expectStackedInOrder = [&](const char* step) {
        // An ASSERT in here returns from the lambda only, and the trace names the step that
        // failed. The layers are read from the session at each call because removing, reordering
        // and reopening all change them.
        SCOPED_TRACE(step);
        const std::vector<StudioLayer>& layers = session.mix().layers;
        ASSERT_EQ(t().laneViews.size(), layers.size());
        const QList<QWidget*> stacked = t().lanes->arrangedViews();
        // `at` walks the stacked views while `i` walks the layers. With layers A, B and C and two
        // detail rows open on B, the stack must read A, B, row, row, C and `at` must end at 5; a
        // leftover view makes it fall short of the stack's size. `bottom` starts at -1 so that a
        // first lane at the very top passes.
        qsizetype at = 0;
        int bottom = -1;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            NativeStudioLane* view = t().laneViews[i];
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->item().id, layers[i].id);
            ASSERT_LT(at, stacked.size());
            EXPECT_EQ(stacked[at], view) << "lane " << i;
            EXPECT_GT(view->geometry().top(), bottom) << "lane " << i << " lies below the one before";
            bottom = view->geometry().bottom();
            ++at;
            if (const auto rows = t().detailRows.find(layers[i].id); rows != t().detailRows.end()) {
                for (const QPointer<QWidget>& row : rows->second) {
                    ASSERT_LT(at, stacked.size());
                    EXPECT_EQ(stacked[at], row.data());
                    ++at;
                }
            }
            if (const auto kept = first.find(layers[i].id); kept != first.end()) {
                EXPECT_EQ(kept->second.data(), view) << "lane " << i << " is the one first made for its layer";
            }
        }
        EXPECT_EQ(at, stacked.size()) << "nothing else is stacked";
    };
    expectStackedInOrder("opened");

    const std::string removed = mix.layers[2].id;
    session.removeLayer(removed);
    test::runPostedEvents();
    EXPECT_TRUE(first.at(removed).isNull()) << "the removed layer's lane is gone";
    expectStackedInOrder("a layer removed");

    session.toggleLayerDetails(mix.layers[1].id);
    test::runPostedEvents();
    ASSERT_FALSE(t().detailRows.at(mix.layers[1].id).empty());
    expectStackedInOrder("details open");

    // The copy is taken from the session and not from `mix`, which still contains the removed
    // layer. Opening it gives the same ids in another order, so the lanes must be moved and not
    // made anew.
    StudioMix reversed = session.mix();
    std::reverse(reversed.layers.begin(), reversed.layers.end());
    session.openMix(reversed, false);
    drain();
    test::runPostedEvents();
    expectStackedInOrder("reversed");
}

// The lanes and their pills draw the edge fade of the lanes' scroll view themselves; while detail rows
// (other controls) show, the scroll view's own fade covers everything; the fade is always one of the two.
TEST_F(StudioTimelinePage, theLanesDrawTheirEdgeFadeUnlessDetailRowsShow) {
    const StudioMix mix = timelineMix(40);
    openOnTimeline(mix);
    ASSERT_GT(t().lanesScroll->verticalScrollBar()->maximum(), 0) << "the lanes overflow";
    t().lanesScroll->verticalScrollBar()->setValue(100);
    test::runPostedEvents();
    ASSERT_NE(t().lanesFade, nullptr);
    const auto lanesDraw = [&] {
        EXPECT_TRUE(t().lanesFade->active());
        EXPECT_TRUE(t().lanesFade->mask().has_value());
        EXPECT_FALSE(t().lanesScroll->edgeFadeMask().has_value());
        // Having no effect and having a disabled one are equally good: what counts is that the
        // viewport isn't rendered through an effect while the lanes draw the fade.
        EXPECT_FALSE(t().lanesScroll->viewport()->graphicsEffect() != nullptr &&
                     t().lanesScroll->viewport()->graphicsEffect()->isEnabled())
            << "no off-screen pass of the whole viewport";
    };
    lanesDraw();
    // The mask is kept to compare at the end: opening and closing the details must bring back the
    // same fade and not merely some fade.
    const std::optional<EdgeFadeMask> drawnByLanes = t().lanesFade->mask();

    StudioPageSession& session = page->session();
    session.toggleLayerDetails(mix.layers[2].id);
    test::runPostedEvents();
    ASSERT_FALSE(t().detailRows.empty());
    EXPECT_FALSE(t().lanesFade->active());
    EXPECT_FALSE(t().lanesFade->mask().has_value());
    ASSERT_TRUE(t().lanesScroll->edgeFadeMask().has_value());
    EXPECT_EQ(t().lanesScroll->edgeFade(), 32);

    session.toggleLayerDetails(mix.layers[2].id);
    test::runPostedEvents();
    ASSERT_TRUE(t().detailRows.empty());
    lanesDraw();
    EXPECT_EQ(t().lanesFade->mask(), drawnByLanes);
}

TEST_F(StudioTimelinePage, aClickBelowTheLanesShowsTheWholeSoundOnceAndTheMenuOffersTheTimelinesItems) {
    openOnTimeline(sixLayerMix());
    StudioPageSession& session = page->session();
    NativeStudioLanesBackground& background = *t().background;
    const QPoint below(600, background.height() - 10);
    ASSERT_EQ(background.childAt(below), nullptr) << "empty timeline under the last lane";
    QTest::mouseClick(&background, Qt::LeftButton, {}, below);
    EXPECT_TRUE(session.document().nothingSelected);
    for (const QPointer<NativeStudioLane>& each : t().laneViews) {
        EXPECT_FALSE(each->selected());
    }
    // The history is measured after the first click, so the comparison shows that clicking empty
    // space again, with nothing selected, adds no undo step.
    const std::size_t steps = session.history().history.size();
    QTest::mouseClick(&background, Qt::LeftButton, {}, below);
    EXPECT_TRUE(session.document().nothingSelected);
    EXPECT_EQ(session.history().history.size(), steps);

    // 1,000-point track from 220 on a 6 s timeline: x 720 is 3 s.
    EXPECT_DOUBLE_EQ(page->timelineTime(720).value(), 3);
    // Times left of the track aren't clamped: (120 - 220) / 1,000 of 6 s is -0.6 s.
    EXPECT_DOUBLE_EQ(page->timelineTime(120).value(), -0.6);

    std::unique_ptr<QMenu> menu = page->timelineMenuAt(2.5);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GT(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Add"));
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Move Playhead to 2:12f"));
    QStringList titles;
    for (QAction* action : actions) {
        titles << action->text();
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Remove Marker"))) << "2.5 s is a marker";
    // The loop runs over the list copied from the menu earlier, so triggering an action can't
    // disturb it. No events are turned before the checks below, so both the session and the ruler
    // must have dropped the marker by the time trigger() returns.
    for (QAction* action : actions) {
        if (action->text() == QStringLiteral("Remove Marker")) {
            action->trigger();
        }
    }
    EXPECT_EQ(session.mix().markers, (std::vector<double>{1, 4}));
    EXPECT_EQ(t().ruler->markers(), (std::vector<double>{1, 4}));
}

TEST_F(StudioTimelinePage, theWheelZoomsAboutThePointerAndEveryTimelineViewTakesTheSpan) {
    openOnTimeline(sixLayerMix());
    StudioPageSession& session = page->session();
    // A plain vertical scroll on the whole timeline is the lanes' own.
    wheel(*t().background, 600, QPoint(0, -30), Qt::NoModifier);
    EXPECT_EQ(session.document().timelineSpan, (StudioTimelineSpan{0, 1}));

    // Ctrl-scroll on the ruler at 3 s keeps 3 s under the pointer.
    wheel(*t().ruler, 720, QPoint(0, 50), Qt::ControlModifier);
    const StudioTimelineSpan span = session.document().timelineSpan;
    // A span is given in fractions of the whole timeline. Fifty pixels of scroll at 1.01 each
    // leave 1 / 1.01^50, about 0.608 of it, visible. The pointer is at the middle of the track, so
    // the span runs from about 0.196 to 0.804, and its midpoint stays at 0.5, which is 3 s.
    EXPECT_NEAR(span.upper - span.lower, 1 / std::pow(1.01, 50), 1e-9);
    EXPECT_NEAR(span.lower + (span.upper - span.lower) * 0.5, 0.5, 1e-9);
    EXPECT_EQ(t().ruler->span(), span);
    EXPECT_EQ(t().overlay->span(), span);
    for (const QPointer<NativeStudioLane>& each : t().laneViews) {
        EXPECT_EQ(each->span(), span);
    }

    // Zoomed in, a sideways swipe pans; a new refresh keeps the span.
    wheel(*t().background, 600, QPoint(-100, 0), Qt::NoModifier);
    EXPECT_GT(session.document().timelineSpan.lower, span.lower);
    page->refreshLanes();
    EXPECT_EQ(lane(0).span(), session.document().timelineSpan);

    // Zoom to Fit from the menu, and a new sound shows its whole timeline again.
    page->setTimelineSpan(0.2, 0.3);
    page->session().openMix(sixLayerMix(), false);
    test::runPostedEvents();
    EXPECT_EQ(session.document().timelineSpan, (StudioTimelineSpan{0, 1}));
    EXPECT_EQ(lane(0).span(), (StudioTimelineSpan{0, 1}));
}

TEST_F(StudioTimelinePage, theMarkerSheetSavesTrimmedTextsOnlyOnSave) {
    auto services = pageServices();
    int answer = 1000;
    std::vector<std::pair<QString, QString>> shown;
    // This stands in for showing the sheet: it fills in the fields and answers at once, so
    // editMarker has finished when it returns. `answer` is captured by reference, which lets the
    // test switch from 1000, the Save button, to 1001, Cancel, without building another page.
    services.present = [&](const NativeAlert& alert) {
        shown.emplace_back(alert.messageText, alert.informativeText);
        EXPECT_EQ(alert.buttons.size(), 2u);
        EXPECT_EQ(alert.buttons[0].title, QStringLiteral("Save"));
        EXPECT_EQ(alert.buttons[1].title, QStringLiteral("Cancel"));
        auto* name = alert.accessory->findChild<QLineEdit*>(QStringLiteral("studioMarkerName"));
        auto* note = alert.accessory->findChild<QLineEdit*>(QStringLiteral("studioMarkerNote"));
        EXPECT_EQ(alert.initialFocus.data(), name);
        EXPECT_EQ(name->width(), 280);
        EXPECT_EQ(name->placeholderText(), QStringLiteral("Name"));
        EXPECT_EQ(note->placeholderText(), QStringLiteral("Note (optional)"));
        // Two spaces and 70 letters test the order of the steps. Trimming first and then cutting
        // to 60 gives the 60 letters expected below; cutting first would leave only 58 after the
        // trim.
        name->setText(QStringLiteral("  ") + QString(70, QLatin1Char('n')));
        note->setText(QStringLiteral("a note\n"));
        return answer;
    };
    page = std::make_unique<NativeStudioController>(*model, std::move(services));
    openOnTimeline(sixLayerMix());
    StudioPageSession& session = page->session();

    page->editMarker(4.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("Marker at 4:00f"));
    EXPECT_EQ(shown[0].second, QStringLiteral("Name it, and add a note for yourself or your AI."));
    const auto saved = session.mix().markerNote(4.0);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name, std::string(60, 'n'));
    EXPECT_EQ(saved->note, "a note");
    EXPECT_EQ(page->markerName(4.0), std::optional<QString>(QString(60, QLatin1Char('n'))));

    answer = 1001;
    page->editMarker(1.0);
    // The sheet was filled with the long name this time too, so finding "Door" shows that the
    // typed texts were dropped.
    EXPECT_EQ(session.mix().markerNote(1.0)->name, "Door") << "Cancel changes nothing";

    // The marker menu: its header and the delete item.
    std::unique_ptr<QMenu> menu = page->makeMarkerMenu(1.0);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    EXPECT_EQ(actions.front()->text(), QStringLiteral("Door \u00b7 1:00f"));
    actions.back()->trigger();
    EXPECT_EQ(session.mix().markers, (std::vector<double>{2.5, 4}));
    EXPECT_TRUE(page->markerTip(2.5).startsWith(QStringLiteral("Impact \u00b7 2:12f")));
}

TEST_F(StudioTimelinePage, sourcesAndUnitsAreRememberedAndShownOnTheTimeline) {
    openOnTimeline(sixLayerMix());
    NativeStudioPill* sources = page->editor().pill(StudioToolbarPill::sources);
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->toolTip(), QStringLiteral("Hide the sources"));
    page->toggleSources();
    EXPECT_TRUE(page->editor().blocksStrip->isHidden());
    EXPECT_FALSE(sources->isOn());
    EXPECT_EQ(sources->toolTip(), QStringLiteral("Show the sources: blocks, your recordings and files"));
    // The choice is written to the model's state as soon as it is made, and the pill's tip
    // describes what the next click will do. Units are stored the same way further down, as the
    // frame rate, with 0 standing for seconds.
    EXPECT_EQ(*model->stateValue("native:studio-sources-open"), false);

    page->setTimeUnits(StudioTimeUnits::frames(25));
    EXPECT_EQ(*model->stateValue("native:studio-units-rate"), 25.0);
    EXPECT_EQ(t().ruler->units(), StudioTimeUnits::frames(25));
    // One frame at 25 fps lasts 1 / 25 = 0.04 s. In seconds a lane has no frame duration at all,
    // rather than one of zero.
    EXPECT_DOUBLE_EQ(lane(0).frameDuration().value(), 0.04);
    EXPECT_EQ(page->editor().barPill(StudioBarPill::units)->title(), QStringLiteral("25 fps"));
    page->setTimeUnits(StudioTimeUnits::seconds());
    EXPECT_EQ(*model->stateValue("native:studio-units-rate"), 0);
    EXPECT_FALSE(lane(0).frameDuration().has_value());
    EXPECT_EQ(page->editor().barPill(StudioBarPill::units)->title(), QStringLiteral("Seconds"));
}

TEST_F(StudioTimelinePage, withTheNoteEditorOpenTheTimelineHugsItsLanesOncePerLayerCount) {
    StudioMix mix = sixLayerMix();
    mix.layers.resize(2);
    openOnTimeline(mix);
    t().noteEditorPanel->show();
    test::runPostedEvents();
    // The workspace divider settles first: the preview takes what it needs, one turn later.
    queue.runPending();
    test::runPostedEvents();
    const int height = t().area->height();
    ASSERT_GT(height, 300);
    page->refreshLanes();
    queue.runPending();
    test::runPostedEvents();
    // The timeline takes 36 points per lane plus 40, but leaves at least 180 for the rest. Two
    // lanes need 112; as the height is above 300, the limit is above 120 and doesn't apply. Three
    // lanes need 148, which a height of 320 would cut to 140.
    EXPECT_EQ(t().area->sizes().front(), std::min(height - 180, 2 * 36 + 40));
    EXPECT_EQ(t().huggedLayerCount, 2u);

    // A moved divider stays while the count stays; another layer hugs again.
    t().area->setSizes({150, height - 150});
    page->refreshLanes();
    queue.runPending();
    EXPECT_EQ(t().area->sizes().front(), 150);
    page->session().addKindLayer(mix.layers.front().sound.kind);
    queue.runPending();
    test::runPostedEvents();
    EXPECT_EQ(t().area->sizes().front(), std::min(height - 180, 3 * 36 + 40));
}

TEST_F(StudioTimelinePage, manyLayersWithEveryDetailOpenAndFarMarkersStillRefresh) {
    StudioMix mix = timelineMix(256);
    for (StudioLayer& layer : mix.layers) {
        layer.sound.length = 0.02; // short renders keep the test quick
    }
    for (int i = 0; i < 600; ++i) {
        // The last marker is at 0.9 + 599 * 1.1 = 659.8 s. These are appended after the fixture's
        // own markers at 1, 2.5 and 4 s, so the list has to be sorted before it is opened.
        mix.markers.push_back(0.9 + i * 1.1); // 600 markers, the last ones beyond 600 s
    }
    std::sort(mix.markers.begin(), mix.markers.end());
    mix.tempo = 0;
    openOnTimeline(mix);
    // The loop runs over the test's own mix, so the session can change its layers during the
    // toggles without upsetting the iteration.
    for (const StudioLayer& layer : mix.layers) {
        page->session().toggleLayerDetails(layer.id);
    }
    test::runPostedEvents();
    ASSERT_EQ(t().laneViews.size(), 256u);
    EXPECT_EQ(t().layerCount->text(), QStringLiteral("256"));
    EXPECT_TRUE(t().addLayerPill->isEnabled());
    EXPECT_TRUE(t().addLayerPill->toolTip().startsWith(QStringLiteral("This sound has all 256 layers")));
    // The total goes far beyond the composition's 6 s but stops at 600, short of the last marker.
    EXPECT_DOUBLE_EQ(t().ruler->total(), 600);
    EXPECT_TRUE(lane(255).detailsOpen());
    page->setTimelineSpan(0.5, 0.5); // a zero-width span
    // x 720 is the middle of the track, so the answer is half of 600 s whether the empty span is
    // kept as it is or widened evenly about 0.5. What matters is that a width of zero still gives
    // a finite time.
    EXPECT_DOUBLE_EQ(page->timelineTime(720).value(), 300);
}

} // namespace
} // namespace zav::testing
