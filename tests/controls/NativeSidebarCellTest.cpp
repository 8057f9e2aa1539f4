/*
 * Checks the sidebar from its cells to the outline that shows them, and the source button as well.
 * Layout, colours and texts come from plain functions, so those tests pass sizes and an appearance
 * and compare the results without a window. The widget tests show a window, send real events and
 * run the posted ones before they look, because layout and repainting happen later than the call
 * that causes them. The outline tests share a fixture that puts a small tree into the sidebar's
 * scroll view and routes menu work through a queue of its own.
 */
#include "controls/tables/NativeSidebarCell.h"
#include "controls/buttons/NativeSourceButton.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/tables/NativeOutlineView.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace zav {
namespace {

// Each level adds 14 until level 5 reaches 70, and deeper levels stay there. The icon starts 10
// after the indentation and the title 24 after the icon, so level 3 gives 42 + 10 = 52 for the
// icon and level 9 gives 70 + 10 = 80.
TEST(SidebarCell, indentationGrowsBy14PerLevelUpTo70) {
    const double expected[] = {0, 14, 28, 42, 56, 70, 70, 70};
    for (int level = 0; level < 8; ++level) {
        EXPECT_EQ(sidebarIndentation(level), expected[level]);
        SidebarCellContent content{
            .title = "Folder", .symbol = "folder", .indentation = sidebarIndentation(level)};
        const SidebarCellLayout layout = sidebarCellLayout(content, {220, 28}, 40, 15, 0, 0);
        EXPECT_EQ(layout.icon->left(), expected[level] + 10);
        EXPECT_EQ(layout.title.left(), expected[level] + 10 + 24);
    }
    EXPECT_EQ(sidebarCellLayout({.indentation = sidebarIndentation(3)}, {220, 28}, 40, 15, 0, 0).icon->left(),
              52);
    EXPECT_EQ(sidebarCellLayout({.indentation = sidebarIndentation(9)}, {220, 28}, 40, 15, 0, 0).icon->left(),
              80);
}

// The count is placed first, from the right edge, and the title gets what is left. Here the count
// starts at 160 - 11 - 38 = 111, so the title ends at 103 and has 69 of the 150 it asks for.
TEST(SidebarCell, theCountStaysWholeAndTheTitleGivesWay) {
    const SidebarCellContent pool{.title = "A very long pool name", .symbol = "zav.dot", .count = 12345};
    const SidebarCellLayout layout = sidebarCellLayout(pool, {160, 28}, 150, 15, 38, 14);
    EXPECT_EQ(layout.count, QRectF(160 - 11 - 38, 7, 38, 14));
    EXPECT_EQ(layout.title.right(), layout.count->left() - 8);
    EXPECT_EQ(layout.icon, QRectF(10, 6, 16, 16));

    SidebarCellContent folder = pool;
    // Reserved trailing room moves the right limit from 11 to 35 before the edge. The count ends
    // there if there is one, otherwise the title does.
    folder.reservesTrailing = true;
    EXPECT_EQ(sidebarCellLayout(folder, {160, 28}, 150, 15, 38, 14).count->right(), 160 - 35);
    folder.count.reset();
    EXPECT_EQ(sidebarCellLayout(folder, {160, 28}, 150, 15, 0, 0).title.right(), 160 - 35);
    // A group heading has no icon, so its title begins at 10, and it keeps the 35 free at the
    // right without asking for it.
    const SidebarCellContent heading{.title = "Pools", .group = true};
    const SidebarCellLayout group = sidebarCellLayout(heading, {160, 28}, 150, 15, 0, 0);
    EXPECT_FALSE(group.icon.has_value());
    EXPECT_EQ(group.title.left(), 10);
    EXPECT_EQ(group.title.right(), 160 - 35);
    // No room at all: an empty title, never a negative one.
    EXPECT_EQ(sidebarCellLayout(pool, {30, 28}, 150, 15, 38, 14).title.width(), 0);
}

// The expected texts hold for a locale that groups thousands with commas.
TEST(SidebarCell, countsUseTheLocaleDigitGrouping) {
    EXPECT_EQ(sidebarCountText(0), "0");
    EXPECT_EQ(sidebarCountText(12345), "12,345");
    EXPECT_EQ(sidebarCountText(-7), "-7");
    EXPECT_EQ(sidebarCountText(3'000'000), "3,000,000");
}

// The colour setting picks the source: vivid takes the pool's own colour, soft its muted form and
// off the secondary text colour. A pool without a colour gets the secondary one even when vivid.
// Selection overrides all of this with white for icon, title and count.
TEST(SidebarCell, dotsAndIconsFollowColourIntensityAndTurnWhiteWhenSelected) {
    const Appearance light{};
    const DynamicColour pool(QColor("#E5484D"));
    const QColor secondary = NativePalette::textSecondary().resolve(light);
    EXPECT_EQ(sidebarDotColour(pool, light, NativePalette::Colours::vivid), QColor("#E5484D"));
    EXPECT_EQ(sidebarDotColour(pool, light, NativePalette::Colours::off), secondary);
    const QColor soft = sidebarDotColour(pool, light, NativePalette::Colours::soft);
    EXPECT_EQ(soft, NativePalette::mutedColour(pool).resolve(light));
    EXPECT_NE(soft, QColor("#E5484D"));
    EXPECT_NE(soft, secondary);
    EXPECT_EQ(sidebarDotColour(std::nullopt, light, NativePalette::Colours::vivid), secondary);

    // No colour is set on this row, so its icon takes the accent colour when vivid and the
    // secondary one when off.
    const SidebarCellContent row{.title = "Favourites", .symbol = "star", .count = 3};
    const SidebarCellColours idle = sidebarCellColours(row, false, light, NativePalette::Colours::vivid);
    EXPECT_EQ(idle.icon, NativePalette::accent().resolve(light));
    EXPECT_EQ(idle.count, NativePalette::sidebarIcon().resolve(light));
    EXPECT_EQ(idle.title, withAlpha(NativePalette::textPrimary().resolve(light), 0.8));
    EXPECT_EQ(sidebarCellColours(row, false, light, NativePalette::Colours::off).icon, secondary);
    const SidebarCellColours selected = sidebarCellColours(row, true, light, NativePalette::Colours::vivid);
    EXPECT_EQ(selected.icon, QColor(Qt::white));
    EXPECT_EQ(selected.title, QColor(Qt::white));
    EXPECT_EQ(selected.count, QColor(Qt::white));
    const SidebarCellContent heading{.title = "Library", .group = true};
    EXPECT_EQ(sidebarCellColours(heading, false, light, NativePalette::Colours::vivid).title,
              NativePalette::sidebarIcon().resolve(light));
}

// ---- Source button ----------------------------------------------------------------------------------

TEST(SourceButton, textsNameTheFolderAndCountItsSounds) {
    // The expected texts are the folder line, the detail line and the tooltip, in that order.
    // Without a path the count is ignored, as the 5 in the first case shows. A trailing slash is
    // dropped for the name but kept in the tooltip, the root is its own name, and only a count of
    // exactly 1 takes the singular.
    struct Case {
        std::optional<QString> path;
        qint64 count;
        SourceButtonTexts expected;
    };
    const Case cases[] = {
        {std::nullopt, 5, {"Choose source folder", "No library yet", "Choose a source folder"}},
        {"/home/ana/Sounds", 1, {"Sounds", "1 sound", "/home/ana/Sounds"}},
        {"/home/ana/Sounds/", 0, {"Sounds", "0 sounds", "/home/ana/Sounds/"}},
        {"/media/FX Library", 1234567, {"FX Library", "1,234,567 sounds", "/media/FX Library"}},
        {"/", 2, {"/", "2 sounds", "/"}},
        {"/data", -3, {"data", "-3 sounds", "/data"}},
    };
    for (const Case& c : cases) {
        // The path is printed on failure to tell which case broke.
        EXPECT_EQ(sourceButtonTexts(c.path, c.count), c.expected) << c.path.value_or("none").toStdString();
    }
}

// Text starts at 50 and ends 28 before the right edge: 220 - 28 - 50 = 142. At width 78 nothing
// remains, so no text is drawn, and 79 leaves a single unit, which is enough. Below that the width
// is held at 0.
TEST(SourceButton, narrowButtonsDrawNoText) {
    const SourceButtonLayout wide = sourceButtonLayout({220, 48});
    EXPECT_EQ(wide.tile, QRectF(8, 8, 32, 32));
    EXPECT_EQ(wide.icon, QRectF(16, 16, 16, 16));
    EXPECT_EQ(wide.folder, QRectF(50, 7, 142, 17));
    EXPECT_EQ(wide.detail, QRectF(50, 25, 142, 15));
    EXPECT_EQ(wide.chooser, QPointF(204, 24));
    EXPECT_TRUE(wide.showsText);
    EXPECT_FALSE(sourceButtonLayout({78, 48}).showsText);
    EXPECT_FALSE(sourceButtonLayout({60, 48}).showsText);
    EXPECT_EQ(sourceButtonLayout({60, 48}).folder.width(), 0);
    EXPECT_TRUE(sourceButtonLayout({79, 48}).showsText);
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    // The comparison adds 1 for a paint event and 0 for others. Returning false lets the event go
    // on to the widget; true would swallow it and the button would never paint.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST(SourceButton, setSourceRedrawsOnlyOnChangeAndTellsAssistiveTechnology) {
    QWidget window;
    window.resize(260, 80);
    // Declared after the window, the button is destroyed before it and leaves its parent in time.
    // In the other order the window would try to delete an object on the stack.
    NativeSourceButton button({}, &window);
    button.setGeometry(0, 0, 240, 48);
    EXPECT_EQ(button.sizeHint().height(), 48);
    test::showActive(window);
    EXPECT_EQ(button.folder(), "Choose source folder");
    EXPECT_EQ(button.detail(), "No library yet");
    EXPECT_EQ(button.toolTip(), "Choose a source folder");

    // Installed only after the window is shown, so the first painting is not counted.
    PaintCounter counter;
    button.installEventFilter(&counter);
    button.setSource(QString("/srv/Sounds"), 12);
    test::runPostedEvents();
    // Both drawn lines come out as before, "Sounds" and "12 sounds", so the call causes no repaint
    // and the tooltip keeps the first path. The events are run after each call because Qt merges
    // pending updates, which would hide an extra repaint.
    button.setSource(QString("/other/Sounds"), 12); // same name and count
    test::runPostedEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(button.toolTip(), "/srv/Sounds");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), "Sounds, 12 sounds");
    button.setSource(QString("/srv/Sounds"), 13);
    test::runPostedEvents();
    EXPECT_EQ(counter.paints, 2);
}

