/*
 * Tests the inline dialog from plain arithmetic up to live input: first the functions that size
 * and place it, then whole dialogs in a window driven by synthetic keys and clicks. A NativeAlert
 * goes into the NativeInlineDialog constructor, which already builds and places the dropdown;
 * open() then moves the focus into it, and run() blocks until there is an answer. An answer is
 * 1000 plus the button's index in the alert, and an empty response means the dialog is still open.
 * The dialog tests share a fixture with a focused field to return to and a button to anchor
 * prompts at.
 */
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeHoldButton.h"
#include "controls/dialogs/DialogTrace.h"
#include "controls/layout/NativeStackView.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "platform/SystemLog.h"

#include "MenuTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace zav {
namespace {

// ---- Sizes and placement ------------------------------------------------------------------------

TEST(InlineDialogSize, followsTheWorkedExamples) {
    // Two buttons 100 and 120 wide in a full dialog: B = 48 + 220 + 10, W = 420, one row.
    InlineDialogMetrics two;
    // 278 is what the row needs, not the dialog's width: it stays under 420, so the width remains
    // 420 and the row is one button high. The fractional 20.4 shows the message height being
    // rounded up to 21 before it is summed.
    two.buttonWidths = {100, 120};
    two.areaWidth = 1000;
    two.messageHeight = 20.4;
    InlineDialogSize size = inlineDialogSize(two);
    EXPECT_DOUBLE_EQ(size.buttonsWidth, 278);
    EXPECT_DOUBLE_EQ(size.width, 420);
    EXPECT_DOUBLE_EQ(size.buttonRowHeight, 32);
    // A one-line message only: margin 12, K = ⌈21⌉ + 32, preferred height max(K + 64, 180) = 180.
    EXPECT_DOUBLE_EQ(size.margin, 12);
    EXPECT_DOUBLE_EQ(size.contentHeight, 21 + 32);
    EXPECT_EQ(size.preferred, QSizeF(420, 180));

    // An area 300 wide: W = 300, and buttons needing more than 300.5 stack.
    InlineDialogMetrics narrow = two;
    // The row now needs 48 + 260 + 10 = 318, more than the area offers, so the buttons stack: two
    // of 32 with a gap of 10 make 74.
    narrow.areaWidth = 300;
    narrow.buttonWidths = {140, 120};
    size = inlineDialogSize(narrow);
    EXPECT_DOUBLE_EQ(size.width, 300);
    EXPECT_DOUBLE_EQ(size.buttonRowHeight, 74);

    // A text prompt with a 360 field: at least 392 wide, C = 32, m = 24, prompt height m + K + 32.
    InlineDialogMetrics prompt;
    // The accessory sets the width, 360 + 32, because the buttons need only 48 + 150 + 10 = 208. A
    // field 24 high still counts as 32. The total of 164 stands as it is: the floor of 180 seen
    // for a full dialog does not apply to a prompt.
    prompt.prompt = true;
    prompt.buttonWidths = {70, 80};
    prompt.accessory = DialogAccessoryKind::textField;
    prompt.accessorySize = {360, 24};
    prompt.areaWidth = 1000;
    prompt.messageHeight = 16;
    prompt.informativeHeight = 28;
    size = inlineDialogSize(prompt);
    EXPECT_DOUBLE_EQ(size.width, 392);
    EXPECT_DOUBLE_EQ(size.accessoryHeight, 32);
    EXPECT_DOUBLE_EQ(size.margin, 24);
    EXPECT_EQ(size.preferred, QSizeF(392, 24 + 16 + 28 + 32 + 32 + 32));

    // A project form: 600 + 48 wide at least. Twelve buttons in a full dialog cap the width at 820.
    InlineDialogMetrics form;
    form.accessory = DialogAccessoryKind::form;
    form.accessorySize = {600, 300};
    form.areaWidth = 2000;
    EXPECT_DOUBLE_EQ(inlineDialogSize(form).width, 648);
    InlineDialogMetrics twelve;
    // In one row these would need 48 + 1080 + 110 = 1238. The width stops at 820 although the area
    // has 2000, so all twelve stack with eleven gaps between them.
    twelve.buttonWidths.assign(12, 90);
    twelve.areaWidth = 2000;
    size = inlineDialogSize(twelve);
    EXPECT_DOUBLE_EQ(size.width, 820);
    EXPECT_DOUBLE_EQ(size.buttonRowHeight, 12 * 32 + 11 * 10);
    // An accessory wider than the screen stays inside the area.
    InlineDialogMetrics huge;
    huge.accessory = DialogAccessoryKind::view;
    // The area is the final limit: the width comes out as exactly 700, with no margin added on
    // top.
    huge.accessorySize = {5000, 0};
    huge.areaWidth = 700;
    EXPECT_DOUBLE_EQ(inlineDialogSize(huge).width, 700);
}

TEST(InlineDialogFrame, centresADialogAndPlacesAPromptAtItsAnchor) {
    // The area does not start at zero, so its origin has to be part of the sum: x is 100 + (800 -
    // 420) / 2 = 290 and y is 100 + (600 - 180) / 2 = 310.
    const ScreenRect area{100, 100, 800, 600};
    EXPECT_EQ(inlineDialogFrame(std::nullopt, {420, 180}, area), (ScreenRect{290, 310, 420, 180}));
    // Taller than the area: as tall as the area.
    EXPECT_EQ(inlineDialogFrame(std::nullopt, {420, 900}, area), (ScreenRect{290, 100, 420, 600}));
    // A prompt below its anchor, left-aligned with it, 6 below.
    const ScreenRect anchor{300, 500, 100, 32};
    // In these coordinates y grows upwards, so "below" means a smaller y: the prompt's top edge,
    // maxY, is 500 - 6 = 494. In the window tests further down y grows downwards and the gap is
    // added instead.
    const ScreenRect placed = inlineDialogFrame(anchor, {392, 150}, area);
    EXPECT_DOUBLE_EQ(placed.x, 300);
    EXPECT_DOUBLE_EQ(placed.maxY(), 494);
    EXPECT_DOUBLE_EQ(placed.width, 392);
}

// ---- A dialog in a window ------------------------------------------------------------------------

class InlineDialogTest : public test::MenuTest {
protected:
    // The window is shown and made active before the field takes the focus, so a dialog opened
    // afterwards finds a real focus widget to return to.
    void SetUp() override {
        MenuTest::SetUp();
        before = new QLineEdit(&window);
        before->setGeometry(20, 20, 200, 24);
        anchor = new NativeButton("Rename", std::nullopt, {}, &window);
        anchor->setGeometry(240, 20, 100, 32);
        test::showActive(window);
        before->setFocus(Qt::MouseFocusReason);
    }

