/*
 * Puts studio widgets into real Qt windows, resizes and clicks them, and compares their geometry,
 * visibility and text with values worked out by hand. Where a measurement depends on posted layout
 * or on animation, the test first drains the posted events or steps the animation clock. The
 * toolbar tests share a fixture that builds one set of pills and writes their state as a short
 * string, so that each narrowing step can be read off as one changed string. Reduce motion and the
 * menu queue are shared by the whole process, so a test that changes one of them resets it before
 * it ends.
 */
#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeMenuSupport.h"
#include "design/SystemAccessibility.h"
#include "platform/ManualMainQueue.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioHeaderHost.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSkeleton.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioToolbar.h"
#include "studio/views/NativeStudioWrap.h"

#include "QtTestSupport.h"
#include "StudioViewsTestSupport.h"

#include <QAccessible>
#include <QDialog>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zav {
namespace {

// A view with a size of its own.
class HintedView final : public QWidget {
public:
    explicit HintedView(QSize size)
        : size_(size) {}
    // The hint is the one size these views supply, so the sums in the collapse and wrap tests rest
    // on it.
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

// ---- Placeholder ---------------------------------------------------------------------------------

TEST(StudioSkeletonView, oneEndlessPassNotRestartedByLayoutAndNoneUnderReduceMotion) {
    SystemAccessibility::shared().setReduceMotion(false);
    NativeStudioSkeleton skeleton;
    skeleton.resize(600, 400);
    skeleton.show();
    EXPECT_EQ(skeleton.objectName(), "studioSkeleton");
    // The band is 35% of the view's width: 0.35 × 600 = 210 here and 0.35 × 800 = 280 after the
    // resize below. The frame stays parked while the pass moves the centre.
    EXPECT_EQ(skeleton.shineFrame(), QRectF(-210, 0, 210, 400)) << "parked just left of the view";
    QVariantAnimation* pass = skeleton.passAnimation();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->duration(), 1100);
    EXPECT_EQ(pass->loopCount(), -1);
    // The pass animates the band's centre. It starts at -210 / 2 = -105 and ends at 600 + 105 =
    // 705, so the band is wholly outside the view at both ends and the jump back cannot be seen.
    EXPECT_EQ(pass->startValue().toDouble(), -105);
    EXPECT_EQ(pass->endValue().toDouble(), 705);
    test::advanceAnimations(550);
    // 550 of 1100 ms is half the pass: -105 + 0.5 × 810 = 300.
    EXPECT_NEAR(skeleton.shineCentre(), 300, 2) << "halfway through the pass, the band is at the middle";
    skeleton.resize(800, 400);
    // The same pointer means that no new animation replaced the first. A restart on each layout
    // would make the band jump back during a window resize.
    EXPECT_EQ(skeleton.passAnimation(), pass) << "a later layout keeps the running pass";
    EXPECT_EQ(skeleton.shineFrame(), QRectF(-280, 0, 280, 400));
    test::advanceAnimations(1100);
    EXPECT_EQ(pass->state(), QAbstractAnimation::Running) << "it never ends";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&skeleton);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Opening Studio");

    SystemAccessibility::shared().setReduceMotion(true);
    NativeStudioSkeleton still;
    still.resize(600, 400);
    still.show();
    EXPECT_EQ(still.passAnimation(), nullptr);
    // With no pass the centre rests at the start value, so the band stays out of sight and the
    // placeholder is still.
    EXPECT_EQ(still.shineCentre(), -105);
    SystemAccessibility::shared().setReduceMotion(false);
}

// ---- Quiet tip -----------------------------------------------------------------------------------

