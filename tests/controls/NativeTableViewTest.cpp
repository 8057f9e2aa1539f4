#include "controls/tables/NativeTableView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(NativeTableViewKeys, deleteRemovesTheSelectionOnlyWithoutCtrlAltOrMeta) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool deletes;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_Backspace, Qt::ShiftModifier, true},
        {Qt::Key_Delete, Qt::ShiftModifier | Qt::KeypadModifier, true},
        {Qt::Key_Backspace, Qt::ControlModifier, false},
        {Qt::Key_Delete, Qt::AltModifier, false},
        {Qt::Key_Backspace, Qt::MetaModifier, false},
        {Qt::Key_Backspace, Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::Key_D, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDeleteSelectionKey(c.key, c.modifiers), c.deletes) << c.key << " " << c.modifiers.toInt();
    }
}

TEST(NativeTableViewScrolling, aCurrentRowInViewStaysWhollyInViewWhenTheListGrowsShorter) {
    QStandardItemModel model(60, 2);
    for (int row = 0; row < 60; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("Sound %1").arg(row)));
    }
    NativeTableView table;
    table.setModel(&model);
    table.verticalHeader()->setDefaultSectionSize(38);
    table.resize(400, 420);
    test::showActive(table);
    table.setFocus();
    table.setCurrentIndex(model.index(0, 0));
    // Arrowing down to the last row that shows whole.
    while (table.visualRect(table.currentIndex()).bottom() + 38 < table.viewport()->height()) {
        QTest::keyClick(&table, Qt::Key_Down);
    }
    const int current = table.currentIndex().row();
    ASSERT_GT(current, 3);
    table.resize(400, 420 - 120); // a dock opens below
    QApplication::processEvents();
    const QRect row = table.visualRect(table.currentIndex());
    EXPECT_EQ(table.currentIndex().row(), current);
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), table.viewport()->height() - 1) << "the current row is cut by the shorter list";

    // A current row scrolled out of view is left where it is.
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    const int scrolled = table.verticalScrollBar()->value();
    table.resize(400, 420 - 200);
    QApplication::processEvents();
    EXPECT_GE(table.verticalScrollBar()->value(), scrolled - 1);
    EXPECT_FALSE(table.viewport()->rect().intersects(table.visualRect(table.currentIndex())));
}

TEST(NativeTableHeader, titlesAreCapitalisedAndPlacedByAlignmentInsetAndSortColumn) {
    EXPECT_EQ(capitalisedTitle("file NAME"), "File Name");
    EXPECT_EQ(capitalisedTitle("bpm/key"), "Bpm/Key");
    EXPECT_EQ(capitalisedTitle(""), "");

    const QRectF section(100, 0, 120, 32);
    const QSizeF title(50.2, 14);
    struct Case {
        double inset;
        Qt::Alignment alignment;
        bool sort;
        QRectF expected;
    };
    const Case cases[] = {
        {12, Qt::AlignLeft, false, {112, 9, 51, 14}},
        {30, Qt::AlignLeft, false, {130, 9, 51, 14}},
        {12, Qt::AlignRight, false, {220 - 12 - 51, 9, 51, 14}},
        {12, Qt::AlignRight, true, {220 - 26 - 51, 9, 51, 14}}, // 14 more at the trailing side
        {12, Qt::AlignHCenter, false, {160 - 25.5, 9, 51, 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(headerTitleLayout(section, title, c.inset, c.alignment, c.sort).title, c.expected);
    }
    // A title wider than its space is cut to it; the sort column reserves 14 more.
    EXPECT_EQ(headerTitleLayout(section, {200, 14}, 12, Qt::AlignLeft, false).title.width(), 96);
    const HeaderTitleLayout sorted = headerTitleLayout(section, {200, 14}, 12, Qt::AlignLeft, true);
    EXPECT_EQ(sorted.title.width(), 82);
    EXPECT_EQ(sorted.chevron, QRectF(201, 11, 10, 10));
    EXPECT_EQ(headerTitleLayout(QRectF(0, 0, 10, 32), title, 12, Qt::AlignLeft, true).title.width(), 0);
}

// A table of `rows` rows of 28 pixels with columns "Name" and "Duration" in a shown, active window.
class NativeTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMenuQueue(&queue);
        model.setHorizontalHeaderLabels({"name", "duration"});
        for (int row = 0; row < 40; ++row) {
            model.appendRow({new QStandardItem(QString("Sound %1").arg(row)), new QStandardItem("0:01")});
        }
        table = new NativeTableView(&window);
        table->setModel(&model);
        styleNativeTable(*table, 28);
        table->setGeometry(0, 0, 300, 32 + 28 * 5);
        window.resize(300, 300);
        test::showActive(window);
    }
    void TearDown() override {
        NativeCommandMenu::dismissCurrent(false);
        setMenuQueue(nullptr);
    }

    QPoint rowPoint(int row) const {
        return table->viewport()->mapTo(&window, QPoint(100, table->rowViewportPosition(row) + 14));
    }

    ManualMainQueue queue;
    QStandardItemModel model;
    QWidget window;
    NativeTableView* table = nullptr;
};