    // The order of the titles carries meaning: the first becomes the default button, and a title's
    // index decides the response it gives.
    NativeAlert confirmation(std::vector<QString> titles) {
        NativeAlert alert;
        alert.messageText = "Move 3 sounds to the Trash?";
        alert.informativeText = "You can put them back from the Trash.";
        for (const QString& title : titles)
            alert.addButton(title);
        return alert;
    }

    // Each call makes a new field and overwrites the caller's pointer, so after a second call it
    // refers to the newest prompt's field. The width of 360 is what leads to the minimum of 392
    // checked later.
    NativeAlert textPrompt(QLineEdit*& field) {
        NativeAlert alert;
        alert.messageText = "New pool";
        field = new QLineEdit("Drums");
        field->setGeometry(0, 0, 360, 24);
        alert.accessory = field;
        alert.addButton("Save");
        alert.addButton("Cancel");
        return alert;
    }

    // Goes through global coordinates, so it also works for a button nested several levels deep in
    // the window.
    QPoint centreInWindow(const QWidget& view) const {
        return window.mapFromGlobal(view.mapToGlobal(view.rect().center()));
    }

    // Both are owned by the window through Qt parenting. A test that deletes one early also sets
    // the pointer to null.
    QLineEdit* before = nullptr;
    NativeButton* anchor = nullptr;
};

// Everything up to the resize is read before open(): construction alone makes the dialog current,
// creates its backdrop and places it.
TEST_F(InlineDialogTest, aFullDialogIsCentredOverItsBackdropWithBrandAndQuietPills) {
    NativeInlineDialog dialog(confirmation({"Save", "Don't Save", "Cancel"}), window, anchor);
    EXPECT_FALSE(dialog.isPrompt());
    EXPECT_EQ(NativeInlineDialog::current(), &dialog);
    NativeDropdownSurface* dropdown = dialog.dropdown();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->identifier(), kInlineDialogIdentifier);
    EXPECT_EQ(dropdown->accessibleName(), "Move 3 sounds to the Trash?");
    const QRect frame = dropdown->geometry();
    // QRect::center() is rounded to whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(frame.center().x(), window.width() / 2.0, 1);
    EXPECT_NEAR(frame.center().y(), window.height() / 2.0, 1);
    EXPECT_EQ(frame.width(), 420);
    ASSERT_NE(dialog.backdrop(), nullptr);
    EXPECT_EQ(dialog.backdrop()->geometry(), window.rect());