TEST(StudioQuietTip, silentWhileADialogIsUpOverItsWindow) {
    ManualMainQueue queue;
    // The menu queue is now a global pointer to a local object. It has to be cleared before the
    // test returns, or it would dangle.
    setMenuQueue(&queue);
    QWidget window;
    window.setGeometry(100, 100, 500, 400);
    auto* view = new QWidget(&window);
    view->setGeometry(20, 20, 80, 30);
    QWidget other;
    other.setGeometry(700, 100, 200, 200);
    auto* otherView = new QWidget(&other);
    test::showActive(window);
    other.show();

    NativeQuietTip tip("Play the sound (Space)", *view);
    NativeQuietTip otherTip("Stop", *otherView);
    EXPECT_EQ(tip.tipText(), "Play the sound (Space)");
    {
        NativeAlert alert;
        alert.messageText = "Remove the layer?";
        alert.addButton("Remove");
        alert.addButton("Cancel");
        // The dialog is bound to this one window and lives in this block, so the checks inside see
        // it up and the check after the block sees it gone.
        NativeInlineDialog dialog(alert, window, nullptr);
        EXPECT_EQ(tip.tipText(), "") << "a dialog over the view's window";
        EXPECT_EQ(otherTip.tipText(), "Stop") << "another window's tip still speaks";
        // Qt sends this event after the pointer has rested on a widget. Sending it by hand checks
        // the path that shows a tooltip, not just the text that tipText() returns.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &help);
        EXPECT_FALSE(QToolTip::isVisible());
        dialog.finish(1);
    }
    EXPECT_EQ(tip.tipText(), "Play the sound (Space)");

    // Unlike the inline dialog, a modal QDialog without a narrower modality blocks the whole
    // application, so even the tip in the unrelated window has to go quiet.
    QDialog modal(&window);
    modal.setModal(true);
    modal.show();
    test::runPostedEvents();
    EXPECT_EQ(otherTip.tipText(), "") << "a modal window silences every tip";
    modal.hide();
    EXPECT_EQ(otherTip.tipText(), "Stop");
    // The tip does not own its view and may outlive it. After the deletion view() gives null
    // instead of a dangling pointer.
    delete view;
    EXPECT_EQ(tip.view(), nullptr);
    setMenuQueue(nullptr);
}

// ---- Header host ---------------------------------------------------------------------------------

TEST(StudioHeaderHostView, sameContentIsANoOpAndTheWidthFollowsAGrandparent) {
    QWidget grandparent;
    grandparent.resize(900, 60);
    auto* parent = new QWidget(&grandparent);
    NativeStudioHeaderHost host;
    EXPECT_EQ(host.fillWidth(), nullptr);
    EXPECT_EQ(host.sizeHint().height(), 32);

    auto* content = new QWidget;
    host.setContent(content);
    content->setObjectName("first");
    int removals = 0;
    // Counts the ParentChange events that Qt sends to a widget when its parent changes. The filter
    // goes in after the first setContent, so the count covers only the repeated call.
    struct Watch : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ParentChange) {
                ++*count;
            }
            // False lets the event go on to the widget; the filter just watches.
            return false;
        }
    } watch;
    watch.count = &removals;
    content->installEventFilter(&watch);
    host.setContent(content);
    EXPECT_EQ(removals, 0) << "the same content is not removed and added again";
    EXPECT_EQ(content->parentWidget(), &host);

    auto second = std::make_unique<QWidget>();
    host.setContent(second.get());
    EXPECT_EQ(content->parentWidget(), nullptr) << "the old content leaves the host";
    // The old content has no parent any more, so nothing else would delete it.
    delete content;
    // The host gives up the second widget first. After that the release leaves deleteLater as the
    // one thing that deletes it.
    host.setContent(nullptr);
    second.release()->deleteLater();

    // The width comes from the parent's parent, not from the parent. It is read afresh for each
    // hint: 900 at first, then 700 after the grandparent's resize, with no call on the host in
    // between.
    auto* hosted = new NativeStudioHeaderHost(parent);
    EXPECT_EQ(hosted->fillWidth(), &grandparent);
    EXPECT_EQ(hosted->sizeHint().width(), 900);
    grandparent.resize(700, 60);
    EXPECT_EQ(hosted->sizeHint().width(), 700);
    hosted->setParent(nullptr);
    EXPECT_EQ(hosted->fillWidth(), nullptr) << "no grandparent, no width";
    // Detaching took the host away from the parent that would have deleted it.
    delete hosted;
}

// ---- Toolbar -------------------------------------------------------------------------------------

class StudioToolbarTest : public ::testing::Test {
protected:
    // Makes a pill whose action does nothing. A pill without a symbol cannot shrink to an icon,
    // and one without a short title has no shorter text to fall back on; the set below mixes these
    // cases.
    NativeStudioPill* pill(const QString& title, std::optional<QString> symbol, std::optional<QString> shortTitle = {}) {
        auto* made = new NativeStudioPill(title, std::move(symbol), NativeStudioPill::Style::bordered, [] {});
        made->setShortTitle(std::move(shortTitle));
        return made;
    }

