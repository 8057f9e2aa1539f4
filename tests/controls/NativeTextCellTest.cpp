#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"

#include "QtTestSupport.h"

#include <QEvent>

#include <gtest/gtest.h>

namespace zav {
namespace {

TEST(TextCellLayout, textsRunFromTwelveInToTheEdgeOrTenBeforeTheTrailingView) {
    // Title only, no icon, no trailing view: 12 in at both ends, centred on the height.
    TextCellLayout plain = textCellLayout(QSizeF(300, 40), 16, std::nullopt, false, std::nullopt);
    EXPECT_EQ(plain.title, QRectF(12, 12, 276, 16));
    EXPECT_FALSE(plain.icon || plain.detail || plain.accessory);

    // Icon, detail and a trailing view 60 × 20.
    TextCellLayout full = textCellLayout(QSizeF(300, 50), 16, 14, true, QSizeF(60, 20));
    ASSERT_TRUE(full.icon && full.detail && full.accessory);
    EXPECT_EQ(*full.accessory, QRectF(228, 15, 60, 20));
    EXPECT_EQ(*full.icon, QRectF(12, 17, 16, 16));
    EXPECT_EQ(full.title, QRectF(40, 8, 178, 16)); // ends 10 before the trailing view
    EXPECT_EQ(*full.detail, QRectF(40, 28, 178, 14));

    // A cell too narrow for its parts gives the texts no width rather than a negative one.
    EXPECT_EQ(textCellLayout(QSizeF(50, 40), 16, std::nullopt, true, QSizeF(60, 20)).title.width(), 0);
}

TEST(NativeTextCell, longTitlesTruncateInTheMiddleAndDetailsAtTheTail) {
    const QString title = "Field Recording — Night Traffic on the Ring Road, Take 12.wav";
    const QString detail = "Recorded in the rain near the old station, two microphones, long take";
    auto* accessory = new QWidget;
    accessory->setFixedSize(40, 20);
    NativeTextCell cell(title, false, detail, symbolImage("folder"), accessory);
    cell.resize(260, 48);
    cell.show();
    const TextCellLayout layout = cell.cellLayout();
    ASSERT_TRUE(layout.accessory.has_value());
    EXPECT_EQ(accessory->geometry().right() + 1, 260 - 12);
    EXPECT_EQ(cell.titleField().geometry().right() + 1 + 10, accessory->x());
    EXPECT_EQ(cell.detailField()->geometry().right() + 1 + 10, accessory->x());

    const QString shownTitle = cell.titleField().displayedLines(cell.titleField().width()).front();
    EXPECT_TRUE(shownTitle.startsWith("Field")) << shownTitle.toStdString();
    EXPECT_TRUE(shownTitle.endsWith(".wav")) << shownTitle.toStdString();
    EXPECT_TRUE(shownTitle.contains(QChar(0x2026)));
    const QString shownDetail = cell.detailField()->displayedLines(cell.detailField()->width()).front();
    EXPECT_TRUE(shownDetail.startsWith("Recorded"));
    EXPECT_TRUE(shownDetail.endsWith(QChar(0x2026)));
    EXPECT_EQ(cell.toolTip(), title + "\n" + detail);
}

TEST(NativeTextCell, subduedTitlesAreRegularAndSecondary) {
    NativeTextCell subdued("Untitled", true, std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(subdued.titleField().font().weight(), QFont::Normal);
    EXPECT_TRUE(subdued.titleField().textColour().isSameObject(NativePalette::textSecondary()));
    EXPECT_EQ(subdued.detailField(), nullptr);
    EXPECT_EQ(subdued.toolTip(), "Untitled");

    NativeTextCell plain("Trailer Mix", false, QString("12 cues"), std::nullopt, nullptr);
    EXPECT_EQ(plain.titleField().font().weight(), QFont::Medium);
    EXPECT_EQ(plain.titleField().font().pixelSize(), 13);
    EXPECT_TRUE(plain.titleField().textColour().isSameObject(NativePalette::textPrimary()));
    EXPECT_EQ(plain.detailField()->font().pixelSize(), 12);
    EXPECT_TRUE(plain.detailField()->textColour().isSameObject(NativePalette::textSecondary()));
}

// Counts the tool-tip changes a widget receives.
class ToolTipChanges final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::ToolTipChange;
        return false;
    }
};

TEST(NativeTextCell, updateWritesOnlyWhatChanged) {
    NativeTextCell cell("Trailer Mix", false, QString("12 cues"), std::nullopt, nullptr);
    ToolTipChanges changes;
    cell.installEventFilter(&changes);
    cell.update("Trailer Mix", QString("12 cues"));
    EXPECT_EQ(changes.count, 0);

    cell.update("Trailer Mix v2", QString("12 cues"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(cell.titleField().text(), "Trailer Mix v2");
    EXPECT_EQ(cell.toolTip(), "Trailer Mix v2\n12 cues");

    cell.update("Trailer Mix v2", std::nullopt);
    EXPECT_EQ(cell.detailField()->text(), "");
    EXPECT_EQ(cell.toolTip(), "Trailer Mix v2");

    // A cell without a detail line keeps none; the detail shows in the tool tip only.
    NativeTextCell single("Kick", false, std::nullopt, std::nullopt, nullptr);
    single.update("Kick", QString("Drums"));
    EXPECT_EQ(single.detailField(), nullptr);
    EXPECT_EQ(single.toolTip(), "Kick\nDrums");
}

TEST(NativeTextCell, theIconIsSixteenPointsAndNeverEnlarged) {
    QImage small(8, 8, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::black);
    NativeTextCell cell("Kick", false, std::nullopt, small, nullptr);
    cell.resize(200, 32);
    cell.show();
    ASSERT_NE(cell.iconView(), nullptr);
    EXPECT_EQ(cell.iconView()->geometry(), QRect(12, 8, 16, 16));
    QImage drawn(cell.iconView()->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    cell.iconView()->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // Drawn at its own 8 × 8, centred, in the secondary text colour.
    EXPECT_EQ(qAlpha(drawn.pixel(3, 3)), 0);
    EXPECT_EQ(QColor(drawn.pixel(8, 8)).rgb(), NativePalette::textSecondary().resolve().rgb());
    EXPECT_EQ(qAlpha(drawn.pixel(11, 11)), 255);
    EXPECT_EQ(qAlpha(drawn.pixel(12, 8)), 0);
}

} // namespace
} // namespace zav
