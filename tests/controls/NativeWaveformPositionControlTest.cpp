/*
 * Checks the seekable parts of a waveform, the playhead and the two region edges, as real child
 * widgets that take focus, keys and assistive-technology values. The fixture puts the view between
 * two text fields in an active window, and most tests call connect() first, because the view has
 * no position controls until it has a seek handler. Input then goes in through a control, its
 * accessible interface or the mouse, and the results are read back from the view's state and from
 * the callback log, which keeps the order of reports. At 520 points wide a 10 s sound maps time t
 * to x = 10 + 50·t, so the usual region of 2 to 4 s has its edges at x 110 and 210.
 */
#include "controls/waveform/NativeWaveformPositionControl.h"
#include "controls/waveform/NativeWaveformView.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"
#include "WaveformTestSupport.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Part = NativeWaveformPart;
using test::flatPeak;

// A window that records the keys that reach it.
class KeyWindow final : public QWidget {
public:
    // Qt hands a key press that a widget ignores on to its parent, so a key found here was not
    // used by the control that had focus. Presses of Shift and Control themselves are left out,
    // which keeps a modifier held for a shortcut from counting as a key that got through.
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control)
            keys.push_back(event->key());
    }
};

// A field, a regular waveform 520 wide with a 10 s sound, and another field, in a shown window.
class NativeWaveformPositionControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fields are created on either side of the view, so Qt's tab chain starts as before,
        // view, after. The view has no seek handler yet and therefore no controls, which lets each
        // test choose when they come into being.
        auto* stack = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        stack->addWidget(before);
        view = new NativeWaveformView(queue, &window);
        view->setFixedSize(520, 60);
        stack->addWidget(view);
        after = new QLineEdit(&window);
        stack->addWidget(after);
        view->setPeak(flatPeak(10, 50));
        test::showActive(window);
    }

    // Every callback writes to one log, so a test can check the order across callbacks as well as
    // their values. std::to_string prints six decimals, hence entries such as "seek 10.000000".
    void connect() {
        view->setOnSeek([this](double t) { log.push_back("seek " + std::to_string(t)); });
        view->setOnRegion([this](std::optional<WaveformRegion> region) {
            log.push_back(region ? "region " + std::to_string(region->lower) + "-" +
                                       std::to_string(region->upper)
                                 : "region none");
        });
        view->setOnRegionEditingBegan([this] { log.push_back("began"); });
        view->setOnRegionCommitted([this] { log.push_back("committed"); });
    }

    // Returns null until a seek handler is set, and the tests use the result without a check, so a
    // handler has to be in place first. Edges that are not available are still found, since the
    // view keeps them as hidden widgets.
    NativeWaveformPositionControl* control(Part part) const {
        for (const auto& control : view->positionControls())
            if (control->part() == part)
                return control;
        return nullptr;
    }

    // The interface belongs to Qt's accessibility cache, so the tests hold the pointer without
    // deleting it.
    QAccessibleInterface* accessible(Part part) const {
        return QAccessible::queryAccessibleInterface(control(part));
    }

    // Declared before the window so that it is destroyed after it: the view is given the queue at
    // construction and is deleted with the window.
    ManualMainQueue queue;
    KeyWindow window;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    NativeWaveformView* view = nullptr;
    std::vector<std::string> log;
};

TEST_F(NativeWaveformPositionControlTest, controlsAppearWithASeekHandlerAndEdgesWithARegion) {
    EXPECT_TRUE(view->positionControls().empty());
    // A seek handler creates all three controls at once, but without a region just the playhead
    // counts as available.
    view->setOnSeek([](double) {});
    ASSERT_EQ(view->positionControls().size(), 3U);
    EXPECT_EQ(control(Part::position)->objectName(), "waveform-position");
    EXPECT_EQ(control(Part::start)->objectName(), "waveform-start");
    EXPECT_EQ(control(Part::end)->objectName(), "waveform-end");
    EXPECT_EQ(view->availablePositionControls().size(), 1U);

    view->setRegion(WaveformRegion{2, 4});
    EXPECT_EQ(view->availablePositionControls().size(), 1U); // no region handler yet
    view->setOnRegion([](std::optional<WaveformRegion>) {});
    EXPECT_EQ(view->availablePositionControls().size(), 3U);
    EXPECT_EQ(control(Part::position)->geometry(), view->rect());
    // 2 s lies at 10 + 2·50 = 110, and a control 14 wide centred there starts at 110 − 7 = 103.
    EXPECT_EQ(control(Part::start)->geometry(), QRect(103, 0, 14, 60)); // centred on x 110
    EXPECT_EQ(control(Part::end)->geometry(), QRect(203, 0, 14, 60));

    // The view is a group of the available sliders.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->child(1)->object(), control(Part::start));

    // Each row takes away one condition for the edges. The start edge has to end up hidden and the
    // accessible group has to shrink in step with the available controls.
    const std::vector<std::pair<const char*, std::function<void()>>> removals = {
        {"region selection off", [this] { view->setAllowsRegionSelection(false); }},
        {"region past the end",
         [this] {
             view->setRegion(WaveformRegion{2, 11});
         }},
        {"empty region",
         [this] {
             view->setRegion(WaveformRegion{3, 3});
         }},
        {"compact", [this] { view->setCompact(true); }},
        {"no peak", [this] { view->setPeak(std::nullopt); }},
    };
    for (const auto& [name, remove] : removals) {
        // Everything is put back before each row, since the previous row's change would otherwise
        // still be in force and hide which condition took the edges away.
        view->setAllowsRegionSelection(true);
        view->setRegion(WaveformRegion{2, 4});
        view->setCompact(false);
        view->setPeak(flatPeak(10, 50));
        ASSERT_EQ(view->availablePositionControls().size(), 3U) << name;
        remove();
        EXPECT_LT(view->availablePositionControls().size(), 3U) << name;
        EXPECT_TRUE(control(Part::start)->isHidden()) << name;
        EXPECT_EQ(group->childCount(), static_cast<int>(view->availablePositionControls().size())) << name;
    }
}