    void SetUp() override {
        back = pill("Back to sounds", QString("chevron.left"));
        more = pill("More options", QString("ellipsis"));
        plainSqueeze = pill("Help", std::nullopt);
        loop = pill("Loop playback", QString("repeat"), QString("Loop"));
        snap = pill("Snap to grid", QString("grid"), QString("Snap"));
        notes = pill("Note editor", std::nullopt, QString("Notes"));
        exportPill = pill("Export audio", QString("studio.export"), QString("Export"));
        // The pills more and plainSqueeze are passed twice: once among the views to place and once
        // in the list of pills that may be squeezed before the tools are.
        toolbar = std::make_unique<NativeStudioToolbar>(std::vector<QWidget*>{back},
                                                        std::vector<std::vector<QWidget*>>{{loop, snap}, {notes, exportPill}},
                                                        std::vector<QWidget*>{more, plainSqueeze},
                                                        std::vector<NativeStudioPill*>{more, plainSqueeze});
        toolbar->resize(2000, 40);
        toolbar->show();
    }

    // The state of every tool pill and squeezable: 'i' icon, 's' short, '-' full.
    std::string state() const {
        std::string out;
        // This order fixes the meaning of the string: the first two letters are the squeezable
        // pills, the last four the tools. The icon flag is tested first, so a pill with both flags
        // set counts as an icon.
        for (NativeStudioPill* p : {more, plainSqueeze, loop, snap, notes, exportPill}) {
            out += p->iconOnly() ? 'i' : p->useShort() ? 's' : '-';
        }
        return out;
    }

    // The width at which the toolbar exactly fits in its present state.
    int fittingWidth() const { return int(std::ceil(toolbar->naturalWidth() + 32)); }

    NativeStudioPill *back, *more, *plainSqueeze, *loop, *snap, *notes, *exportPill;
    std::unique_ptr<NativeStudioToolbar> toolbar;
};

// Each resize goes one point below the width that just fits the present state, which forces
// exactly one more step. The fitting width has to be measured again after each step, because the
// step itself makes the content narrower.
TEST_F(StudioToolbarTest, narrowingSqueezesInOrderAndWideningResets) {
    EXPECT_EQ(toolbar->tools(), (std::vector<NativeStudioPill*>{loop, snap, notes, exportPill}));
    const int full = fittingWidth();
    toolbar->resize(full, 40);
    EXPECT_EQ(state(), "------") << "wide enough: no step";

    toolbar->resize(full - 1, 40);
    EXPECT_EQ(state(), "i-----") << "the squeezable pill with a symbol first";
    const int afterSqueeze = fittingWidth();
    toolbar->resize(afterSqueeze - 1, 40);
    EXPECT_EQ(state(), "i-ssss") << "then every short title at once";
    const int afterShort = fittingWidth();
    toolbar->resize(afterShort - 1, 40);
    EXPECT_EQ(state(), "i-sssi") << "then the last tool with a symbol";
    // Ten points is less than the 32 that fittingWidth() adds to the content, so no state can fit
    // and each step is taken. Help has neither symbol nor short title and stays full; Notes has no
    // symbol and stays short.
    toolbar->resize(10, 40);
    EXPECT_EQ(state(), "i-iisi") << "narrower than its sides: everything with a symbol, the rest short";
    EXPECT_EQ(toolbar->fittedWidth(), 10);

    // The same width again does not fit again: a flag set by hand stays.
    loop->setIconOnly(false);
    toolbar->resize(10, 40);
    EXPECT_FALSE(loop->iconOnly());
    toolbar->resize(full + 100, 40);
    EXPECT_EQ(state(), "------") << "widening resets every pill first";
}

TEST_F(StudioToolbarTest, iconOrderGroupsTurnTogether) {
    // Replaces the order in which the last tool with a symbol goes first. The three resizes take
    // three steps: more becomes an icon, the tools take their short titles, then the whole first
    // group turns. So loop and snap change together while exportPill stays short.
    toolbar->setIconOrder({{loop, snap}, {exportPill}});
    toolbar->resize(fittingWidth() - 1, 40);
    toolbar->resize(fittingWidth() - 1, 40);
    toolbar->resize(fittingWidth() - 1, 40);
    EXPECT_EQ(state(), "i-iiss");
}

