/*
 * Checks the edge fade at two levels. The first tests fill an EdgeFadeInput by hand and compare
 * the mask that edgeFadeMask returns, so band lengths, rectangles and gradient stops are checked
 * without a window. The later ones show a NativeContentScrollView or a QTableView with a
 * NativeEdgeFade, move the scroll bars and read back the mask, the state of the viewport's
 * graphics effect and, for the scroll view, the alpha of drawn pixels. After rows, columns or the
 * header change, they run the posted events before reading ranges or masks.
 */
#include "controls/motion/EdgeFade.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"

#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace zav {
namespace {

// A scroll view 300 × 200 whose clip area is all of it, with `above` and `below` pixels of content
// beyond its ends.
EdgeFadeInput vertical(double above, double below, double clipHeight = 200) {
    // Fields not set here keep their defaults: a fade length of 32, which the band checks rely on,
    // and no overflow sideways.
    EdgeFadeInput input;
    input.bounds = QSizeF(300, 200);
    input.clip = QRectF(0, 0, 300, clipHeight);
    input.above = above;
    input.below = below;
    return input;
}

TEST(EdgeFadeMask, onlyTheEndsWithMoreContentBeyondThemFade) {
    struct Case {
        const char* story;
        double above, below;
        bool masked, head, tail;
    };
    // An end fades only with more than 0.5 of content beyond it: 0.5 above leaves the head opaque,
    // 0.6 makes it fade. The head and tail columns count only where masked is true.
    const Case cases[] = {
        {"a list shorter than its view", 0, 0, false, false, false},
        {"less than half a pixel of overflow", 0.2, 0.2, false, false, false},
        {"a long list at its top", 0, 500, true, false, true},
        {"in the middle", 250, 250, true, true, true},
        {"at its bottom", 500, 0, true, true, false},
        {"within half a pixel of the top counts as at it", 0.5, 499.5, true, false, true},
        {"just beyond it does not", 0.6, 499.4, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const std::optional<EdgeFadeMask> mask = edgeFadeMask(vertical(c.above, c.below));
        ASSERT_EQ(mask.has_value(), c.masked);
        if (!mask)
            continue;
        EXPECT_EQ(mask->axis, EdgeFadeAxis::vertical);
        EXPECT_EQ(mask->headFades, c.head);
        EXPECT_EQ(mask->tailFades, c.tail);
    }
}

TEST(EdgeFadeMask, theBandIsAtMost45PercentOfTheClipAndItsOuterTenthIsHidden) {
    const std::optional<EdgeFadeMask> small = edgeFadeMask(vertical(10, 10, 40));
    ASSERT_TRUE(small.has_value());
    // 45 % of the clip's 40 is 18, less than the default fade of 32, so the clip sets the band.
    EXPECT_DOUBLE_EQ(small->band, 18);
    EXPECT_DOUBLE_EQ(small->hidden, 1.8);
    // The fade runs over the clip area (40 of the view's 200: the rest lies under the opaque tail).
    EXPECT_EQ(small->head, QRectF(0, 0, 300, 0));
    EXPECT_EQ(small->fade, QRectF(0, 0, 300, 40));
    EXPECT_EQ(small->tail, QRectF(0, 40, 300, 160));

    EdgeFadeInput tallInput = vertical(50, 0);
    tallInput.bounds = QSizeF(300, 300);
    tallInput.clip = QRectF(0, 0, 300, 300);
    const std::optional<EdgeFadeMask> tall = edgeFadeMask(tallInput);
    ASSERT_TRUE(tall.has_value());
    // 45 % of 300 is 135, so the default fade of 32 wins here. The hidden part is capped at 3,
    // since a tenth of the band would be 3.2.
    EXPECT_EQ(tall->band, 32);
    EXPECT_EQ(tall->hidden, 3);
    // The gradient's ends are in unit coordinates, not pixels, which is why the stop positions
    // below are pixels divided by 300.
    EXPECT_EQ(tall->start, QPointF(0.5, 0));
    EXPECT_EQ(tall->end, QPointF(0.5, 1));

    // The twelve stops: hidden for 3, then up along t² over the next 29; the tail does not fade.
    ASSERT_EQ(tall->stops.size(), 12);
    // Pairs of position and alpha. For t = 0.25 the stop lies at 3 + 7.25 = 10.25 pixels, position
    // 0.0342, with alpha 0.25² = 0.0625.
    const double head[6][2] = {{0, 0},           {3.0 / 300, 0},         {(3 + 29 * 0.25) / 300, 0.0625},
                               {(3 + 14.5) / 300, 0.25}, {(3 + 29 * 0.75) / 300, 0.5625}, {32.0 / 300, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(tall->stops[i].first, head[i][0], 1e-9) << i;
        // The tolerance is just wider than half a step of an 8-bit alpha (1/510, about 0.002).
        EXPECT_NEAR(tall->stops[i].second.alphaF(), head[i][1], 0.003) << i;
    }
    // The tail's stops mirror the head's: its band begins at 300 − 32 = 268 and its hidden part at
    // 297. An end that does not fade keeps its six stops and only their colour stays opaque.
    EXPECT_NEAR(tall->stops[6].first, (300 - 32.0) / 300, 1e-9);
    EXPECT_NEAR(tall->stops[10].first, (300 - 3.0) / 300, 1e-9);
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(tall->stops[i].second, QColor(Qt::black)) << i;
    EXPECT_EQ(tall->stops[11].first, 1);

    // A longer fade setting is still limited by the clip; a shorter one wins.
    EdgeFadeInput shortFade = tallInput;
    shortFade.edgeFade = 10;
    EXPECT_EQ(edgeFadeMask(shortFade)->band, 10);
    EXPECT_EQ(edgeFadeMask(shortFade)->hidden, 1);
}

TEST(EdgeFadeMask, aTableHeaderStaysClearAndTablesWithAHeaderNeverFadeSideways) {
    EdgeFadeInput table = vertical(100, 100);
    table.tableHeader = true;
    table.headerBottom = 24.3;
    table.clip = QRectF(0, 24, 300, 176);
    struct Case {
        double scale;
        double start;
    };
    // The header's bottom is rounded up to a whole device pixel. At scale 2, 24.3 is 48.6 device
    // pixels, so 49, which is 24.5 points; at scale 3, 72.9 becomes 73. A scale of 0 gives the
    // same result as 2.
    for (const Case& c : {Case{2, 24.5}, Case{1, 25}, Case{0, 24.5}, Case{3, 73.0 / 3}}) {
        table.backingScale = c.scale;
        const std::optional<EdgeFadeMask> mask = edgeFadeMask(table);
        ASSERT_TRUE(mask.has_value());
        EXPECT_DOUBLE_EQ(mask->fade.top(), c.start) << c.scale;
        EXPECT_DOUBLE_EQ(mask->head.height(), c.start);
        EXPECT_DOUBLE_EQ(mask->fade.bottom(), 200);
    }
    table.topContentInset = 40; // the inset raises the clearance
    table.backingScale = 1;
    EXPECT_EQ(edgeFadeMask(table)->fade.top(), 40);

    // Wider than its view but not taller: no fade with the header, a sideways fade without it.
    EdgeFadeInput wide;
    wide.bounds = QSizeF(300, 200);
    wide.clip = QRectF(0, 24, 300, 176);
    wide.before = 0;
    wide.after = 400;
    wide.tableHeader = true;
    wide.headerBottom = 24;
    EXPECT_FALSE(edgeFadeMask(wide).has_value());
    wide.tableHeader = false;
    const std::optional<EdgeFadeMask> sideways = edgeFadeMask(wide);
    ASSERT_TRUE(sideways.has_value());
    EXPECT_EQ(sideways->axis, EdgeFadeAxis::horizontal);
    EXPECT_FALSE(sideways->headFades);
    EXPECT_TRUE(sideways->tailFades);
    EXPECT_EQ(sideways->start, QPointF(0, 0.5));
    EXPECT_EQ(sideways->end, QPointF(1, 0.5));
    // Sideways the rectangles span the view's full height, 0 to 200, although the clip starts at
    // 24.
    EXPECT_EQ(sideways->head, QRectF(0, 0, 0, 200));
    EXPECT_EQ(sideways->fade, QRectF(0, 0, 300, 200));
    EXPECT_DOUBLE_EQ(sideways->band, 32);
}

TEST(EdgeFadeMask, nothingFadesWithoutAFadeLengthContentOrSize) {
    // NaN compares false with every number, so a plain "not above zero" test and a "zero or less"
    // test treat it differently; these cases require that it gives no mask.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EdgeFadeInput input = vertical(100, 100);
    for (double fade : {0.0, -5.0, nan}) {
        input.edgeFade = fade;
        EXPECT_FALSE(edgeFadeMask(input).has_value()) << fade;
    }
    input = vertical(100, 100);
    input.hasDocument = false;
    EXPECT_FALSE(edgeFadeMask(input).has_value());
    for (const QSizeF& size : {QSizeF(0, 200), QSizeF(300, 0), QSizeF(-1, 200), QSizeF(nan, 200)}) {
        // Starting again from a valid input leaves the size as the only reason for the missing
        // mask.
        input = vertical(100, 100);
        input.bounds = size;
        EXPECT_FALSE(edgeFadeMask(input).has_value());
    }
}

// A solid row that counts the presses it receives.
class Row final : public QWidget {
public:
    // The solid fill makes the rows opaque, so an alpha below 255 in a grab comes from the mask.
    Row() {
        setFixedHeight(40);
        setAutoFillBackground(true);
        QPalette fill = palette();
        fill.setColor(QPalette::Window, Qt::darkBlue);
        setPalette(fill);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A content scroll view 300 × 200 over twenty rows of 40, in a shown window.
class ContentScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        auto* document = new NativeStackView; // owned by the scroll view
        document->setSpacing(0);
        for (int i = 0; i < 20; ++i) {
            auto* row = new Row;
            rows.push_back(row);
            document->addArrangedView(*row);
        }
        // The raw pointer is unowned only until setParent hands the view to the window, which
        // deletes it. The pointers in scroll and rows own nothing.
        scroll = makeVerticalScrollView(*document).release();
        scroll->setParent(&window);
        scroll->setGeometry(0, 0, 300, 200);
        test::showActive(window);
        test::runPostedEvents();
    }

    QScrollBar& bar() const { return *scroll->verticalScrollBar(); }

    QWidget window;
    NativeContentScrollView* scroll = nullptr;
    std::vector<Row*> rows;
};

TEST_F(ContentScrollViewTest, theEdgesWithMoreContentFadeAsTheListScrolls) {
    ASSERT_EQ(bar().maximum(), 20 * 40 - 200);
    ASSERT_TRUE(scroll->edgeFadeMask().has_value());
    EXPECT_FALSE(scroll->edgeFadeMask()->headFades);
    EXPECT_TRUE(scroll->edgeFadeMask()->tailFades);
    EXPECT_TRUE(scroll->viewport()->graphicsEffect() != nullptr && scroll->viewport()->graphicsEffect()->isEnabled());

    bar().setValue(300);
    EXPECT_TRUE(scroll->edgeFadeMask()->headFades);
    EXPECT_TRUE(scroll->edgeFadeMask()->tailFades);
    bar().setValue(bar().maximum());
    EXPECT_TRUE(scroll->edgeFadeMask()->headFades);
    EXPECT_FALSE(scroll->edgeFadeMask()->tailFades);

    // What is drawn: the outer pixels of a fading end are hidden, the middle is whole.
    const QImage bottom = scroll->grab().toImage();
    // Row 0 lies within the 3 hidden pixels of the fading head; row 199 is at the tail, which is
    // opaque at the end of the list.
    EXPECT_EQ(qAlpha(bottom.pixel(150, 0)), 0);
    EXPECT_EQ(qAlpha(bottom.pixel(150, 100)), 255);
    EXPECT_EQ(qAlpha(bottom.pixel(150, 199)), 255);
    bar().setValue(0);
    const QImage top = scroll->grab().toImage();
    EXPECT_EQ(qAlpha(top.pixel(150, 0)), 255);
    EXPECT_EQ(qAlpha(top.pixel(150, 199)), 0);
    // The centre of row 185 is 14.5 from the bottom edge, so t = (14.5 − 3) / 29 ≈ 0.4 and the
    // alpha is about 0.16 of full.
    EXPECT_GT(qAlpha(top.pixel(150, 185)), 0);
    EXPECT_LT(qAlpha(top.pixel(150, 185)), 255);

    // Drawn at twice the pixel density, the mask covers the same area.
    QImage dense(600, 400, QImage::Format_ARGB32_Premultiplied);
    dense.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, and render paints over what is there, so the alpha
    // checks need a transparent start.
    dense.fill(Qt::transparent);
    scroll->render(&dense);
    // Device pixels are twice the logical ones: 370 here is the 185 checked above.
    EXPECT_EQ(qAlpha(dense.pixel(300, 0)), 255);
    EXPECT_EQ(qAlpha(dense.pixel(300, 200)), 255);
    EXPECT_EQ(qAlpha(dense.pixel(300, 399)), 0);
    EXPECT_GT(qAlpha(dense.pixel(300, 370)), 0);
    EXPECT_LT(qAlpha(dense.pixel(300, 370)), 255);

    // Fewer rows than fit: no mask at all.
    for (std::size_t i = 4; i < rows.size(); ++i)
        rows[i]->hide();
    // The four rows left are 160 high and fit in 200, but the scroll range follows only once the
    // posted layout request has run.
    test::runPostedEvents();
    EXPECT_EQ(bar().maximum(), 0);
    EXPECT_FALSE(scroll->edgeFadeMask().has_value());
    // The effect stays installed and is only disabled, so the pointer is still valid here.
    EXPECT_FALSE(scroll->viewport()->graphicsEffect()->isEnabled());
}

TEST_F(ContentScrollViewTest, scrollBarsAreNeverShownNorClickedButTheWheelScrolls) {
    EXPECT_NE(dynamic_cast<NativeHiddenScroller*>(scroll->verticalScrollBar()), nullptr);
    EXPECT_NE(dynamic_cast<NativeHiddenScroller*>(scroll->horizontalScrollBar()), nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(scroll->viewport()->width(), 300); // the scroller takes no room

    // Clicking through the window handle lets Qt find the widget under the point. A click sent
    // straight to a row would pass even if a scroller covered it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(297, 20)); // where a scroller would be
    test::runPostedEvents();
    EXPECT_EQ(rows[0]->presses, 1);
    EXPECT_EQ(bar().value(), 0);

    // An angle delta of −120 is one wheel notch downward; the pixel delta is left empty.
    QWheelEvent wheel(QPointF(150, 100), scroll->viewport()->mapToGlobal(QPointF(150, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    EXPECT_GT(bar().value(), 0);
    EXPECT_TRUE(scroll->edgeFadeMask()->headFades);
}

TEST_F(ContentScrollViewTest, turningTheFadeOffOrLosingSizeOrDocumentRemovesTheMask) {
    ASSERT_TRUE(scroll->edgeFadeMask().has_value());
    EXPECT_EQ(scroll->edgeFade(), 32);
    scroll->setEdgeFade(0);
    EXPECT_FALSE(scroll->edgeFadeMask().has_value());
    EXPECT_FALSE(scroll->viewport()->graphicsEffect()->isEnabled());
    scroll->setEdgeFade(20);
    EXPECT_EQ(scroll->edgeFadeMask()->band, 20);

    scroll->resize(0, 0);
    EXPECT_FALSE(scroll->edgeFadeMask().has_value());
    scroll->resize(300, 200);
    EXPECT_TRUE(scroll->edgeFadeMask().has_value());

    // takeWidget gives the document to the caller, who must delete it.
    delete scroll->takeWidget();
    scroll->updateEdgeFade();
    EXPECT_FALSE(scroll->edgeFadeMask().has_value());
}

TEST(EdgeFadeTable, aTableFadesBelowItsHeaderAndNeverSidewaysWithIt) {
    QWidget window;
    window.resize(300, 200);
    QStandardItemModel model(50, 3);
    // Declared after the window and the model, the table is destroyed first, so the window never
    // tries to delete a child that lives on the stack.
    QTableView table(&window);
    table.setModel(&model);
    table.setGeometry(0, 0, 300, 200);
    // In per-pixel mode the scroll bar values are pixels; per-item mode would count rows and
    // columns.
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* fade = new NativeEdgeFade(table); // owned by the table
    test::showActive(window);
    test::runPostedEvents();

    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(fade->mask().has_value());
    EXPECT_TRUE(fade->mask()->headFades);
    const QHeaderView& header = *table.horizontalHeader();
    const int headerBottom = header.mapTo(&table, QPoint(0, header.height())).y();
    ASSERT_GT(headerBottom, 20);
    // The header lies under the opaque head: the fade starts where it ends.
    EXPECT_EQ(fade->mask()->head.height(), headerBottom);
    EXPECT_EQ(fade->mask()->fade.top(), headerBottom);
    // QRect::bottom() is the last row inside the rectangle, while QRectF::bottom() is the edge
    // after it, hence the 1.
    EXPECT_EQ(fade->mask()->fade.bottom(), table.viewport()->geometry().bottom() + 1);

    // Fewer rows, many wide columns: wider than the view only.
    model.setRowCount(2);
    model.setColumnCount(20);
    test::runPostedEvents();
    ASSERT_GT(table.horizontalScrollBar()->maximum(), 0);
    // With no vertical overflow, only the visible header can explain the missing mask that
    // follows.
    ASSERT_EQ(table.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(fade->mask().has_value());
    table.horizontalHeader()->hide();
    test::runPostedEvents();
    fade->update();
    ASSERT_TRUE(fade->mask().has_value());
    EXPECT_EQ(fade->mask()->axis, EdgeFadeAxis::horizontal);
}

} // namespace
} // namespace zav