    const std::vector<NativeButton*> actions = dialog.actions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0]->treatment(), ButtonTreatment::brand);
    EXPECT_EQ(actions[1]->treatment(), ButtonTreatment::quiet);
    for (NativeButton* button : actions) {
        EXPECT_TRUE(button->pill());
        EXPECT_GE(button->width(), 88);
    }
    // The row reads second, third, first: the default button at the trailing end.
    EXPECT_LT(actions[1]->geometry().x(), actions[2]->geometry().x());
    EXPECT_LT(actions[2]->geometry().x(), actions[0]->geometry().x());
    // An index into the alert's buttons, not a position in the row: Cancel was added third but
    // stands in the middle.
    EXPECT_EQ(dialog.cancelIndex(), 2);
    EXPECT_EQ(dialog.initialResponder(), actions[0]);

    // Resizing the window re-centres it; closing the window answers cancel.
    window.resize(800, 600);
    EXPECT_NEAR(dropdown->geometry().center().x(), 400, 1);
    EXPECT_EQ(dialog.backdrop()->geometry(), window.rect());
    // Closing the window counts as cancel, so the response is 1000 + 2. The answer also clears the
    // current dialog and removes the backdrop.
    dialog.open();
    window.close();
    EXPECT_EQ(dialog.response(), 1002);
    EXPECT_EQ(NativeInlineDialog::current(), nullptr);
    EXPECT_EQ(dialog.backdrop(), nullptr);
}

