/*
 * Turns a button's state into colours, shapes and positions, and draws the button from them. The
 * free functions are calculations on a ButtonLook or on measured sizes; look() gathers that
 * snapshot from the fields, and the drawing methods pass it on. Setters store a value and request
 * a repaint, and it is during painting that the icon and title child widgets get their frames,
 * colours and contents. Hover and press drive a separate overlay through updateFeedback, while
 * navigation rows show hover in their own fill and fade between states. A click ends in invoke(),
 * which records the button before running its handler.
 */
#include "controls/buttons/NativeButton.h"

#include "controls/events/NativeHoverTracker.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeLayer.h"
#include "design/NativeIcons.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QKeySequence>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <limits>

namespace zav {

namespace {

// Treatments with a strongly coloured background; buttonFeedbackFill gives these an overlay in the
// colour of the text on them.
bool solidTreatment(ButtonTreatment treatment) {
    return treatment == ButtonTreatment::primary || treatment == ButtonTreatment::voice ||
           treatment == ButtonTreatment::play || treatment == ButtonTreatment::brand;
}

// For the treatments not listed here a pill fill is ignored by buttonBackground, and they keep
// their own background.
bool takesPillFill(ButtonTreatment treatment) {
    switch (treatment) {
    case ButtonTreatment::quiet:
    case ButtonTreatment::utility:
    case ButtonTreatment::subtle:
    case ButtonTreatment::sidebarAction:
    case ButtonTreatment::destructive:
        return true;
    default:
        return false;
    }
}

const std::vector<QColor>& voiceGradient() {
    return brandGradientColours();
}

// Each break becomes one space, so the length is unchanged and "\r\n" turns into two spaces.
// Measuring and drawing both go through this, which keeps widths and drawn text in agreement.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// A linear gradient through `colours` across `rect` at `angle` degrees (counter-clockwise, y up).
QLinearGradient angledGradient(const QRectF& rect, const std::vector<QColor>& colours, qreal angle) {
    const qreal radians = angle * M_PI / 180;
    const QPointF direction(std::cos(radians), -std::sin(radians)); // y-down
    // Half the rectangle's extent projected on the direction, so the end colours fall on the
    // outermost corners. At -90 degrees the direction is (0, 1) and the reach is half the height:
    // the first colour is at the top, the last at the bottom.
    const qreal reach =
        (std::abs(direction.x()) * rect.width() + std::abs(direction.y()) * rect.height()) / 2;
    const QPointF centre = rect.center();
    QLinearGradient gradient(centre - direction * reach, centre + direction * reach);
    // Stops are spread evenly: three colours sit at 0, 0.5 and 1. A single colour goes to 0, which
    // avoids dividing by zero.
    for (std::size_t index = 0; index < colours.size(); ++index)
        gradient.setColorAt(colours.size() == 1 ? 0 : qreal(index) / qreal(colours.size() - 1),
                            colours[index]);
    return gradient;
}

// The rectangle of the visible glyph pixels, which can start right or left of the text origin and
// differ from the advance width. Centring uses it so that the side bearings of the first and last
// letter do not shift the title.
QRectF titleInkRect(const QString& title, const QFont& font) {
    if (title.isEmpty())
        return {};
    return QFontMetricsF(font).tightBoundingRect(oneLine(title));
}

} // namespace

// The corner radius a look has, or nothing where it has no rounded shape of its own. A pill wins
// over the treatment: at height 32 it gives 16. Compare buttonDrawingRadius, which gives a number
// for every look.
std::optional<qreal> buttonCornerRadius(const ButtonLook& look, qreal height) {
    if (look.pill)
        return height / 2;
    switch (look.treatment) {
    case ButtonTreatment::standard:
    case ButtonTreatment::primary:
    case ButtonTreatment::destructive:
    case ButtonTreatment::voice:
    case ButtonTreatment::brand:
        return 10;
    case ButtonTreatment::quiet:
        // An icon without title or pill fill has no visible shape, so there is no corner to
        // report.
        if (!look.hasTitle && !look.pillFill)
            return std::nullopt;
        return 10;
    case ButtonTreatment::play:
        return height / 2;
    case ButtonTreatment::cluster:
        return look.active ? std::optional<qreal>(8) : std::nullopt;
    case ButtonTreatment::utility:
    case ButtonTreatment::subtle:
    case ButtonTreatment::sidebarAction:
    case ButtonTreatment::navigation:
        return std::nullopt;
    }
    return std::nullopt;
}

qreal buttonDrawingRadius(const ButtonLook& look, qreal height) {
    if (look.treatment == ButtonTreatment::play || look.pill)
        return height / 2;
    return look.treatment == ButtonTreatment::cluster ? 8 : 10;
}

// The overlay's opacity at rest for this state, with a press taking precedence over hover. It
// multiplies the alpha of buttonFeedbackFill: a hovered quiet button gets 0.45 of 0.06, about
// 0.027, and a pressed one the full 0.06. Navigation rows return 0 because navigationRowLook gives
// them a hover fill instead.
qreal buttonFeedbackTarget(const ButtonLook& look, bool pressed, bool hovered) {
    if (!look.enabled || look.treatment == ButtonTreatment::standard ||
        look.treatment == ButtonTreatment::navigation)
        return 0;
    if (pressed)
        return 1;
    return hovered ? 0.45 : 0;
}

QColor buttonFeedbackFill(ButtonTreatment treatment, const Appearance& appearance) {
    if (solidTreatment(treatment))
        return withAlpha(NativePalette::textOnPrimary().resolve(appearance), 0.1);
    return withAlpha(NativePalette::textPrimary().resolve(appearance), 0.06);
}

// Fixed height, with a width built from the title. An icon beside a title adds 48: 16 for the
// icon, 6 for the gap and 26 for the sides, so a title of 60 gives 108; without the icon it gives
// 88. An icon alone adds nothing and ends at the minimum of 32. Navigation rows reserve 34 before
// the title and 14 after it.
QSizeF buttonPreferredSize(ButtonTreatment treatment, qreal titleWidth, bool hasTitle, bool hasImage) {
    if (treatment == ButtonTreatment::navigation)
        return {titleWidth + 48, 32};
    if (treatment == ButtonTreatment::play)
        return {40, 40};
    qreal width = hasTitle ? std::ceil(titleWidth) : 0;
    if (!hasImage)
        width += 28;
    else if (hasTitle)
        width += 48;
    return {std::max<qreal>(32, width), 32};
}

ButtonBackground buttonBackground(const ButtonLook& look, const Appearance& appearance,
                                  const QColor& systemAccent) {
    ButtonBackground background;
    // Checked before the treatments, so a pill fill replaces the treatment's own background,
    // including the pale red of a destructive button.
    if (look.pillFill && takesPillFill(look.treatment)) {
        background.fill = look.pillFill->resolve(appearance);
        background.stroke = NativePalette::hairline().resolve(appearance);
        background.strokeInset = 0.5;
        background.strokeRadiusDelta = -0.5;
        return background;
    }
    switch (look.treatment) {
    case ButtonTreatment::quiet:
        if (look.hasTitle)
            background.fill = NativePalette::controlFill().resolve(appearance);
        break;
    case ButtonTreatment::primary:
    case ButtonTreatment::play:
        background.fill =
            (look.enabled ? NativePalette::primaryFill() : NativePalette::controlFill()).resolve(appearance);
        break;
    case ButtonTreatment::destructive:
        background.fill = look.pill ? NativePalette::dangerFill().resolve(appearance)
                                    : withAlpha(NativePalette::danger().resolve(appearance), 0.1);
        break;
    case ButtonTreatment::voice:
        background.gradient = voiceGradient();
        background.gradientAngle = -20;
        // This alpha applies to the whole background when it is drawn. The title is dimmed
        // separately in buttonTitleColour.
        background.alpha = look.enabled ? 1 : 0.4;
        break;
    case ButtonTreatment::brand:
        background.gradient = {QColor("#476CE8"), QColor("#3D66E0")};
        background.gradientAngle = -90;
        background.stroke = withAlpha(Qt::white, 0.18);
        background.strokeInset = 0.5;
        background.alpha = look.enabled ? 1 : 0.45;
        break;
    case ButtonTreatment::cluster:
        // When a selection callback is set, the button leaves the selection to its surroundings
        // and draws none here.
        if (look.active && !look.clusterDrawsSelection) {
            background.fill =
                look.accentsSelection ? systemAccent : NativePalette::segmentFill().resolve(appearance);
            if (look.accentsSelection)
                background.stroke = withAlpha(NativePalette::accentOutline().resolve(appearance), 0.55);
        }
        break;
    case ButtonTreatment::standard:
    case ButtonTreatment::utility:
    case ButtonTreatment::subtle:
    case ButtonTreatment::sidebarAction:
    case ButtonTreatment::navigation:
        break;
    }
    return background;
}

QColor buttonTitleColour(const ButtonLook& look, const Appearance& appearance) {
    // Multiplied into the colour's own alpha rather than replacing it, so a colour that is already
    // translucent stays so. A disabled, inactive cluster button ends at 0.78 * 0.5 = 0.39 of its
    // base alpha.
    const qreal dim = look.enabled ? 1 : 0.5;
    switch (look.treatment) {
    case ButtonTreatment::voice:
    case ButtonTreatment::brand:
        return look.enabled ? QColor(Qt::white) : withAlpha(Qt::white, 0.75);
    case ButtonTreatment::primary:
    case ButtonTreatment::play:
        return (look.enabled ? NativePalette::textOnPrimary() : NativePalette::textSecondary())
            .resolve(appearance);
    case ButtonTreatment::destructive: {
        const QColor base = look.pill ? QColor(Qt::white) : NativePalette::danger().resolve(appearance);
        return withAlpha(base, base.alphaF() * dim);
    }
    case ButtonTreatment::cluster: {
        QColor base = look.active && look.accentsSelection ? QColor(Qt::white)
                                                           : NativePalette::textPrimary().resolve(appearance);
        const qreal alpha = (look.active ? 1 : 0.78) * dim;
        return withAlpha(base, base.alphaF() * alpha);
    }
    default: {
        const QColor base = NativePalette::textPrimary().resolve(appearance);
        return withAlpha(base, base.alphaF() * dim);
    }
    }
}

// Picks one fill by priority: an active main row takes the accent, an active secondary row a
// neutral fill, and a hovered or emphasized row the hover fill. Selection therefore hides hover.
NavigationRowLook navigationRowLook(const ButtonLook& look, const Appearance& appearance,
                                    const QColor& systemAccent, NativePalette::Colours colours) {
    NavigationRowLook row;
    bool white = false;
    if (look.active && !look.secondaryNavigation) {
        row.fill = systemAccent;
        row.stroke = withAlpha(Qt::white, 0.18);
        white = true;
    } else if (look.active) {
        row.fill = NativePalette::navigationActiveFill().resolve(appearance);
    } else if (look.emphasized || look.hovered) {
        row.fill = NativePalette::sidebarHoverFill().resolve(appearance);
    }
    const qreal alpha = look.enabled ? 1 : 0.5;
    row.title =
        withAlpha(white ? QColor(Qt::white) : NativePalette::textPrimary().resolve(appearance), alpha);
    // On the accent fill the icon copies the title colour, including its halved alpha when
    // disabled. Elsewhere the palette's colour setting chooses between grey, muted accent and full
    // accent.
    if (white) {
        row.icon = row.title;
    } else if (colours == NativePalette::Colours::off) {
        row.icon = withAlpha(NativePalette::textPrimary().resolve(appearance), 0.72);
    } else if (colours == NativePalette::Colours::soft) {
        row.icon = NativePalette::mutedColour(NativePalette::accent()).resolve(appearance);
    } else {
        row.icon = NativePalette::accent().resolve(appearance);
    }
    return row;
}

// A four-pointed star in a box of 9 by 9. Both control points of an edge coincide near the centre,
// which bends the edge inward: its midpoint lies 1.44 from the centre on each axis, where a
// straight edge would pass at 2.25.
QPainterPath sparklePath(QPointF centre) {
    const qreal cx = centre.x();
    const qreal cy = centre.y();
    constexpr qreal tip = 4.5;
    constexpr qreal inner = 1.17;
    QPainterPath path(QPointF(cx, cy - tip));
    path.cubicTo(QPointF(cx + inner, cy - inner), QPointF(cx + inner, cy - inner), QPointF(cx + tip, cy));
    path.cubicTo(QPointF(cx + inner, cy + inner), QPointF(cx + inner, cy + inner), QPointF(cx, cy + tip));
    path.cubicTo(QPointF(cx - inner, cy + inner), QPointF(cx - inner, cy + inner), QPointF(cx - tip, cy));
    path.cubicTo(QPointF(cx - inner, cy - inner), QPointF(cx - inner, cy - inner), QPointF(cx, cy - tip));
    path.closeSubpath();
    return path;
}

// Places icon and title as one group, centred by what is visible. For a button 108 by 32 with a 60
// wide title whose ink starts at 1 and is 58 wide, and an icon without margins, the group is 6 +
// 16 + 58 = 80. That leaves 14 on each side: the icon sits at 14, the title's ink at 36 and its
// rectangle at 35.
ButtonContentLayout buttonContentLayout(const ButtonContentInput& input) {
    const qreal width = input.buttonSize.width();
    const qreal height = input.buttonSize.height();
    const qreal icon = input.hasImage ? std::clamp<qreal>(width, 0, 16) : 0;
    const qreal gap = input.hasImage && input.hasTitle ? 6 : 0;
    // Keeps 11 free on each side. The 2 extra units over the rounded width stop a rounding
    // difference from eliding a title that fits.
    const qreal titleRoom =
        std::clamp<qreal>(width - 22 - icon - gap, 0, std::ceil(input.titleSize.width()) + 2);
    // A title that is cut off, or has no visible ink such as one of spaces, is centred by the room
    // it gets instead of by its ink.
    const bool fits = std::ceil(input.titleSize.width()) <= titleRoom && input.titleInk.width() > 0;
    const qreal ink = fits ? input.titleInk.width() : titleRoom;
    const qreal inkOffset = fits ? input.titleInk.left() : 0;
    // Empty space at the icon's outer side is left out of the centring. With a leading margin of 2
    // in the example above, the free space becomes 15 and the icon moves to 13, so its visible
    // edge is at 15 and the title's ink ends 15 before the right edge.
    InkInsets margins;
    if (icon > 0 && fits && input.hasTitle && input.hasImage)
        margins = input.iconInk;
    const bool trailing = input.imagePosition == ButtonImagePosition::trailing;
    const qreal margin = trailing ? margins.trailing : margins.leading;
    const qreal free = std::max<qreal>(0, (width - (gap + icon + ink - margin)) / 2);
    qreal titleX = 0;
    qreal iconX = 0;
    if (trailing) {
        // Sidebar actions start at a fixed 10 instead of being centred, so their contents line up
        // whatever the title length.
        titleX = input.sidebarAction ? 10 : free;
        iconX = titleX + ink + gap;
    } else {
        iconX = input.sidebarAction ? 10 : free - margins.leading;
        titleX = iconX + icon + gap;
    }
    return {QRectF(iconX, (height - 16) / 2, icon, 16),
            QRectF(titleX - inkOffset, (height - input.titleSize.height()) / 2, titleRoom,
                   input.titleSize.height())};
}

// Works out how wide a layout should take the button to be, and how far its real bounds reach
// beyond that. With a preferred width of 108 and ink of 80 the slack is 14 a side: the width is 80
// with insets of 14 left and right, or 94 with 14 on the right alone when only the trailing side
// is aligned.
ButtonInkAlignment buttonInkAlignment(qreal preferredWidth, qreal inkWidth, bool alignsByInk,
                                      bool inkTrailingOnly, qreal iconInset) {
    ButtonInkAlignment alignment{preferredWidth, {}};
    if (alignsByInk) {
        const qreal slack = (preferredWidth - inkWidth) / 2;
        alignment.width = inkWidth + (inkTrailingOnly && slack >= 0 ? slack : 0);
    }
    // An icon inset takes over all four insets but leaves the width as decided above.
    if (iconInset > 0) {
        alignment.insets = QMarginsF(iconInset, iconInset, iconInset, iconInset);
    } else if (alignsByInk) {
        // Ink wider than the preferred width would make the slack negative; the insets then stay
        // at 0.
        const qreal slack = std::max<qreal>(0, (preferredWidth - inkWidth) / 2);
        alignment.insets = QMarginsF(inkTrailingOnly ? 0 : slack, 0, slack, 0);
    }
    return alignment;
}

namespace {
// Shared by the whole process. The QPointer becomes null when the widget is destroyed, so
// lastInvokedControl() returns null instead of a dangling pointer.
QPointer<QWidget>& lastInvoked() {
    static QPointer<QWidget> control;
    return control;
}
} // namespace

QWidget* lastInvokedControl() {
    return lastInvoked().data();
}

void setLastInvokedControl(QWidget* control) {
    lastInvoked() = control;
}

namespace {
// Kept the same way as the last invoked control. showsKeyboardFocus() compares against it to hide
// the ring while a button's menu is open.
QPointer<QWidget>& menuAnchor() {
    static QPointer<QWidget> anchor;
    return anchor;
}
} // namespace

QWidget* openMenuAnchor() {
    return menuAnchor().data();
}

void setOpenMenuAnchor(QWidget* anchor) {
    menuAnchor() = anchor;
}

// ---------------------------------------------------------------------------------------------------------

NativeButtonTextView::NativeButtonTextView(QWidget* parent)
    : QWidget(parent) {
    // Presses pass through to the button underneath, which handles the whole area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void NativeButtonTextView::setValue(const QString& value) {
    value_ = value;
    update();
}

void NativeButtonTextView::setFrame(const QRectF& frame) {
    // The widget needs whole pixels while the text keeps its fraction. A frame from 35.4 to 97.4
    // gives a widget from 35 to 98, with the text starting at 0.4 inside it. Without the remainder
    // the title would jump by up to a pixel.
    const QRect whole = frame.toAlignedRect();
    const QRectF text = frame.translated(-QPointF(whole.topLeft()));
    if (geometry() == whole && textRect_ == text)
        return;
    setGeometry(whole);
    textRect_ = text;
    if (outgoing_) {
        outgoing_->setGeometry(rect());
        outgoing_->textRect_ = text;
    }
    update();
}

void NativeButtonTextView::setAttributes(const QFont& font, const QColor& colour) {
    // This is called while the button paints, so an unconditional update() would request a new
    // frame from every frame. setFrame returns early for the same reason.
    if (font_ == font && colour_ == colour)
        return;
    font_ = font;
    colour_ = colour;
    // A title that is fading out follows a colour or font change too, so the two halves of the
    // crossfade match.
    if (outgoing_)
        outgoing_->setAttributes(font, colour);
    update();
}

// Returns to a single, fully opaque title from any stage. The animations go first because they
// write to the views; after that the fading copy can be deleted directly.
void NativeButtonTextView::endTransition() {
    if (enter_)
        enter_->stop();
    enter_.reset();
    exit_.reset();
    if (outgoing_)
        delete outgoing_.data(); // a child of this view
    outgoing_.clear();
    opacity_ = 1;
    update();
}

void NativeButtonTextView::crossfade(const QString& oldTitle, const QString& newTitle,
                                     const NativeMotionPolicy& policy) {
    // Ending an earlier crossfade first means there is at most one outgoing copy, however quickly
    // titles follow each other. The new value is set before the early return, so it shows even
    // when nothing is animated.
    endTransition();
    setValue(newTitle);
    if (policy.mode == NativeMotionPolicy::Mode::immediate || rect().isEmpty())
        return;

    // The copy takes over the frame, font and colour of the old title and fades with its own
    // opacity, independent of this view's.
    auto* copy = new NativeButtonTextView(this); // owned by this view
    copy->setGeometry(rect());
    copy->textRect_ = textRect_;
    copy->font_ = font_;
    copy->colour_ = colour_;
    copy->value_ = oldTitle;
    copy->opacity_ = 1;
    copy->show();
    outgoing_ = copy;

    const int milliseconds = static_cast<int>(std::lround(policy.duration * 1000));
    const QEasingCurve curve = motionCurve(false);
    exit_ = std::make_unique<QVariantAnimation>();
    exit_->setStartValue(1.0);
    exit_->setEndValue(0.0);
    exit_->setDuration(milliseconds);
    exit_->setEasingCurve(curve);
    // The copy is the context object, so this connection ends with it and the captured pointer is
    // not used after its deletion.
    QObject::connect(exit_.get(), &QVariantAnimation::valueChanged, copy, [copy](const QVariant& value) {
        copy->opacity_ = value.toReal();
        copy->update();
    });
    QObject::connect(exit_.get(), &QVariantAnimation::finished, this, [this] {
        if (outgoing_)
            outgoing_->deleteLater();
        outgoing_.clear();
    });
    enter_ = std::make_unique<QVariantAnimation>();
    // The new title starts at 0.35 rather than invisible, so it can be made out from the first
    // frame while the old one is still over it.
    enter_->setStartValue(0.35);
    enter_->setEndValue(1.0);
    enter_->setDuration(milliseconds);
    enter_->setEasingCurve(curve);
    QObject::connect(enter_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    opacity_ = 0.35;
    exit_->start();
    enter_->start();
}

void NativeButtonTextView::paintEvent(QPaintEvent*) {
    if (value_.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setFont(font_);
    painter.setPen(colour_);
    const QRectF frame = textFrame();
    const QString line = oneLine(value_);
    // Elided to the width chosen by buttonContentLayout, so a title too long for the button ends
    // in an ellipsis instead of being cut through a letter.
    const QString shown = QFontMetricsF(font_).elidedText(line, Qt::ElideRight, frame.width());
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void NativeButtonTextView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    endTransition();
}

// ---------------------------------------------------------------------------------------------------------

NativeButton::NativeButton(const QString& title, std::optional<QImage> image, Handler handler,
                           QWidget* parent)
    : QAbstractButton(parent)
    , image_(std::move(image))
    , handler_(std::move(handler)) {
    takeTitle(title);
    setFont(systemFont(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    imagePosition_ = title.isEmpty() ? ButtonImagePosition::imageOnly : ButtonImagePosition::leading;
    // A null image is treated as none, so that image_ having a value can stand for "has an icon"
    // in the size and layout calculations.
    if (image_ && image_->isNull())
        image_.reset();
    // A button without a title would have no name for assistive tools, so the description stored
    // in the image serves as one.
    if (title.isEmpty() && image_)
        setAccessibleName(image_->text(QStringLiteral("Description")));

    actionIcon_ = new NativeActionIcon(this);    // owned by the button
    titleView_ = new NativeButtonTextView(this); // owned by the button
    tracker_ = std::make_unique<NativeHoverTracker>(*this, [this](bool hovered) { hoverChanged(hovered); });
    tracker_->setTracksPointer(true);
    tracker_->setResumesUnderPointer(true);
    tracker_->setTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] { invoke(); });
    // Pointer and keyboard presses alike show the overlay fully while the button is down.
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (!isEnabled() || treatment_ == ButtonTreatment::standard)
            return;
        pressed_ = true;
        updateFeedback(true);
    });
    // Disabling or hiding the button has already cleared pressed_, and a release after that
    // changes nothing. The tracker is rechecked before the target is computed, so the overlay
    // settles on the hover state found at release.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!pressed_)
            return;
        pressed_ = false;
        tracker_->recheck(true);
        updateFeedback(true);
    });
    // From here on setTitle and setImage may use the child views and animate.
    contentReady_ = true;
    updateFeedback(false);
}

