/*
 * Checks a search field from its layout functions up to its painted pixels, its input and its
 * accessibility. The geometry test needs no widget, while the others share a fixture with a shown
 * window that holds the field and a plain line edit. Mouse, Return, clear button and accessibility
 * presses all end in one action, and the fixture counts its calls, so the tests read that count to
 * see whether a step submitted.
 */
#include "controls/text/NativeSearchField.h"
#include "design/NativeInputSurface.h"

#include "ControlPixels.h"
#include "QtTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zav {
namespace {

// At width 240 the text runs from 48 to 204, leaving 36 on the right, and 48 + 36 gives the 84. A
// width of 60 would come out negative, so it is clamped to 0. The icons sit 12 from their edge and
// are centred: (32 - 16) / 2 = 8.
TEST(NativeSearchFieldGeometry, textClearAndSubmitPlaces) {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const qreal line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    EXPECT_EQ(searchButtonRect(QRectF(0, 0, 240, 32)), QRectF(12, 8, 16, 16));
    EXPECT_EQ(searchCancelButtonRect(QRectF(0, 0, 240, 32)), QRectF(212, 8, 16, 16));
    EXPECT_EQ(searchTextRect(QRectF(0, 0, 240, 32), font), QRectF(48, 16 - line / 2, 156, line));
    EXPECT_EQ(searchTextRect(QRectF(0, 0, 60, 32), font).width(), 0); // 84 are reserved
}

class NativeSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is the parent of both widgets and deletes them, so plain pointers are enough.
        before = new QLineEdit(&window);
        before->setGeometry(10, 10, 100, 24);
        field = new NativeSearchField(&window);
        field->setGeometry(10, 50, 260, 32);
        field->setPlaceholder("Search sounds");
        field->setAction([this] { ++actions; });
        test::showActive(window);
        // Takes the focus away from the field, which would hide its placeholder while focused.
        before->setFocus(Qt::MouseFocusReason);
    }

    QWidget window;
    QLineEdit* before = nullptr;
    NativeSearchField* field = nullptr;
    int actions = 0;
};

TEST_F(NativeSearchFieldTest, thePlaceholderShowsOnlyWhileEmptyAndNotEditing) {
    EXPECT_EQ(field->sizeHint().height(), 32);
    EXPECT_TRUE(field->showsPlaceholder());
    const QColor secondary = NativePalette::textSecondary().resolve(NativePalette::currentAppearance());
    // Returns the first and last column with ink, or -1 for both if there is none. The fill is
    // sampled at x 44, between the submit button, which ends at 36, and the text, which starts at
    // 48. The scan stops before 230 because the clear button of this 260-wide field begins at 232.
    const auto inkColumns = [&] {
        const QImage image = test::renderOverBackground(*field);
        const QColor fill = image.pixelColor(44, 16);
        int first = -1, last = -1;
        for (int x = 40; x < field->width() - 30; ++x)
            for (int y = 6; y < 26; ++y)
                if (!test::near(image.pixelColor(x, y), fill, 40)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    const auto [placeholderFirst, placeholderLast] = inkColumns();
    EXPECT_GE(placeholderFirst, 48);
    EXPECT_LE(placeholderFirst, 50);
    (void)secondary;
    // The same words typed lie exactly where the placeholder was.
    field->setText("Search sounds");
    EXPECT_FALSE(field->showsPlaceholder());
    EXPECT_TRUE(field->clearButton().isVisible());
    field->setCursorPosition(0);
    const auto [textFirst, textLast] = inkColumns();
    EXPECT_EQ(textFirst, placeholderFirst);
    EXPECT_NEAR(textLast, placeholderLast, 1);
    field->clear();
    EXPECT_FALSE(field->clearButton().isVisible());
    // Editing hides it.
    field->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(field->showsPlaceholder());
    // An upper bound also holds while the cursor is blinked off, when the scan finds no ink and
    // gives -1.
    EXPECT_LE(inkColumns().second, 49); // the text cursor alone
}

TEST_F(NativeSearchFieldTest, theMagnifierFocusesAndSubmitsAndReturnAndClearSubmitToo) {
    NativeSearchSubmitButton& submit = field->submitButton();
    EXPECT_EQ(submit.geometry(), QRect(4, 0, 32, 32));
    EXPECT_EQ(submit.objectName(), "submitSearch");
    EXPECT_EQ(submit.toolTip(), "Search");
    // One click both moves the focus to the field and submits. Typing adds nothing to the count,
    // which is why it stands at 2 after Return and 3 after the clear button.
    QTest::mouseClick(&submit, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(actions, 1);
    QTest::keyClicks(field, "rain");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(actions, 2);
    ASSERT_TRUE(field->clearButton().isVisible());
    EXPECT_EQ(field->clearButton().geometry(), QRect(232, 8, 16, 16));
    QTest::mouseClick(&field->clearButton(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(field->clearButton().accessibleName(), "Clear search");
}

TEST_F(NativeSearchFieldTest, aDisabledOrHiddenMagnifierDoesNothingAndSaysSo) {
    NativeSearchSubmitButton& submit = field->submitButton();
    // Qt disables children along with their parent, so the magnifier follows the field.
    field->setEnabled(false);
    EXPECT_FALSE(submit.isEnabled());
    QTest::mouseClick(&submit, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_FALSE(submit.accessibilityPerformPress());
    EXPECT_EQ(actions, 0);
    field->setEnabled(true);
    submit.hide();
    EXPECT_FALSE(submit.isAccessibilityElement());
    EXPECT_FALSE(submit.accessibilityPerformPress());
    submit.show();
    EXPECT_TRUE(submit.isAccessibilityElement());
    EXPECT_TRUE(submit.accessibilityPerformPress());
    // A total of 1 shows that only the last press counted and the refused ones left nothing
    // behind.
    EXPECT_EQ(actions, 1);
}

TEST_F(NativeSearchFieldTest, theMagnifierIsAnElementOfItsOwnFromAnyThread) {
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(access, nullptr);
    ASSERT_GE(access->childCount(), 1);
    QAccessibleInterface* last = access->child(access->childCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->object(), &field->submitButton());
    EXPECT_EQ(last->role(), QAccessible::Button);
    EXPECT_EQ(last->text(QAccessible::Name), "Search");

    const QPoint overMagnifier = field->submitButton().mapToGlobal(QPoint(16, 16));
    const QPoint overText = field->mapToGlobal(QPoint(120, 16));
    EXPECT_EQ(field->accessibilityHitTest(overMagnifier), &field->submitButton());
    EXPECT_EQ(field->accessibilityHitTest(overText), field);
    std::atomic<bool> done = false;
    QObject* fromThread = nullptr;
    std::thread asking([&] {
        fromThread = field->accessibilityHitTest(overMagnifier);
        done = true;
    });
    // Keeps the main event loop turning while the other thread asks. Joining at once would block
    // for good if the hit test needs the main thread to answer.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    asking.join();
    EXPECT_EQ(fromThread, &field->submitButton());
}

TEST_F(NativeSearchFieldTest, aNarrowFieldHasNoRoomForText) {
    // 60 is less than the 84 reserved, so the text has no width, yet the field must still paint
    // and accept typing.
    field->resize(60, 32);
    const QImage image = test::renderOverBackground(*field); // draws without trouble
    EXPECT_EQ(image.width(), 60);
    EXPECT_EQ(searchTextRect(QRectF(field->rect()), field->font()).width(), 0);
    QTest::keyClicks(field, "wind");
    EXPECT_EQ(field->text(), "wind");
}

} // namespace
} // namespace zav
