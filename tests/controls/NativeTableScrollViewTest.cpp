/*
 * Checks the scroll view that wraps a table together with its empty state, its loading overlay and
 * the model that keeps the row count in step. The first tests take the empty-state rules as plain
 * functions of rows, loading state, text and height; the fixture then runs the same rules on real
 * widgets. A test changes `wanted` in the model and calls syncTableRowsAndReloadVisible, which
 * updates the model's rows and, through them, the caption and action. Page headers and row
 * dragging are checked on their own.
 */
#include "controls/tables/NativeTableScrollView.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeStackView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

using State = NativeLoadingView::State;

TEST(EmptyState, captionArtworkAndActionFollowRowsLoadingTextAndHeight) {
    struct Case {
        int rows;
        State loading;
        bool captionEmpty;
        bool allows;
        double height;
        EmptyStateVisibility expected;
    };
    // The expected triples read caption, artwork, action. Artwork needs a height of 220 and the
    // action 130, while the caption has no such limit here: at 219 caption and action remain, at
    // 129 the caption alone. A row count below zero counts as no rows.
    const Case cases[] = {
        {0, State::idle(), false, true, 219, {true, false, true}},
        {0, State::idle(), false, true, 220, {true, true, true}},
        {0, State::idle(), false, true, 129, {true, false, false}},
        {0, State::idle(), false, true, 130, {true, false, true}},
        {0, State::idle(), false, false, 400, {true, true, false}},
        {0, State::idle(), true, true, 400, {true, false, false}}, // no text: neither artwork nor action
        {0, State::loading("Loading"), false, true, 400, {false, false, false}},
        {0, State::loading("Loading", true), false, true, 400, {true, true, true}}, // content on screen
        {0, State::error("Failed"), false, true, 400, {true, true, true}},
        {0, State::ready("Done"), false, true, 400, {true, true, true}},
        {0, State::cancelled(), false, true, 400, {true, true, true}},
        {0, State::empty(), false, true, 400, {true, true, true}},
        {3, State::idle(), false, true, 400, {false, false, false}},
        {-2, State::idle(), false, true, 400, {true, true, true}},
        {2'000'000, State::idle(), false, true, 400, {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emptyStateVisibility({c.rows, c.loading, c.captionEmpty, c.allows, c.height}), c.expected)
            << c.rows << " rows, " << c.height << " high";
    }
}

TEST(EmptyState, theBlockIsCentredWithItsGaps) {
    const QRectF viewport(0, 0, 400, 300);
    const EmptyStateLayout all = emptyStateLayout(viewport, {150, 16}, 100, {true, true, true});
    // The block is 72 of artwork, a gap of 16, the caption's 16, a gap of 12 and 32 of action: 148
    // in all. So top is 76 and the block ends at 224, again 76 from the edge. Each part is centred
    // by its own width, as in (400 - 112) / 2 = 144.
    const double top = (300 - (44 + 16 + 88)) / 2.0;
    EXPECT_EQ(all.art, QRectF(144, top, 112, 72));
    EXPECT_EQ(all.caption, QRectF(125, top + 88, 150, 16));
    EXPECT_EQ(all.action, QRectF(150, top + 88 + 16 + 12, 100, 32));
    const EmptyStateLayout caption =
        emptyStateLayout(QRectF(0, 0, 40, 100), {150, 30}, 0, {true, false, false});
    // Alone, the caption takes the middle: (100 - 30) / 2 = 35. Its width of 150 is cut to 40 - 32
    // = 8.
    EXPECT_EQ(caption.caption, QRectF(16, 35, 8, 30)); // no wider than the viewport less 32
    EXPECT_FALSE(caption.art.has_value());
    EXPECT_FALSE(caption.action.has_value());
}

TEST(EmptyState, theArtworkIsDrawnUprightWithTheLongBarOnTop) {
    const NativePalette::Mode saved = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    QImage image(112, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawEmptySoundArt(painter);
    painter.end();
    const QColor card = image.pixelColor(94, 50);
    EXPECT_NE(image.pixelColor(85, 32), card); // the long bar, upper
    EXPECT_EQ(image.pixelColor(85, 41), card); // the short bar ends before x 81
    EXPECT_NE(image.pixelColor(70, 41), card);
    EXPECT_NE(image.pixelColor(35, 37), card); // the note badge left of the bars
    NativePalette::setMode(saved);
}

// A table model whose data says `wanted` rows.
class SyncModel final : public NativeRowSyncModel {
public:
    // What the data claims to have. The model's own rowCount() stays as it was until a sync or
    // reload takes this over; an empty optional means the data cannot say.
    std::optional<int> wanted = 0;
    int columns = 2;
    std::optional<int> wantedRowCount() const override { return wanted; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QString("Row %1").arg(index.row())) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override {
        return role == Qt::DisplayRole ? QVariant(section == 0 ? "Name" : "Length") : QVariant();
    }
};

class NativeTableScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = new NativeTableView;
        table->setModel(&model);
        // 20 is the row height; the sync test relies on it to work out how many rows are in view.
        styleNativeTable(*table, 20);
        list = new NativeTableScrollView(*table, "No sounds yet", queue, &window);
        window.resize(600, 600);
        list->setGeometry(0, 0, 300, 300);
        test::showActive(window);
    }

    // Runs the posted events after the resize, so that geometry read next comes from the finished
    // layout.
    void place(int height) {
        list->resize(300, height);
        test::runPostedEvents();
    }

    // Members are destroyed from last to first, so the window takes its child widgets down while
    // the model and the queue still exist. Keep both declared above it.
    ManualMainQueue queue;
    SyncModel model;
    QWidget window;
    NativeTableView* table = nullptr;
    NativeTableScrollView* list = nullptr;
};

