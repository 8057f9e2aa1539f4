/*
 * Checks what is laid over the workspace: first-run setup, which hides the other views and later
 * brings them back, and the welcome tour with its card and spotlight. The host tests compare the
 * visible children of the central widget before, during and after setup, and read the state that
 * setup and the tour leave in the model. The last two tests need no workspace: one checks the
 * card's geometry as plain numbers, the other runs a tour over a bare window.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "shell/NativeWelcomeTour.h"

#include <QMainWindow>

namespace zav {
namespace {

using testing::ShellLifeFixture;

class SetupHostTest : public ShellLifeFixture {};

// Lists direct children only, in the order Qt keeps them. The comparisons below are between whole
// vectors, so that order matters too.
std::vector<QWidget*> visibleChildren(QWidget& host) {
    std::vector<QWidget*> views;
    for (QObject* child : host.children()) {
        // isHidden tells whether the view itself was hidden, whatever its parents do. isVisible
        // would also be false when only a parent is hidden.
        if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow() && !view->isHidden()) {
            views.push_back(view);
        }
    }
    return views;
}

TEST_F(SetupHostTest, setupCoversTheWorkspaceAndFinishingRestoresExactlyWhatShowed) {
    WorkspaceLife& life = openLife(nlohmann::json::object());
    test::showActive(controller->window());
    QWidget& host = *controller->window().centralWidget();
    // A view that was hidden before stays hidden, and the window material stays.
    auto* hiddenBefore = new QWidget(&host);
    hiddenBefore->hide();
    auto* material = new QWidget(&host);
    // This object name is what spares a view from being hidden by setup.
    material->setObjectName(QStringLiteral("windowMaterial"));
    material->show();
    // Taken after both views were added and before setup shows, as the list to return to at the
    // end.
    const std::vector<QWidget*> before = visibleChildren(host);

    life.setup.showFirstRunSetup();
    ASSERT_NE(setupView, nullptr);
    // The window's own material and the one added here stay; everything else that showed is hidden.
    std::vector<QWidget*> kept;
    for (QWidget* view : before) {
        if (view->objectName() == QStringLiteral("windowMaterial")) {
            kept.push_back(view);
        }
    }
    ASSERT_GE(kept.size(), 2u);
    std::vector<QWidget*> expected = kept;
    // The setup view joins the host's children last, so it is expected at the end.
    expected.push_back(&setupView->widget);
    EXPECT_EQ(visibleChildren(host), expected);
    EXPECT_EQ(life.setup.setupHiddenViews().size(), before.size() - kept.size());
    // A second call changes nothing.
    testing::FakeSetupView* first = setupView;
    life.setup.showFirstRunSetup();
    EXPECT_EQ(setupView, first);
    // The shortcut goes through setup while it shows.
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(quick->shortcutOverride);
    // Setup is asked first but may decline. False leaves the shortcut to its usual work, true
    // means that setup took it.
    EXPECT_FALSE(quick->shortcutOverride());
    setupView->takesShortcut = true;
    EXPECT_TRUE(quick->shortcutOverride());
    // Stepping into the background closes setup's practice panel.
    life.background.hideApplication = [] {};
    life.background.continueInBackground();
    EXPECT_EQ(setupView->practiceCloses, 1);

    model->setStateValue("native:setup-version", 2);
    setupView->finish(false);
    EXPECT_EQ(life.setup.setupView(), nullptr);
    // Same views in the same order, so nothing was left hidden, added or restacked.
    EXPECT_EQ(visibleChildren(host), before);
    EXPECT_TRUE(hiddenBefore->isHidden());
    EXPECT_FALSE(quick->shortcutOverride);
    // Finishing setup also records the tour's version, although no tour was shown here.
    EXPECT_EQ(model->state().value("native:welcome-tour-version", 0), 2);
}

TEST_F(SetupHostTest, endingTheTourWithoutOneReturnsNoneAndWritesNothing) {
    WorkspaceLife& life = openLife();
    // Comparing the revision catches a write under any key, not just the one checked below.
    const auto revision = model->stateWriteRevision();
    EXPECT_EQ(life.setup.endWelcomeTour(true, true, true), nullptr);
    EXPECT_EQ(model->stateWriteRevision(), revision);
    EXPECT_FALSE(model->state().contains("native:welcome-tour-result"));
}

TEST_F(SetupHostTest, aShownTourIsRemovedRecordedAndTheScreenRestored) {
    WorkspaceLife& life = openLife();
    auto tour = std::make_unique<NativeWelcomeTour>(
        std::vector<NativeWelcomeTour::Step>{{"Search", "Type a word.", "explorer", "search"}},
        [](const NativeWelcomeTour::Step&) -> QWidget* { return nullptr; }, [](bool) {}, nullptr);
    // Kept to recognise the tour later, as its ownership moves to setup and comes back from
    // endWelcomeTour.
    NativeWelcomeTour* shown = tour.get();
    life.setup.showWelcomeTour(std::move(tour), QStringLiteral("organize"));
    EXPECT_FALSE(controller->canShowPromptNow());
    // While a tour shows, setup does not.
    life.setup.showFirstRunSetup();
    EXPECT_EQ(setupView, nullptr);
    auto removed = life.setup.endWelcomeTour(false, true, true);
    EXPECT_EQ(removed.get(), shown);
    EXPECT_FALSE(removed->isActive());
    // This is the screen named when the tour was shown.
    EXPECT_EQ(controller->screen(), "organize");
    EXPECT_EQ(model->state().value("native:welcome-tour-result", ""), "skipped");
    EXPECT_EQ(model->state().value("native:welcome-tour-version", 0), 2);
}

TEST(WelcomeTourLayoutTest, theCardGoesBesideTheSpotlightOrIntoTheCorner) {
    const QRectF bounds(0, 0, 1000, 700);
    // No spotlight: centred in the area, 400 wide, text 360.
    auto layout = welcomeTourLayout(bounds, 30, 40, std::nullopt, 60);
    // The height is 30 + 40 + 144 = 214, so centring in 700 puts the top at 350 - 107 = 243.
    EXPECT_EQ(layout.card, QRectF(300, 350 - (30 + 40 + 144) / 2.0, 400, 214));
    EXPECT_FALSE(layout.highlight);
    EXPECT_EQ(layout.heading, QRectF(20, 52, 360, 30));
    EXPECT_EQ(layout.detail, QRectF(20, 94, 360, 40));
    EXPECT_EQ(layout.next, QRectF(400 - 20 - 130, 214 - 56, 130, 36));
    // Next starts at 400 - 20 - 130 = 250, which puts Back at 166 and Not Now at 158. Both are
    // placed from Next, so they move left when it grows.
    EXPECT_EQ(layout.back, QRectF(layout.next.left() - 84, 158, 76, 36));
    EXPECT_EQ(layout.notNow, QRectF(layout.next.left() - 92, 158, 84, 36));
    EXPECT_EQ(layout.skip, QRectF(16, 158, 90, 36));

    struct Case {
        QRectF spot;
        QPointF origin;
    };
    // The ring reaches 6 beyond the spotlight and the card keeps 18 from the ring. For the second
    // case, below would start at 664 and end at 878, past the inset edge of 680, so the card goes
    // above at 600 - 24 - 214 = 362. The tall column has room neither below nor above, so the card
    // goes right, at 164.
    for (const Case& c : {
             // Room below.
             Case{{100, 100, 200, 40}, {94, 100 + 40 + 6 + 18}},
             // Near the bottom: above.
             Case{{100, 600, 200, 40}, {94, 600 - 6 - 18 - 214}},
             // A tall column on the left: right of it.
             Case{{40, 40, 100, 620}, {140 + 6 + 18, 34}},
         }) {
        layout = welcomeTourLayout(bounds, 30, 40, c.spot, 60);
        EXPECT_EQ(layout.card.topLeft(), c.origin) << c.spot.x() << "," << c.spot.y();
        ASSERT_TRUE(layout.highlight);
    }
    // No room on any side: the bottom-right corner of the inset area.
    layout = welcomeTourLayout(bounds, 30, 40, QRectF(0, 0, 1000, 700), 60);
    // The area is inset by 20 on each side, so the card's corner lands at 980 - 400 = 580 and 680
    // - 214 = 466.
    EXPECT_EQ(layout.card.topLeft(), QPointF(980 - 400, 680 - 214));
    // A wide Next button grows past 130.
    EXPECT_EQ(welcomeTourLayout(bounds, 30, 40, std::nullopt, 140).next.width(), 156);
}

TEST(WelcomeTourOverlayTest, aHiddenSpotlightGivesACentredCardAndNoRing) {
    QMainWindow window;
    window.resize(800, 600);
    auto* central = new QWidget();
    window.setCentralWidget(central);
    auto* target = new QWidget(central);
    target->setGeometry(100, 100, 80, 30);
    // The target counts as showing only once its window does, and the first layout has to find it
    // visible.
    window.show();
    NativeWelcomeTour tour(
        {{"Title", "Body", "explorer", "target"}},
        [target](const NativeWelcomeTour::Step&) { return target; }, [](bool) {}, central);
    tour.setGeometry(central->rect());
    tour.show();
    tour.relayout();
    EXPECT_TRUE(tour.highlightRect());
    target->hide();
    // Hiding the target is followed by an explicit relayout, which looks at its visibility again.
    tour.relayout();
    EXPECT_FALSE(tour.highlightRect());
    // One pixel of tolerance, because integer rectangles round their centre.
    EXPECT_NEAR(tour.card().geometry().center().x(), central->rect().center().x(), 1);
    // Another window's view is not spotlighted either.
    QWidget other;
    other.show();
    // This widget is visible, but it is a window of its own, so it has no place inside the tour's
    // window to draw a ring around.
    tour.setSpotlight(&other);
    EXPECT_FALSE(tour.highlightRect());
}

} // namespace
} // namespace zav
