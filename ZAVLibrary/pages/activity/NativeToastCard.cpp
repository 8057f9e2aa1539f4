/*
 * Builds one message card from a notice and lays out its icon, texts and close button by hand. The
 * constructor fixes the texts, fonts and line limits; fittingHeight then measures the card for a
 * width, and placeContent repeats the same text width when the card is resized, so the measured
 * height matches the placed lines. The card decides nothing about its own removal: clicks and
 * pointer moves go out through onClose and onHover, which the owner sets after construction.
 */
#include "pages/activity/NativeToastCard.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "design/InfoBulb.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/activity/ActivityTexts.h"
#include "platform/StoredCallback.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;

constexpr int kIconLeading = 14;
constexpr int kIconSize = 18;
constexpr int kTextGap = 10;
constexpr int kCloseGap = 6;
constexpr int kCloseSize = 24;
constexpr int kCloseTrailing = 8;
constexpr int kVerticalMargin = 12;

// The fixed parts add up to 14 + 18 + 10 + 6 + 24 + 8 = 80, so a card 360 wide leaves 280 for
// text. The floor of 40 keeps the wrapping width positive on very narrow cards.
int toastTextWidth(int width) {
    return std::max(width - (kIconLeading + kIconSize + kTextGap + kCloseGap + kCloseSize + kCloseTrailing), 40);
}

QPixmap outcomeIcon(Outcome outcome) {
    const Appearance appearance = NativePalette::currentAppearance();
    QImage image;
    switch (outcome) {
    case Outcome::done:
        image = drawTintedImage(symbolImage(QStringLiteral("checkmark.circle")),
                                NativePalette::success().resolve(appearance));
        break;
    case Outcome::failed:
        image = drawTintedImage(symbolImage(QStringLiteral("xmark.circle")), NativePalette::danger().resolve(appearance));
        break;
    case Outcome::cancelled:
        image = drawTintedImage(symbolImage(QStringLiteral("minus.circle")),
                                NativePalette::textSecondary().resolve(appearance));
        break;
    case Outcome::notice:
        image = tipLampTileImage();
        break;
    }
    const QImage sized = iconImage(image, QSizeF(kIconSize, kIconSize), 2);
    return QPixmap::fromImage(sized);
}

DynamicColour toastFill() {
    // The colour is stored as a function of the appearance, so one shared instance serves light
    // and dark.
    static const DynamicColour fill(
        [](const Appearance& appearance) { return appearance.dark ? QColor(0x3A, 0x3A, 0x3E) : QColor(Qt::white); });
    return fill;
}

DynamicColour toastBorder() {
    static const DynamicColour border([](const Appearance& appearance) {
        // Increased contrast wins over the light and dark values: 0.45 in both, otherwise 0.10 on
        // dark and 0.07 on light.
        const double alpha = appearance.increaseContrast ? 0.45 : (appearance.dark ? 0.10 : 0.07);
        return withAlpha(appearance.dark ? Qt::white : Qt::black, alpha);
    });
    return border;
}

} // namespace