TEST_F(NativeTableScrollViewTest, anEmptyListShowsArtworkFrom220AndItsActionFrom130) {
    bool acted = false;
    list->setEmptyAction("Choose Folder", [&] { acted = true; });
    place(219);
    EXPECT_TRUE(list->emptyLabel().isVisible());
    // The artwork may not exist yet or may exist hidden; both count as not shown. At 220 it has to
    // exist.
    EXPECT_TRUE(list->emptyArt() == nullptr || list->emptyArt()->isHidden());
    ASSERT_NE(list->emptyAction(), nullptr);
    EXPECT_TRUE(list->emptyAction()->isVisible());
    place(220);
    ASSERT_NE(list->emptyArt(), nullptr);
    EXPECT_TRUE(list->emptyArt()->isVisible());
    // 56 is half the artwork's width of 112; the 88 below is its height of 72 plus the gap of 16.
    EXPECT_EQ(list->emptyArt()->geometry().left(), list->contentRect().center().x() - 56);
    EXPECT_EQ(list->emptyLabel().geometry().top(), list->emptyArt()->geometry().top() + 88);
    // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added before the gap
    // of 12.
    EXPECT_EQ(list->emptyAction()->geometry().top(), list->emptyLabel().geometry().bottom() + 1 + 12);
    test::clickAt(*list->emptyAction(), list->emptyAction()->rect().center());
    EXPECT_TRUE(acted);
    place(129);
    EXPECT_TRUE(list->emptyAction()->isHidden());
    EXPECT_TRUE(list->emptyLabel().isVisible());

    // An empty text hides artwork and action even with no rows.
    place(400);
    list->setEmptyText("");
    EXPECT_TRUE(list->emptyArt()->isHidden());
    EXPECT_TRUE(list->emptyAction()->isHidden());
}

TEST_F(NativeTableScrollViewTest, rowsAndLoadingHideTheCaptionAndTheActionStaysHidden) {
    list->setEmptyAction("Add", [] {});
    list->loadingView().setState(State::loading("Loading sounds"), 0);
    EXPECT_TRUE(list->emptyLabel().isHidden()); // the overlay's change re-evaluated the empty state
    list->loadingView().setState(State::loading("Loading sounds", true), 0);
    EXPECT_TRUE(list->emptyLabel().isVisible());
    list->loadingView().setState(State::idle(), 0);

    model.wanted = 4;
    syncTableRowsAndReloadVisible(*table);
    EXPECT_TRUE(list->emptyLabel().isHidden());
    EXPECT_TRUE(list->emptyAction()->isHidden());
    list->setAllowsEmptyAction(false);
    list->setAllowsEmptyAction(true); // turned on while the caption is hidden: stays hidden
    EXPECT_TRUE(list->emptyAction()->isHidden());
    model.wanted = 0;
    syncTableRowsAndReloadVisible(*table);
    EXPECT_TRUE(list->emptyLabel().isVisible());
    EXPECT_TRUE(list->emptyAction()->isVisible());
}