TEST_F(NativeTableViewTest, deleteGoesToTheClosureOrToTheTable) {
    int deletes = 0;
    table->setFocus();
    table->selectRow(3);
    test::pressKey(*table, Qt::Key_Backspace); // no closure: the table's own handling
    EXPECT_EQ(deletes, 0);
    table->setOnDeleteSelection([&] { ++deletes; });
    test::pressKey(*table, Qt::Key_Backspace, Qt::ShiftModifier);
    test::pressKey(*table, Qt::Key_Delete);
    test::pressKey(*table, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(deletes, 2);
}

TEST_F(NativeTableViewTest, aRightClickPreparesTheMenuForTheRowUnderThePointer) {
    QMenu menu;
    std::vector<std::optional<int>> prepared;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        prepared.push_back(table->contextRow());
        menu.clear();
        menu.addAction(table->contextRow() == -1 ? "New Sound" : "Rename");
    });
    table->setContextMenu(&menu);
    table->setGeometry(0, 0, 300, 32 + 28 * 60); // room below the last row
    for (const int y : {table->rowViewportPosition(2) + 5, 28 * 45}) {
        const QPoint inViewport(50, y);
        QContextMenuEvent event(QContextMenuEvent::Mouse, inViewport,
                                table->viewport()->mapToGlobal(inViewport));
        QApplication::sendEvent(table->viewport(), &event);
        EXPECT_FALSE(table->contextRow().has_value()); // only while the menu is prepared
        EXPECT_NE(NativeCommandMenu::current(), nullptr);
        NativeCommandMenu::dismissCurrent(false);
    }
    EXPECT_EQ(prepared, (std::vector<std::optional<int>>{2, -1}));
}

TEST_F(NativeTableViewTest, hoverFollowsThePointerAndScrollingWithOneRefreshPerTurn) {
    test::hoverAt(window, rowPoint(2));
    EXPECT_EQ(table->hoveredRow(), 2);
    ASSERT_NE(table->rows().existing(model.index(2, 0)), nullptr);
    EXPECT_TRUE(table->rows().existing(model.index(2, 0))->isHovered());

    // Scrolling under the resting pointer moves the hover at the next turn, with one refresh.
    const int refreshes = table->hoverRefreshCount();
    for (int step = 1; step <= 3; ++step) {
        table->verticalScrollBar()->setValue(step);
    }
    EXPECT_TRUE(table->hoverRefreshScheduled());
    EXPECT_EQ(table->hoveredRow(), 2);
    test::runPostedEvents();
    EXPECT_EQ(table->hoverRefreshCount(), refreshes + 1);
    EXPECT_EQ(table->hoveredRow(), 5);
    EXPECT_FALSE(table->rows().existing(model.index(2, 0)) &&
                 table->rows().existing(model.index(2, 0))->isHovered());

    // Selection takes the highlight away from the hovered row.
    table->selectRow(5);
    EXPECT_EQ(table->rows().existing(model.index(5, 0))->hoverOpacity(), 0);

    // Leaving the table ends hover.
    test::hoverAt(window, QPoint(150, 280));
    EXPECT_FALSE(table->hoveredRow().has_value());
}