// Three long titles under a long message: the dialog is planned with the widths its buttons lay out at,
// so every button and the message's last line are inside it, whether the row fits or stacks.
TEST_F(InlineDialogTest, longButtonTitlesAllFitInsideTheDialog) {
    NativeAlert alert;
    alert.messageText = "Keep quick search ready in the background?";
    alert.informativeText = "Closing the window will leave an icon in the tray, and the app will open at login "
                            "without a window, so Quick search is always ready. You can change this in Settings.";
    alert.addButton("Continue in Background");
    alert.addButton("Quit Completely");
    alert.addButton("Cancel");
    NativeInlineDialog dialog(alert, window, anchor);
    dialog.open();
    // Lets queued layout work finish, so the sizes read below are the ones the buttons end up
    // with.
    test::runPostedEvents();
    NativeDropdownSurface* dropdown = dialog.dropdown();
    ASSERT_NE(dropdown, nullptr);
    const QRect inside = dropdown->rect();
    for (NativeButton* button : dialog.actions()) {
        // Mapped into the dropdown, because a widget's own geometry is relative to its direct
        // parent, which need not be the dropdown.
        const QRect placed(button->mapTo(dropdown, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(placed)) << button->text().toStdString();
        // Lying inside is not enough: a button squeezed below its size hint could cut off its
        // title and still pass the check above.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    // finish() takes a button index, here that of Cancel, not a response code.
    dialog.finish(2);
}

TEST_F(InlineDialogTest, aDestructiveFirstButtonIsHeldAndTheKeyboardStartsOnCancel) {
    NativeInlineDialog dialog(confirmation({"Move to Trash", "Cancel"}), window, anchor);
    NativeHoldButton* hold = dialog.holdButton();
    ASSERT_NE(hold, nullptr);
    // The title is rewritten, not just prefixed: the M of "Move" becomes small after "Hold to".
    EXPECT_EQ(hold->title(), "Hold to move to Trash");
    EXPECT_EQ(dialog.initialResponder(), dialog.actions()[1]);
    dialog.open();
    EXPECT_EQ(window.focusWidget(), dialog.actions()[1]);

    // Return starts the hold; a repeat does not restart it; releasing Return cancels it.
    QWidget* focus = window.focusWidget();
    // The key goes to Cancel, which has the focus, yet the first button reacts: the dialog uses
    // Return for its default button even while Cancel is focused.
    QTest::keyPress(focus, Qt::Key_Return);
    EXPECT_TRUE(hold->isHolding());
    settle(0.6);
    QTest::keyRelease(focus, Qt::Key_Return);
    EXPECT_FALSE(hold->isHolding());
    // 0.6 s of holding plus 1 s of waiting is more than 1.2 s, so an answer here would mean the
    // hold went on after the release.
    settle(1);
    EXPECT_FALSE(dialog.response());
    // Held through: answers the first button only after 1.2 s.
    QTest::keyPress(focus, Qt::Key_Return);
    // The earlier 0.6 s must not be carried over, as 0.6 + 1.1 would already be past the limit.
    // This hold completes at 1.1 + 0.1 = 1.2 s.
    settle(1.1);
    EXPECT_FALSE(dialog.response());
    settle(0.1);
    EXPECT_EQ(dialog.response(), 1000);

    // Which first titles hold.
    for (const auto& [title, holds] : std::vector<std::pair<QString, bool>>{{"Delete", true},
                                                                            {"Delete Pool", true},
                                                                            {"Empty project", true},
                                                                            {"Remove", false},
                                                                            {"delete", false}}) {
        // Built but not opened: the title decides at construction whether the first button is
        // held. Case matters, as "delete" shows, and a longer title such as "Delete Pool" counts
        // too.
        NativeInlineDialog probe(confirmation({title, "Cancel"}), window, nullptr);
        EXPECT_EQ(probe.holdButton() != nullptr, holds) << title.toStdString();
    }
    // "Delete" second is an ordinary button; "Cancel" first is both cancel and default.
    NativeInlineDialog second(confirmation({"Cancel", "Delete"}), window, nullptr);
    EXPECT_EQ(second.holdButton(), nullptr);
    EXPECT_EQ(second.cancelIndex(), 0);
    // Being first is what earns the brand treatment, even for a button that is also the cancel
    // button.
    EXPECT_EQ(second.actions()[0]->treatment(), ButtonTreatment::brand);
}

TEST_F(InlineDialogTest, escapeReturnAndTheirVariants) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool firstEnabled;
        // Empty means the key must leave the dialog open.
        std::optional<int> response;
    };
    // Keypad Enter arrives with a modifier of its own, which must not be treated like Shift or
    // Alt. With the default button disabled, Return does nothing; it does not fall through to
    // Cancel.
    for (const Case& c :
         {Case{Qt::Key_Escape, {}, true, 1001}, Case{Qt::Key_Return, {}, true, 1000},
          Case{Qt::Key_Enter, Qt::KeypadModifier, true, 1000}, Case{Qt::Key_Return, {}, false, std::nullopt},
          Case{Qt::Key_Return, Qt::ShiftModifier, true, std::nullopt},
          Case{Qt::Key_Return, Qt::AltModifier, true, std::nullopt}}) {
        NativeAlert alert = confirmation({"Rename", "Cancel"});
        // Set before construction, because that is when the dialog makes its buttons from the
        // alert.
        alert.buttons[0].enabled = c.firstEnabled;
        NativeInlineDialog dialog(alert, window, nullptr);
        dialog.open();
        QTest::keyClick(window.focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(dialog.response(), c.response) << c.key << " " << int(c.modifiers);
        // Ends the cases that gave no answer. For the others it changes nothing, since the first
        // answer stands.
        dialog.finish(1);
    }
}

TEST_F(InlineDialogTest, returnInAMultiLineAccessoryBreaksTheLineAndCtrlReturnPresses) {
    NativeAlert alert = confirmation({"Save", "Cancel"});
    auto* notes = new QPlainTextEdit;
    notes->resize(300, 80);
    alert.accessory = notes;
    NativeInlineDialog dialog(alert, window, nullptr);
    // An accessory that takes keyboard input is focused ahead of the default button.
    EXPECT_EQ(dialog.initialResponder(), notes);
    dialog.open();
    ASSERT_EQ(window.focusWidget(), notes);
    QTest::keyClicks(notes, "one");
    // The multi-line editor needs plain Return for itself, so Ctrl+Return takes over the default
    // button. In a single-line field plain Return answers at once, which
    // aViewDeletedDuringAPromptLeavesNothingDangling relies on.
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "two");
    EXPECT_EQ(notes->toPlainText(), "one\ntwo");
    EXPECT_FALSE(dialog.response());
    QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog.response(), 1000);
}

TEST_F(InlineDialogTest, tabCyclesThroughTheDialogInRowOrder) {
    NativeAlert alert = confirmation({"Save", "Cancel"});
    auto* form = new QWidget;
    form->resize(300, 60);
    auto* first = new QLineEdit(form);
    auto* second = new QLineEdit(form);
    second->move(0, 30);
    alert.accessory = form;
    NativeInlineDialog dialog(alert, window, nullptr);
    const std::vector<NativeButton*> actions = dialog.actions();
    // Two fields, then two buttons. The buttons follow the row as it is read, not the alert's
    // order: Cancel, index 1, comes before the default, index 0, at the trailing end.
    ASSERT_EQ(dialog.focusOrder().size(), 4u);
    EXPECT_EQ(dialog.focusOrder()[0], first);
    EXPECT_EQ(dialog.focusOrder()[1], second);
    EXPECT_EQ(dialog.focusOrder()[2], actions[1]);
    EXPECT_EQ(dialog.focusOrder()[3], actions[0]);
    dialog.open();
    ASSERT_EQ(window.focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    // Sent to whichever widget has the focus, which by the order above is Cancel.
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), actions[0]);
    QTest::keyClick(actions[0], Qt::Key_Tab); // from the last to the first
    EXPECT_EQ(window.focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier); // and back
    EXPECT_EQ(window.focusWidget(), actions[0]);
}

