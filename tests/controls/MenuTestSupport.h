#pragma once

#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

// What the menu tests share: a shown, active window and the menus' timers on a virtual clock. Every
// test ends with no menu open.
namespace zav::test {

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMenuQueue(&queue);
        window.setGeometry(200, 150, 640, 560);
    }

    void TearDown() override {
        NativeChoiceMenu::dismissCurrent(false);
        NativeCommandMenu::dismissCurrent(false);
        queue.advance(1);
        runPostedEvents();
        setMenuQueue(nullptr);
    }

    // Lets every animation end and every timer due in `seconds` run.
    void settle(double seconds = 0.5) {
        advanceAnimations(static_cast<int>(seconds * 1000));
        queue.advance(seconds);
        runPostedEvents();
    }

    // A click at `point` of the window, delivered to the view there as the window would.
    void clickInWindow(QPoint point, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* target = window.childAt(point);
        if (target == nullptr)
            target = &window;
        clickAt(*target, target->mapFrom(&window, point), button);
    }

    ManualMainQueue queue;
    QWidget window;
};

} // namespace zav::test