NativeButton::NativeButton(const QString& title, const QString& symbolName, Handler handler, QWidget* parent)
    : NativeButton(title, symbolImage(symbolName, title), std::move(handler), parent) {}

NativeButton::~NativeButton() = default;

ButtonLook NativeButton::look() const {
    ButtonLook look;
    look.treatment = treatment_;
    look.enabled = isEnabled();
    look.active = active_;
    look.pill = pill_;
    look.pillFill = pillFill_;
    look.accentsSelection = accentsSelection_;
    // The presence of the callback is itself the switch: setting one tells the button that its
    // cluster draws the selection.
    look.clusterDrawsSelection = static_cast<bool>(clusterSelectionDidChange_);
    look.secondaryNavigation = secondaryNavigation_;
    look.emphasized = emphasized_;
    // hoverChanged overrides the real hover for a moment, to have the row drawn as it was before
    // the change.
    look.hovered = drawnHover_.value_or(isHovered());
    look.hasTitle = !text().isEmpty();
    look.hasImage = image_.has_value();
    return look;
}

// Without a tracker, as early in construction, the answer is false.
bool NativeButton::isHovered() const {
    return tracker_ && tracker_->isHovered();
}

void NativeButton::contentChanged() {
    updateGeometry();
    update();
}

void NativeButton::setTreatment(ButtonTreatment treatment) {
    if (treatment == treatment_)
        return;
    treatment_ = treatment;
    // The standard and navigation looks paint the title themselves; showing this view as well
    // would draw it twice.
    titleView_->setVisible(treatment != ButtonTreatment::standard &&
                           treatment != ButtonTreatment::navigation);
    // The system look draws no icon view; the next drawing of any other look places and shows it again.
    if (treatment == ButtonTreatment::standard)
        actionIcon_->hide();
    actionIcon_->stopAnimation();
    tracker_->setTracking(treatment != ButtonTreatment::standard);
    updateFeedback(false);
    contentChanged();
}

