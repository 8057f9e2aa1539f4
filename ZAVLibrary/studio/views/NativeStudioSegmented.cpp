/*
 * Shows a row of titles with a raised pill behind the chosen one and lets a press or the arrow
 * keys move it. Three layers stack up: the control paints the track, a child widget the pill and
 * another child the titles. Segment positions are worked out afresh from the titles, the fill flag
 * and the current size, so drawing, hit testing and pill placement agree. User input goes through
 * select, which reports the change; setSelectedIndex moves the pill without calling onChange.
 */
#include "studio/views/NativeStudioSegmented.h"

#include "controls/events/NativeInputOrigin.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "platform/StoredCallback.h"
#include "studio/viewcore/StudioFrameGeometry.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioHaptics.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace zav {
namespace {

constexpr int kSegmentedHeight = 26;
constexpr double kGlideSeconds = 0.25;

QFont segmentTitleFont() { return studioFont(12, QFont::Medium); }

class SegmentedAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedAccessible(NativeStudioSegmented& control)
        : QAccessibleWidget(&control, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return static_cast<const NativeStudioSegmented*>(widget())->valueText();
        }
        return QAccessibleWidget::text(kind);
    }
};

} // namespace

NativeStudioLiftedPill::NativeStudioLiftedPill(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeStudioLiftedPill::setRadius(std::optional<double> radius) {
    radius_ = radius;
    update();
}

// Stores the exact, possibly fractional frame, while the widget takes whole points around it plus
// the shadow margin m. A frame at x 2.5 puts the widget at 2 - m, and paintEvent then draws the
// body at m + 0.5. The explicit update covers a move that changes only the fraction and leaves the
// geometry as it was.
void NativeStudioLiftedPill::setPillFrame(const QRectF& frame) {
    frame_ = frame;
    const int m = kShadowMargin;
    setGeometry(frame.toAlignedRect().adjusted(-m, -m, m, m));
    update();
}

double NativeStudioLiftedPill::shadowOpacity() { return NativePalette::currentAppearance().dark ? 0.35 : 0.1; }

void NativeStudioLiftedPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = frame_.translated(-QPointF(geometry().topLeft()));
    const double r = radius_.value_or(6);
    // A 3-point shadow one point below the pill: a few widening, fading outlines.
    const double strength = shadowOpacity();
    painter.setPen(Qt::NoPen);
    for (int ring = 3; ring >= 1; --ring) {
        const double grow = ring;
        // The weights 1/6, 2/6 and 3/6 run from the widest ring inwards. In dark mode, at strength
        // 0.35, the alphas are 15, 30 and 45; the rings overlap, so the shadow darkens towards the
        // pill.
        painter.setBrush(QColor(0, 0, 0, int(std::round(255 * strength * (4 - ring) / 6.0))));
        painter.drawRoundedRect(body.translated(0, 1).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), r + grow / 2,
                                r + grow / 2);
    }
    const QColor fill = NativePalette::currentAppearance().dark ? QColor(0x56, 0x56, 0x5C) : QColor(Qt::white);
    painter.setBrush(fill);
    painter.drawRoundedRect(body, r, r);
}

