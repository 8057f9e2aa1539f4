/*
 * Drives a detail row with synthetic mouse events and compares what its key callback reports with
 * keys worked out from point coordinates. The fixture builds one row at a fixed size and time
 * range and records the reports in order, so a test can check the number of reports, their keys
 * and the finished flag of a whole gesture. A click on a key gives a finished report, while a drag
 * gives unfinished ones until the release. The expected numbers follow from the fixture's
 * geometry, so changing its size, total, offset or duration changes them too.
 */
#include "studio/views/timeline/NativeStudioDetailRow.h"

#include "platform/ManualMainQueue.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/timeline/StudioTimelineTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zav {
namespace {

using Ease = StudioKey::Ease;
using Keys = std::optional<std::vector<StudioKey>>;

// A 1,236-point row over 10 seconds, its layer from 2 s for 1.5 s: keys live in (420, 5, 150, 22). A key
// at (t, v) sits at x 420 + 150 t, y 27 − 22 v.
struct RowFixture {
    // The callback captures this, so a fixture has to stay where it was built; the tests hold it
    // as a local.
    RowFixture() {
        auto* slider = new NativeStudioSlider("Level", 0.35, [](double v) { return QString::number(v); }, queue);
        row = std::make_unique<NativeStudioDetailRow>(slider, NativeStudioDetailRow::Shape::span);
        row->resize(1236, 32);
        row->setTotal(10);
        row->setOffset(2);
        row->setDuration(1.5);
        row->setAnimatable(true);
        row->setOnKeys([this](const Keys& keys, bool finished) { reports.push_back({keys, finished}); });
    }

    struct Report {
        Keys keys;
        bool finished;
    };

    // Declared before the row, so it is destroyed after the row and the slider that was built with
    // it.
    ManualMainQueue queue;
    std::unique_ptr<NativeStudioDetailRow> row;
    std::vector<Report> reports;
};

TEST(NativeStudioDetailRow, theSliderSitsBetween28And200) {
    RowFixture f;
    EXPECT_EQ(f.row->height(), 32);
    EXPECT_EQ(f.row->slider()->geometry(), QRect(28, 4, 172, 24));
    EXPECT_EQ(f.row->slider()->parentWidget(), f.row.get());
    EXPECT_EQ(f.row->itemRect(), (StudioRect{420, 5, 150, 22}));
}

TEST(NativeStudioDetailRow, aRowThatIsNotAnimatableLeavesClicksToItsParent) {
    RowFixture f;
    f.row->setAnimatable(false);
    f.row->setKeys(std::vector<StudioKey>{{0.5, 0.5}});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(16, 16), QPointF(16, 16), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.row.get(), &press);
    // An ignored press is what Qt passes on to the parent widget. The point lies on the keys
    // button, and the click below lands exactly on the key at (0.5, 0.5), so neither target may
    // react.
    EXPECT_FALSE(press.isAccepted());
    test::clickTimeline(*f.row, {495, 16});
    EXPECT_TRUE(f.reports.empty());
}

TEST(NativeStudioDetailRow, theKeysButtonAsksForNoneOrAFlatPair) {
    RowFixture f;
    test::clickTimeline(*f.row, {8, 6});
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].keys, (Keys{{{0, 0.35, Ease::smooth}, {1, 0.35, Ease::smooth}}}));
    EXPECT_TRUE(f.reports[0].finished);
    EXPECT_EQ(f.row->keys(), std::nullopt) << "the owner sets the keys when it refreshes";

    // A list without entries still counts as keys on, so the same button now turns them off.
    f.row->setKeys(std::vector<StudioKey>{});
    test::clickTimeline(*f.row, {16, 16});
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[1].keys, std::nullopt) << "keys off, not an empty list";
}