// Changes the title with or without motion. A row paints its title itself and a button without
// parent has nothing to rearrange, so both take the plain path. In the animated path the title and
// the layout invalidation happen inside the callback given to animateLayoutChange, so the size
// change is part of the morph.
void NativeButton::setTitle(const QString& title) {
    const QString old = text();
    if (title == old)
        return;
    if (!contentReady_) {
        takeTitle(title);
        return;
    }
    if (animatesTitleChanges_ && treatment_ != ButtonTreatment::navigation && parentWidget() != nullptr) {
        // The old title fades out over the new one while the row around the button morphs to its
        // new width.
        titleView_->crossfade(old, title, NativeMotionPolicy::resolve(this, NativeMotionKind::feedback));
        QWidget& superview = *parentWidget();
        animateLayoutChange(superview, NativeMotionPolicy::resolve(this, NativeMotionKind::layout), [&] {
            takeTitle(title);
            updateGeometry();
            if (QLayout* layout = superview.layout())
                layout->invalidate();
        });
    } else {
        titleView_->endTransition();
        titleView_->setValue(title);
        takeTitle(title);
        updateGeometry();
    }
    // A button that loses its title falls back to its tooltip as its accessible name.
    if (!toolTip().isEmpty() && title.isEmpty())
        setAccessibleName(toolTip());
    update();
}