TEST_F(NativeTableScrollViewTest, syncRemovesOrInsertsAtTheEndAndReloadsOnlyRowsThatStayedInView) {
    // The four spies tell the ways of updating apart: rows removed, rows inserted, cells reloaded,
    // or a full reset. The row signals carry parent, first and last, so entries 1 and 2 are the
    // range; dataChanged starts with its top left and bottom right index.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    place(32 + 5 * 20); // rows 0 to 4 in view
    model.wanted = 10;
    syncTableRowsAndReloadVisible(*table);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 9);
    EXPECT_TRUE(changed.isEmpty()); // every row was new
    table->selectRow(1);

    model.wanted = 7;
    syncTableRowsAndReloadVisible(*table);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 7);
    EXPECT_EQ(removed[0][2].toInt(), 9);
    ASSERT_EQ(changed.size(), 1);
    // Rows 7 to 9 went away and 0 to 4 are in view, so the reload runs from (0, 0) to (4, 1), the
    // second of two columns. Rows 5 and 6 stayed too but are out of view.
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(4, 1));
    EXPECT_TRUE(table->selectionModel()->isRowSelected(1, {})); // selection survives
    EXPECT_TRUE(reset.isEmpty());

    // 3 rows all in view, data says 8: rows 3 to 7 inserted, rows 0 to 2 reloaded.
    model.wanted = 3;
    syncTableRowsAndReloadVisible(*table);
    // Drops the signals of the step down to 3 rows, so entry 0 below belongs to the step up to 8.
    changed.clear();
    inserted.clear();
    model.wanted = 8;
    syncTableRowsAndReloadVisible(*table);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 7);
    // Rows 3 and 4 are in view as well, but they were just inserted and need no reload.
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(2, 1));

    // Reloads outside the rows shown are cut to them.
    changed.clear();
    // The model has 8 rows now. The first call is cut to rows 0 to 7; the second starts at row 9,
    // past the end, and must emit nothing.
    model.reloadRows(-5, 100);
    model.reloadRows(9, 3);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model.index(7, 1));

    // A data source that cannot say its rows empties the table.
    model.wanted.reset();
    syncTableRowsAndReloadVisible(*table);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(reset.isEmpty());
}