// The outcome is read from notice_, not from the parameter, which has already been moved from.
// This needs notice_ declared before remaining_ in the class, since members are initialised in
// declaration order.
NativeToastCard::NativeToastCard(NativeActivityCenter::Notice notice, QWidget* parent)
    : NativeSurface(PaletteRole::fixed, toastFill(), 16, true, true, parent), notice_(std::move(notice)),
      remaining_(toastLifetime(notice_.outcome)) {
    setBorderColour(toastBorder());
    const ToastSplit split = splitToastMessage(notice_.message);
    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);
    icon_->setPixmap(outcomeIcon(notice_.outcome));
    // The label scales the pixmap to its fixed 18 by 18, whatever pixel size iconImage returns.
    icon_->setScaledContents(true);
    if (notice_.outcome == Outcome::notice) {
        icon_->setObjectName(QStringLiteral("noticeTipLamp"));
    }
    icon_->setAccessibleName(QString());
    title_ = new NativeLabel(QString::fromStdString(split.title), this);
    title_->setFont(systemFont(13, split.detail.empty() ? QFont::Medium : QFont::DemiBold));
    title_->setTextColour(NativePalette::textPrimary());
    // A message that does not split into title and detail keeps the detail's lines too, so no word of it
    // is cut away.
    title_->setMaximumNumberOfLines(split.detail.empty() ? 5 : 2);
    title_->setLineBreakMode(LineBreakMode::wordWrap);
    detail_ = new NativeLabel(QString::fromStdString(split.detail), this);
    detail_->setFont(systemFont(12));
    detail_->setTextColour(NativePalette::textSecondary());
    detail_->setMaximumNumberOfLines(3);
    detail_->setLineBreakMode(LineBreakMode::wordWrap);
    detail_->setVisible(!split.detail.empty());
    // onClose is looked up at the click, not captured here, so the owner can assign it once the
    // card exists.
    close_ = new NativeButton(QString(), QStringLiteral("xmark"), [this] {
        callStored(onClose);
    });
    close_->setParent(this);
    close_->setTreatment(ButtonTreatment::quiet);
    close_->setHelp(QStringLiteral("Dismiss message"));
    close_->setObjectName(QStringLiteral("dismissWorkspaceToast"));
    close_->setAnimatesTitleChanges(false);
    close_->setFixedSize(kCloseSize, kCloseSize);
    setAccessibleName(QString::fromStdString(notice_.message));
    setObjectName(QStringLiteral("workspaceToastCard"));
    setAttribute(Qt::WA_Hover);
}

NativeToastCard::~NativeToastCard() = default;

int NativeToastCard::fittingHeight(int width) {
    // Only the last width is remembered, and nothing else clears it. The cache therefore counts on
    // the texts and fonts staying as the constructor set them.
    if (measured_ && measured_->first == width) {
        return measured_->second;
    }
    const int textWidth = toastTextWidth(width);
    int height = kVerticalMargin + title_->heightForWidth(textWidth);
    if (!detail_->isHidden()) {
        height += 2 + detail_->heightForWidth(textWidth);
    }
    // A title 16 high with no detail gives 12 + 16 + 12 = 40 and is raised to 48.
    height = std::max(height + kVerticalMargin, 48);
    measured_ = std::make_pair(width, height);
    return height;
}

// Works as a switch for the child widgets: any opacity above 0 shows them in full and 0 hides
// them, leaving the bare surface. An empty detail stays hidden either way.
void NativeToastCard::setContentOpacity(qreal opacity) {
    contentOpacity_ = opacity;
    for (QWidget* child : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_),
                           static_cast<QWidget*>(detail_), static_cast<QWidget*>(close_)}) {
        child->setVisible(opacity > 0 && (child != detail_ || !detail_->text().isEmpty()));
    }
}

void NativeToastCard::placeContent() {
    const int textWidth = toastTextWidth(width());
    const int textLeft = kIconLeading + kIconSize + kTextGap;
    const int titleHeight = title_->heightForWidth(textWidth);
    title_->setGeometry(textLeft, kVerticalMargin, textWidth, titleHeight);
    if (!detail_->text().isEmpty()) {
        detail_->setGeometry(textLeft, kVerticalMargin + titleHeight + 2, textWidth, detail_->heightForWidth(textWidth));
    }
    const qreal baseline = kVerticalMargin + title_->firstBaselineOffset();
    // The icon's centre sits 4 above the title's first baseline, so it stays level with the first
    // line when the title wraps. With a baseline offset of 12.5 the top is 24.5 - 4 - 9 = 11.5,
    // rounded to 12, and the close button, centred on the icon, starts at 12 + 9 - 12 = 9.
    const int iconTop = static_cast<int>(std::lround(baseline - 4 - kIconSize / 2.0));
    icon_->move(kIconLeading, iconTop);
    close_->move(width() - kCloseTrailing - kCloseSize, iconTop + kIconSize / 2 - kCloseSize / 2);
}

void NativeToastCard::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    placeContent();
}

void NativeToastCard::enterEvent(QEnterEvent* event) {
    NativeSurface::enterEvent(event);
    // Enter and leave are reported as a pair because the layer counts them. In Qt, moving onto a
    // child such as the close button does not send the card a leave event.
    callStored(onHover, true);
}

void NativeToastCard::leaveEvent(QEvent* event) {
    NativeSurface::leaveEvent(event);
    callStored(onHover, false);
}

} // namespace zav
