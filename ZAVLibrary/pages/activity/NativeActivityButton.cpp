/*
 * Paints the sidebar's activity pill by hand and joins its state object to the widget. The
 * constructor gives the `ActivityPill` callbacks for motion, ticker and change. When the state
 * reports a change, `pillChanged` copies tool tip, spoken value and height to the widget and asks
 * for a repaint; `paintEvent` then reads the state and lays everything out from fixed offsets.
 * Following the activity center is a separate step, `attach`, which the factory takes once
 * construction is done.
 */
#include "pages/activity/NativeActivityButton.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "platform/NumberFormat.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

QColor mutedText(const Appearance& appearance) { return NativePalette::sidebarIcon().resolve(appearance); }

QColor pillWhite(double alpha) { return withAlpha(Qt::white, alpha); }

// Draws `text` on one line from `baseline`, cut at the tail to `width`.
void drawLine(QPainter& painter, const QFont& font, const QColor& colour, qreal x, qreal baseline, qreal width,
              const QString& text) {
    // With no room left nothing is drawn, not even a lone ellipsis.
    if (width <= 0) {
        return;
    }
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), metrics.elidedText(text, Qt::ElideRight, width));
}

// Seconds since the first call, which itself returns about 0. The clock is static, so it is shared
// by the pills and keeps running between tasks.
double mediaSeconds() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return static_cast<double>(clock.elapsed()) / 1000.0;
}

} // namespace

// `ticker_` is built before `pill_`, so its callback names a pointer that is still null at that
// point. The ticker must not start until the constructor has filled it.
NativeActivityButton::NativeActivityButton(NativeActivityCenter& center, MainQueue& queue, Handler action)
    : NativeButton(QStringLiteral("Background activity"), std::nullopt, std::move(action)),
      ticker_(queue, [this] { pill_->tick(); }) {
    setTreatment(ButtonTreatment::sidebarAction);
    setObjectName(QStringLiteral("sidebarActivity"));
    setAccessibleName(QStringLiteral("Background activity"));
    setAnimatesTitleChanges(false);
    ActivityPill::Host host;
    host.animates = [this] { return animates(); };
    host.startTicker = [this] { ticker_.start(this); };
    host.stopTicker = [this] { ticker_.stop(); };
    host.tickerRunning = [this] { return ticker_.isRunning(); };
    host.changed = [this] { pillChanged(); };
    // `pillChanged` reads `pill_`, which is set once this call has returned, so the state must not
    // report a change from its own constructor.
    pill_ = std::make_unique<ActivityPill>(center, queue, std::move(host));
    setFixedHeight(height_);
}

// Members go in reverse order of declaration, `pill_` before `ticker_`. Stopping here keeps a tick
// from reaching a pill that is already gone.
NativeActivityButton::~NativeActivityButton() { ticker_.stop(); }

// Resolved again on each call, so a changed motion setting counts from the next question on. Any
// mode other than full answers false.
bool NativeActivityButton::animates() const {
    return NativeMotionPolicy::resolve(this, NativeMotionKind::feedback).mode == NativeMotionPolicy::Mode::full;
}

void NativeActivityButton::setLibraryStats(std::function<std::int64_t()> stats) {
    pill_->setLibraryStats(std::move(stats));
    pill_->refresh();
}

QSize NativeActivityButton::sizeHint() const { return {0, height_}; }

void NativeActivityButton::pillChanged() {
    setToolTip(QString::fromStdString(pill_->toolTip()));
    const QString value = QString::fromStdString(pill_->accessibilityValue());
    // Compared first, so a change that leaves the spoken value as it was does not touch the
    // accessibility description.
    if (accessibleDescription() != value) {
        setAccessibleDescription(value);
    }
    const int height = pill_->height();
    // Heights are whole pixels, so neighbouring steps of the opening line can share one and need
    // no new layout: `pillHeight` gives 106 closed, 111 half open and 116 open. `height_` is
    // stored before `updateGeometry`, because the layout then asks `sizeHint`, which returns it.
    if (height != height_) {
        height_ = height;
        setFixedHeight(height_);
        updateGeometry();
    }
    update();
}

void NativeActivityButton::resizeEvent(QResizeEvent* event) {
    NativeButton::resizeEvent(event);
    update();
}

bool NativeActivityButton::event(QEvent* event) {
    // Leaving the window (hidden, reparented) while the line moves settles it at its end state.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::ParentChange) && ticker_.isRunning()) {
        // The base class takes the event first and its answer is kept; settling comes after it. A
        // pill whose ticker rests has nothing to settle and takes the plain path below.
        const bool handled = NativeButton::event(event);
        pill_->settle();
        return handled;
    }
    return NativeButton::event(event);
}