TEST_F(InlineDialogTest, clicksBesideAFullDialogAreSwallowed) {
    int clicks = 0;
    anchor->setHandler([&] { ++clicks; });
    NativeInlineDialog dialog(confirmation({"OK"}), window, nullptr);
    dialog.open();
    // Aimed at a point in the window, not at the anchor widget, so the backdrop lying over the
    // anchor can take the click. Swallowing it also means not answering: the dialog stays open.
    clickInWindow(centreInWindow(*anchor));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(dialog.response());
    // A click on its own button works.
    clickInWindow(centreInWindow(*dialog.actions()[0]));
    EXPECT_EQ(dialog.response(), 1000);
}

TEST_F(InlineDialogTest, aTextPromptSitsAtItsAnchorAndAClickElsewhereCancelsIt) {
    QLineEdit* field = nullptr;
    NativeInlineDialog dialog(textPrompt(field), window, anchor);
    EXPECT_TRUE(dialog.isPrompt());
    EXPECT_EQ(dialog.backdrop(), nullptr);
    EXPECT_EQ(dialog.dropdown()->identifier(), kInlinePromptIdentifier);
    EXPECT_GE(dialog.dropdown()->width(), 392);
    // Left-aligned with the anchor, just below it.
    EXPECT_EQ(dialog.dropdown()->geometry().x(), anchor->geometry().x());
    // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to reach the edge:
    // the anchor covers 20 up to 52, and the prompt starts at 52 + 6 = 58.
    EXPECT_EQ(dialog.dropdown()->geometry().y(), anchor->geometry().bottom() + 1 + 6);
    EXPECT_EQ(field->accessibleName(), "New pool");
    dialog.open();
    EXPECT_EQ(window.focusWidget(), field);

    // A click on another control cancels the prompt and still reaches the control.
    before->clearFocus();
    int clicks = 0;
    auto* other = new NativeButton(
        "Other", std::nullopt, [&] { ++clicks; }, &window);
    // Far below the prompt, which starts at 58, so the click lands outside it.
    other->setGeometry(20, 500, 100, 32);
    other->show();
    clickInWindow(centreInWindow(*other));
    EXPECT_EQ(dialog.response(), 1001);
    EXPECT_EQ(clicks, 1);
}

// A question asked after a choice in a row's menu hangs from the list the menu was opened on: the prompt
// sits below the row the person acted on, not below the whole list at the foot of the window; a list
// without a current row in view is hung from as a whole.
TEST_F(InlineDialogTest, aPromptAnchoredAtAListHangsFromItsCurrentRow) {
    window.resize(900, 700);
    QStandardItemModel rows(60, 2);
    for (int row = 0; row < 60; ++row)
        rows.setItem(row, 0, new QStandardItem(QStringLiteral("Sound %1").arg(row)));
    auto* list = new QTableView(&window);
    list->setModel(&rows);
    list->setGeometry(20, 80, 860, 600);
    list->verticalHeader()->setDefaultSectionSize(38);
    list->show();
    // Column 1 is made current, yet the prompt is expected at the left edge of column 0: the row
    // matters, not the cell.
    list->setCurrentIndex(rows.index(4, 1));
    test::runPostedEvents();
    const QRect cell = list->visualRect(rows.index(4, 0));
    // visualRect() answers in viewport coordinates, which leave out the header and the frame, so
    // the point is mapped from the viewport and not from the list.
    const QPoint rowBottomLeft = list->viewport()->mapTo(&window, QPoint(0, cell.bottom() + 1));

    QLineEdit* field = nullptr;
    {
        NativeInlineDialog dialog(textPrompt(field), window, list);
        const QRect frame = dialog.dropdown()->geometry();
        EXPECT_EQ(frame.x(), rowBottomLeft.x());
        EXPECT_EQ(frame.y(), rowBottomLeft.y() + 6) << "just below row 4";
        // The list itself ends at 80 + 600 = 680. Staying above 600 shows that the row, not the
        // list, was the anchor.
        EXPECT_LT(frame.bottom(), window.height() - 100) << "not at the window's foot";
        // The palette mode is shared beyond this test, so it is saved and put back; the loop would
        // otherwise leave it dark.
        const NativePalette::Mode saved = NativePalette::mode();
        for (const auto mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
            NativePalette::setMode(mode);
            test::runPostedEvents();
            test::advanceAnimations(400);
            window.grab().save(QStringLiteral("inline-prompt-at-a-list-row-%1.png")
                                   .arg(mode == NativePalette::Mode::light ? QStringLiteral("light")
                                                                           : QStringLiteral("dark")));
        }
        NativePalette::setMode(saved);
    }
    // The current row scrolled out of view: the list as a whole (the prompt stays inside the window).
    list->scrollToBottom();
    test::runPostedEvents();
    NativeInlineDialog dialog(textPrompt(field), window, list);
    const QRect frame = dialog.dropdown()->geometry();
    EXPECT_EQ(frame.x(), list->geometry().x());
    // Only 20 pixels are left below the list, too few for the prompt, so its vertical place is
    // checked against the window alone.
    EXPECT_LE(frame.bottom(), window.height());
}

