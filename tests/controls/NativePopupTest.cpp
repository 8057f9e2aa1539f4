/*
 * Tests a pop-up button from three sides: its size and layout sums, its behaviour in a live
 * window, and the pixels it paints. The window tests share a fixture that logs the selected index
 * at each handler call, which lets them tell a choice by the user from a selection made in code. A
 * press, key or accessibility action opens a choice menu, the test reaches that menu through the
 * current-menu accessor, and choosing a row flows back into the pop-up and then the handler. Each
 * opening also carries an input origin, pointer or keyboard, which later decides whether the focus
 * ring shows.
 */
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeButton.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/popups/NativeDropdownSurface.h"

#include "ControlPixels.h"
#include "MenuTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace zav {
namespace {

// The widest title is rounded up to a whole number, 48 is added, and the result is held to at
// least 100. So 52 gives exactly 100, while 52.01 counts as 53 and gives 101.
TEST(NativePopupGeometry, intrinsicSizeFollowsTheWidestTitle) {
    struct Case {
        std::vector<qreal> widths;
        // Without a value the height is 32; a given value replaces it unchanged, as the 28 in the
        // last case does.
        std::optional<qreal> rowHeight;
        QSizeF size;
    };
    const Case cases[] = {
        {{30, 61.2, 40}, std::nullopt, {110, 32}}, // 62 + 48
        {{52, 10}, std::nullopt, {100, 32}},       // at least 100
        {{}, std::nullopt, {100, 32}},             // no items
        {{52.01}, 28.0, {101, 28}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(popupIntrinsicSize(c.widths, c.rowHeight), c.size);
}

// The layout runs from the right: 10 of margin, a 16 wide chevron, a gap of 4, then the title back
// to its left inset of 12. At width 160 the chevron starts at 160 - 10 - 16 = 134 and the title
// gets 134 - 4 - 12 = 118. At width 30 the same sum gives -12, which must be clamped to 0 and not
// become a negative width. The half-unit inset of the outline lets a stroke one wide cover whole
// pixels.
TEST(NativePopupGeometry, titleAndChevronPlaces) {
    const PopupDrawing wide = popupDrawing({160, 32}, 16);
    EXPECT_EQ(wide.title, QRectF(12, 8, 118, 16));
    EXPECT_EQ(wide.chevron, QRectF(134, 8, 16, 16));
    EXPECT_EQ(wide.outline.boundingRect(), QRectF(0.5, 0.5, 159, 31));
    const PopupDrawing narrow = popupDrawing({30, 28}, 16);
    EXPECT_EQ(narrow.title.width(), 0);
    EXPECT_EQ(narrow.chevron, QRectF(4, 6, 16, 16));
}

class NativePopupTest : public test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        before = new QPushButton("Before", &window);
        before->setGeometry(20, 200, 100, 32);
        // Created after the plain button, so it is next in Qt's default tab order; tabToPopup
        // depends on that. The window owns both buttons as their parent.
        popup = new NativePopup(&window);
        popup->addItems({"Name", "Date", "hum", "Húsavík", "Length"});
        // Reads the index from the sender at the time of the call, so a logged value also shows
        // that the selection had changed before the handler ran.
        popup->setHandler([this](NativePopup& sender) { handled.push_back(sender.indexOfSelectedItem()); });
        popup->setGeometry(140, 200, 180, 32);
        test::showActive(window);
        before->setFocus(Qt::MouseFocusReason);
    }

    // Goes back to the plain button first, so it can be called repeatedly, as in a loop. The
    // assertion leaves just this helper when it fails; the calling test carries on.
    void tabToPopup() {
        before->setFocus(Qt::MouseFocusReason);
        test::pressKey(*before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), popup);
    }

    // Sends one key press to the pop-up and says whether it kept the key.
    bool typeKey(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt offers a key that the pop-up ignores to its parents as well, so a false result means
        // none of them kept it.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(popup, &press);
        return press.isAccepted();
    }

