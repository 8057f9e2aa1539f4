/*
 * Drives one value field as a user would, by dragging, clicking, typing and reading it through
 * accessibility, and checks its value, its change reports and its feedback. The fixture starts the
 * field at 1 with a seconds formatter and parser, stores what the change handler receives in
 * `reports`, and reads haptics and beeps from `feedback`. Both build up during a test, so a test
 * clears `reports` or remembers the earlier count before it measures the next step.
 */
#include "studio/views/NativeStudioValueField.h"

#include "StudioViewsTestSupport.h"
#include "studio/views/StudioInlineEditor.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zav {
namespace {

class NativeStudioValueFieldTest : public ::testing::Test {
protected:
    NativeStudioValueFieldTest() {
        field.resize(field.sizeHint());
        field.setOnChange([this](double value, bool final) { reports.push_back({value, final}); });
    }

    static QString seconds(double value) { return QString::number(value, 'f', 2) + " s"; }
    // Text without the unit parses too, because removing " s" then changes nothing: "45" gives 45,
    // while "soon" gives no value.
    static std::optional<double> parseSeconds(const QString& text) {
        bool ok = false;
        const double value = QString(text).remove(" s").toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }

    struct Report {
        double value;
        bool final;
    };
    NativeStudioValueField field{"Hit at", 1, seconds, parseSeconds};
    std::vector<Report> reports;
    test::StudioFeedbackCounter feedback;
};

TEST_F(NativeStudioValueFieldTest, draggingMovesInStepsWithAHapticEach) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double change;
    };
    for (const Case& c : {Case{Qt::NoModifier, 0.03}, Case{Qt::ShiftModifier, 0.3}, Case{Qt::AltModifier, 0.01}}) {
        field.setValue(1);
        reports.clear();
        // The same travel from 20 to 30 gives 0.03 plain, 0.3 with Shift and 0.01 with Alt. The
        // value goes back to 1 before each case so the changes do not add up.
        test::dragThrough(field, 20, {22, 26, 30}, c.modifiers);
        EXPECT_NEAR(field.value(), 1 + c.change, 1e-9);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().final);
        EXPECT_EQ(field.editor(), nullptr);
    }
    EXPECT_GT(feedback.haptics, 3);

    // Below the range it stays at the bound and unchanged events report nothing.
    field.setValue(0.01);
    reports.clear();
    const int haptics = feedback.haptics;
    test::dragThrough(field, 40, {30, 20, 10});
    EXPECT_EQ(field.value(), 0);
    // From 0.01 the value can change just once, to 0, which gives one haptic and one live report;
    // the release adds the final one.
    EXPECT_EQ(feedback.haptics, haptics + 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[0].final);
    EXPECT_TRUE(reports[1].final);
}

TEST_F(NativeStudioValueFieldTest, aClickTypesAValueClampedIntoTheRange) {
    test::dragThrough(field, 20, {22});
    // A move of 2 is too short to count as a drag, so the release opens the editor and reports
    // nothing.
    EXPECT_TRUE(reports.empty());
    ASSERT_NE(field.editor(), nullptr);
    EXPECT_EQ(field.editor()->text(), "1.00 s");
    field.editor()->setText("45");
    QTest::keyClick(field.editor(), Qt::Key_Return);
    EXPECT_EQ(field.value(), 30);
    EXPECT_EQ(field.editor(), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].final);

    field.setRange(2, 4);
    for (const char* text : {"soon", "nan"}) {
        field.beginEditing();
        field.editor()->setText(text);
        field.commit();
    }
    EXPECT_EQ(feedback.beeps, 2);
    EXPECT_EQ(field.value(), 30);
    field.beginEditing();
    field.editor()->setText("-3");
    field.commit();
    EXPECT_EQ(field.value(), 2);
}

TEST_F(NativeStudioValueFieldTest, aDisabledFieldIgnoresThePointer) {
    field.setEnabled(false);
    test::dragThrough(field, 20, {40});
    EXPECT_EQ(field.value(), 1);
    EXPECT_EQ(field.editor(), nullptr);
    field.setValue(std::nan(""));
    EXPECT_EQ(field.value(), 0);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Hit at");
    EXPECT_EQ(accessible->text(QAccessible::Value), "0.00 s");
}

TEST_F(NativeStudioValueFieldTest, itIsAsWideAsItsNameAndValue) {
    const QSize size = field.sizeHint();
    EXPECT_EQ(size.height(), 26);
    field.setValue(12345.5);
    EXPECT_GT(field.sizeHint().width(), size.width());
}

} // namespace
} // namespace zav
