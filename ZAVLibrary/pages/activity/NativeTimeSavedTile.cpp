/*
 * Draws a tile that turns two counters into a time estimate and keeps an info button beside the
 * label. setCounts stores the counters and calls refresh, which renews the accessible name and
 * schedules a repaint; paintEvent then builds the value text again from the same counters.
 * resizeEvent places the button from the label's font metrics, so button and painted label line up
 * only while both use the same font, text and 16.5 inset.
 */
#include "pages/activity/NativeTimeSavedTile.h"

#include "controls/buttons/NativeInfoButton.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/activity/ActivityTexts.h"
#include "pages/activity/NativeActivityOverview.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {

namespace {

QFont timeSavedLabelFont() { return systemFont(12, QFont::Medium); }
QFont timeSavedValueFont() { return systemFont(26, QFont::DemiBold); }

} // namespace

NativeTimeSavedTile::NativeTimeSavedTile(QWidget* parent)
    : QWidget(parent), lamp_(makeInfoButton(QString::fromUtf8(kTimeSavedHelp), QStringLiteral("Time saved"))) {
    setObjectName(QStringLiteral("activityTimeSaved"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The widget tree shows the button, while lamp_ owns it. Members are destroyed before the
    // QWidget base, so the button is gone from the child list by the time the base deletes its
    // children.
    lamp_->setParent(this);
    setFixedHeight(sizeHint().height());
    // Called directly because setCounts(0, 0) would return early on the initial zeros and leave
    // the accessible name unset.
    refresh();
}

NativeTimeSavedTile::~NativeTimeSavedTile() = default;

QSize NativeTimeSavedTile::sizeHint() const {
    // 30.5 is the 16.5 inset plus the 14 that paintEvent puts above the value's ascent; the last
    // 16.5 is the inset below the baseline. An ascent of 25.2 gives 72.2, so the tile is 73 high.
    return {0, static_cast<int>(std::ceil(QFontMetricsF(timeSavedValueFont()).ascent() + 30.5 + 16.5))};
}

void NativeTimeSavedTile::setCounts(std::int64_t sent, std::int64_t dragged) {
    if (sent == sent_ && dragged == dragged_) {
        return;
    }
    sent_ = sent;
    dragged_ = dragged;
    refresh();
}

void NativeTimeSavedTile::refresh() {
    setAccessibleName(QString::fromStdString(timeSavedLabel(sent_, dragged_)));
    update();
}

void NativeTimeSavedTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bulb starts 8 after the label and is centred on its capitals (content area 16.5 in).
    const QFontMetricsF label(timeSavedLabelFont());
    const double side = 16;
    // A label 61.2 wide gives 16.5 + 62 + 8 = 86.5, which lround takes to 87.
    const double x = 16.5 + std::ceil(label.horizontalAdvance(QStringLiteral("Time saved"))) + 8;
    const double y = roundToHalf(16.5 + label.capHeight() / 2 - side / 2);
    lamp_->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), static_cast<int>(side),
                       static_cast<int>(side));
}

void NativeTimeSavedTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QRectF content = drawActivityTileFrame(painter, rect());
    const QFont labelFont = timeSavedLabelFont();
    const QFontMetricsF labelMetrics(labelFont);
    painter.setFont(labelFont);
    painter.setPen(secondary);
    painter.drawText(QPointF(content.left(), content.top() + labelMetrics.capHeight()), QStringLiteral("Time saved"));

    const bool counted = sent_ + dragged_ > 0;
    const QString value = QString::fromStdString(timeSavedValue(sent_, dragged_));
    const QFont valueFont = timeSavedValueFont();
    const QFontMetricsF valueMetrics(valueFont);
    const double baseline = content.top() + 14 + valueMetrics.ascent();
    double x = counted ? content.left() : content.left() - 1;
    QString digits = value;
    if (counted) {
        const QFont about = systemFont(13, QFont::Medium);
        // The split goes by position: the first six characters are drawn small and secondary, the
        // remainder large on the same baseline. A change to the wording of timeSavedValue has to
        // keep a lead of that length.
        const QString lead = value.left(6);
        painter.setFont(about);
        painter.setPen(secondary);
        painter.drawText(QPointF(x, baseline), lead);
        x += QFontMetricsF(about).horizontalAdvance(lead);
        digits = value.mid(6);
    }
    painter.setFont(valueFont);
    painter.setPen(primary);
    painter.drawText(QPointF(x, baseline), digits);
    if (!counted) {
        // The hint gets what is left after the value and a gap of 16, is elided to fit and ends at
        // the right edge. With the content ending at 300 and left at 120 it may take 180; a text
        // 100 wide starts at 200.
        const double left = x + valueMetrics.horizontalAdvance(digits) + 16;
        const double width = content.right() - left;
        if (width > 0) {
            const QFont hintFont = systemFont(12);
            const QFontMetricsF hint(hintFont);
            const QString text = hint.elidedText(QString::fromUtf8(kTimeSavedHint), Qt::ElideRight, width);
            painter.setFont(hintFont);
            painter.setPen(secondary);
            painter.drawText(QPointF(content.right() - hint.horizontalAdvance(text), baseline), text);
        }
    }
}

} // namespace zav