// The titles need a widget of their own: children paint over their parent, so text drawn by the
// control itself would disappear under the pill. Presses pass through to the control.
NativeStudioSegmented::Labels::Labels(NativeStudioSegmented& owner)
    : QWidget(&owner)
    , owner_(&owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeStudioSegmented::Labels::paintEvent(QPaintEvent*) {
    if (owner_ == nullptr) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = segmentTitleFont();
    const QColor chosen = studio_tokens::primaryTextColour().resolve();
    const QColor other = studio_tokens::mutedTextColour().resolve();
    for (int i = 0; i < owner_->items().size(); ++i) {
        const std::optional<QRectF> r = owner_->segmentRect(i);
        if (!r) {
            continue;
        }
        const QString& title = owner_->items()[i];
        const double width = studioTextWidth(font, title);
        // Rounds to the nearest half point: 10.3 becomes 20.6, then 21, then 10.5.
        const double x = std::round(2 * (r->center().x() - width / 2)) / 2;
        drawStudioText(painter, title, font, i == owner_->selectedIndex() ? chosen : other, x,
                       textTopForMiddle(font, r->center().y()));
    }
}

NativeStudioSegmented::NativeStudioSegmented(QStringList items, const QString& accessibilityLabel, QWidget* parent)
    : QWidget(parent)
    , items_(std::move(items))
    , pill_(new NativeStudioLiftedPill(this))
    , labels_(new Labels(*this)) {
    installStudioAccessible<NativeStudioSegmented, SegmentedAccessible>();
    labels_->raise();
    setAccessibleName(accessibilityLabel);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kSegmentedHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    placePill();
}

NativeStudioSegmented::~NativeStudioSegmented() {
    if (glide_ != nullptr) {
        glide_->stop();
    }
}

std::vector<double> NativeStudioSegmented::titleWidths() const {
    const QFont font = segmentTitleFont();
    std::vector<double> widths;
    for (const QString& item : items_) {
        widths.push_back(studioTextWidth(font, item));
    }
    return widths;
}

std::vector<double> NativeStudioSegmented::segmentWidths() const {
    return studioSegmentWidths(titleWidths(), fills_, width());
}

std::optional<QRectF> NativeStudioSegmented::segmentRect(int index) const {
    // Checked before the cast, since -1 as std::size_t would become a huge index.
    if (index < 0) {
        return std::nullopt;
    }
    const std::optional<StudioRect> r = studioSegmentRect(segmentWidths(), std::size_t(index), height());
    if (!r) {
        return std::nullopt;
    }
    return QRectF(r->x, r->y, r->width, r->height);
}

QString NativeStudioSegmented::valueText() const {
    return selectedIndex_ >= 0 && selectedIndex_ < items_.size() ? items_[selectedIndex_] : QString();
}

QSize NativeStudioSegmented::sizeHint() const {
    double sum = 4;
    // Measured without filling and with width 0, so the hint does not depend on the size the
    // control has at the moment.
    for (const double width : studioSegmentWidths(titleWidths(), false, 0)) {
        sum += width;
    }
    return {int(std::ceil(sum)), kSegmentedHeight};
}

void NativeStudioSegmented::setFills(bool fills) {
    if (fills_ == fills) {
        return;
    }
    fills_ = fills;
    updateGeometry();
    // Filling changes the segment widths even if the control keeps its size and gets no resize
    // event, so the pill is placed here too.
    placePill();
    labels_->update();
}

bool NativeStudioSegmented::isPillMoving() const {
    return glide_ != nullptr && glide_->state() == QAbstractAnimation::Running;
}

void NativeStudioSegmented::setSelectedIndex(int index) {
    if (index == selectedIndex_) {
        return;
    }
    // Stored before the calls below, which read it for the pill's target, the title colours and
    // the announced value.
    selectedIndex_ = index;
    movePill();
    labels_->update();
    QAccessibleValueChangeEvent event(this, valueText());
    QAccessible::updateAccessibility(&event);
}

void NativeStudioSegmented::select(int index) {
    if (index == selectedIndex_) {
        return;
    }
    setSelectedIndex(index);
    StudioHaptics::performAlignment();
    // Runs last, when the index and the pill's new target are already set, so a handler that reads
    // the control sees the new choice.
    callStored(onChange, index);
}

// Puts the pill straight at its segment, without a glide. A glide still running is ended first, as
// it would carry the pill on to a frame computed for the old widths.
void NativeStudioSegmented::placePill() {
    if (glide_ != nullptr) {
        glide_->stop();
        delete glide_;
    }
    labels_->setGeometry(rect());
    const std::optional<QRectF> target = segmentRect(selectedIndex_);
    pill_->setVisible(target.has_value());
    if (target) {
        pill_->setPillFrame(*target);
    }
}

void NativeStudioSegmented::movePill() {
    const std::optional<QRectF> target = segmentRect(selectedIndex_);
    if (!target) {
        return;
    }
    pill_->show();
    if (glide_ != nullptr) {
        glide_->stop();
        // stop() on a glide started with DeleteWhenStopped only queues its deletion; deleting it
        // here removes it before a new one is made.
        delete glide_;
    }
    if (SystemAccessibility::shared().reduceMotion()) {
        pill_->setPillFrame(*target);
        return;
    }
    auto* glide = new QVariantAnimation(this);
    // Starting from the pill's present frame lets a choice made in mid-glide continue from where
    // the pill is, not from the segment it was heading for.
    glide->setStartValue(pill_->pillFrame());
    glide->setEndValue(*target);
    glide->setDuration(motionMilliseconds(kGlideSeconds));
    glide->setEasingCurve(motionCurve(false));
    QPointer<NativeStudioLiftedPill> pill(pill_);
    connect(glide, &QVariantAnimation::valueChanged, this, [pill](const QVariant& value) {
        if (pill != nullptr) {
            pill->setPillFrame(value.toRectF());
        }
    });
    glide_ = glide;
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeStudioSegmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studio_tokens::subtleFillColour().resolve());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    if (hasFocus() && keyboardFocusMode()) {
        const double radius = height() / 2.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(NativePalette::focusRing().resolve(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

void NativeStudioSegmented::resizeEvent(QResizeEvent*) { placePill(); }

void NativeStudioSegmented::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (const std::optional<std::size_t> hit = studioSegmentAt(segmentWidths(), height(), point.x(), point.y())) {
        select(int(*hit));
    }
}

void NativeStudioSegmented::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right) {
        if (!items_.isEmpty()) {
            // With three items and the last chosen, this is min(2, 3) = 2, the current index, so
            // select returns without haptics or a callback. Left stops at 0 in the same way.
            select(std::min(int(items_.size()) - 1, selectedIndex_ + 1));
        }
        return;
    }
    if (event->key() == Qt::Key_Left) {
        if (!items_.isEmpty()) {
            select(std::max(0, selectedIndex_ - 1));
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zav