void NativeButton::takeTitle(const QString& title) {
    setText(title);
    // Qt makes a shortcut from an ampersand in the text, so "R&D" would claim Alt+D. It is cleared
    // after setText because setText is what sets it.
    if (!QKeySequence::mnemonic(title).isEmpty())
        setShortcut(QKeySequence());
    const QString current = accessibleName();
    if (!current.isEmpty() && current != titleAccessibleName_)
        return; // the caller's own name stays
    // Qt's default accessible name drops ampersands, so a title with one is stored as an explicit
    // name. If the next title has none, the explicit name becomes empty and Qt's default applies
    // again. titleAccessibleName_ remembers which name came from here, to tell it from one the
    // caller set.
    titleAccessibleName_ = title.contains(QLatin1Char('&')) ? title : QString();
    if (current != titleAccessibleName_)
        setAccessibleName(titleAccessibleName_);
}

void NativeButton::setImage(std::optional<QImage> image) {
    if (image && image->isNull())
        image.reset();
    const bool same = (!image && !image_) || (image && image_ && image->cacheKey() == image_->cacheKey());
    image_ = std::move(image);
    if (same)
        return;
    if (contentReady_) {
        // The icon fades to the new image: 0.18 s, 0.1 s under Reduce Motion, at once off screen.
        NativeMotionPolicy policy = NativeMotionPolicy::resolve(this, NativeMotionKind::feedback);
        if (policy.mode == NativeMotionPolicy::Mode::full)
            policy.duration = 0.18;
        // Runs while the icon view still holds the old picture, which it keeps as the outgoing
        // one. The new image reaches the view at the next painting, through placeIcon.
        actionIcon_->applyFadeTransition(policy);
    }
    contentChanged();
}