TEST_F(NativeTableScrollViewTest, aTableOutsideAWindowOrWithoutColumnsIsReloadedCompletely) {
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    window.hide();
    model.wanted = 6;
    // With the window hidden, the sync falls back to one full reset, which also takes over the new
    // count.
    syncTableRowsAndReloadVisible(*table);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 6);
    test::showActive(window);
    model.columns = 0;
    model.wanted = -4; // nonsense counts are no rows
    syncTableRowsAndReloadVisible(*table);
    EXPECT_EQ(reset.size(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    reloadVisibleTableRows(*table); // nothing to reload: no rows, no columns
}

TEST_F(NativeTableScrollViewTest, theListFrameIsRoundedAndCanBeTransparent) {
    place(200);
    const NativePalette::Mode saved = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    // At a height of 200 no artwork is shown, so (150, 60) is bare table above the caption. The
    // window is grabbed rather than the list, so that what lies behind the list can show through.
    const QImage framed = window.grab(list->geometry()).toImage();
    const QColor background = NativePalette::tableBackground().resolve(NativePalette::currentAppearance());
    EXPECT_EQ(framed.pixelColor(150, 60), background);
    EXPECT_NE(framed.pixelColor(0, 0), background); // outside the rounded corner
    list->setTransparent(true);
    const QImage transparent = window.grab(list->geometry()).toImage();
    EXPECT_NE(transparent.pixelColor(150, 60), background);
    NativePalette::setMode(saved);
}

TEST_F(NativeTableScrollViewTest, theRoundedMaskFollowsTheListsSizeAndComesBackAfterTransparency) {
    // Each step's mask covers the whole table as it is then, less the rounded corners.
    const auto expectMaskFitsTable = [&](const char* step) {
        const QRegion mask = table->mask();
        EXPECT_EQ(mask.boundingRect(), table->rect()) << step;
        EXPECT_FALSE(mask.contains(QPoint(0, 0))) << step;
        EXPECT_TRUE(mask.contains(table->rect().center())) << step;
        // bottomRight() is the last pixel inside the rectangle, so this is a cut corner and not a
        // point outside the table.
        EXPECT_FALSE(mask.contains(table->rect().bottomRight())) << step;
    };
    place(200);
    expectMaskFitsTable("first layout");
    list->layoutContent(); // a layout at the same size keeps it
    expectMaskFitsTable("same size");
    place(260);
    expectMaskFitsTable("taller");
    list->setTransparent(true);
    // An empty region means that no mask is set, so nothing is cut off. The size does not change
    // before the list turns opaque again, so the mask has to come back without a resize.
    EXPECT_TRUE(table->mask().isEmpty());
    list->setTransparent(false);
    expectMaskFitsTable("opaque again");
}

// Builds a wheel event at the middle of the widget, with an empty pixel delta so that the angle
// delta counts. An angle of -120 is one notch down.
QWheelEvent wheel(QWidget& over, QPoint angle, Qt::KeyboardModifiers modifiers) {
    const QPointF point = over.rect().center();
    return QWheelEvent(point, over.mapToGlobal(point), QPoint(), angle, Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

TEST_F(NativeTableScrollViewTest, aShiftWheelOverAListInABoardScrollsTheBoard) {
    NativeHorizontalScrollView board(&window);
    board.setGeometry(0, 300, 300, 250);
    auto* columns = new QWidget; // the board's document, 900 wide
    columns->resize(900, 250);
    board.setWidget(columns);
    list->setParent(columns);
    list->setGeometry(0, 0, 280, 240);
    // setParent() hides a widget, so the list has to be shown again.
    list->show();
    board.show();
    list->setHorizontalScrollTarget(&board);
    // 100 rows of 20 are 2000 high against a list of 240, so the table has room to scroll. Its
    // staying at 0 then shows that the shifted wheel went to the board.
    model.wanted = 100;
    syncTableRowsAndReloadVisible(*table);
    test::runPostedEvents();

    QWheelEvent shifted = wheel(*table->viewport(), QPoint(0, -120), Qt::ShiftModifier);
    QApplication::sendEvent(table->viewport(), &shifted);
    EXPECT_GT(board.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);

    const int boardX = board.horizontalScrollBar()->value();
    QWheelEvent plain = wheel(*table->viewport(), QPoint(0, -120), Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &plain);
    EXPECT_EQ(board.horizontalScrollBar()->value(), boardX);
    EXPECT_GT(table->verticalScrollBar()->value(), 0);
}

TEST(PageHeader, titleOverSubtitleFourApart) {
    std::unique_ptr<NativeStackView> header = makePageHeader("Pools", "Sounds grouped by kind");
    const QList<QWidget*> views = header->arrangedViews();
    ASSERT_EQ(views.size(), 2);
    auto* title = dynamic_cast<NativeLabel*>(views[0]);
    auto* subtitle = dynamic_cast<NativeLabel*>(views[1]);
    ASSERT_TRUE(title != nullptr && subtitle != nullptr);
    EXPECT_EQ(title->text(), "Pools");
    EXPECT_EQ(title->font().pixelSize(), 17);
    EXPECT_EQ(subtitle->font().pixelSize(), 12);
    EXPECT_TRUE(title->textColour().isSameObject(NativePalette::textPrimary()));
    EXPECT_TRUE(subtitle->textColour().isSameObject(NativePalette::textSecondary()));
    header->resize(300, header->sizeHint().height());
    // The header is not shown in a window, so its layout has to be run by hand before geometry is
    // read.
    header->layout()->activate();
    EXPECT_EQ(subtitle->geometry().top(), title->geometry().bottom() + 1 + 4);
    std::unique_ptr<NativeStackView> tinted = makePageHeader("Project", "", NativePalette::accent());
    EXPECT_TRUE(dynamic_cast<NativeLabel*>(tinted->arrangedViews()[0])
                    ->textColour()
                    .isSameObject(NativePalette::accent()));
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// A table that tells when Qt asks it to start a drag, as the application's tables run their own.
class DragCountingTable final : public NativeTableView {
public:
    int drags = 0;

protected:
    // Counts and returns. The base version would run a real drag, which waits for a drop that the
    // test does not deliver.
    void startDrag(Qt::DropActions) override { ++drags; }
};

// Rows of a synced model can be dragged: a press on a row and a move past the drag distance start a drag
// in a table that allows drags, and a short move does not.
TEST(NativeRowSyncModel, aPressAndMoveOnARowStartsTheTablesDrag) {
    SyncModel model;
    model.wanted = 3;
    // `wanted` becomes the row count here; before this, index(1, 0) would be invalid.
    model.reloadAll();
    QWidget window;
    auto* table = new DragCountingTable;
    table->setParent(&window);
    table->setModel(&model);
    styleNativeTable(*table, 20);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setGeometry(0, 0, 300, 200);
    window.resize(300, 200);
    test::showActive(window);
    EXPECT_TRUE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsDropEnabled));
    EXPECT_FALSE(model.flags(QModelIndex()).testFlag(Qt::ItemIsDragEnabled));

    QWidget* viewport = table->viewport();
    const QPoint row = table->visualRect(model.index(1, 0)).center();
    const QPoint far = row + QPoint(0, QApplication::startDragDistance() + 20);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, row);
    // One pixel is under the drag distance; the next move goes 20 past it and starts the drag.
    QTest::mouseMove(viewport, row + QPoint(0, 1));
    QTest::mouseMove(viewport, far);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, far);
    EXPECT_EQ(table->drags, 1) << "pressing and moving a row started no drag";

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseMove(viewport, row + QPoint(0, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, row + QPoint(0, 1));
    EXPECT_EQ(table->drags, 1);
}

} // namespace
} // namespace zav