TEST_F(InlineDialogTest, aPromptFromAButtonAtTheRightEdgeKeepsItsButtonsInsideTheWindowAt1600By1000) {
    window.resize(1600, 1000);
    test::runPostedEvents();
    // Each place lacks room on some side: 1450 + 392 = 1842 runs past the right edge at 1600, and
    // 940 + 32 + 6 = 978 leaves only 22 below. The prompt has to shift to stay inside.
    for (const QRect& at : {QRect(1450, 100, 140, 32), QRect(1450, 940, 140, 32), QRect(10, 940, 140, 32)}) {
        anchor->setGeometry(at);
        QLineEdit* field = nullptr;
        NativeInlineDialog dialog(textPrompt(field), window, anchor);
        dialog.open();
        settle();
        const QRect inside = window.rect();
        // The prompt and its buttons are both mapped to window coordinates, so their rectangles
        // can be compared whatever their parents are.
        const QRect frame(window.mapFromGlobal(dialog.dropdown()->mapToGlobal(QPoint(0, 0))), dialog.dropdown()->size());
        EXPECT_TRUE(inside.contains(frame)) << at.x() << "," << at.y();
        int buttons = 0;
        for (auto* button : dialog.dropdown()->findChildren<NativeButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            ++buttons;
            const QRect shown(window.mapFromGlobal(button->mapToGlobal(QPoint(0, 0))), button->size());
            EXPECT_TRUE(frame.contains(shown)) << at.x() << "," << at.y();
        }
        // Guards the loop above: had it found no visible button, its checks would have passed
        // without testing anything.
        EXPECT_EQ(buttons, 2);
        dialog.finish(dialog.cancelIndex());
        settle();
    }
}

TEST_F(InlineDialogTest, aClickOnThePromptsAnchorOnlyClosesItAndMovingTheWindowCancels) {
    int clicks = 0;
    anchor->setHandler([&] { ++clicks; });
    QLineEdit* field = nullptr;
    {
        NativeInlineDialog dialog(textPrompt(field), window, anchor);
        dialog.open();
        // The anchor is the exception to clicks passing through a prompt. Its handler must not
        // run, or an anchor that opens the prompt would open it again with the very click that
        // closed it.
        clickInWindow(centreInWindow(*anchor));
        EXPECT_EQ(dialog.response(), 1001);
        EXPECT_EQ(clicks, 0);
    }
    NativeInlineDialog moved(textPrompt(field), window, anchor);
    moved.open();
    // A shift of 10 pixels is enough: the prompt cancels when its window moves and does not follow
    // along.
    window.move(window.pos() + QPoint(10, 0));
    EXPECT_EQ(moved.response(), 1001);
}

TEST_F(InlineDialogTest, theFirstFinishWinsAndTheFocusGoesBack) {
    NativeInlineDialog dialog(confirmation({"OK", "Cancel"}), window, anchor);
    int finishes = 0;
    // Counts the signal, because response() alone would not reveal a second answer being
    // announced.
    QObject::connect(&dialog, &NativeInlineDialog::finished, [&](int) { ++finishes; });
    dialog.open();
    // Three endings in a row: the first button, the second, then closing the window, which would
    // otherwise answer cancel. Only the first may count.
    dialog.finish(0);
    dialog.finish(1);
    window.close();
    EXPECT_EQ(dialog.response(), 1000);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(window.focusWidget(), before);
    for (NativeButton* button : dialog.actions())
        EXPECT_FALSE(button->isEnabled());
    // These are static, so they can be asked without the dialog at hand. The key pause holds right
    // after the answer and is over once 1.01 s have passed.
    ASSERT_TRUE(NativeInlineDialog::lastDismissal().has_value());
    EXPECT_TRUE(NativeInlineDialog::isWithinKeyPauseAfterDismissal());
    queue.advance(1.01);
    EXPECT_FALSE(NativeInlineDialog::isWithinKeyPauseAfterDismissal());
}

