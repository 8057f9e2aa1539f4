/*
 * Drives a canvas with made-up mouse, key, drag and accessibility input and checks what it changes
 * and reports. Events go straight to the canvas, so a window is shown only where focus or
 * repainting is tested. Edits of keys change the canvas's own sound and are passed to onChange,
 * with final false during a gesture and true at its end; markers and length are only reported, for
 * the page to set again. Clip handles, cue, time selection, hover and drops have their own
 * callbacks. Expected positions follow from one layout: the plot spans x 16 to 616, y 44 to 344.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/canvas/NativeStudioPointElement.h"

#include "controls/menus/NativeCommandMenu.h"
#include "platform/ManualMainQueue.h"
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/viewcore/StudioCanvasEditing.h"
#include "studio/views/StudioAccessible.h"

#include "QtTestSupport.h"
#include "StudioCanvasTestSupport.h"
#include "studio/views/StudioViewsTestSupport.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace zav {
namespace {

using Line = StudioCanvasLine;

// Pitch keys at (16, 194), (316, 194) and (616, 194); loudness keys at y 284; 0.5 s over a 600 × 300 plot.
StudioSound editedSound() {
    StudioSound sound;
    sound.length = 0.5;
    // A value v sits at y = 344 - 300v and a time t at x = 16 + 600t, so the middle pitch key is
    // at 344 - 150 = 194 and 16 + 300 = 316. The tests' coordinates depend on these numbers.
    sound.pitchKeys = {{0, 0.5}, {0.5, 0.5}, {1, 0.5}};
    sound.loudKeys = {{0, 0.2, StudioKey::Ease::linear}, {0.5, 0.2}, {1, 0.2}};
    return sound;
}

struct Change {
    StudioSound sound;
    bool final = false;
};

// Records what assistive technology is told while it lives.
class AccessibleEventRecorder {
public:
    // The observer holds this recorder's address, so the recorder can't be copied and must clear
    // the observer when it goes. Its destructor clears whatever observer is set, so only one
    // recorder should live at a time.
    AccessibleEventRecorder() {
        setStudioAccessibleObserver([this](const QAccessibleEvent& event) {
            events.push_back({event.type(), event.accessibleInterface()});
        });
    }
    ~AccessibleEventRecorder() { setStudioAccessibleObserver({}); }
    AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
    AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

    // Elements are compared by address and never dereferenced, so an event whose element has gone
    // since still counts.
    int count(QAccessible::Event type, QAccessibleInterface* element) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return event.first == type && event.second == element;
        }));
    }
    std::vector<std::pair<QAccessible::Event, QAccessibleInterface*>> events;
};

// Holds a canvas with editedSound and records its changes. The helpers turn points into the event
// sequences Qt sends. The members queue and background are declared before canvas because it is
// built from them, and so it is destroyed ahead of them.
class NativeStudioCanvasEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = std::make_unique<NativeStudioCanvas>(queue, background);
        // Less 16 at the left, right and bottom and 44 at the top, this leaves the plot that the
        // coordinates assume; another size would move them.
        canvas->resize(632, 360);
        canvas->setSound(editedSound());
        canvas->setOnChange([this](const StudioSound& sound, bool final) { changes.push_back({sound, final}); });
    }

    // Fills in the buttons as Qt does: a move has no causing button and holds one only between
    // press and release, tracked by dragging; a release holds none. Without this a hover would
    // look like a drag.
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButton pressed = type == QEvent::MouseMove ? Qt::NoButton : button;
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        if (type == QEvent::MouseMove && !dragging) {
            held = Qt::NoButton;
        }
        QMouseEvent event(type, at, canvas->mapToGlobal(at), pressed, held, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        dragging = true;
        mouse(QEvent::MouseButtonPress, at, modifiers);
    }
    void move(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseMove, at, modifiers);
    }
    void release(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonRelease, at, modifiers);
        dragging = false;
    }
    void drag(QPointF from, std::initializer_list<QPointF> through, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        press(from, modifiers);
        QPointF last = from;
        for (const QPointF& at : through) {
            move(at, modifiers);
            last = at;
        }
        release(last, modifiers);
    }
    // Qt sends press, release, double click, release; the double click stands in for the second
    // press. The canvas therefore handles a full single click first, which may itself report
    // changes.
    void doubleClick(QPointF at) {
        press(at);
        release(at);
        mouse(QEvent::MouseButtonDblClick, at);
        release(at);
    }
    // Calls the handler directly, so no focus is needed. The result tells whether the canvas used
    // the key.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QKeyEvent event(QEvent::KeyPress, code, modifiers);
        return canvas->handleKeyDown(event);
    }
    int finals() const {
        return static_cast<int>(std::count_if(changes.begin(), changes.end(), [](const Change& c) { return c.final; }));
    }
    StudioCanvasGeometry layout() const { return canvas->geometry(); }

    ManualMainQueue queue;
    test::CanvasStepExecutor background;
    std::unique_ptr<NativeStudioCanvas> canvas;
    std::vector<Change> changes;
    bool dragging = false;
};

TEST_F(NativeStudioCanvasEditingTest, aDraggedKeyFollowsThePointerSnapsAndReportsFinalOnlyOnRelease) {
    test::StudioFeedbackCounter feedback;
    drag({316, 194}, {{330, 180}, {400, 150}}, Qt::AltModifier);
    ASSERT_EQ(changes.size(), 3u) << "two moves and the release";
    EXPECT_FALSE(changes[0].final);
    EXPECT_FALSE(changes[1].final);
    EXPECT_TRUE(changes[2].final);
    const StudioKey& placed = changes.back().sound.pitchKeys[1];
    EXPECT_DOUBLE_EQ(placed.t, (400.0 - 16) / 600);
    EXPECT_DOUBLE_EQ(placed.v, (344.0 - 150) / 300);
    EXPECT_EQ(feedback.haptics, 0) << "Alt places freely";
    EXPECT_EQ(canvas->selected(), (StudioCanvasKeyRef{Line::pitch, 1}));
    EXPECT_EQ(canvas->dragging(), std::nullopt);
    EXPECT_EQ(canvas->snappedValue(), std::nullopt);
    EXPECT_EQ(canvas->cursor().shape(), Qt::OpenHandCursor);

    // Without Alt the value lands on a semitone, with one haptic for each new target.
    changes.clear();
    // The height covers a frequency ratio of 200, log2(200) ≈ 7.64 octaves, so a semitone is about
    // 0.0109 of it, or 3.27 points. The nearest semitone wins up to half of that, 1.64 points: y1
    // is 1 point off and y2 1.5, both nearest to the 40th.
    const double semitone = 1 / (12 * std::log2(200.0));
    const double y1 = 344 - 40 * semitone * 300 - 1; // 1 point off the 40th semitone
    const double y2 = y1 - 0.5;                     // the same target
    const double y3 = 344 - 44 * semitone * 300;    // the 44th
    const double x = 16 + 0.62 * 600; // halfway between two grid times: no time snap
    press({400, 150});
    move({x, y1});
    EXPECT_NEAR(*canvas->snappedValue(), 40 * semitone, 1e-12);
    move({x, y2});
    move({x, y3});
    release({x, y3});
    EXPECT_EQ(feedback.haptics, 2);
    EXPECT_NEAR(canvas->sound().pitchKeys[1].v, 44 * semitone, 1e-12);
    EXPECT_EQ(finals(), 1);
    // The first key only changes its value.
    drag({16, 194}, {{200, 100}}, Qt::AltModifier);
    EXPECT_EQ(canvas->sound().pitchKeys[0].t, 0);
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[0].v, (344.0 - 100) / 300);
}

TEST_F(NativeStudioCanvasEditingTest, anInnerKeyDraggedFarLeftStopsAfterItsNeighbour) {
    // The pointer asks for t = -416 / 600, but an inner key stays 0.002 away from its neighbour,
    // here the key at 0.
    drag({316, 194}, {{-400, 194}}, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[1].t, 0.002);
    // Neighbours closer than the gap: the key keeps its time instead of jumping behind its left neighbour.
    StudioSound tight = editedSound();
    // Key 2 would need to lie at or above 0.5 + 0.002 and at or below 0.501 - 0.002, an empty
    // range. Clamping to it would push the key past a neighbour and break the order, so the time
    // isn't changed.
    tight.pitchKeys = {{0, 0.5}, {0.5, 0.5}, {0.5005, 0.5}, {0.501, 0.5}, {1, 0.5}};
    canvas->setSound(tight);
    canvas->setSelected(StudioCanvasKeyRef{Line::pitch, 2});
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[2].t, 0.5005);
}

TEST_F(NativeStudioCanvasEditingTest, aKeyPulledAwayIsRemovedOnReleaseWithOneFinalChange) {
    press({316, 194});
    // Removal is marked more than 46 points outside the plot; 344 + 47 is just past that limit at
    // the bottom edge. The mark takes effect on release, so the gesture can still be taken back.
    move({316, 344 + 47});
    EXPECT_TRUE(canvas->removing());
    const QImage pulled = canvas->grab().toImage();
    release({316, 344 + 47});
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 2u);
    EXPECT_EQ(finals(), 1);
    EXPECT_FALSE(canvas->removing());
    EXPECT_EQ(canvas->selected(), std::nullopt);
    EXPECT_FALSE(pulled.isNull());

    // Pulled away and back within 46 points: kept.
    canvas->setSound(editedSound());
    changes.clear();
    press({316, 194});
    move({316, 344 + 60});
    move({316, 344 + 40});
    EXPECT_FALSE(canvas->removing());
    release({316, 344 + 40});
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 3u);
    EXPECT_EQ(finals(), 1);
    // An end key is never marked for removal.
    press({16, 194});
    move({16, 344 + 80});
    EXPECT_FALSE(canvas->removing());
    release({16, 344 + 80});
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 3u);
}

TEST_F(NativeStudioCanvasEditingTest, aClickOnACurveAddsAKeyAndTheSameGesturePlacesIt) {
    const double x = 16 + 0.25 * 600;
    // The click is 3 points below the curve at y 194 and would mean v = 0.49 if taken literally;
    // the new key gets the curve's 0.5, so adding it doesn't bend the line. It goes in before the
    // key at 0.5, as index 1.
    press({x, 197});
    ASSERT_EQ(canvas->sound().pitchKeys.size(), 4u);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].final);
    EXPECT_EQ(canvas->selected(), (StudioCanvasKeyRef{Line::pitch, 1}));
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[1].t, 0.25);
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[1].v, 0.5) << "the curve's own value";
    move({x, 120}, Qt::AltModifier);
    release({x, 120}, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[1].v, (344.0 - 120) / 300);
    EXPECT_EQ(finals(), 1);
    // A loudness key with repeats: only in the first repeat.
    StudioSound repeated = editedSound();
    repeated.repeats = 0.5; // R = 7
    canvas->setSound(repeated);
    changes.clear();
    // Loudness times count within one repeat, so with 7 repeats a tenth of the plot is 0.1 × 7 =
    // 0.7 of the first, between the keys at 0.5 and 1. At half the plot the time is 3.5, in the
    // fourth repeat, where a click adds no key.
    press({16 + 0.1 * 600, 284});
    release({16 + 0.1 * 600, 284});
    ASSERT_EQ(canvas->sound().loudKeys.size(), 4u);
    EXPECT_NEAR(canvas->sound().loudKeys[2].t, 0.7, 1e-9);
    changes.clear();
    press({16 + 0.5 * 600, 284});
    release({16 + 0.5 * 600, 284});
    EXPECT_EQ(canvas->sound().loudKeys.size(), 4u);
    EXPECT_TRUE(changes.empty()) << "a click that adds nothing reports nothing";
}

TEST_F(NativeStudioCanvasEditingTest, doubleClickAndDeleteRemoveInnerKeysAndEndsBeep) {
    test::StudioFeedbackCounter feedback;
    doubleClick({316, 194});
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 2u);
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back().final);
    EXPECT_EQ(changes.back().sound.pitchKeys.size(), 2u);
    doubleClick({16, 194});
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 2u);

    canvas->setSound(editedSound());
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 1});
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_EQ(canvas->sound().loudKeys.size(), 2u);
    // After the first removal two loudness keys are left, so index 1 now names the end key.
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 1});
    EXPECT_TRUE(key(Qt::Key_Delete)) << "the end key is used, with a beep";
    EXPECT_EQ(feedback.beeps, 2);
    canvas->setSelected(std::nullopt);
    // With no key selected Delete returns false, as does a key the canvas has no use for; the beep
    // case above returns true, because the press was handled.
    EXPECT_FALSE(key(Qt::Key_Delete));
    EXPECT_FALSE(key(Qt::Key_A));
}

TEST_F(NativeStudioCanvasEditingTest, arrowsMoveByTheGridAndNudgeByASteptellingAssistiveTechnology) {
    StudioSound repeated = editedSound();
    repeated.repeats = 0.5; // R = 7; loudness keys in one repeat
    repeated.loudKeys = {{0, 0.2}, {0.5, 0.2}, {1, 0.2}};
    canvas->setSound(repeated);
    const double grid = canvasGridStepFraction(canvas->units(), layout());
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 1});
    EXPECT_TRUE(key(Qt::Key_Right));
    // A grid step is a fraction of the whole plot. A loudness time is a fraction of one repeat, a
    // seventh of the plot, so the same step on screen is 7 times as large in t.
    EXPECT_NEAR(canvas->sound().loudKeys[1].t, 0.5 + 7 * grid, 1e-12);
    canvas->setSelected(StudioCanvasKeyRef{Line::pitch, 1});
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_NEAR(canvas->sound().pitchKeys[1].t, 0.5 - grid, 1e-12);
    canvas->setSelected(StudioCanvasKeyRef{Line::pitch, 0});
    EXPECT_TRUE(key(Qt::Key_Right)) << "an end key keeps its time but the key is used";
    EXPECT_EQ(canvas->sound().pitchKeys[0].t, 0);

    AccessibleEventRecorder recorder;
    // The elements are brought up to date first, so that the address taken here is the one the
    // events carry.
    canvas->refreshPointElements();
    QAccessibleInterface* element = canvas->pointElement({Line::loud, 0});
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 0});
    changes.clear();
    // Steps are 0.05: 0.2 goes to 0.25, then five downs reach 0. Each press is its own final
    // change, 1 + 5 = 6, with one value event each; the tolerance covers the rounding left by
    // repeated subtraction.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_DOUBLE_EQ(canvas->sound().loudKeys[0].v, 0.25) << "end keys may be nudged";
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_NEAR(canvas->sound().loudKeys[0].v, 0, 1e-15) << "held at 0";
    EXPECT_EQ(finals(), 6);
    EXPECT_EQ(recorder.count(QAccessible::ValueChanged, element), 6);
    EXPECT_EQ(element->text(QAccessible::Value), "0 percent");
}

TEST_F(NativeStudioCanvasEditingTest, tabWalksTheKeysAndLeavesTheCanvasAtEitherEnd) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The focus chain follows the order the widgets join the window.
    auto* before = new QPushButton("Before", &window);
    canvas->setParent(&window);
    auto* after = new QPushButton("After", &window);
    layout->addWidget(before);
    layout->addWidget(canvas.get());
    layout->addWidget(after);
    window.resize(632, 460);
    test::showActive(window);
    canvas->setFocus(Qt::OtherFocusReason);
    StudioSound sound = editedSound();
    // Three pitch keys and one loudness key make four stops, so the fifth Tab leaves.
    sound.loudKeys.resize(1);
    canvas->setSound(sound);

    AccessibleEventRecorder recorder;
    std::vector<std::optional<StudioCanvasKeyRef>> walked;
    for (int i = 0; i < 4; ++i) {
        // Sent through QTest rather than key(), so that Qt's own focus handling sees the Tab and
        // can move on to the next widget.
        QTest::keyClick(canvas.get(), Qt::Key_Tab);
        walked.push_back(canvas->selected());
    }
    // Each step moves assistive technology's focus to the key's element.
    EXPECT_EQ(recorder.count(QAccessible::Focus, canvas->pointElement({Line::pitch, 1})), 1);
    EXPECT_EQ(recorder.count(QAccessible::Focus, canvas->pointElement({Line::loud, 0})), 1);
    EXPECT_EQ(walked, (std::vector<std::optional<StudioCanvasKeyRef>>{
                          StudioCanvasKeyRef{Line::pitch, 0}, StudioCanvasKeyRef{Line::pitch, 1},
                          StudioCanvasKeyRef{Line::pitch, 2}, StudioCanvasKeyRef{Line::loud, 0}}));
    QTest::keyClick(canvas.get(), Qt::Key_Tab);
    EXPECT_EQ(canvas->selected(), std::nullopt);
    EXPECT_TRUE(after->hasFocus()) << "Tab from the last loudness key leaves the canvas";

    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas.get(), Qt::Key_Backtab);
    EXPECT_EQ(canvas->selected(), (StudioCanvasKeyRef{Line::loud, 0}));
    canvas->setSelected(StudioCanvasKeyRef{Line::pitch, 0});
    QTest::keyClick(canvas.get(), Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());

    // A sound without keys: Tab leaves at once.
    sound.pitchKeys.clear();
    sound.loudKeys.clear();
    canvas->setSound(sound);
    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas.get(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    // Takes the canvas back from the window. Otherwise the window would delete its child on
    // leaving the scope and the fixture's unique_ptr would delete it again.
    canvas->setParent(nullptr);
}

TEST_F(NativeStudioCanvasEditingTest, keysReadAsSlidersOutsideTheOverview) {
    QAccessibleInterface* canvasAccessible = QAccessible::queryAccessibleInterface(canvas.get());
    ASSERT_NE(canvasAccessible, nullptr);
    EXPECT_EQ(canvasAccessible->text(QAccessible::Name), "Sound picture");
    EXPECT_EQ(canvasAccessible->text(QAccessible::Value),
              "Pitch stays level, 3 pitch keys, 3 loudness keys; 0.50 seconds");
    ASSERT_EQ(canvasAccessible->childCount(), 6);
    QAccessibleInterface* second = canvasAccessible->child(1);
    EXPECT_EQ(second->role(), QAccessible::Slider);
    // Names count from 1 and give seconds: index 1 is point 2, at 0.5 × 0.5 s = 0.25 s.
    EXPECT_EQ(second->text(QAccessible::Name), "Pitch point 2 of 3, at 0.25 s");
    EXPECT_EQ(second->text(QAccessible::Value), "424 hertz");
    EXPECT_EQ(second->parent(), canvasAccessible);
    EXPECT_EQ(static_cast<NativeStudioPointElement*>(second)->frame(), QRectF(306, 184, 20, 20));
    EXPECT_EQ(canvasAccessible->child(3)->text(QAccessible::Name), "Loudness point 1 of 3, at 0.00 s");
    EXPECT_EQ(canvasAccessible->indexOfChild(second), 1);

    QAccessibleActionInterface* actions = second->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The action changes the sound by one value step and selects the key, so what is edited and
    // what is shown as selected agree.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(canvas->sound().pitchKeys[1].v, 0.5 + canvasValueStep(canvas->sound(), Line::pitch));
    EXPECT_EQ(canvas->selected(), (StudioCanvasKeyRef{Line::pitch, 1}));

    canvas->setOverview(true);
    EXPECT_EQ(canvasAccessible->childCount(), 0);
    canvas->setOverview(false);

    // A removed key's element goes; one kept with its canvas gone answers failure.
    doubleClick({316, layout().yForValue(canvas->sound().pitchKeys[1].v)});
    EXPECT_EQ(canvasAccessible->childCount(), 5);
    // An assistive client may hold an element longer than its canvas lives. A separate canvas is
    // used so that it can be destroyed here; the orphan must notice, since touching the gone
    // canvas would be undefined behaviour.
    auto other = std::make_unique<NativeStudioCanvas>(queue, background);
    NativeStudioPointElement orphan(*other, {Line::pitch, 0});
    EXPECT_TRUE(orphan.isValid());
    EXPECT_TRUE(orphan.increment());
    other.reset();
    EXPECT_FALSE(orphan.isValid());
    EXPECT_FALSE(orphan.increment());
    EXPECT_FALSE(orphan.decrement());
}

TEST_F(NativeStudioCanvasEditingTest, theKeyMenuOffersEasesWithACheckAndRemovesInnerKeysOnly) {
    QMenu* menu = canvas->menuForPoint({316, 194});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(canvas->selected(), (StudioCanvasKeyRef{Line::pitch, 1}));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "Smooth");
    EXPECT_EQ(items[1]->text(), "Linear");
    EXPECT_EQ(items[2]->text(), "Hold");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[1]->isChecked());
    // The item shows Hold but carries the stored name hold; setEase compares case, so the shown
    // text is not accepted below.
    EXPECT_EQ(items[2]->data().toString(), "hold");
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), "Remove Key");
    EXPECT_TRUE(items[4]->isEnabled());
    static_cast<NativeStudioMenuItem*>(items[2])->run();
    EXPECT_EQ(canvas->sound().pitchKeys[1].ease, StudioKey::Ease::hold);
    EXPECT_EQ(finals(), 1);
    canvas->setEase("Hold");
    EXPECT_EQ(finals(), 1) << "only a stored name exactly";

    QMenu* endMenu = canvas->menuForPoint({616, 194});
    ASSERT_NE(endMenu, nullptr);
    EXPECT_FALSE(endMenu->actions()[4]->isEnabled());

    // In the overview a key's place gives the page's menu, or none.
    canvas->setOverview(true);
    EXPECT_EQ(canvas->menuForPoint({316, 194}), nullptr);
    canvas->setOnPreviewMenu([](QMenu& page) { page.addAction("Preview"); });
    QMenu* page = canvas->menuForPoint({316, 194});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->actions()[0]->text(), "Preview");
    canvas->setOnPreviewMenu([](QMenu&) {});
    EXPECT_EQ(canvas->menuForPoint({316, 100}), nullptr) << "an empty page menu is not shown";
}

TEST_F(NativeStudioCanvasEditingTest, applyEaseReportsOnlyAChange) {
    // With no key selected the ease goes to every key of both lines; with one selected, to that
    // key alone. The second identical call finds nothing to change and stays silent, so a repeated
    // choice isn't reported as an edit.
    canvas->applyEase(StudioKey::Ease::linear);
    EXPECT_EQ(finals(), 1);
    for (const StudioKey& key : canvas->sound().pitchKeys) {
        EXPECT_EQ(key.ease, StudioKey::Ease::linear);
    }
    for (const StudioKey& key : canvas->sound().loudKeys) {
        EXPECT_EQ(key.ease, StudioKey::Ease::linear);
    }
    canvas->applyEase(StudioKey::Ease::linear);
    EXPECT_EQ(finals(), 1);
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 2});
    canvas->applyEase(StudioKey::Ease::hold);
    EXPECT_EQ(canvas->sound().loudKeys[2].ease, StudioKey::Ease::hold);
    EXPECT_EQ(canvas->sound().loudKeys[1].ease, StudioKey::Ease::linear);
    EXPECT_EQ(finals(), 2);
}

TEST_F(NativeStudioCanvasEditingTest, theRulersMenuAddsOrRemovesMarkersWithoutChangingThem) {
    std::vector<std::vector<double>> reported;
    canvas->setOnMarkers([&](const std::vector<double>& markers) { reported.push_back(markers); });
    // 0.5 s over 600 points: 1,200 points a second.
    canvas->setMarkers({0.25, 0.252, 0.1});
    // The pointer is 0.001 s, 1.2 points, from both close markers, so both are within reach. Ruler
    // points have y 10, above the plot's top at 44.
    QMenu* menu = canvas->menuForPoint({16 + 0.251 * 1200, 10});
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove Marker");
    static_cast<NativeStudioMenuItem*>(menu->actions()[0])->run();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (std::vector<double>{0.252, 0.1})) << "the first in list order goes";
    EXPECT_EQ(canvas->markers().size(), 3u) << "the page sets the markers again";

    menu = canvas->menuForPoint({16 + 0.4 * 1200, 10});
    EXPECT_EQ(menu->actions()[0]->text(), "Add Marker Here");
    // The list is read when the item runs, the time when the menu opened: the report is 0.1, as
    // set here, plus 0.4.
    canvas->setMarkers({0.1}); // the time was taken when the menu opened
    static_cast<NativeStudioMenuItem*>(menu->actions()[0])->run();
    ASSERT_EQ(reported.size(), 2u);
    ASSERT_EQ(reported[1].size(), 2u);
    EXPECT_DOUBLE_EQ(reported[1][1], 0.4);
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    static_cast<NativeStudioMenuItem*>(menu->actions()[2])->run();
    EXPECT_TRUE(reported.back().empty());

    canvas->setMarkers({});
    menu = canvas->menuForPoint({200, 10});
    EXPECT_EQ(menu->actions()[2]->text(), "Remove All Markers");
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    // No menu on empty plot space without the page's menu, and none once the callback is gone.
    EXPECT_EQ(canvas->menuForPoint({200, 120}), nullptr);
    menu = canvas->menuForPoint({200, 10});
    // An open menu can outlast the callback, so its item has to cope at run time with there being
    // nothing to call.
    canvas->setOnMarkers(nullptr);
    const std::size_t before = reported.size();
    static_cast<NativeStudioMenuItem*>(menu->actions()[0])->run();
    EXPECT_EQ(reported.size(), before);
}

TEST_F(NativeStudioCanvasEditingTest, aShiftDragSelectsTimeAndItsButtonsReportTheSpan) {
    test::StudioFeedbackCounter feedback;
    press({316, 194}, Qt::ShiftModifier); // on a key
    // 2 points are still taken as an unsteady click; 150 points, from 316 to 466, are a selection
    // from 300 / 600 = 0.5 to 450 / 600 = 0.75. Shift wins over the key under the pointer.
    move({318, 194}, Qt::ShiftModifier);
    EXPECT_EQ(canvas->selection(), std::nullopt) << "not before 4 points";
    move({466, 194}, Qt::ShiftModifier);
    release({466, 194}, Qt::ShiftModifier);
    ASSERT_TRUE(canvas->selection());
    EXPECT_DOUBLE_EQ(canvas->selection()->first, 0.5);
    EXPECT_DOUBLE_EQ(canvas->selection()->second, 0.75);
    EXPECT_EQ(canvas->sound(), editedSound()) << "the key did not move";
    EXPECT_TRUE(changes.empty());

    // Key and time span are both selected now; Backspace goes to the span, so one press doesn't
    // delete from both.
    canvas->setSelected(StudioCanvasKeyRef{Line::pitch, 1});
    std::vector<std::pair<double, double>> cuts;
    canvas->setOnCut([&](double start, double end) { cuts.push_back({start, end}); });
    EXPECT_TRUE(key(Qt::Key_Backspace));
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0], std::pair(0.5, 0.75));
    EXPECT_EQ(canvas->sound().pitchKeys.size(), 3u) << "the selected key stays";
    EXPECT_EQ(canvas->selection(), std::nullopt);

    // Each button reports its own callback and clears the selection.
    std::vector<std::string> reports;
    canvas->setOnCrop([&](double, double) { reports.push_back("crop"); });
    canvas->setOnCut([&](double, double) { reports.push_back("cut"); });
    canvas->setOnSplit([&](double, double) { reports.push_back("split"); });
    // The index serves as the position in selectionActionRects and as the StudioSelectionAction
    // value, so both have to keep the order crop, cut, split. The selection is set anew each time
    // because a button clears it.
    for (int i = 0; i < 3; ++i) {
        canvas->setSelection(std::pair(0.2, 0.4));
        const StudioCanvasRect button = canvas->selectionActionRects(0.2, 0.4)[static_cast<std::size_t>(i)];
        move({button.midX(), button.midY()});
        EXPECT_EQ(canvas->hoveredAction(), static_cast<StudioSelectionAction>(i));
        EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
        press({button.midX(), button.midY()});
        release({button.midX(), button.midY()});
        EXPECT_EQ(canvas->selection(), std::nullopt);
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"crop", "cut", "split"}));
    // A plain click in the plot on nothing clears; a click outside the plot on nothing clears too.
    canvas->setSelection(std::pair(0.2, 0.4));
    // (500, 120) is clear of the curves at y 194 and 284, so the click meets nothing and also
    // drops the selected key.
    press({500, 120});
    release({500, 120});
    EXPECT_EQ(canvas->selection(), std::nullopt);
    EXPECT_EQ(canvas->selected(), std::nullopt);
}

TEST_F(NativeStudioCanvasEditingTest, clipHandlesStayApartAndSnapUnlessAltIsHeld) {
    std::vector<std::tuple<bool, double, double>> clips;
    canvas->setOnClip([&](bool final, double in, double out) { clips.emplace_back(final, in, out); });
    canvas->setClipIn(0.2);
    canvas->setClipOut(0.6);
    const double handleY = 44 - 4;
    press({16 + 0.2 * 600, handleY});
    EXPECT_TRUE(clips.empty()) << "the press changes nothing";
    // The handle is pulled past clip-out at 0.6 and stops 0.01 before it, at 0.59. The move and
    // the release each report, the release as final.
    move({16 + 0.9 * 600, handleY});
    release({16 + 0.9 * 600, handleY});
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_FALSE(std::get<0>(clips[0]));
    EXPECT_TRUE(std::get<0>(clips[1]));
    EXPECT_NEAR(canvas->clipIn(), 0.59, 1e-12);
    // With Alt a place near a marker is kept as it is; without it the handle lands on the marker.
    canvas->setClipIn(0.2);
    // Markers are in seconds, clips in fractions: 0.5 s × 0.305 lies at fraction 0.305, x 199. The
    // drag ends at x 200, 1 point off: with Alt it stays at 184 / 600 ≈ 0.307.
    canvas->setMarkers({0.5 * 0.305});
    drag({16 + 0.2 * 600, handleY}, {{16 + 0.3 * 600 + 4, handleY}}, Qt::AltModifier);
    EXPECT_NEAR(canvas->clipIn(), (0.3 * 600 + 4) / 600, 1e-12);
    drag({16 + canvas->clipIn() * 600, handleY}, {{16 + 0.3 * 600 + 4, handleY}});
    EXPECT_NEAR(canvas->clipIn(), 0.305, 1e-12);
    EXPECT_EQ(canvas->snappedTime(), std::nullopt);
    // The clip-out handle stops 0.01 after the clip-in handle.
    drag({16 + 0.6 * 600, handleY}, {{0, handleY}});
    EXPECT_NEAR(canvas->clipOut(), 0.315, 1e-12);
}

TEST_F(NativeStudioCanvasEditingTest, theCueIsReportedAtPressAndReleaseAndLandsOnAMarker) {
    test::StudioFeedbackCounter feedback;
    std::vector<double> cues;
    canvas->setOnCue([&](double cue) { cues.push_back(cue); });
    canvas->setStartTime(2);
    canvas->setMarkers({2.3});
    // The canvas shows 0.5 s from 2, so fraction 0.2 is 2.1 and the marker at 2.3 is at fraction
    // 0.6, x 376. The second move, at 371, is 5 points off and snaps; the third keeps the target,
    // so one haptic is felt. Moves change cue() but call nothing.
    press({16 + 0.2 * 600, 10}, Qt::AltModifier);
    move({16 + 0.4 * 600, 10}, Qt::AltModifier);
    move({16 + 0.6 * 600 - 5, 10});
    EXPECT_DOUBLE_EQ(canvas->cue(), 2.3) << "within 6 points of the marker";
    move({16 + 0.6 * 600 - 4, 10});
    release({16 + 0.6 * 600 - 4, 10});
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_DOUBLE_EQ(cues[0], 2 + 0.2 * 0.5);
    EXPECT_DOUBLE_EQ(cues[1], 2.3);
    EXPECT_EQ(feedback.haptics, 1);

    // In the overview a press anywhere moves the cue; no key reacts.
    canvas->setOverview(true);
    cues.clear();
    drag({316, 194}, {{316, 194}}, Qt::AltModifier);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_DOUBLE_EQ(cues[0], 2.25);
    EXPECT_EQ(canvas->selected(), std::nullopt);
    EXPECT_TRUE(changes.empty());
}

TEST_F(NativeStudioCanvasEditingTest, theLengthHandleReportsANewLengthWithoutChangingTheSound) {
    StudioSound sound = editedSound();
    sound.length = 2;
    canvas->setSound(sound);
    const StudioCanvasRect handle = *canvasLengthHandleRect(layout(), 1);
    press({handle.maxX() + 3, handle.midY()}); // in the grown handle
    // Fraction 0.4 of the 2 s shown is 0.8 s. The canvas keeps its own length during the drag, so
    // the scale under the pointer doesn't change with each report.
    move({16 + 0.4 * 600, 300});
    release({16 + 0.4 * 600, 300});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(changes[0].sound.length, 0.8);
    EXPECT_FALSE(changes[0].final);
    EXPECT_TRUE(changes[1].final);
    EXPECT_EQ(canvas->sound().length, 2) << "the owner feeds the change back";
    EXPECT_EQ(canvas->cursor().shape(), Qt::ArrowCursor);
    // Clipped at its end, the sound has no length handle.
    canvas->setClipOut(0.9);
    changes.clear();
    drag({handle.midX(), handle.midY()}, {{16 + 0.4 * 600, 300}});
    for (const Change& change : changes) {
        EXPECT_EQ(change.sound.length, 2);
    }
}

TEST_F(NativeStudioCanvasEditingTest, hoverShowsTipsAndCursorsAndReportsTimesInsideThePlot) {
    std::vector<std::optional<double>> hovers;
    canvas->setOnHover([&](std::optional<double> time) { hovers.push_back(time); });
    canvas->setClipIn(0.3);
    const StudioCanvasRect length = *canvasLengthHandleRect(layout(), 1);
    struct Case {
        QPointF at;
        StudioCanvasHoverPlace place;
        Qt::CursorShape cursor;
    };
    // Several points lie a little off their targets, as (200, 280) is 4 from the loudness curve at
    // 284, to show that hovering has some reach. A key wins over the curve it lies on.
    const Case cases[] = {
        {{length.midX(), length.midY()}, StudioCanvasHoverPlace::lengthHandle, Qt::SizeHorCursor},
        {{16 + 0.3 * 600, 38}, StudioCanvasHoverPlace::clipHandle, Qt::SizeHorCursor},
        {{316, 286}, StudioCanvasHoverPlace::loudKey, Qt::OpenHandCursor},
        {{200, 280}, StudioCanvasHoverPlace::loudCurve, Qt::CrossCursor},
        {{316, 190}, StudioCanvasHoverPlace::pitchKey, Qt::OpenHandCursor},
        {{200, 190}, StudioCanvasHoverPlace::pitchCurve, Qt::CrossCursor},
        {{200, 10}, StudioCanvasHoverPlace::ruler, Qt::PointingHandCursor},
        {{200, 120}, StudioCanvasHoverPlace::none, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        move(c.at);
        EXPECT_EQ(canvas->toolTip().toStdString(), canvasHoverTip(c.place)) << c.at.x() << ", " << c.at.y();
        EXPECT_EQ(canvas->cursor().shape(), c.cursor) << c.at.x() << ", " << c.at.y();
    }
    move({316, 190});
    EXPECT_EQ(canvas->hovered(), (StudioCanvasKeyRef{Line::pitch, 1}));
    hovers.clear();
    // x 8 lies left of the plot's edge at 16, so no time is reported; x 316 is 0.5 × 0.5 s = 0.25
    // s.
    move({8, 190});
    move({316, 190});
    ASSERT_EQ(hovers.size(), 2u);
    EXPECT_EQ(hovers[0], std::nullopt) << "left of the plot";
    EXPECT_DOUBLE_EQ(*hovers[1], 0.25);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas.get(), &leave);
    EXPECT_EQ(canvas->hovered(), std::nullopt);
    EXPECT_EQ(hovers.back(), std::nullopt);
    // In the overview: the pointing hand over the plot and no tips.
    canvas->setOverview(true);
    move({316, 190});
    EXPECT_EQ(canvas->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(canvas->hovered(), std::nullopt);
}

TEST_F(NativeStudioCanvasEditingTest, leavingWithoutAHoveredKeyDoesNotRedrawButStillReportsNoTime) {
    canvas->show();
    // The first paint is drained before the recorder starts, so that any region recorded comes
    // from the leave.
    test::runPostedEvents();
    QApplication::processEvents();
    test::PaintRecorder paints(*canvas);
    std::vector<std::optional<double>> hovers;
    canvas->setOnHover([&](std::optional<double> time) { hovers.push_back(time); });
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas.get(), &leave);
    QApplication::processEvents();
    EXPECT_TRUE(paints.regions.empty());
    EXPECT_EQ(hovers, (std::vector<std::optional<double>>{std::nullopt}));
    canvas->setHovered(StudioCanvasKeyRef{Line::pitch, 1});
    QApplication::processEvents();
    paints.regions.clear();
    QApplication::sendEvent(canvas.get(), &leave);
    QApplication::processEvents();
    EXPECT_EQ(paints.regions.size(), 1u) << "a hovered key is let go";
    canvas->hide();
}

// The caller owns the result. The files are not created here: the canvas is expected to tell media
// by name alone.
QMimeData* droppedFiles(const QStringList& names) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& name : names) {
        urls.push_back(QUrl::fromLocalFile("/sounds/" + name));
    }
    data->setUrls(urls);
    return data;
}

TEST_F(NativeStudioCanvasEditingTest, dropsOfBlocksAndMediaFilesReportTheirTime) {
    std::vector<std::pair<QString, double>> blocks;
    std::vector<std::pair<QList<QUrl>, double>> files;
    canvas->setOnDropBlock([&](const QString& id, double time) { blocks.emplace_back(id, time); });
    canvas->setOnDropFiles([&](const QList<QUrl>& urls, double time) { files.emplace_back(urls, time); });
    const auto enter = [&](QMimeData& data, QPointF at) {
        QDragEnterEvent event(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    };
    const auto drop = [&](QMimeData& data, QPointF at) {
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    };

    QMimeData block;
    // This drag carries a block id and a file at once, both of which the canvas can take; only one
    // callback may fire.
    block.setData(kStudioBlockMimeType, "whoosh");
    block.setUrls({QUrl::fromLocalFile("/sounds/a.wav")});
    canvas->setIsEmpty(true);
    EXPECT_TRUE(enter(block, {300, 200}));
    EXPECT_TRUE(canvas->dropHighlight());
    EXPECT_TRUE(drop(block, {300, 200}));
    EXPECT_FALSE(canvas->dropHighlight());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], std::pair(QString("whoosh"), 0.0)) << "time 0 while empty; the block wins";
    EXPECT_TRUE(files.empty());

    canvas->setIsEmpty(false);
    canvas->setStartTime(2);
    // The view now starts at a quarter of the sound, so x 16, the plot's left edge, is 2 + 0.25 ×
    // 0.5 = 2.125 rather than 2.
    canvas->setVisible({0.25, 1});
    EXPECT_TRUE(enter(block, {16, 200}));
    EXPECT_TRUE(drop(block, {16, 200}));
    EXPECT_DOUBLE_EQ(blocks.back().second, 2 + 0.25 * 0.5);

    std::unique_ptr<QMimeData> text(droppedFiles({"notes.txt"}));
    EXPECT_FALSE(enter(*text, {300, 200}));
    EXPECT_FALSE(canvas->dropHighlight());
    QMimeData plain;
    plain.setText("hello");
    EXPECT_FALSE(enter(plain, {300, 200})) << "text-only drags are refused";
    EXPECT_FALSE(drop(plain, {300, 200}));

    // One usable file is enough for the drag to be accepted; the text file is left out at the
    // drop, and the extension is matched whatever its case.
    std::unique_ptr<QMimeData> mixed(droppedFiles({"hit.WAV", "notes.txt", "take.mov"}));
    EXPECT_TRUE(enter(*mixed, {300, 200}));
    QDragLeaveEvent leave;
    QApplication::sendEvent(canvas.get(), &leave);
    EXPECT_FALSE(canvas->dropHighlight());
    EXPECT_TRUE(enter(*mixed, {300, 200}));
    EXPECT_TRUE(drop(*mixed, {300, 200}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, (QList<QUrl>{QUrl::fromLocalFile("/sounds/hit.WAV"), QUrl::fromLocalFile("/sounds/take.mov")}));

    QStringList many;
    // Odd numbers are flac, even ones txt, so 250 of 500 remain, none lost to a limit.
    for (int i = 0; i < 500; ++i) {
        many.push_back(QString("take %1.%2").arg(i).arg(i % 2 ? "flac" : "txt"));
    }
    std::unique_ptr<QMimeData> crowd(droppedFiles(many));
    EXPECT_EQ(NativeStudioCanvas::droppedMediaURLs(*crowd).size(), 250);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.wav")});
    EXPECT_TRUE(NativeStudioCanvas::droppedMediaURLs(remote).isEmpty()) << "only local files";
}

TEST_F(NativeStudioCanvasEditingTest, badKeysAreEditedWithoutFault) {
    StudioSound odd = editedSound();
    // Times out of order, a value that isn't a number, one above 1 and a length of 0. The test
    // asks mainly that editing and drawing carry on, not for particular positions.
    odd.pitchKeys = {{0.9, 0.5}, {0.1, std::numeric_limits<double>::quiet_NaN()}, {0.5, 2}};
    odd.loudKeys = {{0.5, 0.5}};
    odd.length = 0;
    canvas->setSound(odd);
    // The points lie at these keys' times, 0.5, 0.1 and 0.9, and each drag ends at y 500, far
    // enough below the plot to ask for removal.
    for (const QPointF at : {QPointF(316, 194), QPointF(76, 200), QPointF(556, 44), QPointF(316, 194)}) {
        drag(at, {{at.x() + 30, at.y() - 20}, {at.x() - 60, 500}});
        doubleClick(at);
        move(at);
    }
    canvas->setSelected(StudioCanvasKeyRef{Line::loud, 0});
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_TRUE(key(Qt::Key_Delete));
    EXPECT_EQ(canvas->sound().loudKeys.size(), 1u);
    canvas->applyEase(StudioKey::Ease::hold);
    EXPECT_FALSE(canvas->grab().toImage().isNull());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(canvas.get());
    // How many pitch keys are left after the gestures isn't fixed, so the count is taken from the
    // sound; the 1 is the remaining loudness key.
    EXPECT_EQ(accessible->childCount(), static_cast<int>(canvas->sound().pitchKeys.size() + 1));
}

} // namespace
} // namespace zav
