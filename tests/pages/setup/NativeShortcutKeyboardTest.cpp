/*
 * Checks the on-screen keyboard that shows the Quick search shortcut, first as plain functions and
 * then as a live widget. A modifier mask becomes a set of target keys, a Qt key event becomes an
 * input, and an input with the previous set gives the keys now held. The widget combines targets,
 * held keys and recognition to decide which keys are lit, and its label, redraws, fades and pixels
 * are checked from there. The reduced-motion setting and the palette mode are shared by the whole
 * process, so tests that change them put them back to motion on and light.
 */
#include "pages/setup/NativeShortcutKeyboard.h"

#include "QtTestSupport.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "quicksearch/NativeHotKey.h"

#include <QAccessible>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Key = NativeShortcutKeyboard::Key;
using Kind = Key::Kind;
using Input = NativeShortcutKeyboard::KeyEventInput;
using Keys = NativeShortcutKeyboard::Keys;

// Builds an expected set from kinds alone; letter keys need their letter as well and are made with
// Key::letterKey.
Keys keys(std::initializer_list<Kind> kinds) {
    Keys result;
    for (const Kind kind : kinds) {
        result.insert(Key::of(kind));
    }
    return result;
}

// Puts reduced motion off at both ends of a test. The destructor also runs when a failed ASSERT
// leaves the test early, so a test that turned the setting on cannot affect the next one. It sets
// false and does not restore an earlier value.
struct ReduceMotionOff {
    ReduceMotionOff() { SystemAccessibility::shared().setReduceMotion(false); }
    ~ReduceMotionOff() { SystemAccessibility::shared().setReduceMotion(false); }
};

// Space does not come from the mask: a mask of 0 still gives one key, Space, and a mask with all
// bits set gives five, the four modifiers and Space.
TEST(NativeShortcutKeyboard, targetsComeFromTheModifierMaskAndAlwaysHoldSpace) {
    struct Case {
        std::uint32_t mask;
        Keys expected;
    };
    const Case cases[] = {
        {NativeHotKey::kOption, keys({Kind::option, Kind::space})},
        {NativeHotKey::kCommand | NativeHotKey::kShift, keys({Kind::command, Kind::shift, Kind::space})},
        {NativeHotKey::kControl | NativeHotKey::kOption, keys({Kind::control, Kind::option, Kind::space})},
        {0, keys({Kind::space})},
        {0xFFFF00FFu & ~NativeHotKey::kModifierMask, keys({Kind::space})}, // other bits are ignored
        {0xFFFFFFFFu, keys({Kind::control, Kind::option, Kind::command, Kind::shift, Kind::space})},
    };
    for (const Case& c : cases) {
        // The mask is printed in decimal when a row fails, which tells the rows apart.
        EXPECT_EQ(NativeShortcutKeyboard::targetKeys(c.mask), c.expected) << c.mask;
    }
}

TEST(NativeShortcutKeyboard, theHeldKeysFollowModifiersAndSpaceAsTheRulesSay) {
    // heldAfter works on its arguments alone, so each step can be given any earlier set without a
    // widget.
    const Keys none;
    // The flags after the kind are, in order, control, option, command, shift and space.
    Input optionDown{Input::Kind::modifiersChanged, false, true, false, false, false};
    EXPECT_EQ(NativeShortcutKeyboard::heldAfter(optionDown, none), keys({Kind::option}));
    // Option is set here too: modifiers are read from each input, so an input without the flag
    // would drop Option from the set.
    Input spaceDown{Input::Kind::keyDown, false, true, false, false, true};
    const Keys both = NativeShortcutKeyboard::heldAfter(spaceDown, keys({Kind::option}));
    EXPECT_EQ(both, keys({Kind::option, Kind::space}));
    // A modifier change keeps Space; a key-up of any key (even a letter) releases it.
    Input shiftToo{Input::Kind::modifiersChanged, false, true, false, true, false};
    // The modifiers are replaced by those of the input, while Space is carried over from the
    // earlier set, as a modifier change says nothing about it.
    EXPECT_EQ(NativeShortcutKeyboard::heldAfter(shiftToo, both), keys({Kind::option, Kind::shift, Kind::space}));
    Input letterUp{Input::Kind::keyUp, false, true, false, false, false};
    // Option stays because the input still reports it; Space goes although the key released was a
    // letter.
    EXPECT_EQ(NativeShortcutKeyboard::heldAfter(letterUp, both), keys({Kind::option}));
    // A letter's key-down keeps Space (only a key-up releases it) and adds nothing.
    Input letterDown{Input::Kind::keyDown, false, true, false, false, false};
    EXPECT_EQ(NativeShortcutKeyboard::heldAfter(letterDown, both), keys({Kind::option, Kind::space}));
    // Every modifier at once: four keys, never caps, fn or a letter.
    Input all{Input::Kind::keyDown, true, true, true, true, true};
    // Starts from the empty set, so a single key-down is enough to report all five keys; no
    // modifier change has to come first.
    EXPECT_EQ(NativeShortcutKeyboard::heldAfter(all, none),
              keys({Kind::control, Kind::option, Kind::command, Kind::shift, Kind::space}));
}

