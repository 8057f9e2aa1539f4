#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/waveform/NativeWaveformView.h"
#include "platform/ManualMainQueue.h"
#include "platform/StoredCallback.h"

#include "QtTestSupport.h"
#include "WaveformTestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A control that stores a handler and calls it must let the handler give the control a new one (a table
// cell rebound by the refresh its own click starts) and still read what it captured afterwards: the
// captures of the running handler live until it returns. (Built with AddressSanitizer, a handler run in
// place reports a use after free here.)
namespace zav {
namespace {

// What a rebound cell's handler holds: a name on the heap (longer than any short-string buffer) and a
// shared record, both read after the handler has been replaced.
struct Captures {
    std::string name;
    std::shared_ptr<std::vector<std::string>> log;
};

Captures capturesFor(const std::string& name, const std::shared_ptr<std::vector<std::string>>& log) {
    return Captures{name + std::string(64, '.'), log};
}

TEST(CallStored, aCallbackThatClearsItselfFinishesOnItsOwnCaptures) {
    auto log = std::make_shared<std::vector<std::string>>();
    std::function<void(int)> stored;
    const Captures held = capturesFor("cleared", log);
    stored = [&stored, held](int value) {
        stored = nullptr; // frees the stored function and its captures, not the running copy
        held.log->push_back(held.name + std::to_string(value));
    };
    callStored(stored, 7);
    EXPECT_FALSE(stored);
    ASSERT_EQ(log->size(), 1u);
    EXPECT_EQ(log->front(), held.name + "7");
    callStored(stored, 8); // an empty callback is not called
    EXPECT_EQ(log->size(), 1u);
}

class HandlerReplacedWhileRunningTest : public ::testing::Test {
protected:
    void SetUp() override { window.setGeometry(100, 100, 600, 200); }

    ManualMainQueue queue;
    QWidget window;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

TEST_F(HandlerReplacedWhileRunningTest, aButtonWhoseHandlerRebindsTheButtonFinishesTheFirstHandler) {
    auto* button = new NativeButton(QString(), QStringLiteral("zav.similar"), {}, &window); // owned by the window
    button->setGeometry(10, 10, 32, 32);
    // Each press binds the button again, as a table refresh rebinds the cell under the pointer.
    std::function<void(int)> bind = [&](int generation) {
        const Captures held = capturesFor("row " + std::to_string(generation), log);
        button->setHandler([&bind, held, generation] {
            bind(generation + 1);
            held.log->push_back(held.name);
        });
    };
    bind(1);
    test::showActive(window);
    test::clickAt(*button, {16, 16});
    test::clickAt(*button, {16, 16});
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    const std::vector<std::string> expected = {capturesFor("row 1", log).name, capturesFor("row 2", log).name,
                                               capturesFor("row 3", log).name};
    EXPECT_EQ(*log, expected) << "each press ran the handler bound before it, to its end";
}

TEST_F(HandlerReplacedWhileRunningTest, aCheckWhoseHandlerReplacesItselfFinishesTheFirstHandler) {
    auto* check = new NativeCheck(QStringLiteral("Loop"), CheckState::off, {}, &window); // owned by the window
    check->setGeometry(10, 60, 120, 24);
    const Captures first = capturesFor("first", log);
    const Captures second = capturesFor("second", log);
    check->setHandler([check, first, second](bool on) {
        check->setHandler([second](bool again) { second.log->push_back(second.name + (again ? "on" : "off")); });
        first.log->push_back(first.name + (on ? "on" : "off"));
    });
    test::showActive(window);
    test::clickAt(*check, {8, 12});
    test::clickAt(*check, {8, 12});
    const std::vector<std::string> expected = {first.name + "on", second.name + "off"};
    EXPECT_EQ(*log, expected);
}

TEST_F(HandlerReplacedWhileRunningTest, aWaveformWhoseSeekHandlerRebindsItFinishesTheFirstHandler) {
    // A compact waveform, as the list's waveform column shows it, and a full one; a click seeks in both.
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        log->clear();
        auto* view = new NativeWaveformView(queue, &window); // owned by the window
        view->setGeometry(0, 100, 520, 60);
        view->setPeak(test::flatPeak(10, 50));
        view->setCompact(compact);
        std::function<void(int)> bind = [&](int generation) {
            const Captures held = capturesFor("seek " + std::to_string(generation), log);
            view->setOnSeek([&bind, held, generation](double) {
                bind(generation + 1);
                held.log->push_back(held.name);
            });
        };
        bind(1);
        test::showActive(window);
        test::click(*view, 260);
        test::click(*view, 300);
        const std::vector<std::string> expected = {capturesFor("seek 1", log).name,
                                                   capturesFor("seek 2", log).name};
        EXPECT_EQ(*log, expected);
        delete view;
    }
}

} // namespace
} // namespace zav