void NativeButton::setImagePosition(ButtonImagePosition position) {
    imagePosition_ = position;
    contentChanged();
}

void NativeButton::setActive(bool active) {
    // The checked state mirrors the selection, and is set before the equality test below: a click
    // on a checkable button toggles it even when the active state does not change, and this brings
    // the two back together.
    if (treatment_ == ButtonTreatment::navigation) {
        setCheckable(true);
        if (isChecked() != active)
            setChecked(active);
    }
    if (active == active_)
        return;
    // Rows and segments that draw their own selection fade from the look they had.
    if (treatment_ == ButtonTreatment::navigation ||
        (treatment_ == ButtonTreatment::cluster && !clusterSelectionDidChange_))
        fadeStateChange();
    active_ = active;
    // Called after active_ is set, so a cluster that reads the button sees the new state. The
    // parent is repainted as well because the selection may be drawn there.
    callStored(clusterSelectionDidChange_);
    if (parentWidget() != nullptr)
        parentWidget()->update();
    contentChanged();
}

// Like the setters after it up to setSignature, this affects drawing alone: preferredSize does not
// read these values, so a repaint is enough and the layout is left as it is.
void NativeButton::setPill(bool pill) {
    pill_ = pill;
    update();
}

void NativeButton::setPillFill(std::optional<DynamicColour> fill) {
    pillFill_ = std::move(fill);
    update();
}

