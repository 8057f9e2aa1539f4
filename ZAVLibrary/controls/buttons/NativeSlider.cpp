#include "controls/buttons/NativeSlider.h"

#include "controls/events/NativeInputOrigin.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// A slider for assistive technology: its value is the double value, described in the caller's words.
class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(NativeSlider& slider)
        : QAccessibleWidget(&slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return slider().accessibilityValueDescription().value_or(QString());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider().doubleValue(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            slider().setValueByUser(number);
    }
    QVariant maximumValue() const override { return slider().maximumValue(); }
    QVariant minimumValue() const override { return slider().minimumValue(); }
    QVariant minimumStepSize() const override {
        return (slider().maximumValue() - slider().minimumValue()) * slider().singleStep() /
               NativeSlider::kSteps;
    }

private:
    NativeSlider& slider() const { return *static_cast<NativeSlider*>(widget()); }
};

QAccessibleInterface* sliderAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeSlider"))
        return nullptr;
    auto* slider = qobject_cast<NativeSlider*>(object);
    return slider != nullptr ? new SliderAccessible(*slider) : nullptr;
}

QColor faded(const QColor& colour, qreal alpha) {
    return withAlpha(colour, colour.alphaF() * alpha);
}

} // namespace

qreal sliderKnobDiameter(qreal height) {
    return std::clamp<qreal>(height, 0, 16);
}

double sliderFraction(double minimum, double maximum, double value) {
    if (!(maximum > minimum) || !std::isfinite(value))
        return 0;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
}

SliderDrawing sliderBarDrawing(const QRectF& bar, qreal knobCentre, double minimum, double maximum,
                               std::optional<double> fillOrigin, bool enabled) {
    SliderDrawing drawing;
    drawing.bar = bar;
    drawing.trackAlpha = enabled ? 1 : 0.4;
    drawing.markAlpha = enabled ? 0.6 : 0.3;
    drawing.knobFillAlpha = enabled ? 1 : 0.5;
    drawing.knobEdgeAlpha = enabled ? 1 : 0.4;
    const qreal thickness = std::min<qreal>(bar.height(), 6);
    drawing.track = QRectF(bar.left(), bar.center().y() - thickness / 2, bar.width(), thickness);
    qreal start = drawing.track.left();
    if (fillOrigin && std::isfinite(*fillOrigin) && maximum > minimum) {
        start = drawing.track.left() + drawing.track.width() * (*fillOrigin - minimum) / (maximum - minimum);
        drawing.originMark = QRectF(start - 0.75, drawing.track.top() - 4, 1.5, thickness + 8);
    }
    const qreal width = std::min(std::abs(knobCentre - start), drawing.track.width());
    drawing.fill =
        QRectF(std::min(knobCentre, start), drawing.track.top(), std::max<qreal>(width, 0), thickness);
    return drawing;
}

SliderDrawing sliderDrawing(const QSizeF& size, double minimum, double maximum, double value,
                            std::optional<double> fillOrigin, bool enabled) {
    const qreal knob = sliderKnobDiameter(size.height());
    const QRectF bar(knob / 2, 0, std::max<qreal>(size.width() - knob, 0), size.height());
    const qreal centre = bar.left() + bar.width() * sliderFraction(minimum, maximum, value);
    SliderDrawing drawing = sliderBarDrawing(bar, centre, minimum, maximum, fillOrigin, enabled);
    drawing.knob = QRectF(centre - knob / 2, (size.height() - knob) / 2, knob, knob);
    return drawing;
}

NativeSlider::NativeSlider(double minimum, double maximum, double value, Handler handler, QWidget* parent)
    : QAbstractSlider(parent)
    , handler_(std::move(handler)) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&sliderAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setTracking(true);
    {
        const QSignalBlocker quiet(this);
        QAbstractSlider::setRange(0, kSteps);
        setSingleStep(kSteps / 100);
        setPageStep(kSteps / 10);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRange(minimum, maximum);
    setDoubleValue(value);
}

NativeSlider::~NativeSlider() = default;

void NativeSlider::setRange(double minimum, double maximum) {
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, minimum_, maximum_);
    syncSteps();
    update();
}