TEST(SourceButton, theFocusRingShowsOnlyAfterTheKeyboard) {
    QWidget window;
    window.resize(260, 120);
    auto* before = new NativeButton("Before", std::nullopt, {}, &window);
    before->setGeometry(0, 60, 80, 32);
    NativeSourceButton button({}, &window);
    button.setGeometry(0, 0, 240, 48);
    test::showActive(window);
    test::clickAt(button, {100, 24});
    EXPECT_FALSE(button.showsKeyboardFocus());
    // The button has the focus from the click, and setting it again would send no focus event.
    // Moving it to the other button first makes the Tab focus a real change.
    before->setFocus(Qt::OtherFocusReason);
    button.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(button.showsKeyboardFocus());
    const QImage ringed = button.grab().toImage();
    // The pixel lies at the left edge at half height, where the ring runs.
    EXPECT_EQ(ringed.pixelColor(1, 24),
              NativePalette::focusRing().resolve(NativePalette::currentAppearance()));
}

// ---- Outline ----------------------------------------------------------------------------------------

TEST(OutlineDisclosure, theChevronSitsAtTheTrailingEdgeAndItsTargetIsGrownBy4) {
    // For a row 200 wide and 28 high starting at y 28, the 14-wide chevron ends 8 before the right
    // edge, at 192, and is centred: 28 + (28 - 14) / 2 = 35. The target adds 4 on each side, so 14
    // becomes 22.
    EXPECT_EQ(outlineDisclosureFrame(QRectF(0, 28, 200, 28)), QRectF(178, 35, 14, 14));
    EXPECT_EQ(outlineDisclosureHitFrame(QRectF(0, 28, 200, 28)), QRectF(174, 31, 22, 22));
}

class NativeOutlineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Menu work goes to the fixture's queue instead of the default one. It is set before any
        // widget exists.
        setMenuQueue(&queue);
        auto* library = new QStandardItem("Library");
        library->appendRow(new QStandardItem("Drums"));
        library->appendRow(new QStandardItem("Foley"));
        model.appendRow(library);
        model.appendRow(new QStandardItem("Favourites"));
        outline = new NativeOutlineView;
        outline->setModel(&model);
        sidebar = new NativeSidebarScrollView(&window);
        sidebar->setOutline(*outline);
        sidebar->setGeometry(0, 0, 220, 300);
        window.resize(400, 400);
        test::showActive(window);
    }
    // The open menu is dismissed while its queue is still set. Then the queue is unset, because
    // the pointer would outlive the fixture's member.
    void TearDown() override {
        NativeCommandMenu::dismissCurrent(false);
        setMenuQueue(nullptr);
    }

    // Members are destroyed in reverse order, so the window and its sidebar go before the model
    // and the queue they may still use.
    ManualMainQueue queue;
    QStandardItemModel model;
    QWidget window;
    NativeOutlineView* outline = nullptr;
    NativeSidebarScrollView* sidebar = nullptr;
};

TEST_F(NativeOutlineViewTest, theOutlineTakesTheSidebarsWidthAndNeverScrollsSideways) {
    EXPECT_EQ(outline->width(), sidebar->viewport()->width());
    EXPECT_EQ(outline->header()->sectionSize(0), outline->viewport()->width());
    sidebar->resize(180, 300);
    test::runPostedEvents();
    EXPECT_EQ(outline->width(), 180);
    EXPECT_EQ(outline->header()->sectionSize(0), outline->viewport()->width());
    // There is no horizontal range to scroll in, so both bars must stay at 0 whatever value is
    // set.
    outline->horizontalScrollBar()->setValue(40);
    sidebar->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(outline->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(sidebar->horizontalScrollBar()->value(), 0);
    // Cells span the whole row.
    const QRect cell = outline->visualRect(model.index(1, 0));
    EXPECT_EQ(cell.left(), 0);
    EXPECT_EQ(cell.width(), outline->viewport()->width());
}

// A plain colour painted behind other widgets, whose palette nobody inherits.
class Backdrop final : public QWidget {
public:
    Backdrop(QColor colour, QWidget* parent)
        : QWidget(parent)
        , colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// The edge fade the outline carries, if any.
const NativeEdgeFade* outlineFade(const QTreeView& outline) {
    // Looks at direct children only and returns the first match, or null when there is none.
    for (QObject* child : outline.children()) {
        if (const auto* fade = dynamic_cast<const NativeEdgeFade*>(child)) {
            return fade;
        }
    }
    return nullptr;
}

TEST_F(NativeOutlineViewTest, rowsBeyondTheSidebarScrollWithAHiddenScrollerThatTakesNoRoom) {
    // With Library collapsed, its two children take no room, so the 30 pools and the two rows of
    // the fixture make 32 visible rows.
    for (int i = 0; i < 30; ++i) {
        model.appendRow(new QStandardItem(QStringLiteral("Pool %1").arg(i)));
    }
    test::runPostedEvents();
    auto* scroller = dynamic_cast<NativeHiddenScroller*>(outline->verticalScrollBar());
    ASSERT_NE(scroller, nullptr);
    ASSERT_GT(scroller->maximum(), 0) << "32 rows overflow a 300-high sidebar";
    EXPECT_FALSE(scroller->isVisible());
    // A drawn scroll bar would narrow the rows; the hidden one leaves them the sidebar's full width.
    EXPECT_EQ(outline->viewport()->width(), sidebar->viewport()->width());
    EXPECT_EQ(outline->visualRect(model.index(5, 0)).width(), 220);
    // No background of its own: what lies behind the sidebar shows between the rows' contents.
    Backdrop backdrop(QColor(0x20, 0x30, 0x40), &window);
    // The backdrop covers the window but lies below the sidebar, so its colour reaches the probed
    // pixel only if neither the sidebar nor the outline fills its background.
    backdrop.setGeometry(window.rect());
    backdrop.lower();
    backdrop.show();
    const QRect middleRow = outline->visualRect(model.index(6, 0));
    // x 150 in the row of "Pool 4" is well to the right of its short label, so no text colours the
    // pixel.
    const QPoint probe = outline->viewport()->mapTo(&window, QPoint(150, middleRow.center().y()));
    EXPECT_EQ(window.grab().toImage().pixelColor(probe), QColor(0x20, 0x30, 0x40));

    const NativeEdgeFade* fade = outlineFade(*outline);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->mask().has_value());
    EXPECT_FALSE(fade->mask()->headFades) << "nothing lies above the first row";
    EXPECT_TRUE(fade->mask()->tailFades);

    // The wheel over the rows scrolls them although the scroller takes no clicks.
    const QPointF point = outline->viewport()->rect().center();
    // An angle of -120 is one notch towards the user. It leaves the top but does not reach the
    // end, so both edges fade afterwards.
    QWheelEvent down(point, outline->viewport()->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outline->viewport(), &down);
    test::runPostedEvents();
    EXPECT_GT(scroller->value(), 0);
    // The mask is read again after each scroll, as the fades depend on the current position.
    ASSERT_TRUE(fade->mask().has_value());
    EXPECT_TRUE(fade->mask()->headFades);
    EXPECT_TRUE(fade->mask()->tailFades);

    // The last row in view: only the top fades.
    scroller->setValue(scroller->maximum());
    test::runPostedEvents();
    ASSERT_TRUE(fade->mask().has_value());
    EXPECT_TRUE(fade->mask()->headFades);
    EXPECT_FALSE(fade->mask()->tailFades);
}

TEST_F(NativeOutlineViewTest, aClickOnTheChevronTogglesTheGroupOnce) {
    const QModelIndex library = model.index(0, 0);
    const QRectF chevron = outline->disclosureFrame(library);
    EXPECT_EQ(chevron, outlineDisclosureFrame(outline->rowRect(library)));
    EXPECT_TRUE(outline->disclosureFrame(model.index(1, 0)).isEmpty()); // no children, no chevron
    // 3 up and left of the chevron is outside its frame but inside the target, which is grown by
    // 4. The point 6 to the left is beyond both.
    const QPoint justOutside = chevron.topLeft().toPoint() + QPoint(-3, -3);
    EXPECT_TRUE(outline->isDisclosureHit(library, justOutside));
    EXPECT_FALSE(outline->isDisclosureHit(library, chevron.topLeft().toPoint() + QPoint(-6, 7)));
    EXPECT_FALSE(outline->isDisclosureHit(model.index(1, 0), justOutside));
    EXPECT_FALSE(outline->isExpanded(library));
    // Were the click handled twice, by the tree view and by the outline, the group would open and
    // close again and look unchanged.
    test::clickAt(*outline->viewport(), justOutside);
    EXPECT_TRUE(outline->isExpanded(library));
    test::clickAt(*outline->viewport(), justOutside);
    EXPECT_FALSE(outline->isExpanded(library));
}

TEST_F(NativeOutlineViewTest, aRightClickBelowTheLastRowPreparesTheMenuForNoRow) {
    outline->expand(model.index(0, 0));
    QMenu menu;
    std::vector<std::optional<int>> rows;
    // The context row can be read while the menu is being prepared: a row number, or -1 for a
    // click on no row. It is empty again once the event has been handled, so a menu must read it
    // here.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        rows.push_back(outline->contextRow());
        // The signal comes at each opening, so old actions are cleared or they would pile up.
        menu.clear();
        menu.addAction("New Folder");
    });
    outline->setContextMenu(&menu);
    // With Library open the rows are Library, Drums, Foley and Favourites, so Foley is row 2. The
    // invalid index stands for a click at y 250, below all four.
    for (const QModelIndex& index : {model.index(1, 0, model.index(0, 0)), QModelIndex()}) {
        const QPoint point = index.isValid() ? outline->visualRect(index).center() : QPoint(20, 250);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, outline->viewport()->mapToGlobal(point));
        QApplication::sendEvent(outline->viewport(), &event);
        EXPECT_FALSE(outline->contextRow().has_value());
        // Closes the menu of this round, so the next right click starts without one.
        NativeCommandMenu::dismissCurrent(false);
    }
    EXPECT_EQ(rows, (std::vector<std::optional<int>>{2, -1}));
}

TEST_F(NativeOutlineViewTest, sidebarCellsInSelectedRowsTurnWhite) {
    outline->rows().setStyleFor([](const QModelIndex&) { return NativeSoundRow::Style{.sidebar = true}; });
    auto* cell = new NativeSidebarCell({.title = "Favourites", .symbol = "star", .count = 4});
    // The view takes ownership of the cell, as Qt does for index widgets.
    outline->setIndexWidget(model.index(1, 0), cell);
    test::runPostedEvents();
    // Grabbing paints the cell at once, so the checks need not wait for a paint event.
    cell->grab();
    EXPECT_FALSE(cell->isSelectedLook());
    outline->setCurrentIndex(model.index(1, 0));
    cell->grab();
    EXPECT_TRUE(cell->isSelectedLook());
    EXPECT_EQ(cell->colours().title, QColor(Qt::white));
    // The row must exist before it is asked for its selection, since the lookup can give null.
    ASSERT_NE(outline->rows().existing(model.index(1, 0)), nullptr);
    EXPECT_TRUE(outline->rows().existing(model.index(1, 0))->isSelected());
}

} // namespace
} // namespace zav