void NativeButton::setAccentsSelection(bool on) {
    accentsSelection_ = on;
    update();
}

void NativeButton::setClusterSelectionDidChange(Handler handler) {
    clusterSelectionDidChange_ = std::move(handler);
    update();
}

void NativeButton::setSecondaryNavigation(bool on) {
    secondaryNavigation_ = on;
    update();
}

void NativeButton::setEmphasized(bool on) {
    emphasized_ = on;
    update();
}

void NativeButton::setBadgeText(std::optional<QString> text) {
    badgeText_ = std::move(text);
    update();
}

void NativeButton::setShortcutHint(std::optional<QString> text) {
    shortcutHint_ = std::move(text);
    update();
}

void NativeButton::setSignature(bool on) {
    signature_ = on;
    update();
}

void NativeButton::setPreservesIconColours(bool on) {
    preservesIconColours_ = on;
    cachedIcon_.reset();
    update();
}

void NativeButton::setHelp(const QString& text) {
    setToolTip(text);
    setAccessibleDescription(text);
    if (this->text().isEmpty())
        setAccessibleName(text);
}

// The ring needs focus that came by keyboard, and is hidden while this button's own menu is open.
bool NativeButton::showsKeyboardFocus() const {
    return hasFocus() && focusFromKeyboard_ && openMenuAnchor() != this;
}

QFont NativeButton::buttonFont() const {
    return font();
}

QSizeF NativeButton::preferredSize() const {
    if (treatment_ == ButtonTreatment::standard) {
        const QFontMetricsF metrics(font());
        return {std::max<qreal>(32, std::ceil(metrics.horizontalAdvance(text())) + 28), 32};
    }
    const qreal titleWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(oneLine(text()));
    return buttonPreferredSize(treatment_, titleWidth, !text().isEmpty(), image_.has_value());
}

// The width of what can be seen: the title's ink plus 22 for the icon and its gap, or 16 for an
// icon alone. It is the counterpart of preferredSize in buttonInkAlignment.
qreal NativeButton::inkWidth() const {
    const QString line = oneLine(text());
    const qreal title = line.isEmpty() ? 0 : std::ceil(titleInkRect(line, font()).width());
    if (!image_)
        return title;
    return title + (line.isEmpty() ? 16 : 22);
}

void NativeButton::setAlignsByInk(bool on, bool trailingOnly) {
    alignsByInk_ = on;
    inkTrailingOnly_ = trailingOnly;
    updateGeometry();
}

void NativeButton::setIconInset(qreal inset) {
    iconInset_ = inset;
    updateGeometry();
}

// sizeHint takes its width from the same calculation, so the reported width and the insets belong
// together.
QMarginsF NativeButton::alignmentRectInsets() const {
    return buttonInkAlignment(preferredSize().width(), inkWidth(), alignsByInk_, inkTrailingOnly_, iconInset_)
        .insets;
}

QSize NativeButton::sizeHint() const {
    QSizeF size = preferredSize();
    if (alignsByInk_)
        size.setWidth(buttonInkAlignment(size.width(), inkWidth(), true, inkTrailingOnly_, iconInset_).width);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// Gives the icon in the wanted colour and remembers the last result by source image and colour.
// Returning the same QImage also keeps its cache key, which is how NativeActionIcon::setImage
// recognises an unchanged icon and skips redrawing it during each painting.
std::optional<QImage> NativeButton::tintedIcon(const QColor& colour) {
    if (!image_)
        return std::nullopt;
    if (preservesIconColours_)
        return image_;
    if (cachedIcon_ && tintedSource_ == image_->cacheKey() && tintedColour_ == colour)
        return cachedIcon_;
    tintedSource_ = image_->cacheKey();
    tintedColour_ = colour;
    cachedIcon_ = drawTintedImage(*image_, colour);
    return cachedIcon_;
}

ButtonContentLayout NativeButton::contentLayout() const {
    const QFont font = buttonFont();
    const QFontMetricsF metrics(font);
    const QString line = oneLine(text());
    ButtonContentInput input;
    input.buttonSize = QSizeF(size());
    input.titleSize = line.isEmpty() ? QSizeF(0, metrics.height())
                                     : QSizeF(metrics.horizontalAdvance(line), metrics.height());
    input.titleInk = titleInkRect(line, font);
    input.hasImage = image_.has_value();
    input.hasTitle = !line.isEmpty();
    input.imagePosition = imagePosition_;
    input.sidebarAction = treatment_ == ButtonTreatment::sidebarAction;
    if (image_ && input.hasTitle) {
        // The measurement is remembered per image, since this method runs in every painting of a
        // button with a placed title. It is taken at 16 by 16, the size the icon is laid out at.
        auto& cache = const_cast<std::optional<std::pair<qint64, InkInsets>>&>(iconInkCache_);
        if (!cache || cache->first != image_->cacheKey())
            cache = std::make_pair(image_->cacheKey(), measureImageInkInsets(*image_, 16, 16));
        input.iconInk = cache->second;
    }
    return buttonContentLayout(input);
}

void NativeButton::updateFeedback(bool animated) {
    const qreal target = buttonFeedbackTarget(look(), pressed_, isHovered());
    feedbackTarget_ = target;
    const NativeMotionPolicy policy =
        animated ? NativeMotionPolicy::resolve(this, NativeMotionKind::feedback) : NativeMotionPolicy{};
    // The running animation is stopped before a new one starts from the opacity reached so far. If
    // the pointer leaves when the overlay is at 0.2, it fades from 0.2 to 0 without a jump.
    if (feedbackAnimation_)
        feedbackAnimation_->stop();
    if (policy.mode == NativeMotionPolicy::Mode::immediate || feedbackOpacity_ == target) {
        feedbackAnimation_.reset();
        feedbackOpacity_ = target;
        update();
        return;
    }
    feedbackAnimation_ = std::make_unique<QVariantAnimation>();
    feedbackAnimation_->setStartValue(feedbackOpacity_);
    feedbackAnimation_->setEndValue(target);
    feedbackAnimation_->setDuration(static_cast<int>(std::lround(policy.duration * 1000)));
    feedbackAnimation_->setEasingCurve(motionCurve(false));
    connect(feedbackAnimation_.get(), &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        feedbackOpacity_ = value.toReal();
        update();
    });
    feedbackAnimation_->start();
}

