#include "pages/organize/NativeOrganizeScrollIndicator.h"

#include "design/NativePalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zav {

NativeOrganizeScrollIndicator::NativeOrganizeScrollIndicator(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("organizeHorizontalPosition"));
    setAccessibleName(QStringLiteral("Horizontal scroll position"));
    setToolTip(QStringLiteral(
        "Click or drag to move across the board. Arrow keys move; Home and End reach either end."));
    setFixedHeight(20);
    setEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void NativeOrganizeScrollIndicator::showPosition(bool, double offset, double extent, double) {
    double p = 0;
    if (std::isfinite(offset) && std::isfinite(extent) && extent > 0) {
        p = std::clamp(offset / extent, 0.0, 1.0);
    }
    setEnabled(std::isfinite(extent) && extent > 0);
    if (lastOffset_ && *lastOffset_ == offset && lastExtent_ == extent) {
        return;
    }
    lastOffset_ = offset;
    lastExtent_ = extent;
    position_ = p;
    setAccessibleDescription(QString::number(std::lround(position_ * 100)) + QStringLiteral(" percent"));
    update();
}

void NativeOrganizeScrollIndicator::resetMotion() {
    lastOffset_.reset();
}

void NativeOrganizeScrollIndicator::navigate(double position) {
    if (!std::isfinite(position)) {
        return;
    }
    position_ = std::clamp(position, 0.0, 1.0);
    setAccessibleDescription(QString::number(std::lround(position_ * 100)) + QStringLiteral(" percent"));
    update();
    if (onNavigate) {
        onNavigate(position_);
    }
}

int NativeOrganizeScrollIndicator::currentMark() const {
    return static_cast<int>(std::round(position_ * (kMarks - 1)));
}

double NativeOrganizeScrollIndicator::pointerFraction(double x) const {
    if (!std::isfinite(x)) {
        return 0;
    }
    return std::clamp((x - 4) / std::max(width() - 8.0, 1.0), 0.0, 1.0);
}

void NativeOrganizeScrollIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const bool dark = appearance.dark;
    const QColor quiet = NativePalette::textSecondary().resolve(appearance);
    const QColor strong = NativePalette::textPrimary().resolve(appearance);
    const double base = dark ? 0.32 : 0.45;
    QColor rest = quiet;
    rest.setAlphaF(static_cast<float>(base));
    QColor current = quiet;
    current.setRedF(static_cast<float>(quiet.redF() + (strong.redF() - quiet.redF()) * 0.4));
    current.setGreenF(static_cast<float>(quiet.greenF() + (strong.greenF() - quiet.greenF()) * 0.4));
    current.setBlueF(static_cast<float>(quiet.blueF() + (strong.blueF() - quiet.blueF()) * 0.4));
    current.setAlphaF(static_cast<float>(base + (1 - base) * 0.5));
    const double track = std::max(width() - 2.0, 0.0);
    const int here = currentMark();
    for (int mark = 0; mark < kMarks; ++mark) {
        const double u = static_cast<double>(mark) / (kMarks - 1);
        QRectF rect(u * track, 1, 1.8, 2);
        if (mark == here) {
            rect = QRectF(std::min(std::max(rect.x() + 0.9 - 1.3, 0.0), std::max(width() - 2.6, 0.0)), 1, 2.6, 3.6);
        }
        QPainterPath path;
        path.addRoundedRect(rect, 0.8, 0.8);
        painter.fillPath(path, mark == here ? current : rest);
    }
}

void NativeOrganizeScrollIndicator::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    navigate(pointerFraction(event->position().x()));
}

void NativeOrganizeScrollIndicator::mouseMoveEvent(QMouseEvent* event) {
    if (isEnabled() && (event->buttons() & Qt::LeftButton)) {
        navigate(pointerFraction(event->position().x()));
    }
}

void NativeOrganizeScrollIndicator::keyPressEvent(QKeyEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    const double step = event->modifiers().testFlag(Qt::AltModifier) ? 0.005 : 0.02;
    switch (event->key()) {
    case Qt::Key_Home:
        navigate(0);
        break;
    case Qt::Key_End:
        navigate(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        navigate(position_ - step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        navigate(position_ + step);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace zav