TEST_F(InlineDialogTest, runBlocksUntilAnAnswerWhileOtherWindowsGetNoInput) {
    QWidget other;
    other.setGeometry(900, 150, 300, 200);
    auto* otherButton = new NativeButton("Elsewhere", std::nullopt, {}, &other);
    int otherClicks = 0;
    otherButton->setHandler([&] { ++otherClicks; });
    otherButton->setGeometry(10, 10, 120, 32);
    other.show();
    // Showing the other window may have taken the activation, so the parent gets it back before
    // the dialog runs.
    test::showActive(window);

    NativeInlineDialog dialog(confirmation({"OK", "Cancel"}), window, nullptr);
    // Queued beforehand because run() does not return until there is an answer; the timer fires
    // inside its event loop. The click comes first, while the dialog is still open, and Return
    // then ends the run.
    QTimer::singleShot(0, [&] {
        test::clickAt(*otherButton, otherButton->rect().center());
        test::pressKey(*dialog.actions()[0], Qt::Key_Return);
    });
    EXPECT_EQ(dialog.run(), 1000);
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(InlineDialogTest, aKeyTypedInAnotherWindowComesBackToTheParentAndIsTraced) {
    const std::filesystem::path trace = logsFolder() / kDialogTraceFile;
    // Trace lines are appended, so an older file would put other lines ahead of the two read
    // below.
    std::filesystem::remove(trace);
    QLineEdit* field = nullptr;
    NativeInlineDialog dialog(textPrompt(field), window, nullptr);
    dialog.open();
    QWidget other;
    other.setGeometry(900, 150, 300, 200);
    auto* otherField = new QLineEdit(&other);
    test::showActive(other);
    otherField->setFocus();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    // The key is neither typed here nor lost: the parent window becomes active again and the same
    // key lands in the prompt's field, turning "Drums" into "Drumsx".
    QTest::keyClick(otherField, Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    EXPECT_EQ(otherField->text(), "");
    EXPECT_EQ(field->text(), "Drumsx");
    dialog.finish(1);

    std::ifstream in(trace);
    std::string opened;
    std::string recovered;
    std::getline(in, opened);
    std::getline(in, recovered);
    // A line starts with a time of 20 characters and a space, so the message begins at 21. The T
    // at 10 and the Z at 19 check the form of the time without depending on its value.
    EXPECT_EQ(opened.substr(21),
              "Opened \"New pool\": app active, window key, key window QWidget, focus in the form");
    EXPECT_EQ(recovered.substr(21), "A key went to QWidget; the form's window took the keyboard");
    EXPECT_EQ(opened[10], 'T');
    EXPECT_EQ(opened[19], 'Z');
}

TEST_F(InlineDialogTest, aKeyTypedAfterTheFocusLeftAPromptPutsItBackInTheField) {
    const std::filesystem::path trace = logsFolder() / kDialogTraceFile;
    std::filesystem::remove(trace);
    QLineEdit* field = nullptr;
    NativeInlineDialog dialog(textPrompt(field), window, nullptr);
    dialog.open();
    // The focus leaves the prompt without a click (from code).
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Y);
    EXPECT_EQ(window.focusWidget(), field);
    EXPECT_EQ(before->text(), "");
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    // The second read replaces the first, which skips the line about opening and keeps the one
    // about the recovery.
    std::getline(in, line);
    EXPECT_EQ(line.substr(21), "A key went to Optional(QLineEdit); the form's field took the keyboard");
    dialog.finish(1);
}

TEST_F(InlineDialogTest, theTraceIsWrittenOnlyByTheShippingBuildAndMovedAsideOverOneMegabyte) {
    const std::filesystem::path trace = logsFolder() / kDialogTraceFile;
    std::filesystem::path aside = trace;
    // On a path += extends the file name itself, giving a sibling of the trace, while /= would add
    // a folder level.
    aside += ".1";
    std::filesystem::remove(trace);
    std::filesystem::remove(aside);
    // The first argument decides whether anything is written. A refused one must not even create
    // an empty file.
    appendDialogTraceFor("com.example.other", "nothing");
    EXPECT_FALSE(std::filesystem::exists(trace));
    appendDialogTraceFor("com.zavlib.mac", "first");
    ASSERT_TRUE(std::filesystem::exists(trace));
    {
        std::ofstream grow(trace, std::ios::app);
        // The line already there plus this filler exceeds the limit. The inner scope closes the
        // stream, so the bytes have reached the file before the next append.
        grow << std::string(kDialogTraceLimit, 'x');
    }
    // The old contents move aside whole, and this message becomes the first line of a new file.
    appendDialogTraceFor("com.zavlib.mac", "after");
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_GT(std::filesystem::file_size(aside), kDialogTraceLimit);
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.substr(21), "after");
    // The time is written in UTC to the second: this value lies 33302 seconds into its day, which
    // is 9 h, 15 min and 2 s.
    EXPECT_EQ(dialogTraceLine(std::chrono::system_clock::time_point(std::chrono::seconds(1738314902)), "x"),
              "2025-01-31T09:15:02Z x");
}