// Covers the step from a Qt event to an input, where the modifier flags of the event do not yet
// include the effect of the key itself.
TEST(NativeShortcutKeyboard, qtKeyEventsMapAltCtrlAndSuperAndFindSpaceThroughTheKeyTable) {
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        Input expected;
    };
    // For a modifier key, the key corrects the flags. A press of Alt arrives with no modifier and
    // must give option true; its release arrives with AltModifier and must give option false. For
    // other keys the flags are taken as they are. The space flag is set on a press of Space and
    // not on its release, and KeypadModifier is dropped.
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, {Input::Kind::modifiersChanged, false, true, false, false, false}},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, {Input::Kind::modifiersChanged, false, false, false, false, false}},
        {QEvent::KeyPress, Qt::Key_Super_L, Qt::NoModifier, {Input::Kind::modifiersChanged, false, false, true, false, false}},
        {QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, {Input::Kind::modifiersChanged, true, false, false, true, false}},
        {QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, {Input::Kind::keyDown, false, true, false, false, true}},
        {QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier, {Input::Kind::keyUp, false, true, false, false, false}},
        {QEvent::KeyPress, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, {Input::Kind::keyDown, false, false, true, true, false}},
        // Caps Lock and Num Lock are keys like others: no modifier, no Space.
        {QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, {Input::Kind::keyDown, false, false, false, false, false}},
        {QEvent::KeyPress, Qt::Key_NumLock, Qt::KeypadModifier, {Input::Kind::keyDown, false, false, false, false, false}},
        {QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier,
         {Input::Kind::keyDown, true, true, true, true, true}},
        {QEvent::KeyPress, Qt::Key_Space, Qt::KeypadModifier, {Input::Kind::keyDown, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(c.type, c.key, c.modifiers);
        const Input input = NativeShortcutKeyboard::inputFromEvent(event);
        // Compared field by field, so a failure shows which flag is wrong; the key code is added
        // to name the row.
        EXPECT_EQ(input.kind, c.expected.kind) << c.key;
        EXPECT_EQ(input.control, c.expected.control) << c.key;
        EXPECT_EQ(input.option, c.expected.option) << c.key;
        EXPECT_EQ(input.command, c.expected.command) << c.key;
        EXPECT_EQ(input.shift, c.expected.shift) << c.key;
        EXPECT_EQ(input.space, c.expected.space) << c.key;
    }
}

// A key is lit when it is a target and is either held or part of a recognised shortcut. The
// targets here are those of a new keyboard, Option and Space.
TEST(NativeShortcutKeyboard, onlyHeldTargetsLightAndRecognitionKeepsThemLit) {
    ReduceMotionOff motion;
    NativeShortcutKeyboard keyboard;
    const Key option = Key::of(Kind::option);
    const Key space = Key::of(Kind::space);
    const Key control = Key::of(Kind::control);
    // Control held with Option-Space as the shortcut: held, but no target, so nothing lights.
    keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier));
    EXPECT_TRUE(keyboard.held().contains(control));
    EXPECT_FALSE(keyboard.isLit(control));
    // The release still carries ControlModifier, as in the table of the test above, and must
    // nevertheless clear Control before the next keys are pressed.
    keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier));
    keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
    EXPECT_TRUE(keyboard.isLit(option));
    EXPECT_FALSE(keyboard.isLit(space));
    keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier));
    EXPECT_TRUE(keyboard.isLit(option) && keyboard.isLit(space));
    // Caps and fn are never lit, whatever is held.
    for (const auto& cap : keyboard.caps()) {
        if (cap.key.kind == Kind::caps || cap.key.kind == Kind::fn) {
            EXPECT_FALSE(keyboard.isLit(cap.key));
        }
    }
    // Recognised while both keys are held. The two releases that follow empty the held set, so
    // from then on the keys stay lit by recognition alone.
    keyboard.markRecognized();
    keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier));
    keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
    EXPECT_TRUE(keyboard.held().empty());
    EXPECT_TRUE(keyboard.isLit(option) && keyboard.isLit(space));
    // A new shortcut: nothing recognised or held any more.
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kCommand | NativeHotKey::kShift));
    keyboard.reset();
    EXPECT_FALSE(keyboard.recognized());
    // Command is now a target, but it is neither held nor recognised, so it must be dark.
    EXPECT_FALSE(keyboard.isLit(Key::of(Kind::command)));
}

