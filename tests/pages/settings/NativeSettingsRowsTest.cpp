/*
 * Checks the geometry and structure of settings rows, the cards that group them and the pages that
 * stack the cards, using real widgets under Google Test. The tests start with pure helpers (frame
 * detection, inset arithmetic, the rule's rectangle) and go on to assembled widgets. Builders take
 * their parts as unique_ptr, so a test that needs a part later keeps a raw pointer from before the
 * move and uses it while the new owner lives. Geometry is read only after a layout has been
 * activated or the page shown. The palette mode is shared static state, so the test that changes
 * it sets it to system again.
 */
#include "pages/settings/NativeSettingsRows.h"
#include "QtTestSupport.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QLineEdit>

#include <algorithm>

#include <gtest/gtest.h>

namespace zav {
namespace {

using Rows = NativeSettingsRows;

// Reads the insets from a dynamic property on the row. Where the property is missing, QVariant
// converts to zero margins rather than failing.
QMarginsF measuredInsets(const QWidget& row) { return row.property("settingsRowInsets").value<QMarginsF>(); }

// Searches at any depth, since findChildren is recursive by default. The dynamic_cast uses C++
// type information, so the count does not depend on the rule class having its own Qt meta-object.
int countRules(const QWidget& card) {
    const auto children = card.findChildren<QWidget*>();
    return static_cast<int>(std::count_if(children.begin(), children.end(), [](QWidget* child) {
        return dynamic_cast<NativeSettingsRule*>(child) != nullptr;
    }));
}

// The widget's own drawing on a transparent image (no window background).
QImage drawnAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. Without this fill, the alpha checks on undrawn areas
    // would read garbage.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pairs widgets that differ in one trait, so each expectation isolates what counts as a frame: a
// field that is read-only with its frame off, a label with or without a filled background, a
// surface with a radius of 8 or 0.
TEST(SettingsRows, framedControlsAreTheOnesThatDrawTheirOwnFrame) {
    QLineEdit editable;
    QLineEdit readOnly;
    readOnly.setReadOnly(true);
    readOnly.setFrame(false);
    NativeLabel plain(QStringLiteral("Label"));
    NativeLabel filled(QStringLiteral("Label"));
    filled.setAutoFillBackground(true);
    NativeCheck check(QStringLiteral("On"));
    NativePopup popup;
    NativeSurface rounded(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 8, false, false);
    NativeSurface someCorners(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 8, false, false);
    // The radius stays 8, yet this surface must not count as framed: rounding limited to some
    // corners is treated like a square surface.
    someCorners.setRoundedCorners(1);
    NativeSurface square(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false, false);
    const struct {
        const QWidget* view;
        bool framed;
        const char* what;
    } cases[] = {
        {&editable, true, "editable field"}, {&readOnly, false, "plain read-only field"},
        {&plain, false, "label"},            {&filled, true, "label with a background"},
        {&check, true, "check box"},         {&popup, true, "popup"},
        {&rounded, true, "rounded surface"}, {&someCorners, false, "some corners rounded"},
        {&square, false, "square surface"},
    };
    for (const auto& entry : cases) {
        // The streamed text names the failing case, since the loop would otherwise report the same
        // source line for all of them.
        EXPECT_EQ(isFramedControl(*entry.view), entry.framed) << entry.what;
    }
    // Containers count by what they hold, at any depth.
    QWidget labels;
    new NativeLabel(QStringLiteral("a"), &labels);
    new NativeLabel(QStringLiteral("b"), &labels);
    EXPECT_FALSE(isFramedControl(labels));
    QWidget outer;
    auto* inner = new QWidget(&outer);
    // The button is a grandchild of outer, so a check of direct children alone would miss it.
    new NativeButton(QStringLiteral("Go"), std::nullopt, {}, inner);
    EXPECT_TRUE(isFramedControl(outer));
}

TEST(SettingsRows, insetsFollowTheControlsFrame) {
    const QFont body = systemFont(13);
    // Control height plus both 12-point insets gives 22 + 24 = 46, which is raised to the 56
    // minimum. The 40-high control below gives 40 + 24 = 64 and exceeds it.
    const SettingsRowInsets framed = settingsRowInsets(true, false, body, 22);
    EXPECT_EQ(framed.insets, QMarginsF(12, 12, 12, 12));
    EXPECT_EQ(framed.minimumHeight, 56);
    EXPECT_EQ(settingsRowInsets(true, false, body, 40).minimumHeight, 64);
    // The second flag moves only the left inset, from 12 to 12.5; the other three sides stay at
    // 12.
    EXPECT_EQ(settingsRowInsets(true, true, body, 16).insets, QMarginsF(12.5, 12, 12, 12));
    const SettingsRowInsets unframed = settingsRowInsets(false, false, body, 16);
    // Unframed text is centred by its capital letters, not its line box. With a cap height of 9,
    // for example, the space above and below would be (56 - 9) / 2 = 23.5.
    const QMarginsF optical = opticalEdgeInsets(body, roundToHalf((56 - fontLineMetrics(body).capHeight) / 2));
    EXPECT_EQ(unframed.insets.left(), 12);
    EXPECT_EQ(unframed.insets.right(), 12);
    EXPECT_EQ(unframed.insets.top(), optical.top());
    EXPECT_EQ(unframed.insets.bottom(), optical.bottom());
    EXPECT_EQ(unframed.minimumHeight, 56);
}

TEST(SettingsRows, aLoneCheckSitsAtTheLeadingEdgeAndATitledControlIsFixedWidth) {
    auto lone = Rows::makeRow(nullptr, std::make_unique<NativeCheck>(QStringLiteral("Loop")), false);
    EXPECT_EQ(measuredInsets(*lone), QMarginsF(12.5, 12, 12, 12));
    // ASSERT stops the test here on a wrong count, so the indexing below cannot run past the end.
    ASSERT_EQ(lone->arrangedViews().size(), 2);
    EXPECT_NE(dynamic_cast<NativeCheck*>(lone->arrangedViews()[0]), nullptr);
    EXPECT_NE(dynamic_cast<NativeSettingsSpacer*>(lone->arrangedViews()[1]), nullptr);
    lone->resize(400, lone->sizeHint().height());
    // The row is never shown, so the layout has to be activated by hand before child positions
    // mean anything.
    lone->layout()->activate();
    EXPECT_GE(lone->height(), 56);
    EXPECT_EQ(lone->arrangedViews()[0]->x(), 13); // 12.5 in whole pixels

    auto titled = Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Rows")), std::make_unique<NativePopup>(), true);
    ASSERT_EQ(titled->arrangedViews().size(), 3);
    // Equal minimum and maximum widths are what make the control fixed at 240, however wide the
    // row becomes.
    EXPECT_EQ(titled->arrangedViews()[2]->minimumWidth(), 240);
    EXPECT_EQ(titled->arrangedViews()[2]->maximumWidth(), 240);
    titled->resize(600, 56);
    titled->layout()->activate();
    // QRect::right() is x + width - 1, so adding 1 gives the true edge: 600 - 12 = 588.
    EXPECT_EQ(titled->arrangedViews()[2]->geometry().right() + 1, 600 - 12);

    // A plain label is no frame: the row is 56 high with optical insets.
    auto value = Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Count")),
                               std::make_unique<NativeLabel>(QStringLiteral("12")), false);
    EXPECT_EQ(value->minimumHeight(), 56);
    EXPECT_NE(measuredInsets(*value).top(), 12);
}

TEST(SettingsRows, cardsPutRulesBetweenRowsAndHelpOnTheLastRow) {
    std::vector<std::unique_ptr<QWidget>> three;
    for (const char* title : {"One", "Two", "Three"}) {
        three.push_back(Rows::makeRow(Rows::makeRowTitle(QString::fromLatin1(title)), std::make_unique<NativeCheck>(QString()),
                                      false));
    }
    // Taken before the vector is moved into the card; the rows are inspected through these
    // pointers while the card is alive.
    QWidget* first = three.front().get();
    QWidget* last = three.back().get();
    auto card = Rows::makeGroup(std::move(three), QStringLiteral("Help"));
    // Rules go between neighbours only, so three rows give two and the single row below gives
    // none.
    EXPECT_EQ(countRules(*card), 2);
    EXPECT_EQ(card->radius(), 16);
    EXPECT_FALSE(card->roundedCorners());
    EXPECT_TRUE(first->findChildren<NativeInfoButton*>().isEmpty());
    ASSERT_EQ(last->findChildren<NativeInfoButton*>().size(), 1);

    std::vector<std::unique_ptr<QWidget>> one;
    one.push_back(Rows::makeRow(nullptr, std::make_unique<NativeCheck>(QString()), false));
    // The temporary card lives until the end of the full expression, so countRules can safely walk
    // its children.
    EXPECT_EQ(countRules(*Rows::makeGroup(std::move(one))), 0);
}

TEST(SettingsRows, theInfoButtonFindsItsPlace) {
    // After the title.
    auto titled = Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Title")), std::make_unique<NativeCheck>(QString()), false);
    NativeInfoButton& afterTitle = Rows::attachInfoButton(QStringLiteral("Help"), *titled);
    EXPECT_EQ(titled->arrangedViews()[1], &afterTitle);
    // The gap of 8 is set on the title itself, so it applies between the title and the button that
    // now follows it.
    EXPECT_EQ(titled->stackLayout().customSpacingAfter(*titled->arrangedViews()[0]), 8);

    // Before the last spacer of a leading horizontal stack.
    auto line = std::make_unique<NativeStackView>(Qt::Horizontal);
    line->addArrangedView(*new NativeCheck(QStringLiteral("Quick")));
    line->addArrangedView(*new NativeSettingsSpacer);
    line->addArrangedView(*new NativeLabel(QStringLiteral("status")));
    NativeStackView* lineView = line.get();
    auto row = Rows::makeRow(nullptr, std::move(line), false);
    NativeInfoButton& beforeSpacer = Rows::attachInfoButton(QStringLiteral("Help"), *row);
    // Three views plus the button make four, in the order check, button, spacer, status label. The
    // button goes into the nested line, not the outer row.
    ASSERT_EQ(lineView->arrangedViews().size(), 4);
    EXPECT_EQ(lineView->arrangedViews()[1], &beforeSpacer);
    EXPECT_NE(dynamic_cast<NativeSettingsSpacer*>(lineView->arrangedViews()[2]), nullptr);

    // Beside the first line of a stacked row.
    auto column = std::make_unique<NativeStackView>(Qt::Vertical);
    auto* top = new NativeLabel(QStringLiteral("Top"));
    column->addArrangedView(*top);
    column->addArrangedView(*new NativeLabel(QStringLiteral("Below")));
    NativeStackView* columnView = column.get();
    auto stacked = Rows::makeWideRow(std::move(column));
    NativeInfoButton& besideFirst = Rows::attachInfoButton(QStringLiteral("Help"), *stacked);
    // The first line is replaced by a nested stack holding the old label and the button, so the
    // column still has two entries, not three.
    auto* firstLine = dynamic_cast<NativeStackView*>(columnView->arrangedViews()[0]);
    ASSERT_NE(firstLine, nullptr);
    EXPECT_EQ(firstLine->arrangedViews()[0], top);
    EXPECT_EQ(firstLine->arrangedViews()[1], &besideFirst);
    EXPECT_EQ(columnView->arrangedViews().size(), 2);
}

TEST(SettingsRows, theRuleDrawsInsideTwelveAndNothingWhenNarrow) {
    // The width is 300 - 2 * 12 = 276. At 24 the two insets use up the whole width, and at 10 the
    // result of -14 must be clamped to 0.
    EXPECT_EQ(settingsRuleRect(300), QRectF(12, 0, 276, 1));
    EXPECT_EQ(settingsRuleRect(24).width(), 0);
    EXPECT_EQ(settingsRuleRect(10).width(), 0);
    NativeSettingsRule rule;
    EXPECT_EQ(rule.sizeHint().height(), 1);
    NativePalette::setMode(NativePalette::Mode::dark);
    rule.resize(20, 1);
    // Each image is a separate snapshot at the current size, so the later resize does not affect
    // this one.
    const QImage narrow = drawnAlone(rule);
    rule.resize(100, 1);
    const QImage wide = drawnAlone(rule);
    // Reset before the checks, so the mode does not carry over into later tests whatever the
    // expectations find.
    NativePalette::setMode(NativePalette::Mode::system);
    EXPECT_EQ(qAlpha(narrow.pixel(10, 0)), 0);
    // At width 100 the rule spans x from 12 up to 88: pixel 50 is inside, while 5 and 95 fall in
    // the side insets.
    EXPECT_GT(qAlpha(wide.pixel(50, 0)), 0);
    EXPECT_EQ(qAlpha(wide.pixel(5, 0)), 0);
    EXPECT_EQ(qAlpha(wide.pixel(95, 0)), 0);
}

TEST(SettingsRows, pagesStackCardsTwentyFourApartAndNotesSitUnderTheRows) {
    std::vector<std::unique_ptr<QWidget>> rows;
    rows.push_back(Rows::makeRow(nullptr, std::make_unique<NativeCheck>(QStringLiteral("A")), false));
    auto note = makeWrappingLabel(QStringLiteral("A note under the card."), TextStyle::caption1, true);
    NativeLabel* noteView = note.get();
    auto card = Rows::makeGroup(std::move(rows), QString(), std::move(note));
    EXPECT_EQ(noteView->maximumNumberOfLines(), 0);
    EXPECT_TRUE(card->isAncestorOf(noteView));
    std::vector<std::unique_ptr<QWidget>> groups;
    groups.push_back(std::move(card));
    std::vector<std::unique_ptr<QWidget>> more;
    more.push_back(Rows::makeRow(nullptr, std::make_unique<NativeCheck>(QStringLiteral("B")), false));
    groups.push_back(Rows::makeGroup(std::move(more)));
    auto page = Rows::makePage(std::move(groups));
    page->resize(500, 600);
    // Showing the page runs its layout; the card positions compared below depend on that.
    test::showActive(*page);
    const auto cards = page->findChildren<NativeSurface*>(QStringLiteral("settingsGroup"));
    ASSERT_EQ(cards.size(), 2);
    // QRect::bottom() is y + height - 1, hence the extra 1. A first card at y 0 with height 100
    // has bottom 99, so the next at 124 gives 124 - 99 - 1 = 24.
    EXPECT_EQ(cards[1]->y() - cards[0]->geometry().bottom() - 1, 24);
    EXPECT_EQ(noteRowBottomInset(systemFont(12)) < 12, true);
}

} // namespace
} // namespace zav