void NativeButton::hoverChanged(bool hovered) {
    if (treatment_ == ButtonTreatment::navigation) {
        // The tracker has already moved on: the snapshot is drawn with the hover the row showed until now.
        drawnHover_ = !hovered;
        fadeStateChange();
        drawnHover_.reset();
    }
    updateFeedback(true);
    update();
}

void NativeButton::fadeStateChange() {
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(this, NativeMotionKind::feedback);
    // With no motion allowed, only a layer that is already there is handed the policy; a button
    // without one is left alone.
    if (policy.mode == NativeMotionPolicy::Mode::immediate) {
        if (NativeLayer* layer = NativeLayer::existing(*this))
            applyFadeTransition(*layer, policy);
        return;
    }
    applyFadeTransition(NativeLayer::of(*this), policy);
}

void NativeButton::invoke() {
    if (!isEnabled())
        return;
    // Recorded before the handler runs, so the handler can ask lastInvokedControl() where it was
    // called from. The handler comes last, and nothing here reads the button after it.
    setLastInvokedControl(this);
    callStored(handler_);
}

void NativeButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Focus given back when a menu closes keeps the way it first came.
    if (reason != Qt::PopupFocusReason)
        focusFromKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void NativeButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void NativeButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // A disabled button may not get its release, so the press is ended here and the
            // overlay goes to 0 without a fade.
            pressed_ = false;
            actionIcon_->stopAnimation();
        }
        updateFeedback(false);
        update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        cachedIcon_.reset();
        updateFeedback(false);
    }
}

bool NativeButton::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        cachedIcon_.reset();
        updateFeedback(false);
        update();
        return true;
    }
    return QAbstractButton::event(event);
}

void NativeButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    update();
}

void NativeButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    // As with disabling, a hidden button must not come back looking pressed.
    pressed_ = false;
    actionIcon_->stopAnimation();
    updateFeedback(false);
}

void NativeButton::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu_.data();
    if (menu == nullptr) {
        // An ignored event travels on to the parent, so a menu of the surrounding view can still
        // open.
        event->ignore();
        return;
    }
    event->accept();
    // The application's own command menu: at the pointer for a click, below the button for the menu key.
    const bool fromPointer = event->reason() == QContextMenuEvent::Mouse;
    presentActionsMenu(*menu, *this, window()->mapFromGlobal(event->globalPos()), !fromPointer,
                       fromPointer ? NativeInputOrigin::pointer : NativeInputOrigin::keyboard);
    update();
}

bool NativeButton::hitButton(const QPoint& pos) const {
    return isEnabled() && rect().contains(pos);
}

// Draws the background or the row, then the overlay. Qt paints child widgets after their parent,
// so the icon and the title lie above both. The placing of those children also happens on this
// path, which is why a setter needs no more than update().
void NativeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (treatment_ == ButtonTreatment::navigation)
        drawNavigation(painter);
    else
        drawBackground(painter);
    // The overlay of hover and press lies above the background.
    if (feedbackOpacity_ > 0 && treatment_ != ButtonTreatment::navigation) {
        const qreal radius = (treatment_ == ButtonTreatment::play || pill_) ? height() / 2.0 : 10;
        painter.setOpacity(feedbackOpacity_);
        painter.fillPath(continuousCornerPath(QRectF(rect()), radius),
                         buttonFeedbackFill(treatment_, NativePalette::currentAppearance()));
        painter.setOpacity(1);
    }
}

// Brings the child views in line with the current size, colour and text. It runs during painting,
// so unchanged values are skipped to avoid requesting another frame.
void NativeButton::placeContent(const QColor& titleColour, const QFont& font) {
    const ButtonContentLayout layout = contentLayout();
    placeIcon(layout.icon, titleColour);
    titleView_->setFrame(layout.title);
    titleView_->setAttributes(font, titleColour);
    if (titleView_->value() != text())
        titleView_->setValue(text());
}

void NativeButton::placeIcon(const QRectF& frame, const QColor& colour) {
    const std::optional<QImage> icon = tintedIcon(colour);
    if (!icon || frame.isEmpty()) {
        actionIcon_->hide();
        return;
    }
    // The icon goes to whole pixels, 13.4 to 13, while the title keeps its fraction. The geometry
    // is set before the image because setImage draws at the size the view has.
    const QRect rounded = frame.toRect();
    if (actionIcon_->geometry() != rounded)
        actionIcon_->setGeometry(rounded);
    actionIcon_->setImage(icon);
    actionIcon_->show();
}

