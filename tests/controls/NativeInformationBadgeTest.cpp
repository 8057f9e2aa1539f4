/*
 * Checks the badge's geometry against the metrics of its own font, so the expected sizes hold
 * whichever font the machine provides. The capital height drives the layout: it sets the side
 * insets and the vertical position of the label. One test checks the centring by arithmetic and
 * another by looking for drawn pixels. The rest cover empty and overlong texts and what assistive
 * technology reads.
 */
#include "controls/buttons/NativeInformationBadge.h"

#include "ControlPixels.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

TEST(NativeInformationBadge, sizesFollowTheTextAndTheCapHeight) {
    const QFont caption = fontForTextStyle(TextStyle::caption1);
    const qreal cap = QFontMetricsF(caption).capHeight();
    // The inset at the sides equals the space above and below the capitals. With a capital height
    // of 8 it would be (28 - 8) / 2 = 10, or 8 when compact.
    EXPECT_EQ(badgeHorizontalInset(caption, false), (28 - cap) / 2);
    EXPECT_EQ(badgeHorizontalInset(caption, true), (24 - cap) / 2);
    // The text width is rounded up before both insets are added: 40.2 becomes 41, and twice (28 -
    // cap) / 2 is 28 - cap.
    EXPECT_EQ(badgeIntrinsicSize(40.2, caption, false), QSizeF(41 + 28 - cap, 28));

    NativeInformationBadge badge("12 sounds", true);
    EXPECT_EQ(badge.measuredTextWidth(), std::ceil(QFontMetricsF(caption).horizontalAdvance("12 sounds")));
    EXPECT_EQ(badge.intrinsicSize(), QSizeF(badge.measuredTextWidth() + 28 - cap, 28));
    badge.setCompact(true);
    EXPECT_EQ(badge.intrinsicSize(), QSizeF(badge.measuredTextWidth() + 24 - cap, 24));
    EXPECT_EQ(badge.sizeHint(), QSize(int(std::ceil(badge.measuredTextWidth() + 24 - cap)), 24));
    EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(badge.radius(), 8);
    EXPECT_FALSE(badge.castsShadow());
}

TEST(NativeInformationBadge, capitalsSitInTheMiddleOnAHalfPoint) {
    for (bool compact : {false, true}) {
        NativeInformationBadge badge("Ready", true);
        badge.setCompact(compact);
        badge.resize(badge.sizeHint());
        const QFontMetricsF metrics(badge.textFont());
        const QRectF label = badge.labelFrame();
        EXPECT_EQ(label.left(), 0);
        EXPECT_EQ(label.width(), badge.width());
        // Twice a half point is a whole number: 10.5 gives 21 and passes, 10.25 gives 20.5 and
        // fails.
        EXPECT_EQ(label.top() * 2, std::round(label.top() * 2)); // on a half point
        // The baseline lies one ascent below the top of the label, and the capitals reach up from
        // it by their height.
        const qreal capTop = label.top() + metrics.ascent() - metrics.capHeight();
        const qreal capMiddle = capTop + metrics.capHeight() / 2;
        // Rounding to the nearest half point shifts the label by at most a quarter, so exact
        // centring cannot be asked for.
        EXPECT_LE(std::abs(capMiddle - badge.height() / 2.0), 0.25) << compact;
    }
}

TEST(NativeInformationBadge, theInkOfTheCapitalsIsCentred) {
    NativeInformationBadge badge("HEH", false);
    badge.resize(badge.sizeHint());
    const QImage image = test::renderOverBackground(badge, 2);
    const QColor background = test::windowColour();
    // The box starts inside out, so the first inked pixel sets all four sides. If there is none,
    // bottom stays -1 and the assertion after the loop stops the test.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!test::near(image.pixelColor(x, y), background, 24)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    // Untinted: nothing but the text; the ink's middle is the badge's middle, within a device pixel.
    EXPECT_LE(std::abs((top + bottom + 1) / 2.0 - image.height() / 2.0), 1.0);
    // The last column is included, hence the + 1: ink in columns 10 to 13 has its middle at (10 +
    // 13 + 1) / 2 = 12.
    EXPECT_LE(std::abs((left + right + 1) / 2.0 - image.width() / 2.0), 1.5);
    EXPECT_TRUE(test::near(image.pixelColor(1, 1), background, 0));
}

TEST(NativeInformationBadge, emptyAndVeryLongTexts) {
    NativeInformationBadge empty(QString(), true);
    // Without text only the two insets remain, so the badge does not collapse to nothing.
    EXPECT_EQ(empty.intrinsicSize().width(), 2 * empty.horizontalInset());
    empty.resize(empty.sizeHint());
    EXPECT_EQ(empty.displayedText(), QString());

    const QString longText(300, QLatin1Char('a'));
    QWidget row;
    auto* layout = new QHBoxLayout(&row); // owned by the row
    layout->setContentsMargins(0, 0, 0, 0);
    auto* badge = new NativeInformationBadge(longText, true); // owned by the row
    layout->addWidget(badge);
    layout->addStretch(1);
    row.resize(200, 40);
    // The row is never shown, so the layout has to be applied by hand before widths are read.
    layout->activate();
    // A layout never squeezes it below its intrinsic width...
    EXPECT_EQ(badge->width(), badge->sizeHint().width());
    // ...but forced narrower, its text is cut at the tail on one line.
    badge->setFixedWidth(120);
    layout->activate();
    EXPECT_EQ(badge->width(), 120);
    EXPECT_TRUE(badge->displayedText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(badge->displayedText().startsWith("aaa"));
    EXPECT_LE(QFontMetricsF(badge->textFont()).horizontalAdvance(badge->displayedText()), 120);
}

TEST(NativeInformationBadge, oneStaticTextForAssistiveTechnology) {
    NativeInformationBadge badge("3 new", true);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&badge);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::StaticText);
    EXPECT_EQ(access->text(QAccessible::Name), "3 new");
    EXPECT_EQ(access->childCount(), 0);
    // The interface obtained earlier must report the new name, so it may not keep the text it
    // first saw.
    badge.setText("4 new");
    EXPECT_EQ(access->text(QAccessible::Name), "4 new");
}

} // namespace
} // namespace zav