// The edges keep 0.001 s between them: with a region of 2 to 4 s the start may go up to 3.999 and
// the end down to 2.001.
TEST_F(NativeWaveformPositionControlTest, rangesKeepTheEdgesApartAndValuesAreClamped) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    QAccessibleValueInterface* start = accessible(Part::start)->valueInterface();
    QAccessibleValueInterface* end = accessible(Part::end)->valueInterface();
    ASSERT_NE(start, nullptr);
    EXPECT_DOUBLE_EQ(start->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(start->maximumValue().toDouble(), 3.999);
    EXPECT_DOUBLE_EQ(end->minimumValue().toDouble(), 2.001);
    EXPECT_DOUBLE_EQ(end->maximumValue().toDouble(), 10);

    // One step is 0.01 s, so 3.995 would become 4.005, past the end. The step is cut to the
    // maximum of 3.999 instead of being refused.
    view->setRegion(WaveformRegion{3.995, 4});
    EXPECT_TRUE(control(Part::start)->accessibilityIncrement());
    EXPECT_DOUBLE_EQ(view->region()->lower, 3.999);

    // This region is shorter than the 0.001 s gap. The plain rule would give the start a maximum
    // of 1.9995, below its own value, so each range stops at the edge's present value and steps
    // toward the other edge change nothing.
    view->setRegion(WaveformRegion{2.0, 2.0005});
    EXPECT_DOUBLE_EQ(start->maximumValue().toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(end->minimumValue().toDouble(), 2.0005);
    control(Part::start)->accessibilityIncrement();
    control(Part::end)->accessibilityDecrement();
    EXPECT_EQ(view->region(), (WaveformRegion{2.0, 2.0005}));

    // Assistive values: numbers clamped, anything else ignored.
    log.clear();
    QAccessibleValueInterface* position = accessible(Part::position)->valueInterface();
    // 12 lies beyond the 10 s sound, so the position becomes 10, and the seek handler hears the
    // clamped value, not the one asked for.
    position->setCurrentValue(12);
    EXPECT_EQ(view->position(), 10);
    EXPECT_EQ(log, std::vector<std::string>{"seek 10.000000"});
    // The string is refused although QVariant could convert it to a number. The log still holding
    // one entry shows that none of the three values caused a seek.
    position->setCurrentValue(QStringLiteral("5"));
    position->setCurrentValue(std::numeric_limits<double>::quiet_NaN());
    position->setCurrentValue(QVariant());
    EXPECT_EQ(view->position(), 10);
    EXPECT_EQ(log.size(), 1U);
}

TEST_F(NativeWaveformPositionControlTest, labelsHelpAndValueTexts) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    view->setPosition(1.5);
    const std::tuple<Part, const char*, const char*> cases[] = {
        {Part::position, "Playback position", "1.500 seconds"},
        {Part::start, "Trim start", "2.000 seconds"},
        {Part::end, "Trim end", "4.000 seconds"},
    };
    // The three sliders share one help text and differ in name and value. Values are given in
    // seconds with three decimals, fine enough to show a step of 0.01.
    for (const auto& [part, label, value] : cases) {
        QAccessibleInterface* slider = accessible(part);
        EXPECT_EQ(slider->role(), QAccessible::Slider);
        EXPECT_EQ(slider->text(QAccessible::Name), label);
        EXPECT_EQ(slider->text(QAccessible::Value), value);
        EXPECT_EQ(slider->text(QAccessible::Help),
                  "Use arrow keys to adjust by 0.01 seconds, or Shift and arrow keys for 0.1 seconds.");
        EXPECT_TRUE(
            slider->actionInterface()->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    }
    view->setPosition(25); // beyond the sound: shown clamped
    EXPECT_EQ(accessible(Part::position)->text(QAccessible::Value), "10.000 seconds");
}

TEST_F(NativeWaveformPositionControlTest, arrowsMoveTheFocusedPartAndDeleteClears) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    // Focus set this way is real widget focus, so the key presses below take the same path as a
    // user's.
    control(Part::start)->setAccessibilityFocused(true);
    ASSERT_TRUE(control(Part::start)->hasFocus());
    log.clear();
    test::pressKey(*control(Part::start), Qt::Key_Left, Qt::ShiftModifier);
    // Shift makes the step 0.1 s, so 2 becomes 1.9. The tolerance is there because such sums are
    // not exact in binary.
    EXPECT_NEAR(view->region()->lower, 1.9, 1e-12);
    // A single key press is a whole edit, with began first, committed last and one report between
    // them.
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log.front(), "began");
    EXPECT_EQ(log.back(), "committed");

    control(Part::position)->setAccessibilityFocused(true);
    view->setPosition(5);
    test::pressKey(*control(Part::position), Qt::Key_Right);
    EXPECT_NEAR(view->position(), 5.01, 1e-12);
    test::pressKey(*control(Part::position), Qt::Key_Right, Qt::ControlModifier); // other modifiers ignored
    EXPECT_NEAR(view->position(), 5.02, 1e-12);
    EXPECT_TRUE(window.keys.empty());

    view->setAllowsRegionSelection(false);
    log.clear();
    // With region selection off there is nothing to clear, yet the key is still accepted and does
    // not reach the window.
    test::pressKey(*control(Part::position), Qt::Key_Backspace);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(window.keys.empty()); // consumed anyway
    test::pressKey(*control(Part::position), Qt::Key_A);
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_A}); // other keys go on

    view->setAllowsRegionSelection(true);
    test::pressKey(*control(Part::position), Qt::Key_Delete);
    EXPECT_FALSE(view->region().has_value());
    EXPECT_EQ(log, (std::vector<std::string>{"began", "region none", "committed"}));
}