    // Goes through global coordinates, so the view need not be a direct child of the window.
    QPoint centreOf(const QWidget& view) const {
        return window.mapFromGlobal(view.mapToGlobal(view.rect().center()));
    }

    QPushButton* before = nullptr;
    NativePopup* popup = nullptr;
    std::vector<int> handled;
};

TEST_F(NativePopupTest, aClickOpensTheChoiceMenuAndAChoiceSelectsAndSendsOnce) {
    popup->selectItem(1);
    popup->setItemEnabled(4, false);
    test::clickAt(*popup, QPoint(40, 16));
    settle();
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->anchor(), popup);
    EXPECT_EQ(menu->rowCount(), 5);
    EXPECT_TRUE(menu->row(1)->isSelected());
    EXPECT_FALSE(menu->row(4)->isEnabled());
    EXPECT_EQ(menu->inputOrigin(), NativeInputOrigin::pointer);
    EXPECT_EQ(popup->popupInputOrigin(), NativeInputOrigin::pointer);
    // Opening the menu is not a choice, so nothing has been sent yet.
    EXPECT_TRUE(handled.empty());
    // This closes the menu, so the raw pointer is not used after it.
    menu->choose(2, NativeInputOrigin::pointer);
    EXPECT_EQ(popup->indexOfSelectedItem(), 2);
    EXPECT_EQ(popup->titleOfSelectedItem(), "hum");
    EXPECT_EQ(handled, std::vector<int>{2});
    EXPECT_EQ(lastInvokedControl(), popup);
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    // Selecting from code sends nothing.
    popup->selectItem(0);
    EXPECT_EQ(handled, std::vector<int>{2});
}

TEST_F(NativePopupTest, theOpeningKeysOpenWithTheKeyboardOrigin) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Down, Qt::Key_Up}) {
        tabToPopup();
        // Starts from the opposite origin, so the keyboard origin found on the menu must come from
        // the key press and not from an earlier state.
        popup->setPopupInputOrigin(NativeInputOrigin::pointer);
        EXPECT_TRUE(typeKey(key, key == Qt::Key_Space ? " " : key == Qt::Key_Return ? "\r" : ""));
        settle();
        NativeChoiceMenu* menu = NativeChoiceMenu::current();
        ASSERT_NE(menu, nullptr) << key;
        EXPECT_EQ(menu->inputOrigin(), NativeInputOrigin::keyboard) << key;
        NativeChoiceMenu::dismissCurrent(false);
        settle();
    }
    EXPECT_TRUE(handled.empty());
}

