// The project details form: its rows, the text boxes growing with their text, the placeholders and
// the deadline field.
#include "QtTestSupport.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "pages/projects/NativeProjectDetailsForm.h"

#include <QDateEdit>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Builds the project details form directly, without a page or a store, and checks what it shows
// and reports. The make helper passes stored texts and ready-made controls to the form, and the
// tests then read rows, text boxes and fields back by their keys. Height changes travel from a
// text box through its onHeightChange handler to the form's own handler, which the growth test
// counts at both ends. The deadline tests build the field alone, since its check, picker and text
// depend only on the stored string.
class ProjectDetailsForm : public ::testing::Test {
protected:
    // Without full, the status and deadline controls stay null and the form leaves out their rows:
    // three card rows instead of five. The colour popup is passed by reference and so is needed in
    // both shapes.
    std::unique_ptr<NativeProjectDetailsForm> make(bool full, const std::map<std::string, QString>& texts = {}) {
        auto* colour = new NativePopup;
        colour->addItem(QStringLiteral("None"));
        NativePopup* status = nullptr;
        NativeDeadlineField* deadline = nullptr;
        if (full) {
            status = new NativePopup;
            status->addItems({QStringLiteral("Active"), QStringLiteral("In review")});
            deadline = new NativeDeadlineField(std::string("2025-03-28"));
        }
        return std::make_unique<NativeProjectDetailsForm>(texts, *colour, status, deadline);
    }
};

TEST_F(ProjectDetailsForm, theCardHoldsItsRowsWithRulesBetweenThem) {
    auto plain = make(false);
    EXPECT_EQ(plain->cardRows().size(), 3u);
    auto full = make(true);
    EXPECT_EQ(full->cardRows().size(), 5u);
    for (const char* id : {"project-detail-name", "project-detail-author", "project-detail-tags", "project-detail-color",
                           "project-detail-status", "project-detail-deadline", "project-detail-description",
                           "project-detail-notes", "project-detail-urls"}) {
        EXPECT_NE(full->findChild<QWidget*>(QString::fromLatin1(id)), nullptr) << id;
    }
    EXPECT_EQ(full->fittingSize().width(), 600);
    EXPECT_EQ(full->textBoxes().at("urls")->toolTip(),
              "One HTTP or HTTPS link per line. Add an optional label before |.");
}

// The key is looked up among the text boxes first, then the fields, and an unknown key gives an
// empty text instead of failing. Field text comes back with its outer spaces, as " Typed " shows,
// so trimming is left to the caller.
TEST_F(ProjectDetailsForm, textReadsTheBoxThenTheFieldThenNothing) {
    auto form = make(true, {{"name", QStringLiteral("Harbour")}, {"urls", QStringLiteral("a\nb")}});
    EXPECT_EQ(form->text("urls"), "a\nb");
    EXPECT_EQ(form->text("name"), "Harbour");
    form->fields().at("name")->setText(QStringLiteral(" Typed "));
    EXPECT_EQ(form->text("name"), " Typed ");
    EXPECT_EQ(form->text("unknown"), "");
    EXPECT_EQ(form->text("author"), "");
}

TEST_F(ProjectDetailsForm, aBoxGrowsWithItsTextUpToItsMaximumReportingEachGrowthOnce) {
    auto form = make(false);
    // The form gets its real width and is laid out before anything is measured, because wrapping
    // and therefore wantedHeight depend on the width.
    form->resize(600, form->fittingSize().height());
    form->show();
    test::runPostedEvents();
    NativeProjectTextBox& box = *form->textBoxes().at("description");
    EXPECT_DOUBLE_EQ(box.wantedHeight(), 72);
    int boxReports = 0;
    int formReports = 0;
    // The capture copies the form's handler before the assignment replaces it. Without calling
    // that copy the form would not hear of the growth, and formReports would stay at 0.
    box.onHeightChange = [&boxReports, formsOwn = box.onHeightChange] {
        ++boxReports;
        formsOwn();
    };
    form->onHeightChange = [&formReports] { ++formReports; };
    const int startHeight = form->fittingSize().height();
    QString text;
    double previous = box.wantedHeight();
    int growths = 0;
    for (int line = 0; line < 30; ++line) {
        text += QStringLiteral("Line %1\n").arg(line);
        box.text().setPlainText(text);
        // The half-pixel margin keeps rounding from counting as a growth. Lines added after the
        // maximum is reached change nothing here, so the equal counts below also prove that no
        // reports come at the maximum.
        if (box.wantedHeight() > previous + 0.5) {
            ++growths;
        }
        previous = box.wantedHeight();
    }
    EXPECT_DOUBLE_EQ(box.wantedHeight(), 220);
    EXPECT_GT(growths, 3);
    EXPECT_EQ(boxReports, growths);
    EXPECT_EQ(formReports, growths);
    EXPECT_GT(form->fittingSize().height(), startHeight);
    box.text().setPlainText(text + QStringLiteral("more\n")); // past the maximum: it scrolls, no report
    EXPECT_EQ(boxReports, growths);
}

TEST_F(ProjectDetailsForm, anEmptyBoxShowsItsPlaceholder) {
    auto form = make(false);
    NativeProjectTextBox& notes = *form->textBoxes().at("notes");
    EXPECT_EQ(notes.text().placeholder, "Anything to remember while working");
    EXPECT_EQ(form->textBoxes().at("urls")->text().placeholder, "https://…");
    EXPECT_EQ(form->fields().at("tags")->placeholderText(), "Separate tags with commas");
    // An empty box still asks for its own minimum: 56 for the notes, against 72 for the
    // description.
    EXPECT_EQ(notes.wantedHeight(), 56);
}

TEST_F(ProjectDetailsForm, theDeadlineFieldReadsOnlyRealDaysAndTurnsThePickerOnAndOff) {
    const QDate weekAhead = QDate::currentDate().addDays(7);
    struct Case {
        std::optional<std::string> stored;
        bool on;
        QDate date;
    };
    // A stored text counts only if it is a four-digit year, month and day that exist. So year 0900
    // is read, while the slashed form, 30 February and the five-digit year all leave the check off
    // and the picker a week ahead, just like no deadline at all.
    for (const Case& c : {Case{std::string("2025-03-28"), true, QDate(2025, 3, 28)},
                          Case{std::string("0900-01-01"), true, QDate(900, 1, 1)},
                          Case{std::nullopt, false, weekAhead},
                          Case{std::string("28/03/2025"), false, weekAhead},
                          Case{std::string("2025-02-30"), false, weekAhead},
                          Case{std::string("10000-01-01"), false, weekAhead}}) {
        NativeDeadlineField field(c.stored);
        EXPECT_EQ(field.enabledCheck().state() == CheckState::on, c.on) << c.stored.value_or("none");
        EXPECT_EQ(field.picker().isEnabled(), c.on);
        EXPECT_EQ(field.picker().date(), c.date);
        // When the check is off there is no deadline text, although the picker still holds a date.
        EXPECT_EQ(field.deadlineText().has_value(), c.on);
    }
    NativeDeadlineField field(std::nullopt);
    field.enabledCheck().click();
    EXPECT_TRUE(field.picker().isEnabled());
    EXPECT_EQ(field.deadlineText(), weekAhead.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    field.enabledCheck().click();
    EXPECT_FALSE(field.deadlineText());
    field.enabledCheck().click();
    EXPECT_EQ(field.picker().date(), weekAhead); // the picked day is kept
    EXPECT_EQ(field.height(), 32);
}

} // namespace
} // namespace zav::testing