TEST(NativeStudioDetailRow, aClickOnAKeyMovesItToTheReleaseAndReportsOnce) {
    RowFixture f;
    f.row->setKeys(std::vector<StudioKey>{{0.2, 0.5}, {0.8, 0.5}});
    test::clickTimeline(*f.row, {455, 20});
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_TRUE(f.reports[0].finished);
    // The first key is drawn at (450, 16), so the press hits it 5 points to the right and 4 below.
    // The key takes the pointer's place without keeping that gap: t is (455 − 420) / 150 and v is
    // (27 − 20) / 22.
    EXPECT_NEAR(f.reports[0].keys->at(0).t, 35.0 / 150, 1e-12);
    EXPECT_NEAR(f.reports[0].keys->at(0).v, 7.0 / 22, 1e-12);

    // Double-clicking the only key reports it once from the first click, then none.
    f.reports.clear();
    f.row->setKeys(std::vector<StudioKey>{{0.5, 0.5}});
    test::clickTimeline(*f.row, {495, 16}, 2);
    ASSERT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(f.reports[0].keys, (Keys{{{0.5, 0.5}}}));
    EXPECT_EQ(f.reports[1].keys, std::nullopt);
    EXPECT_TRUE(f.reports[1].finished);
}

TEST(NativeStudioDetailRow, aNewKeyIsAddedSortedAndDraggedPastItsNeighbours) {
    RowFixture f;
    f.row->setKeys(std::vector<StudioKey>{{0.2, 0.5}, {0.8, 0.5}});
    // In the margin left of the item: a key at t 0, then dragged across both keys and out of the row.
    test::dragTimeline(*f.row, {416, 2}, {{420 + 0.5 * 150, 16}, {420 + 0.9 * 150, 16}, {3000, 400}});
    // One report for the press, one for each of the three moves and one for the release.
    ASSERT_EQ(f.reports.size(), 5u);
    EXPECT_EQ(f.reports[0].keys, (Keys{{{0, 1, Ease::smooth}, {0.2, 0.5}, {0.8, 0.5}}}));
    EXPECT_FALSE(f.reports[0].finished);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(f.reports[i].finished) << i;
        const std::vector<StudioKey>& keys = *f.reports[i].keys;
        // The dragged key changes its index on the way: first at t 0, second at 0.5, last at 0.9.
        // A row that held on to the old index would move a neighbour instead.
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(),
                                   [](const StudioKey& a, const StudioKey& b) { return a.t < b.t; }));
    }
    EXPECT_EQ(f.reports[2].keys, (Keys{{{0.2, 0.5}, {0.8, 0.5}, {0.9, 0.5, Ease::smooth}}}));
    EXPECT_EQ(f.reports[4].keys, (Keys{{{0.2, 0.5}, {0.8, 0.5}, {1, 0, Ease::smooth}}})) << "clamped to the item";
    EXPECT_TRUE(f.reports[4].finished);
    // A drag changes the row's own keys as it goes, whereas the keys button leaves them to the
    // owner.
    EXPECT_EQ(f.row->keys(), f.reports[4].keys);
    EXPECT_FALSE(f.row->draggingKey());

    // A click outside the editing area does nothing.
    test::clickTimeline(*f.row, {700, 16});
    EXPECT_EQ(f.reports.size(), 5u);
}

TEST(NativeStudioDetailRow, drawsEveryShapeWithAndWithoutKeys) {
    RowFixture f;
    for (const NativeStudioDetailRow::Shape shape :
         {NativeStudioDetailRow::Shape::span, NativeStudioDetailRow::Shape::fadeIn,
          NativeStudioDetailRow::Shape::fadeOut}) {
        auto* slider = new NativeStudioSlider("Fade", 0.5, [](double v) { return QString::number(v); }, f.queue);
        // The row becomes the slider's parent, so the slider is deleted with this local row at the
        // end of the pass.
        NativeStudioDetailRow row(slider, shape);
        row.resize(600, 32);
        row.setAmount(40);
        row.setDuration(0);
        // With a total and a duration of 0 the item has no length to scale by; drawing must still
        // produce an image.
        row.setTotal(0);
        row.setAnimatable(true);
        row.setKeys(std::vector<StudioKey>{{0.5, 0.5}});
        EXPECT_FALSE(row.grab().isNull());
    }
}

} // namespace
} // namespace zav