// The collapse hides views from the front of the given list until the rest fits, and returns them
// in that order. Each call starts over: a view hidden by an earlier call is weighed again, and is
// returned again if it still has to go.
TEST(StudioToolbarCollapse, hidesInOrderUntilTheStackFitsAndReturnsWhatItHid) {
    NativeStackView stack(Qt::Horizontal);
    stack.setSpacing(4);
    std::vector<QWidget*> views;
    for (int i = 0; i < 4; ++i) {
        auto* view = new HintedView(QSize(50, 20));
        stack.addArrangedView(*view);
        views.push_back(view);
    }
    stack.setCustomSpacing(10, *views[0]);
    stack.show();
    // 4 × 50 + 10 + 4 + 4 = 218.
    EXPECT_TRUE(collapseToolbarToWidth(stack, {views[3], views[2]}, 218).empty());
    EXPECT_EQ(studioVisibilityPriority(*views[3]), 1000);
    // Hiding the last view also frees the gap before it: 218 - 50 - 4 = 164, which fits in 170, so
    // views[2] is left alone.
    EXPECT_EQ(collapseToolbarToWidth(stack, {views[3], views[2]}, 170), std::vector<QWidget*>{views[3]});
    EXPECT_TRUE(views[3]->isHidden());
    // Without the last two: 50 + 10 + 50 = 110, still wider than 100.
    EXPECT_EQ(collapseToolbarToWidth(stack, {views[3], views[2], views[1]}, 100),
              (std::vector<QWidget*>{views[3], views[2], views[1]}));
    // With views[1] gone as well, a single view of 50 is left and fits in 100. Priority 0 marks a
    // view that the collapse hid, where 1000 marked one that it kept.
    EXPECT_EQ(studioVisibilityPriority(*views[2]), 0);
    EXPECT_EQ(collapseToolbarToWidth(stack, {views[3], views[2], views[1]}, 1000), std::vector<QWidget*>{});
    EXPECT_FALSE(views[3]->isHidden()) << "must-hold again: shown again";
    EXPECT_FALSE(views[1]->isHidden());

    views[0]->hide(); // the owner's choice stays
    // The collapse shows again what it hid itself. This view was hidden by a plain hide(), so
    // ample room does not bring it back.
    collapseToolbarToWidth(stack, {views[0]}, 1000);
    EXPECT_TRUE(views[0]->isHidden());
}

// ---- Split view, layout host, bar ----------------------------------------------------------------

TEST(StudioSplitView, firstDividerCappedAndResizedByHandOnlyOnADividerPress) {
    NativeStudioSplitView split(Qt::Horizontal);
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* third = new QWidget;
    split.addWidget(first);
    split.addWidget(second);
    split.addWidget(third);
    split.resize(600, 200);
    split.show();
    test::runPostedEvents();
    EXPECT_EQ(split.handleWidth(), 1);
    // The second argument counts dividers from 0. An empty maximumFirst and one that returns no
    // value both mean no limit; otherwise the smaller number wins: min(400, 250) = 250 and
    // min(200, 250) = 200.
    EXPECT_EQ(split.constrainMaxCoordinate(400, 0), 400) << "no limit without maximumFirst";
    split.maximumFirst = [] { return std::optional<double>(250); };
    EXPECT_EQ(split.constrainMaxCoordinate(400, 0), 250);
    EXPECT_EQ(split.constrainMaxCoordinate(200, 0), 200);
    EXPECT_EQ(split.constrainMaxCoordinate(400, 1), 400) << "other dividers keep the proposal";
    split.maximumFirst = [] { return std::optional<double>(); };
    EXPECT_EQ(split.constrainMaxCoordinate(400, 0), 400);

    test::sendMouse(*first, QEvent::MouseButtonPress, 10);
    test::sendMouse(*first, QEvent::MouseButtonRelease, 10);
    EXPECT_FALSE(split.resizedByHand()) << "a press on a pane";

    split.maximumFirst = [] { return std::optional<double>(250); };
    // QSplitter keeps handle(0) hidden at the left edge, so the first visible divider is
    // handle(1), the one that constrainMaxCoordinate calls 0.
    QSplitterHandle* divider = split.handle(1);
    test::sendMouse(*divider, QEvent::MouseButtonPress, 0);
    // The press alone sets the flag, before the divider has moved.
    EXPECT_TRUE(split.resizedByHand());
    // Mouse events carry positions in the handle's own coordinates, so x = 450 in the split view
    // is mapped first. It lies well past the limit of 250.
    const QPointF far = divider->mapFromParent(QPointF(450, 100));
    QMouseEvent move(QEvent::MouseMove, far, divider->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &move);
    test::sendMouse(*divider, QEvent::MouseButtonRelease, 0);
    EXPECT_LE(first->width(), 250) << "the drag stops at the limit";
    // The lower bound shows that the drag did move the divider up to its limit; the upper bound
    // alone would also pass if nothing had moved.
    EXPECT_GE(first->width(), 240);
    EXPECT_TRUE(split.resizedByHand()) << "never cleared";
}