// The label depends on targets and recognition. Names are in alphabetical order with Space at the
// end, and ". Pressed." is added after recognition.
TEST(NativeShortcutKeyboard, theLabelNamesTheSortedKeysAndSpaceAndSaysWhenPressed) {
    NativeShortcutKeyboard keyboard;
    const QString prefix = QStringLiteral("Keyboard showing the Quick search shortcut, ");
    EXPECT_EQ(keyboard.accessibilityLabel(), prefix + "Alt and Space");
    // Fetched once and read again after the targets change, so its name has to follow the current
    // state and not the one at the time of the query.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&keyboard);
    EXPECT_EQ(access->role(), QAccessible::Graphic);
    EXPECT_EQ(access->text(QAccessible::Name), prefix + "Alt and Space");
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(0xFFFFFFFFu));
    EXPECT_EQ(keyboard.accessibilityLabel(), prefix + "Alt and Command and Control and Shift and Space");
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kCommand | NativeHotKey::kShift));
    keyboard.markRecognized();
    EXPECT_EQ(access->text(QAccessible::Name), prefix + "Command and Shift and Space. Pressed.");
    // Holding keys never changes the label.
    const int changes = keyboard.labelChanges();
    keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
    EXPECT_EQ(keyboard.labelChanges(), changes);
}

// Works with differences between counts, as building the widget may already have raised them.
TEST(NativeShortcutKeyboard, theSameTargetsAgainNeitherRedrawNorRelabel) {
    NativeShortcutKeyboard keyboard;
    const int redraws = keyboard.redrawRequests();
    const int labels = keyboard.labelChanges();
    // Option with Space is what a new keyboard already shows, so this call must have no effect.
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kOption));
    EXPECT_EQ(keyboard.redrawRequests(), redraws);
    EXPECT_EQ(keyboard.labelChanges(), labels);
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kControl));
    // Exactly one redraw and one new label for a real change, so a double update would be noticed
    // too.
    EXPECT_EQ(keyboard.redrawRequests(), redraws + 1);
    EXPECT_EQ(keyboard.labelChanges(), labels + 1);
    // A second recognition changes nothing; an unchanged held set does not redraw.
    keyboard.markRecognized();
    // Read after the first recognition, which may redraw; the second one and the key release after
    // it must not.
    const int afterRecognition = keyboard.redrawRequests();
    keyboard.markRecognized();
    // Nothing is held, so releasing a letter leaves the set empty, as it was before.
    keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier));
    EXPECT_EQ(keyboard.redrawRequests(), afterRecognition);
}

// The fade is read from the widget's layer: a change of held keys adds one, and the desktop's
// setting for less motion suppresses it.
TEST(NativeShortcutKeyboard, heldKeysCrossFadeUnlessTheDesktopAsksForLessMotion) {
    ReduceMotionOff motion;
    NativeShortcutKeyboard keyboard;
    keyboard.resize(460, 212);
    NativeLayer& layer = NativeLayer::of(keyboard);
    keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
    // Asserted first, because the next line dereferences the optional.
    ASSERT_TRUE(layer.fadeTransitionDuration());
    EXPECT_DOUBLE_EQ(*layer.fadeTransitionDuration(), 0.12);
    // Clears the fade from the first press, so that one found later could only come from the steps
    // that follow.
    layer.removeFadeTransition();
    SystemAccessibility::shared().setReduceMotion(true);
    keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
    EXPECT_FALSE(layer.hasFadeTransition());
    keyboard.markRecognized();
    EXPECT_FALSE(layer.hasFadeTransition());
    // A change of targets or a reset never fades.
    SystemAccessibility::shared().setReduceMotion(false);
    // Motion is allowed again at this point, so a missing fade is due to the kind of change and
    // not to the setting.
    keyboard.reset();
    keyboard.setTargets(NativeShortcutKeyboard::targetKeys(NativeHotKey::kCommand));
    EXPECT_FALSE(layer.hasFadeTransition());
}