TEST_F(NativeWaveformPositionControlTest, focusFallsBackToThePlayheadWhenTheEdgeDisappears) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    // The start edge holds focus when its region goes away. Left to itself, Qt moves focus from a
    // hidden widget along the tab chain, so landing on the playhead, still marked as keyboard
    // focus, is the view's own doing.
    control(Part::start)->setAccessibilityFocused(true);
    EXPECT_EQ(view->keyboardFocusPart(), Part::start);
    view->clearRegion();
    EXPECT_TRUE(control(Part::start)->isHidden());
    EXPECT_TRUE(control(Part::position)->hasFocus());
    EXPECT_EQ(view->keyboardFocusPart(), Part::position);
}

// The controls are created in connect(), after both fields exist, and Qt adds new widgets at the
// end of the tab chain. The order below holds because the view places them where it stands itself.
TEST_F(NativeWaveformPositionControlTest, tabRunsThroughPositionStartAndEndInPlace) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    before->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> order = {control(Part::position), control(Part::start), control(Part::end),
                                         after};
    for (QWidget* next : order) {
        // The key goes to whichever widget has focus at that moment, so one wrong stop also makes
        // the later ones fail.
        test::pressKey(*QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_EQ(view->keyboardFocusPart(), std::nullopt); // the ring left with focus
    control(Part::position)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->keyboardFocusPart(), Part::position); // Tab shows the ring
    test::pressKey(*control(Part::position), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(NativeWaveformPositionControlTest, aClickFocusesTheClickedPartWithoutARing) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    // Starts with the ring showing, so the press has to remove it and not just fail to add one.
    control(Part::end)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->keyboardFocusPart(), Part::end);
    // x 111 is one point from the start edge at 110, so the press takes hold of that edge.
    test::press(*view, 111);
    EXPECT_TRUE(control(Part::start)->hasFocus());
    EXPECT_EQ(view->keyboardFocusPart(), std::nullopt);
    EXPECT_EQ(view->handle(), NativeWaveformView::Handle::start);
    test::release(*view, 111);
    // x 300 is 5.8 s, well outside the region that ends at x 210, so the click belongs to the
    // playhead.
    test::click(*view, 300);
    EXPECT_TRUE(control(Part::position)->hasFocus());
    EXPECT_EQ(view->handle(), NativeWaveformView::Handle::newRegion);
    EXPECT_EQ(view->keyboardFocusPart(), std::nullopt);
}

TEST_F(NativeWaveformPositionControlTest, theRingIsDrawnAroundTheFocusedEdge) {
    connect();
    view->setRegion(WaveformRegion{2, 4});
    // Puts the playhead at x 505, far from the start edge. The two pictures then differ just by
    // what focus adds.
    view->setPosition(9.9);
    const QImage plain = test::renderOver(*view, Qt::white);
    control(Part::start)->setAccessibilityFocused(true);
    const QImage ringed = test::renderOver(*view, Qt::white);
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 520; ++x) {
            if (plain.pixel(x, y) == ringed.pixel(x, y))
                continue;
            ++changed;
            outside += (x < 104 || x > 117) ? 1 : 0; // the capsule 105…115 with its stroke
        }
    }
    // Both checks are needed: the first fails if no ring is drawn, the second if it is drawn
    // around the wrong part or spills over.
    EXPECT_GT(changed, 60);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace zav