TEST_F(NativeTableViewTest, anInactiveWindowShowsNoHoverUntilThePointerMovesAgain) {
    test::hoverAt(window, rowPoint(1));
    EXPECT_EQ(table->hoveredRow(), 1);
    QWidget other;
    other.setGeometry(700, 700, 50, 50);
    test::showActive(other);
    table->refreshHover();
    EXPECT_FALSE(table->hoveredRow().has_value());
    test::showActive(window);
    test::hoverAt(window, rowPoint(1) + QPoint(2, 0));
    EXPECT_EQ(table->hoveredRow(), 1);
}

TEST_F(NativeTableViewTest, viewsInsideRowsAreHoveredThroughTheTable) {
    auto* button = new QWidget; // an index widget, owned by the table
    bool hovered = false;
    NativeHoverTracker tracker(*button, [&](bool value) { hovered = value; });
    table->setIndexWidget(model.index(1, 1), button);
    tracker.setTracking(true);
    EXPECT_EQ(tracker.router(), static_cast<NativeHoverRouter*>(table));
    test::hoverAt(window, button->mapTo(&window, button->rect().center()));
    EXPECT_TRUE(hovered);
    EXPECT_EQ(table->hoveredRow(), 1); // the row beneath is hovered too
    test::hoverAt(window, rowPoint(3));
    EXPECT_FALSE(hovered);
}

TEST_F(NativeTableViewTest, aClickIntoAnInactiveWindowActsAtOnce) {
    QWidget other;
    other.setGeometry(700, 700, 50, 50);
    test::showActive(other);
    test::clickAt(*table->viewport(), table->viewport()->mapFrom(&window, rowPoint(4)));
    EXPECT_TRUE(table->selectionModel()->isRowSelected(4, {}));
}

TEST_F(NativeTableViewTest, styleGivesTheFlatHeaderAndTitleWideColumns) {
    auto* header = dynamic_cast<NativeTableHeaderView*>(table->horizontalHeader());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 32);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 28);
    EXPECT_FALSE(table->showGrid());
    QFont font = header->titleFont();
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    const int minimum = int(std::ceil(QFontMetricsF(font).horizontalAdvance("DURATION"))) + 32;
    EXPECT_EQ(header->columnMinimumWidth(1), minimum);
    EXPECT_GE(table->columnWidth(1), minimum);
    table->setColumnWidth(1, 10);
    EXPECT_EQ(table->columnWidth(1), minimum); // never narrower than its title

    // A table without a header keeps none.
    NativeTableView bare;
    bare.setModel(&model);
    bare.horizontalHeader()->hide();
    styleNativeTable(bare, 32);
    EXPECT_EQ(dynamic_cast<NativeTableHeaderView*>(bare.horizontalHeader()), nullptr);
    EXPECT_TRUE(bare.horizontalHeader()->isHidden());
}

TEST_F(NativeTableViewTest, theSortColumnShowsAChevronThatTurnsWithTheOrder) {
    auto* header = dynamic_cast<NativeTableHeaderView*>(table->horizontalHeader());
    header->leadingInsets()["0"] = 30;
    EXPECT_EQ(header->titleLayout(0).title.left(), 30);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(1, Qt::DescendingOrder);
    const QRectF chevron = *header->titleLayout(1).chevron;
    const QImage descending = header->grab().toImage();
    header->setSortIndicator(1, Qt::AscendingOrder);
    const QImage ascending = header->grab().toImage();
    const QRect square = chevron.toAlignedRect();
    EXPECT_NE(descending.copy(square), ascending.copy(square));
    const QColor fill = NativePalette::popupFill().resolve(NativePalette::currentAppearance());
    int inked = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            inked += descending.pixelColor(x, y) != fill;
    EXPECT_GT(inked, 5);
    EXPECT_FALSE(header->titleLayout(0).chevron.has_value());
}

} // namespace
} // namespace zav