// The window decides: an event is followed when its target is in the same window as the keyboard,
// and the return value says whether it was.
TEST(NativeShortcutKeyboard, keysOfAnotherWindowAreNotFollowed) {
    // On the stack, and the parent of the two widgets below, which it deletes at the end of the
    // test.
    QWidget setup;
    auto* keyboard = new NativeShortcutKeyboard(&setup);
    auto* field = new QWidget(&setup);
    QWidget other;
    const QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(keyboard->trackEventFor(&other, alt));
    // A missing target belongs to no window and is refused like a foreign one.
    EXPECT_FALSE(keyboard->trackEventFor(nullptr, alt));
    EXPECT_TRUE(keyboard->held().empty());
    // The field is a sibling of the keyboard, so sharing the window is enough; the event need not
    // be meant for the keyboard.
    EXPECT_TRUE(keyboard->trackEventFor(field, alt));
    EXPECT_EQ(keyboard->held(), keys({Kind::option}));
}

TEST(NativeShortcutKeyboard, theLayoutIsTheFixedCorner) {
    const auto& caps = NativeShortcutKeyboard::layout();
    // Asserted before the list is indexed, as the checks below read up to caps[8] and the last
    // entry.
    ASSERT_EQ(caps.size(), 18u);
    EXPECT_EQ(caps.front().key, Key::of(Kind::caps));
    // Starts left of the widget: of its 96 units, 52 lie at or right of zero, so the key is cut
    // off at the edge.
    EXPECT_EQ(caps.front().frame, QRectF(-44, 14, 96, 56));
    EXPECT_EQ(caps[1].key, Key::letterKey("A"));
    EXPECT_EQ(caps[6].frame, QRectF(390, 14, 58, 56));
    EXPECT_EQ(caps[8].key, Key::letterKey("Z"));
    EXPECT_EQ(caps[8].frame.x(), 92);
    EXPECT_EQ(caps.back().key, Key::of(Kind::space));
    // Runs from 250 to 570, past the right edge of the 460-wide size used in the other tests. Its
    // bottom is at 198, which leaves 14 below in a height of 212, the same as the 14 above the
    // first row.
    EXPECT_EQ(caps.back().frame, QRectF(250, 142, 320, 56));
}

// The drawing follows the state: a lit target is accent, an unlit target dark, another key light.
TEST(NativeShortcutKeyboard, theDrawingFollowsEachStateInBothAppearances) {
    // The fade must not depend on a setting left over from elsewhere, so motion is put in a known
    // state before drawing.
    ReduceMotionOff motion;
    NativeShortcutKeyboard keyboard;
    keyboard.resize(460, 212);
    // Renders the widget afresh on each call and returns one pixel, so the colour belongs to the
    // state at that moment.
    const auto colourAt = [&keyboard](QPointF point) {
        QImage image(keyboard.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents; clearing it keeps places the widget does not paint
        // from giving random colours.
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves the window's own background out of the
        // image.
        keyboard.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(point.toPoint());
    };
    const QPointF optionCentre(131, 150); // near the option key's top, left of its glyph
    const QPointF controlCentre(50, 150);
    struct Case {
        NativePalette::Mode mode;
        QColor target;
        QColor other;
        QColor accent;
    };
    const Case cases[] = {{NativePalette::Mode::light, QColor("#2A2A2D"), QColor("#FAFAFB"), QColor("#3D66E0")},
                          {NativePalette::Mode::dark, QColor("#1B1B1D"), QColor("#38383C"), QColor("#4F7DFF")}};
    for (const Case& c : cases) {
        NativePalette::setMode(c.mode);
        // Begins each mode with no key held and nothing recognised, so the first sample shows an
        // idle target.
        keyboard.reset();
        const QColor idleTarget = colourAt(optionCentre);
        // A tolerance is used instead of equality, as the painted key is not one flat colour. It
        // still separates the kinds of key: in dark mode a target has a lightness of about 28 and
        // another key about 58.
        EXPECT_LT(std::abs(idleTarget.lightness() - c.target.lightness()), 24) << idleTarget.name().toStdString();
        keyboard.trackEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
        // Compared by hue, which identifies the accent even where shading makes it lighter or
        // darker.
        const QColor held = colourAt(QPointF(131, 190)); // lower part: the sheen has become the accent
        EXPECT_LT(std::abs(held.hue() - c.accent.hue()), 12) << held.name().toStdString();
        // Control is no target of this shortcut, so it must keep the plain key colour while Option
        // is lit.
        const QColor other = colourAt(controlCentre);
        EXPECT_LT(std::abs(other.lightness() - c.other.lightness()), 30) << other.name().toStdString();
        keyboard.trackEvent(QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
    }
    // The mode is shared by the process, and the loop ends in dark mode, so it is set back for the
    // tests that follow.
    NativePalette::setMode(NativePalette::Mode::light);
}

} // namespace
} // namespace zav
