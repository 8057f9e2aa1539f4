#include "controls/tables/KeptScrollBar.h"

#include "QtTestSupport.h"
#include "design/ShapeGeometry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace zav {
namespace kept_scroll_bar_test {
namespace {

// A model that counts how often the view asks it for more rows.
class GrowingModel final : public QStandardItemModel {
public:
    GrowingModel()
        : QStandardItemModel(400, 8) {}
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid(); }
    void fetchMore(const QModelIndex&) override { ++fetches; }
    int fetches = 0;
};

// Two lists side by side, alike but for their scroll bars: the style's own and kept ones. Both have
// rounded corners, so their bars are painted through a clip of many rectangles, as in a page.
struct TwoLists {
    QWidget window;
    GrowingModel model;
    QTableView* plain = new QTableView;
    QTableView* kept = new QTableView;

    TwoLists() {
        auto* layout = new QHBoxLayout(&window);
        for (QTableView* table : {plain, kept}) {
            table->setModel(&model);
            table->horizontalHeader()->setDefaultSectionSize(90);
            layout->addWidget(table);
        }
        KeptScrollBar::install(*kept);
        window.resize(640, 420);
        test::showActive(window);
        for (QTableView* table : {plain, kept}) {
            table->setMask(
                QRegion(continuousCornerPath(QRectF(table->rect()), 16).toFillPolygon().toPolygon()));
        }
        QApplication::processEvents();
    }

    KeptScrollBar& keptBar(Qt::Orientation orientation) const {
        return *static_cast<KeptScrollBar*>(orientation == Qt::Vertical ? kept->verticalScrollBar()
                                                                        : kept->horizontalScrollBar());
    }

    // The two bars as the list shows them, in one picture.
    static QImage bars(QTableView& table) {
        const QImage whole = table.grab().toImage();
        QImage both(whole.size(), whole.format());
        both.fill(Qt::black);
        for (QScrollBar* bar : {table.verticalScrollBar(), table.horizontalScrollBar()}) {
            const QRect place(bar->mapTo(&table, QPoint(0, 0)), bar->size());
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x) {
                    both.setPixel(x, y, whole.pixel(x, y));
                }
            }
        }
        return both;
    }

    void scrollBoth(int vertical, int horizontal) {
        for (QTableView* table : {plain, kept}) {
            table->verticalScrollBar()->setValue(vertical);
            table->horizontalScrollBar()->setValue(horizontal);
        }
        QApplication::processEvents();
    }
};

// At rest the kept bars paint what the style paints, to the byte, at every position, with light and
// dark colours, and the picture is drawn by the style once per state.
TEST(KeptScrollBar, paintsWhatTheStylePaintsAtEveryPositionInBothAppearances) {
    TwoLists lists;
    ASSERT_TRUE(lists.kept->verticalScrollBar()->isVisible());
    ASSERT_TRUE(lists.kept->horizontalScrollBar()->isVisible());
    for (const bool dark : {false, true}) {
        QPalette palette = lists.window.palette();
        palette.setColor(QPalette::Button, dark ? QColor(60, 60, 64) : QColor(236, 236, 240));
        palette.setColor(QPalette::Base, dark ? QColor(30, 30, 32) : QColor(255, 255, 255));
        lists.window.setPalette(palette);
        for (const auto& [vertical, horizontal] :
             {std::pair{0, 0}, std::pair{37, 120}, std::pair{10000, 10000}}) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << " at " << vertical << ", " << horizontal);
            lists.scrollBoth(vertical, horizontal);
            EXPECT_EQ(TwoLists::bars(*lists.kept), TwoLists::bars(*lists.plain));
            const int builds = lists.keptBar(Qt::Vertical).pictureBuilds();
            EXPECT_GT(builds, 0);
            EXPECT_EQ(TwoLists::bars(*lists.kept), TwoLists::bars(*lists.plain));
            EXPECT_EQ(lists.keptBar(Qt::Vertical).pictureBuilds(), builds)
                << "an unchanged bar was drawn again";
        }
    }
}

// Under the pointer the bar is drawn by the style, as the style's own bar is there.
TEST(KeptScrollBar, isDrawnByTheStyleUnderThePointer) {
    TwoLists lists;
    lists.scrollBoth(120, 0);
    const auto hoveredLook = [](QTableView& table) {
        QScrollBar& bar = *table.verticalScrollBar();
        test::hoverAt(bar, QPoint(bar.width() / 2, bar.height() / 2));
        QApplication::processEvents();
        return TwoLists::bars(table);
    };
    const int builds = lists.keptBar(Qt::Vertical).pictureBuilds();
    const QImage plain = hoveredLook(*lists.plain);
    const QImage kept = hoveredLook(*lists.kept);
    EXPECT_TRUE(lists.kept->verticalScrollBar()->underMouse());
    EXPECT_EQ(kept, plain);
    EXPECT_EQ(lists.keptBar(Qt::Vertical).pictureBuilds(), builds);
}

// The view still answers its bars: reaching the end asks the model for more rows.
TEST(KeptScrollBar, leavesTheViewItsOwnHandlingOfTheBars) {
    TwoLists lists;
    const int before = lists.model.fetches;
    QScrollBar& bar = *lists.kept->verticalScrollBar();
    bar.setValue(bar.maximum());
    EXPECT_GT(lists.model.fetches, before);
    EXPECT_GT(lists.kept->rowAt(0), 300);
}

} // namespace
} // namespace kept_scroll_bar_test
} // namespace zav