TEST_F(NativePopupTest, aTypedLetterSelectsTheFirstMatchAndSendsEachTime) {
    tabToPopup();
    // "hum" comes before "Húsavík": case and accents are ignored, and each key matches on its own.
    EXPECT_TRUE(typeKey(Qt::Key_H, "h"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 2);
    // The item is already selected, yet the key is kept and the handler runs again, giving a
    // second 2 in the log.
    EXPECT_TRUE(typeKey(Qt::Key_H, "H"));
    EXPECT_EQ(handled, (std::vector<int>{2, 2}));
    // If typed letters were gathered into a prefix, this one would look for "hhl" and find
    // nothing.
    EXPECT_TRUE(typeKey(Qt::Key_L, "l"));
    EXPECT_EQ(handled, (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr); // no menu opens
    // An accented capital typed finds the same items.
    popup->removeAllItems();
    popup->addItems({"Ĥigh", "Low"});
    // The key code carries no letter here, so the match has to come from the text of the event.
    EXPECT_TRUE(typeKey(Qt::Key_unknown, "h"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);
}

TEST_F(NativePopupTest, aDisabledFirstMatchOrACommandKeyPassesTheKeyOn) {
    tabToPopup();
    popup->setItemEnabled(2, false); // "hum", the first item with h
    // "Húsavík" also matches and is enabled, but the search stops at the first match and does not
    // move on to it.
    EXPECT_FALSE(typeKey(Qt::Key_H, "h"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);
    // Enabled again so that the modifier alone accounts for the refusals below.
    popup->setItemEnabled(2, true);
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::MetaModifier, Qt::AltModifier}) {
        EXPECT_FALSE(typeKey(Qt::Key_H, "h", modifier));
        EXPECT_EQ(popup->indexOfSelectedItem(), 0);
    }
    EXPECT_FALSE(typeKey(Qt::Key_Z, "z")); // no match
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(popup->popupInputOrigin(), NativeInputOrigin::keyboard);
}

TEST_F(NativePopupTest, theRingShowsAfterKeyboardUseOnlyAndNotWhileItsMenuIsOpen) {
    EXPECT_EQ(popup->popupInputOrigin(), NativeInputOrigin::keyboard); // a new pop-up
    tabToPopup();
    EXPECT_TRUE(popup->showsKeyboardFocus());
    test::pressKey(*popup, Qt::Key_Space);
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    EXPECT_FALSE(popup->showsKeyboardFocus());
    // Escape hands the focus back with the keyboard origin: the ring is back.
    test::pressKey(*QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), popup);
    EXPECT_TRUE(popup->showsKeyboardFocus());
    // A pointer choice hands it back without.
    test::clickAt(*popup, QPoint(40, 16));
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    test::hoverAt(window, QPoint(600, 500));
    // Taken while the menu is open, since the row goes away with it; the point is in window
    // coordinates, as the hover and click need.
    const QPoint row = centreOf(*NativeChoiceMenu::current()->row(3));
    test::hoverAt(window, row);
    clickInWindow(row);
    EXPECT_EQ(handled, std::vector<int>{3});
    EXPECT_EQ(QApplication::focusWidget(), popup);
    EXPECT_EQ(popup->popupInputOrigin(), NativeInputOrigin::pointer);
    EXPECT_FALSE(popup->showsKeyboardFocus());
    // Another menu open with the pop-up as anchor also hides it.
    popup->setPopupInputOrigin(NativeInputOrigin::keyboard);
    EXPECT_TRUE(popup->showsKeyboardFocus());
    // Has to outlive the command menu presented from it, which is dismissed before the test ends.
    QMenu actions;
    actions.addAction("Reveal");
    presentActionsMenu(actions, *popup, QPoint(150, 240), true, NativeInputOrigin::keyboard);
    settle();
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    EXPECT_FALSE(popup->showsKeyboardFocus());
    NativeCommandMenu::dismissCurrent(false);
    popup->setEnabled(false);
    EXPECT_FALSE(popup->showsKeyboardFocus());
}

// An embedded pop-up has neither fill nor border, but its ring still shows after keyboard use.
TEST_F(NativePopupTest, anEmbeddedPopupStillDrawsItsRing) {
    popup->setEmbedded(true);
    const QColor ring = NativePalette::focusRing().resolve(NativePalette::currentAppearance());
    const auto ringDrawn = [&] {
        const QImage image = test::renderOverBackground(*popup);
        // Samples the middle of the top edge and of the left edge of the 180 × 32 pop-up, away
        // from the rounded corners. The wide tolerance allows for antialiasing.
        return test::near(image.pixelColor(90, 0), test::over(ring, test::windowColour()), 40) &&
               test::near(image.pixelColor(0, 16), test::over(ring, test::windowColour()), 40);
    };
    EXPECT_FALSE(ringDrawn());
    tabToPopup();
    EXPECT_TRUE(ringDrawn());
    // The focus stays where it is; changing the origin is enough to remove the ring.
    popup->setPopupInputOrigin(NativeInputOrigin::pointer);
    EXPECT_FALSE(ringDrawn());
}

TEST_F(NativePopupTest, openingClosesOtherMenusFirstEvenWithNothingToShow) {
    // A local child of the window: it is destroyed at the end of the test, before the window, and
    // Qt then takes it off the window's list of children.
    NativePopup empty(&window);
    empty.setGeometry(20, 300, 100, 32);
    empty.show();
    EXPECT_EQ(empty.sizeHint(), QSize(100, 32));
    EXPECT_EQ(empty.indexOfSelectedItem(), -1);
    popup->openChoices(NativeInputOrigin::keyboard);
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    // With no items no menu appears, but the one open elsewhere is still closed, and within the
    // call itself: no settling is needed before the next check.
    empty.openChoices(NativeInputOrigin::pointer);
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    EXPECT_EQ(empty.popupInputOrigin(), NativeInputOrigin::pointer); // the origin is kept all the same
    QMenu actions;
    actions.addAction("Reveal");
    presentActionsMenu(actions, *before, QPoint(30, 240), true, NativeInputOrigin::pointer);
    settle();
    ASSERT_NE(NativeCommandMenu::current(), nullptr);
    popup->openChoices(NativeInputOrigin::pointer);
    EXPECT_EQ(NativeCommandMenu::current(), nullptr);
    EXPECT_NE(NativeChoiceMenu::current(), nullptr);
}

TEST_F(NativePopupTest, aDisabledPopupIgnoresClicksKeysAndPresses) {
    popup->setEnabled(false);
    test::clickAt(*popup, QPoint(40, 16));
    popup->openChoices(NativeInputOrigin::keyboard);
    settle();
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    EXPECT_FALSE(popup->accessibilityPerformPress());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(popup);
    ASSERT_NE(access, nullptr);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(NativeChoiceMenu::current(), nullptr);
    popup->setEnabled(true);
    // Set to pointer so that the keyboard origin checked below must come from the accessibility
    // press.
    popup->setPopupInputOrigin(NativeInputOrigin::pointer);
    EXPECT_TRUE(popup->accessibilityPerformPress());
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    EXPECT_EQ(NativeChoiceMenu::current()->inputOrigin(), NativeInputOrigin::keyboard);
    EXPECT_EQ(access->role(), QAccessible::ComboBox);
    EXPECT_EQ(access->text(QAccessible::Value), "Name");
}

TEST_F(NativePopupTest, aPopupGoneBeforeTheChoiceIsLeftAlone) {
    test::clickAt(*popup, QPoint(40, 16));
    settle();
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    ASSERT_NE(menu, nullptr);
    // Shares ownership of the menu, so it is sure to exist when choose is called after the pop-up
    // has been deleted.
    std::shared_ptr<NativeChoiceMenu> kept = menu->shared_from_this();
    // Deleting a child also removes it from its parent, so the window will not delete it a second
    // time.
    delete popup;
    popup = nullptr;
    kept->choose(1, NativeInputOrigin::pointer); // nothing to update, nothing sent
    EXPECT_TRUE(handled.empty());
}

TEST_F(NativePopupTest, duplicateTitlesAndEveryItemDisabled) {
    popup->removeAllItems();
    popup->addItems({"Stereo", "Stereo", "Mono"});
    test::clickAt(*popup, QPoint(40, 16));
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr);
    // The row's index is what counts, not its title; a lookup by title would land on the first
    // "Stereo" at 0.
    NativeChoiceMenu::current()->choose(1, NativeInputOrigin::pointer);
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    EXPECT_EQ(handled, std::vector<int>{1});
    popup->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(typeKey(Qt::Key_S, "s"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 0); // the first of the two
    for (int index = 0; index < popup->count(); ++index)
        popup->setItemEnabled(index, false);
    EXPECT_FALSE(typeKey(Qt::Key_M, "m"));
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);
    test::clickAt(*popup, QPoint(40, 16));
    settle();
    ASSERT_NE(NativeChoiceMenu::current(), nullptr); // shown, with nothing to choose
    NativeChoiceMenu::current()->choose(2, NativeInputOrigin::pointer);
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);
    // The 1 is the menu choice and the 0 is the typed letter; the refused key and the choice of a
    // disabled row add nothing.
    EXPECT_EQ(handled, (std::vector<int>{1, 0}));
}