void NativeButton::drawBackground(QPainter& painter) {
    const Appearance appearance = NativePalette::currentAppearance();
    const ButtonLook state = look();
    const QRectF bounds(rect());
    if (treatment_ == ButtonTreatment::standard) {
        // The plain push button: a bordered quiet shape with the title centred.
        painter.fillPath(continuousCornerPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10),
                         NativePalette::controlFill().resolve(appearance));
        painter.setPen(QPen(NativePalette::hairline().resolve(appearance), 1));
        painter.drawPath(continuousCornerPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10));
        painter.setFont(font());
        painter.setPen(buttonTitleColour(state, appearance));
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, oneLine(text()));
        return;
    }
    const qreal radius = buttonDrawingRadius(state, height());
    const ButtonBackground background =
        buttonBackground(state, appearance, NativePalette::accent().resolve(appearance));
    if (background.fill || !background.gradient.empty() || background.stroke) {
        // (A quiet button at rest draws no shape: a list's row buttons skip building its outline.)
        const QPainterPath shape = continuousCornerPath(bounds, radius);
        // Saved and restored so that the background's alpha and brush do not carry over to the
        // focus ring drawn later.
        painter.save();
        painter.setOpacity(background.alpha);
        if (background.fill)
            painter.fillPath(shape, *background.fill);
        if (!background.gradient.empty())
            painter.fillPath(shape, angledGradient(bounds, background.gradient, background.gradientAngle));
        if (background.stroke) {
            painter.setPen(QPen(*background.stroke, 1));
            painter.setBrush(Qt::NoBrush);
            const qreal inset = background.strokeInset;
            painter.drawPath(continuousCornerPath(bounds.adjusted(inset, inset, -inset, -inset),
                                                  std::max<qreal>(0, radius + background.strokeRadiusDelta)));
        }
        painter.restore();
    }

    const QColor titleColour = buttonTitleColour(state, appearance);
    placeContent(titleColour, font());

    if (showsKeyboardFocus()) {
        painter.setPen(QPen(NativePalette::focusRing().resolve(appearance), 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide centred 1 inside the edge stays within the bounds, and the radius drops by
        // the same 1, for example from 10 to 9, to follow the shape.
        painter.drawPath(continuousCornerPath(bounds.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0)));
    }
}

void NativeButton::drawNavigation(QPainter& painter) {
    const Appearance appearance = NativePalette::currentAppearance();
    const ButtonLook state = look();
    const QRectF row = QRectF(rect()).adjusted(1, 1, -1, -1);
    const NavigationRowLook colours = navigationRowLook(
        state, appearance, NativePalette::accent().resolve(appearance), NativePalette::colours());
    if (colours.fill)
        painter.fillPath(continuousCornerPath(row, 10), *colours.fill);
    if (colours.stroke) {
        painter.setPen(QPen(*colours.stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousCornerPath(row.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
    }
    // A font set in points reports a pixel size of -1; 12 is used then.
    const int pixelSize = font().pixelSize() > 0 ? font().pixelSize() : 12;
    // The active row is set in a heavier weight, so the width is measured in this font. The badge
    // and the star are placed from that width.
    const QFont titleFont = systemFont(pixelSize, active_ ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF metrics(titleFont);
    const QString line = oneLine(text());
    const qreal titleWidth = metrics.horizontalAdvance(line);

    placeIcon(QRectF(10, (height() - 16) / 2.0, 16, 16), colours.icon);

    painter.setFont(titleFont);
    painter.setPen(colours.title);
    // The title starts at 34: 10 of margin, 16 of icon and 8 of gap. It stays there when the row
    // has no icon, so titles line up down the sidebar.
    painter.drawText(QRectF(34, (height() - metrics.height()) / 2, titleWidth + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    const qreal end = 34 + std::ceil(titleWidth);

    if (badgeText_) {
        const QFont badgeFont = systemFont(10, QFont::Medium);
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(*badgeText_);
        // With a title 60.2 wide, end is 34 + 61 = 95 and the capsule starts at 102. A badge text
        // of 12 makes it 22 wide, 5 on each side.
        const QRectF capsule(end + 7, height() / 2.0 - 8, badgeWidth + 10, 16);
        painter.fillPath(continuousCornerPath(capsule, 6),
                         withAlpha(colours.title, colours.title.alphaF() * 0.12));
        painter.setFont(badgeFont);
        painter.drawText(QRectF(capsule.left() + 5, capsule.top(), badgeWidth + 1, capsule.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *badgeText_);
    }
    if (signature_) {
        // The star reaches 4.5 from its centre, so its left tip is 5 after the title; it sits 3
        // above the middle of the row.
        const QPainterPath star = sparklePath(QPointF(end + 5 + 4.5, height() / 2.0 - 3));
        if (active_) {
            painter.fillPath(star, Qt::white);
        } else if (NativePalette::colours() == NativePalette::Colours::off) {
            painter.fillPath(star, NativePalette::textSecondary().resolve(appearance));
        } else {
            painter.fillPath(star, angledGradient(star.boundingRect(), voiceGradient(), -35));
        }
    }
    if (shortcutHint_) {
        const QFont hintFont = systemFont(12);
        const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(*shortcutHint_);
        painter.setFont(hintFont);
        painter.setPen(NativePalette::textSecondary().resolve(appearance));
        // Placed from the right edge by its measured width, so the hint ends 10 before the edge
        // whatever its length.
        painter.drawText(QRectF(width() - hintWidth - 10, 0, hintWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *shortcutHint_);
    }
    if (showsKeyboardFocus()) {
        painter.setPen(QPen(NativePalette::focusRing().resolve(appearance), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousCornerPath(QRectF(rect()).adjusted(2, 2, -2, -2), 10));
    }
}

} // namespace zav