void NativeSlider::setDoubleValue(double value) {
    if (std::isnan(value))
        return;
    value_ = std::clamp(value, minimum_, maximum_);
    syncSteps();
    update();
}

void NativeSlider::setFillOrigin(std::optional<double> origin) {
    fillOrigin_ = origin;
    update();
}

void NativeSlider::invoke() {
    callStored(handler_, value_);
}

std::optional<QString> NativeSlider::accessibilityValueDescription() const {
    if (formatter_)
        return formatter_(value_);
    return QString::number(value_);
}

void NativeSlider::setValueByUser(double value) {
    if (!isEnabled() || std::isnan(value))
        return;
    applyUserValue(value);
}

SliderDrawing NativeSlider::drawing() const {
    return sliderDrawing(QSizeF(size()), minimum_, maximum_, value_, fillOrigin_, isEnabled());
}

QSize NativeSlider::sizeHint() const {
    return {120, 18};
}

QSize NativeSlider::minimumSizeHint() const {
    return {36, 18};
}

int NativeSlider::stepOf(double value) const {
    return static_cast<int>(std::lround(sliderFraction(minimum_, maximum_, value) * kSteps));
}

double NativeSlider::valueOfStep(int step) const {
    if (!(maximum_ > minimum_))
        return minimum_;
    return minimum_ + (maximum_ - minimum_) * std::clamp(step, 0, kSteps) / kSteps;
}

double NativeSlider::valueAtX(qreal x) const {
    const SliderDrawing now = drawing();
    if (!(now.bar.width() > 0))
        return value_;
    const double fraction = std::clamp((x - now.bar.left()) / now.bar.width(), 0.0, 1.0);
    return minimum_ + (maximum_ - minimum_) * fraction;
}

void NativeSlider::syncSteps() {
    const QSignalBlocker quiet(this);
    setValue(stepOf(value_));
}

void NativeSlider::applyUserValue(double value) {
    const double clamped = std::clamp(value, minimum_, maximum_);
    if (clamped == value_)
        return;
    value_ = clamped;
    syncSteps();
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, value_);
        QAccessible::updateAccessibility(&change);
    }
    invoke();
}

void NativeSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const SliderDrawing look = drawing();
    const qreal radius = look.track.height() / 2;
    painter.fillPath(continuousCornerPath(look.track, radius),
                     faded(NativePalette::separator().resolve(appearance), look.trackAlpha));
    if (look.originMark)
        painter.fillRect(*look.originMark,
                         faded(NativePalette::textSecondary().resolve(appearance), look.markAlpha));
    if (look.fill.width() > 0)
        painter.fillPath(continuousCornerPath(look.fill, radius),
                         faded(NativePalette::waveformInk().resolve(appearance), look.trackAlpha));
    const QRectF knob = look.knob.adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(faded(NativePalette::knobFill().resolve(appearance), look.knobFillAlpha));
    painter.setPen(QPen(faded(NativePalette::primaryFill().resolve(appearance), look.knobEdgeAlpha), 1.5));
    painter.drawEllipse(knob);
    if (hasFocus() && keyboardFocusMode()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(NativePalette::focusRing().resolve(appearance), 2));
        painter.drawEllipse(look.knob.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void NativeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    dragging_ = true;
    const qreal x = event->position().x();
    const QRectF knob = drawing().knob;
    if (x >= knob.left() && x <= knob.right()) {
        grabOffset_ = x - knob.center().x();
        return;
    }
    // A press on the track moves the knob there and goes on dragging it.
    grabOffset_ = 0;
    applyUserValue(valueAtX(x));
}

void NativeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    event->accept();
    applyUserValue(valueAtX(event->position().x() - grabOffset_));
}

void NativeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    event->accept();
    applyUserValue(valueAtX(event->position().x() - grabOffset_));
    dragging_ = false;
}

void NativeSlider::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    QAbstractSlider::keyPressEvent(event);
    if (value() != before)
        applyUserValue(valueOfStep(value()));
}

void NativeSlider::wheelEvent(QWheelEvent* event) {
    // Scrolling a page never moves a slider under the pointer.
    event->ignore();
}

} // namespace zav