// The drawings: the normal pop-up has the input fill inside a hairline, the compact one the neutral
// fill without a border, the embedded one neither; a disabled one draws its title at half strength.
TEST(NativePopupDrawing, fillsBordersAndHalfStrengthWhenDisabled) {
    // The mode is shared by the whole process, so it is put back at the end to keep later tests
    // unaffected.
    const NativePalette::Mode saved = NativePalette::mode();
    for (NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        const Appearance appearance = NativePalette::currentAppearance();
        const QColor background = test::windowColour();
        NativePopup popup;
        popup.addItems({"Loudest first"});
        // The same size as the wide case of the layout test, so the title starts at 12, 8 and the
        // chevron fills 134, 8, 16, 16; the ink areas below rely on this.
        popup.resize(160, 32);
        const QImage normal = test::renderOverBackground(popup);
        // This point lies above the title's band, which begins at 8, so it shows bare fill without
        // any ink.
        EXPECT_TRUE(test::near(normal.pixelColor(110, 4),
                               test::over(NativePalette::inputFill().resolve(appearance), background)));
        const QColor edge = normal.pixelColor(80, 0);
        EXPECT_FALSE(test::near(edge, normal.pixelColor(110, 4), 2)); // the hairline
        popup.setCompact(true);
        const QImage compact = test::renderOverBackground(popup);
        EXPECT_TRUE(test::near(compact.pixelColor(110, 4),
                               test::over(NativePalette::controlFill().resolve(appearance), background)));
        // No hairline: the top row is the fill's antialiased edge, between the fill and the background.
        const QColor compactFill = compact.pixelColor(110, 4);
        const QColor compactEdge = compact.pixelColor(80, 0);
        EXPECT_LE(compactEdge.lightness(), std::max(compactFill.lightness(), background.lightness()) + 2);
        EXPECT_GE(compactEdge.lightness(), std::min(compactFill.lightness(), background.lightness()) - 2);
        EXPECT_FALSE(test::near(compactEdge, edge, 2));
        popup.setCompact(false);
        popup.setEmbedded(true);
        const QImage embedded = test::renderOverBackground(popup);
        EXPECT_TRUE(test::near(embedded.pixelColor(110, 4), background, 0));
        EXPECT_TRUE(test::near(embedded.pixelColor(80, 0), background, 0));
        EXPECT_FALSE(popup.roundedElementRadius().has_value());
        popup.setEmbedded(false);
        EXPECT_EQ(popup.roundedElementRadius(), 10);

        // Title and chevron ink: the strongest difference from the fill, enabled and disabled.
        const auto strongestInk = [&](const QImage& image, const QRect& area) {
            const QColor fill = image.pixelColor(110, 4);
            int strongest = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    strongest =
                        std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - fill.lightness()));
            return strongest;
        };
        popup.setEnabled(false);
        const QImage disabled = test::renderOverBackground(popup);
        for (const QRect& area : {QRect(12, 8, 60, 16), QRect(134, 8, 16, 16)}) {
            const int on = strongestInk(normal, area);
            const int off = strongestInk(disabled, area);
            // Without this, a pop-up that drew no ink at all would pass the next check, as 0 is
            // half of 0.
            EXPECT_GT(on, 60);
            // The margin grows with the ink: a strength of 200 when enabled allows 76 to 124 when
            // disabled. The printed x tells the title, 12, from the chevron, 134.
            EXPECT_NEAR(off, on / 2.0, on * 0.12) << area.x();
        }
    }
    NativePalette::setMode(saved);
}

} // namespace
} // namespace zav
