/*
 * Keeps one destination and derives everything the button shows from it. setDestination looks up
 * the application, then its icon, stores the icon and the badge, and only then sets the texts and
 * tells the dock. Compact mode changes none of that stored state: it blanks the title, moves the
 * symbol through contentLayout, and paintEvent draws the stored icon or badge over what the base
 * class painted.
 */
#include "player/views/NativePlayerSendButton.h"

#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "platform/Workspace.h"
#include "player/views/SendTargetResolution.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {

QString destinationBadge(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        return QStringLiteral("Ae");
    case NativeEditorDestination::premiere:
        return QStringLiteral("Pr");
    case NativeEditorDestination::finalCut:
        return QStringLiteral("Fc");
    case NativeEditorDestination::capCut:
        return QStringLiteral("Cc");
    case NativeEditorDestination::resolve:
        return QStringLiteral("Dr");
    }
    // Reached only for a value outside the enumerators; the result equals the initial
    // destinationBadge_.
    return QStringLiteral("Ae");
}

NativePlayerSendButton::NativePlayerSendButton(Handler handler, QWidget* parent, Lookup lookup)
    : NativeButton(QStringLiteral("Drop to After Effects"), QStringLiteral("arrow.up.forward.app"),
                   std::move(handler), parent)
    , lookup_(std::move(lookup)) {
    setTreatment(ButtonTreatment::primary);
    setObjectName(QStringLiteral("defaultSendButton"));
    // Each empty member is filled on its own, so a caller may replace just one of them. Afterwards
    // setDestination can call both without checking.
    if (!lookup_.application) {
        lookup_.application = [](NativeEditorDestination destination) {
            // Built at the first default lookup, then shared by all buttons that use this default.
            static const LinuxWorkspace workspace;
            return resolveSendTarget(destination, workspace);
        };
    }
    if (!lookup_.icon) {
        lookup_.icon = [](const std::filesystem::path& application) -> std::optional<QImage> {
            const QIcon icon =
                QFileIconProvider().icon(QFileInfo(QString::fromStdString(application.string())));
            if (icon.isNull()) {
                return std::nullopt;
            }
            // Asks for twice the 18-point side of badgeRect, so the image keeps detail on a
            // high-density screen; drawImage scales it into the square.
            return icon.pixmap(36, 36).toImage();
        };
    }
}

QString NativePlayerSendButton::actionTitleText() const {
    // Before the first setDestination the After Effects title stands in, so fullWidth has a text
    // to measure.
    return QString::fromStdString(actionTitle(destination_.value_or(NativeEditorDestination::afterEffects)));
}

void NativePlayerSendButton::setDestination(NativeEditorDestination destination) {
    // destination_ starts empty, so the first call gets past this check even for After Effects.
    if (destination_ == destination) {
        return;
    }
    destination_ = destination;
    setAnimatesTitleChanges(false);
    const auto application = lookup_.application(destination);
    // Without an application the icon is cleared, so the previous editor's icon can't stay beside
    // the new badge.
    destinationIcon_ = application ? lookup_.icon(*application) : std::nullopt;
    // The qualifier is needed: inside the class the plain name finds the member getter, which
    // takes no argument.
    destinationBadge_ = zav::destinationBadge(destination);
    const QString title = actionTitleText();
    setToolTip(title + QStringLiteral(" (S)"));
    setTitle(compact_ ? QString() : title);
    setAccessibleName(title);
    updateGeometry();
    update();
    // Comes last, so a handler that asks for currentWidth or sizeHint already gets the new
    // destination's values.
    callStored(presentationChanged);
}

bool NativePlayerSendButton::setCompact(bool compact) {
    if (compact_ == compact) {
        return false;
    }
    compact_ = compact;
    setAnimatesTitleChanges(false);
    // The accessibility label stays the action title, whatever the title shows.
    const QString label = accessibleName();
    setTitle(compact_ ? QString() : actionTitleText());
    setAccessibleName(label);
    updateGeometry();
    update();
    return true;
}

// Measures the action title and not the shown one, so the result is the same while compact. A text
// 120.3 wide gives 121 + 48 = 169.
int NativePlayerSendButton::fullWidth() const {
    const QFont measured = font().family().isEmpty() ? systemFont(13, QFont::Medium) : buttonFont();
    const double width = std::ceil(QFontMetricsF(measured).horizontalAdvance(actionTitleText()));
    return std::max(static_cast<int>(width) + 48, 32);
}

QSize NativePlayerSendButton::sizeHint() const {
    return {currentWidth(), kHeight};
}

ButtonContentLayout NativePlayerSendButton::contentLayout() const {
    if (!compact_) {
        return NativeButton::contentLayout();
    }
    // The badge square covers x 10 to 28 and the symbol 37 to 53, within the 64 of the compact
    // width. The title gets an empty rectangle.
    return {QRectF(37, (height() - 16) / 2.0, 16, 16), QRectF()};
}

void NativePlayerSendButton::paintEvent(QPaintEvent* event) {
    NativeButton::paintEvent(event);
    if (!compact_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = badgeRect();
    if (destinationIcon_) {
        // A disabled icon is faded to half; the badge text below switches to the secondary text
        // colour instead.
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        painter.drawImage(square, *destinationIcon_);
        return;
    }
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor colour = isEnabled() ? (appearance.dark ? QColor(0x1D, 0x1D, 0x1F) : QColor(Qt::white))
                                      : NativePalette::textSecondary().resolve(appearance);
    painter.setPen(colour);
    painter.setFont(systemFont(11, QFont::DemiBold));
    painter.drawText(square, Qt::AlignCenter, destinationBadge_);
}

} // namespace zav