void NativeActivityButton::paintEvent(QPaintEvent*) {
    // The base button's icon and title are child widgets and would be painted on top of this
    // drawing. Hiding a widget that is already hidden does nothing, so repeating it per paint
    // costs little.
    actionIcon().hide();
    titleView().hide();
    const ActivityPill& pill = *pill_;
    const Appearance appearance = NativePalette::currentAppearance();
    const bool dark = appearance.dark;
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QColor muted = mutedText(appearance);
    const QColor separator = NativePalette::separator().resolve(appearance);
    const QColor positiveText = NativePalette::success().resolve(appearance);
    const QColor problem = NativePalette::danger().resolve(appearance);
    const QColor successColour = NativePalette::positive().resolve(appearance);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal width = this->width();

    // Background.
    const QPainterPath outline = continuousCornerPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    painter.fillPath(outline, isHovered() ? NativePalette::sidebarGlassFillHover().resolve(appearance)
                                          : NativePalette::sidebarGlassFill().resolve(appearance));
    // The outline runs half a pixel inside the widget, so a border 1 wide covers whole pixels and
    // is not cut off at the edge.
    painter.setPen(QPen(NativePalette::sidebarGlassBorder().resolve(appearance), 1));
    painter.drawPath(outline);

    // The content keeps its height of 82 whatever the widget's height: 12 + 82 + 12 is the closed
    // pill's 106. The progress line lies below this box.
    const QRectF content(12, 12, width - 24, 82);

    // Title and chevron.
    const QFont titleFont = systemFont(13, QFont::DemiBold);
    const QFontMetricsF titleMetrics(titleFont);
    // Text is placed by its baseline, not its top, hence the ascent. The 16 taken off the title's
    // width below keep a long title clear of the chevron.
    const qreal titleBaseline = content.top() - 2 + 1 + std::ceil(titleMetrics.ascent());
    drawLine(painter, titleFont, primary, content.left(), titleBaseline, content.width() - 16,
             QStringLiteral("Background activity"));
    {
        const qreal x = content.right() - 3;
        const qreal y = content.top() + 7;
        QPainterPath chevron;
        chevron.moveTo(x - 2.5, y - 4);
        chevron.lineTo(x + 1.5, y);
        chevron.lineTo(x - 2.5, y + 4);
        painter.setPen(QPen(muted, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(chevron);
    }

    // The sound count.
    const QFont countFont = systemFont(26, QFont::DemiBold);
    const QFontMetricsF countMetrics(countFont);
    const qreal countAscent = std::ceil(countMetrics.ascent());
    const qreal capHeight = countMetrics.capHeight();
    // `top` equals the title's baseline, and the count's capitals are centred between it and the
    // strip. With a title ascent of 13 and a cap height of 19, `top` is 24 and `stripTop` 68, so
    // `capTop` is 24 + 12.5 = 36.5 and the baseline 36.5 + 19 + 1 = 56.5.
    const qreal top = content.top() - 1 + std::ceil(titleMetrics.ascent());
    const qreal stripTop = content.top() + 56;
    // Doubling, rounding and halving snaps to half pixels.
    const qreal capTop = std::round((top + (stripTop - top - capHeight) / 2) * 2) / 2;
    const qreal boxTop = capTop - (countAscent - capHeight) + 1;
    const qreal baseline = boxTop + countAscent;
    const QString count = QString::fromStdString(formatDecimal(pill.sounds()));
    const qreal countWidth = std::ceil(countMetrics.horizontalAdvance(count));
    painter.setFont(countFont);
    painter.setPen(primary);
    painter.drawText(QPointF(content.left() - 1, baseline), count);

    // The words beside the count: the first choice whose lines fit.
    {
        const qreal x = content.left() + countWidth + 6;
        const qreal available = std::max(content.right() - x, 0.0);
        const QFont regular = systemFont(10, QFont::Normal);
        const QFont semibold = systemFont(10, QFont::DemiBold);
        const auto candidates = pillSideLabels(pill.sounds(), pill.added());
        // The last and shortest choice stands in when none fits; `drawLine` then cuts it at the
        // tail. The list must not be empty, as `back` has no meaning there.
        const PillSideLabel* chosen = &candidates.back();
        for (const auto& candidate : candidates) {
            // Measured in the font it will be drawn in, since semibold text runs wider than
            // regular.
            const QFontMetricsF first(candidate.positive ? semibold : regular);
            const bool fits =
                std::ceil(first.horizontalAdvance(QString::fromStdString(candidate.first))) <= available &&
                (!candidate.second ||
                 std::ceil(QFontMetricsF(regular).horizontalAdvance(QString::fromStdString(*candidate.second))) <=
                     available);
            if (fits) {
                chosen = &candidate;
                break;
            }
        }
        const QFont& firstFont = chosen->positive ? semibold : regular;
        const QColor firstColour = chosen->positive ? positiveText : muted;
        if (chosen->second) {
            // Of two lines, the second shares the count's baseline and the first has its capitals
            // level with the top of the count's. With a baseline of 56.5 and cap heights of 19 and
            // 7, the first line's baseline is 56.5 − 19 + 7.28 = 44.78.
            const qreal firstBaseline = baseline - capHeight + 1.04 * QFontMetricsF(regular).capHeight();
            drawLine(painter, firstFont, firstColour, x, firstBaseline, available, QString::fromStdString(chosen->first));
            drawLine(painter, regular, muted, x, baseline, available, QString::fromStdString(*chosen->second));
        } else {
            drawLine(painter, firstFont, firstColour, x, baseline, available, QString::fromStdString(chosen->first));
        }
    }

    // The strip.
    const QRectF strip(content.left(), content.top() + 56, content.width(), 26);
    {
        QPainterPath shape;
        shape.addRoundedRect(strip, 13, 13);
        painter.fillPath(shape, dark ? pillWhite(0.06) : withAlpha(Qt::black, 0.04));
        painter.setPen(QPen(dark ? pillWhite(0.08) : withAlpha(Qt::black, 0.06), 1));
        painter.drawPath(shape);
        const QFont stripFont = systemFont(12, QFont::Medium);
        const QFontMetricsF stripMetrics(stripFont);
        const qreal stripBaseline = strip.center().y() - 8 + 1 + std::ceil(stripMetrics.ascent());
        qreal percentWidth = 0;
        const bool showsPercent = pill.working() && pill.progress();
        if (showsPercent) {
            const QString percent = QString::fromStdString(percentText(*pill.progress()));
            percentWidth = std::ceil(stripMetrics.horizontalAdvance(percent));
            // The extra 1 of width is slack, so that rounding cannot make the percentage lose its
            // end to an ellipsis.
            drawLine(painter, stripFont, muted, strip.right() - percentWidth - 10, stripBaseline, percentWidth + 1,
                     percent);
        }
        // The 20 is the padding of 10 at both ends, and 13 is the dot's gap of 6 plus its diameter
        // of 7. A strip 200 wide leaves 167 for text beside a dot, or 144 beside a percentage 28
        // wide.
        const qreal textWidth = std::max(strip.width() - 20 - (pill.pillOK() ? 13 : 0) -
                                             (showsPercent ? percentWidth + 8 : 0),
                                         0.0);
        const QString text = QString::fromStdString(pill.pillText());
        drawLine(painter, stripFont, muted, strip.left() + 10, stripBaseline, textWidth, text);
        if (pill.pillOK()) {
            // The dot follows the text as shown, cut or not. In a strip 200 wide, text of 80 puts
            // it at 96; text of 300 is cut to 167 and puts it at 183, ending 10 before the strip's
            // edge.
            const qreal measured = std::ceil(stripMetrics.horizontalAdvance(text));
            const QRectF dot(strip.left() + 10 + std::min(textWidth, measured) + 6, strip.center().y() - 3.5, 7, 7);
            painter.setPen(Qt::NoPen);
            // Whether `pillOK` holds a value decides if there is a dot; the value itself picks the
            // colour.
            painter.setBrush(*pill.pillOK() ? positiveText : problem);
            painter.drawEllipse(dot);
            // Without this reset the focus ring's `drawPath` would fill the whole pill with the
            // dot's colour.
            painter.setBrush(Qt::NoBrush);
        }
    }

    // The progress line.
    if (pill.revealed() > 0) {
        // Saved and restored around the line, so its opacity does not fade the focus ring drawn
        // afterwards.
        painter.save();
        painter.setClipRect(rect());
        painter.setOpacity(pill.revealed());
        const QRectF line(content.left(), strip.bottom() + 8, content.width(), 2);
        if (pill.working() && !pill.progress()) {
            const qreal segment = 0.28 * line.width();
            const double phase = SystemAccessibility::shared().reduceMotion()
                                     ? 0.5
                                     : (std::sin(3 * mediaSeconds()) + 1) / 2;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(line.left() + phase * (line.width() - segment), line.top(), segment, 2), 1, 1);
            painter.fillPath(shape, successColour);
        } else {
            QPainterPath whole;
            whole.addRoundedRect(line, 1, 1);
            painter.fillPath(whole, separator);
            // Work that has ended also comes here while the line is still partly open, so the bar
            // keeps its shape as it closes. At 0 no filled part is drawn.
            const double fraction = std::clamp(pill.shownFraction(), 0.0, 1.0);
            if (fraction > 0) {
                QPainterPath part;
                part.addRoundedRect(QRectF(line.left(), line.top(), fraction * line.width(), 2), 1, 1);
                painter.fillPath(part, primary);
            }
        }
        painter.restore();
    }

    if (showsKeyboardFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
        painter.setPen(QPen(NativePalette::focusRing().resolve(appearance), 2));
        painter.drawPath(ring);
    }
}

std::unique_ptr<NativeActivityButton> makeActivitySidebarButton(NativeActivityCenter& center, MainQueue& queue,
                                                                NativeButton::Handler action) {
    auto pill = std::make_unique<NativeActivityButton>(center, queue, std::move(action));
    // Attached after construction, when the callbacks that reach through `pill_` have something to
    // reach.
    pill->pill().attach();
    return pill;
}

} // namespace zav
