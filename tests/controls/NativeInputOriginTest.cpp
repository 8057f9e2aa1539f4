/*
 * Tests how the latest input decides whether a focused widget shows its focus ring: Tab and
 * Shift-Tab turn keyboard mode on, and a click turns it off. The mode is shared by all windows,
 * while the ring type belongs to each widget and is brought up to date when the widget gains focus
 * or its window becomes active. The last test covers the drawing side, where a proxy style removes
 * the focus state for a widget without a ring.
 */
#include "controls/events/NativeInputOrigin.h"

#include "QtTestSupport.h"

#include <QCommonStyle>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace zav {
namespace {

// Two fields are enough for Tab to leave one and come back. The members are public because the
// step lambdas reach them through a reference to this class, which protected access from a derived
// test would not allow.
class NativeInputOriginTest : public ::testing::Test {
public:
    void SetUp() override {
        NativeInputOriginMonitor::install();
        window.setGeometry(100, 100, 300, 120);
        auto* layout = new QVBoxLayout(&window); // owned by the window, as are the fields
        first = new QLineEdit(&window);
        second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        // Comes last because a field has the focus only while its window is active.
        test::showActive(window);
    }

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

TEST_F(NativeInputOriginTest, tabTurnsKeyboardModeOnAndAnyClickTurnsItOff) {
    struct Step {
        const char* what;
        std::function<void(NativeInputOriginTest&)> act;
        bool keyboardMode;
    };
    // Each step starts from the mode the previous one left. The letter key follows Tab, so it
    // shows that other keys keep the mode, not that they turn it on.
    const Step steps[] = {
        {"a click",
         [](auto& t) {
             test::clickAt(*t.first, {5, 5});
         },
         false},
        {"Tab", [](auto& t) { test::pressKey(*t.first, Qt::Key_Tab); }, true},
        {"another key", [](auto& t) { test::pressKey(*t.second, Qt::Key_A); }, true},
        {"a right click",
         [](auto& t) {
             test::clickAt(*t.second, {5, 5}, Qt::RightButton);
         },
         false},
        {"Shift-Tab", [](auto& t) { test::pressKey(*t.second, Qt::Key_Backtab, Qt::ShiftModifier); }, true},
        {"a middle click",
         [](auto& t) {
             test::clickAt(*t.first, {5, 5}, Qt::MiddleButton);
         },
         false},
    };
    for (const Step& step : steps) {
        step.act(*this);
        EXPECT_EQ(keyboardFocusMode(), step.keyboardMode) << "after " << step.what;
    }
}

TEST_F(NativeInputOriginTest, aClickedFieldHidesItsRingUntilTabBringsFocusBack) {
    test::clickAt(*first, {5, 5});
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(focusRingType(*first), FocusRingType::none);
    // Suppressed means hidden because of the click and due to return, unlike a ring type of none
    // that the field was given.
    EXPECT_TRUE(isFocusRingSuppressed(*first));

    test::pressKey(*first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(focusRingType(*second), FocusRingType::standard);
    EXPECT_EQ(focusRingType(*first), FocusRingType::none); // not focused again yet

    test::pressKey(*second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(focusRingType(*first), FocusRingType::standard);
    EXPECT_FALSE(isFocusRingSuppressed(*first));
}

TEST_F(NativeInputOriginTest, aFieldWithoutARingOfItsOwnNeverGetsOne) {
    setFocusRingType(*second, FocusRingType::none);
    test::clickAt(*second, {5, 5});
    EXPECT_FALSE(isFocusRingSuppressed(*second));
    // With two fields Tab wraps round, so two presses bring the focus back to the second one in
    // keyboard mode.
    test::pressKey(*second, Qt::Key_Tab);
    test::pressKey(*first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(focusRingType(*second), FocusRingType::none);
}

TEST_F(NativeInputOriginTest, aWindowBecomingActiveTreatsItsFocusedFieldByThePresentMode) {
    test::clickAt(*first, {5, 5});
    ASSERT_EQ(focusRingType(*first), FocusRingType::none);

    QWidget other;
    other.setGeometry(500, 100, 200, 60);
    auto* field = new QLineEdit(&other); // owned by the other window
    test::showActive(other);
    test::pressKey(*field, Qt::Key_Tab); // keyboard mode, in another window

    test::showActive(window);
    test::runPostedEvents();
    // No key was pressed in this window: the Tab in the other one set the mode, and activation
    // applied it here.
    EXPECT_EQ(focusRingType(*first), FocusRingType::standard);
}

// Remembers the state of the last option it was asked to draw with.
class RecordingStyle : public QCommonStyle {
public:
    // Mutable because drawPrimitive() is const. The counter is needed as well, since a call that
    // never arrives leaves no trace in the state.
    mutable QStyle::State lastState;
    mutable int drawn = 0;
    void drawPrimitive(PrimitiveElement, const QStyleOption* option, QPainter*,
                       const QWidget*) const override {
        lastState = option->state;
        ++drawn;
    }
};

TEST_F(NativeInputOriginTest, theStyleDrawsAWidgetWithoutARingAsUnfocused) {
    auto* recording = new RecordingStyle; // owned by the proxy style
    NativeFocusRingStyle style(recording);
    QPixmap canvas(10, 10);
    QPainter painter(&canvas);
    QStyleOptionFrame option;
    option.state = QStyle::State_HasFocus | QStyle::State_Enabled;

    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, first);
    EXPECT_TRUE(recording->lastState & QStyle::State_HasFocus);

    setFocusRingType(*first, FocusRingType::none);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, first);
    EXPECT_FALSE(recording->lastState & QStyle::State_HasFocus);
    EXPECT_TRUE(option.state & QStyle::State_HasFocus); // the caller's option is left as it was

    const int before = recording->drawn;
    // A focus rectangle is dropped entirely for such a widget, whereas the panel above is still
    // drawn, only without the focus state.
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, first);
    EXPECT_EQ(recording->drawn, before); // no focus frame at all
}

} // namespace
} // namespace zav