TEST(StudioLayoutHostAndBar, theHostReportsLayoutAndTheBarHoldsItsRow) {
    NativeStudioLayoutHost host;
    int passes = 0;
    host.onLayout = [&] { ++passes; };
    host.resize(300, 100);
    host.show();
    test::runPostedEvents();
    // Qt may lay the host out more than once while it is shown, so the count has a lower bound
    // only.
    EXPECT_GE(passes, 1);

    auto* a = new QWidget;
    a->setFixedSize(60, 20);
    auto* b = new QWidget;
    b->setFixedSize(40, 30);
    std::unique_ptr<QWidget> bar = makeStudioBar({a, b}, QString("studioCanvasBar"));
    EXPECT_EQ(bar->objectName(), "studioCanvasBar");
    bar->resize(400, 40);
    bar->show();
    test::runPostedEvents();
    EXPECT_EQ(bar->height(), 40);
    const QPoint aAt = a->mapTo(bar.get(), QPoint());
    const QPoint bAt = b->mapTo(bar.get(), QPoint());
    // The row starts 12 points in, and each view is centred in the height of 40: (40 - 20) / 2 =
    // 10. The second view follows at 12 + 60 + 4 = 76, with (40 - 30) / 2 = 5 above it.
    EXPECT_EQ(aAt, QPoint(12, 10));
    EXPECT_EQ(bAt, QPoint(76, 5)) << "4 points after the first, centred";
    EXPECT_EQ(makeStudioBar({})->objectName(), "");
}

// ---- Wrapping row --------------------------------------------------------------------------------

TEST(StudioWrapView, wrapsCollapsesBesideTheToggleAndReportsItsHeight) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget*> chips;
    for (const int width : {60, 80, 50, 70}) {
        auto* chip = new HintedView(QSize(width, 26));
        chips.push_back(chip);
    }
    auto* wrap = new NativeStudioWrap(chips, 8, nullptr);
    column->addWidget(wrap);
    // The stretch takes up the spare height of the page, so the wrap gets the height it asks for
    // and not the full 300.
    column->addStretch();
    auto* toggle = new HintedView(QSize(40, 20));
    toggle->setParent(wrap);
    wrap->setToggle(toggle);
    page.resize(200, 300);
    page.show();
    test::runPostedEvents();
    // In 200 points the first row holds 60 + 8 + 80 = 148; adding 8 + 50 would make 206, so the
    // third chip wraps. Two rows of 26 with a gap of 8 give 60.
    EXPECT_EQ(wrap->height(), 60) << "two rows";
    // The second row ends at 50 + 8 + 70 = 128, so the toggle starts at 136. It is centred in its
    // row: 34 + (26 - 20) / 2 = 37.
    EXPECT_EQ(toggle->geometry(), QRect(136, 37, 40, 20)) << "after the last item";

    wrap->setCollapsed(true);
    test::runPostedEvents();
    EXPECT_EQ(wrap->height(), 26);
    EXPECT_TRUE(chips[2]->isHidden());
    EXPECT_TRUE(chips[3]->isHidden());
    // Collapsed, the toggle shares the first row: it starts at 148 + 8 = 156 and ends at 196, just
    // inside the 200 available.
    EXPECT_EQ(toggle->geometry(), QRect(156, 3, 40, 20));

    page.resize(400, 300); // one row: nothing hidden, no toggle
    test::runPostedEvents();
    EXPECT_FALSE(chips[3]->isHidden());
    EXPECT_TRUE(toggle->isHidden());
    EXPECT_EQ(wrap->height(), 26);
    // The wrap is still set to collapsed, but all the chips now fit in one row, so there is
    // nothing to fold away. The last one starts at 60 + 8 + 80 + 8 + 50 + 8 = 214 and ends at 284.
    EXPECT_EQ(chips[3]->geometry(), QRect(214, 0, 70, 26));
}

} // namespace
} // namespace zav