TEST_F(InlineDialogTest, aViewDeletedDuringAPromptLeavesNothingDangling) {
    // A refresh of the page deletes the control that asked, and the view the focus came from, while the
    // prompt is up; the answer still comes back and nothing is touched that is gone.
    QLineEdit* field = nullptr;
    NativeInlineDialog dialog(textPrompt(field), window, anchor);
    QTimer::singleShot(0, [&] {
        // Runs inside run()'s event loop, while the dialog is up and the focus is still due to go
        // back to a field that no longer exists.
        delete anchor;
        anchor = nullptr;
        delete before;
        before = nullptr;
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.run(), 1000);
    // Gives work delayed until after the answer a chance to run, while the deleted views are gone.
    settle();
}

TEST_F(InlineDialogTest, theHostWindowDestroyedDuringRunAnswersCancel) {
    // On the heap, so that it can be deleted in the middle of run().
    auto* host = new QWidget;
    host->setGeometry(300, 200, 500, 400);
    test::showActive(*host);
    NativeInlineDialog dialog(confirmation({"OK", "Cancel"}), *host, nullptr);
    QTimer::singleShot(0, [host] { delete host; });
    // run() has to return although the window it belongs to is gone. Cancel is index 1, hence
    // 1001, and dropdown() then gives null instead of a stale pointer.
    EXPECT_EQ(dialog.run(), 1001);
    EXPECT_EQ(dialog.dropdown(), nullptr);
}

// A form whose height changes while shown.
class GrowingForm final : public QWidget, public NativeHeightReportingForm {
public:
    // Reads the height anew on each call, so a test can change it. The dialog takes up a new
    // height once onHeightChange is called.
    QSize fittingSize() const override { return {600, fitting}; }
    int fitting = 200;
};

TEST_F(InlineDialogTest, aFormAccessoryIsSixHundredWideAndRecentresWhenItGrows) {
    window.resize(900, 800);
    NativeAlert alert = confirmation({"Create", "Cancel"});
    auto* form = new GrowingForm;
    alert.accessory = form;
    NativeInlineDialog dialog(alert, window, nullptr);
    EXPECT_GE(dialog.preferredSize().width(), 648);
    settle();
    EXPECT_NEAR(form->width(), 600, 2);
    form->fitting = 300;
    // The test sets no callback itself: the dialog installed this one when it took the form as its
    // accessory.
    ASSERT_TRUE(form->onHeightChange);
    form->onHeightChange();
    // The form's 300 plus 144 for everything around it. The taller dialog is centred again at 800
    // / 2 = 400.
    EXPECT_DOUBLE_EQ(dialog.preferredSize().height(), 444);
    EXPECT_EQ(dialog.dropdown()->height(), 444);
    EXPECT_NEAR(dialog.dropdown()->geometry().center().y(), 400, 1);
}

TEST_F(InlineDialogTest, oddAlertsStillShow) {
    // No buttons: one "OK", default and cancel at once; an empty message; a zero-high accessory.
    NativeAlert bare;
    bare.accessory = new QWidget;
    bare.accessory->resize(300, 0);
    NativeInlineDialog dialog(bare, window, nullptr);
    ASSERT_EQ(dialog.actions().size(), 1u);
    EXPECT_EQ(dialog.actions()[0]->title(), "OK");
    EXPECT_EQ(dialog.cancelIndex(), 0);
    // The accessory had no height of its own, so the dialog gives it 36 instead of leaving it
    // invisible.
    EXPECT_EQ(bare.accessory->height(), 36);
    dialog.open();
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    // Escape picks the cancel button, which is index 0 when there is only one, so the answer is
    // 1000 and not 1001.
    EXPECT_EQ(dialog.response(), 1000);

    // 10,000 characters of informative text: the dialog stays inside the window.
    NativeAlert longText = confirmation({"OK"});
    longText.informativeText =
        QString(10000, QLatin1Char('a')).replace(QRegularExpression("(a{9})a"), "\\1 ");
    NativeInlineDialog tall(longText, window, nullptr);
    EXPECT_LE(tall.dropdown()->height(), window.height() - 16);
    // preferredSize() keeps the full height; only the placed dropdown is limited. Without this
    // check, a text that happened to fit would pass the one above with no limiting at all.
    EXPECT_GT(tall.preferredSize().height(), window.height());
}

} // namespace
} // namespace zav
