/*
 * Places a line edit on a rounded surface and keeps its text optically aligned and its border in
 * step with the focus. `wrapInInputSurface` builds the pair and seeds the placement; from then on
 * resize and show events run `layoutField`, which measures the font, corrects the placement and
 * hands it to `applyPlacement` to become whole-pixel geometry. Border colour follows the
 * application's focus signal, while field colours are resolved again on each appearance event. The
 * methods that touch the field check the weak pointer first, since the field can be deleted before
 * the surface.
 */
#include "design/NativeInputSurface.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPalette>

#include <cmath>

namespace zav {
namespace {

// Rounds to the nearest half point: 8.9 gives 9, 7.3 gives 7.5.
qreal roundedToHalf(qreal value) {
    return std::round(value * 2) / 2;
}

// The colour the desktop marks keyboard focus with.
const DynamicColour& keyboardFocusColour() {
    // The palette is read inside the function rather than captured, so a later
    // `QApplication::setPalette` changes the ring too.
    static const DynamicColour colour([](const Appearance&) {
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    });
    return colour;
}

} // namespace

qreal lineEditFirstBaselineOffset(const QLineEdit& field) {
    const QRect contents = field.contentsRect().marginsRemoved(field.textMargins());
    const QFontMetrics metrics(field.font());
    const QString shown = field.text().isEmpty() ? field.placeholderText() : field.text();
    const int lineHeight = std::max(metrics.boundingRect(shown).height(), metrics.height());
    // Adding 1 before the integer division rounds an odd remainder up: contents 22 high with a
    // 15-high line start at 4, with a 16-high line at 3.
    const int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    return top + metrics.ascent();
}

qreal lineEditFirstGlyphInset(const QLineEdit& field) {
    // Qt's line edit keeps 2 pixels free before its text, as a label does: the inset is that of a
    // field that is not editable, after the margins.
    return firstGlyphInset(field.text(), field.placeholderText(), field.font(), false) +
           field.textMargins().left() + field.contentsMargins().left();
}

NativeInputSurface::NativeInputSurface(QLineEdit& field, QWidget* parent)
    : NativeSurface(PaletteRole::fixed, NativePalette::inputFill(), 10, false, false, parent)
    , field_(&field) {
    setBorderColour(NativePalette::separator());
    // Focus moves between other widgets without any event reaching this surface, so it listens to
    // the application-wide signal.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { updateFocusBorder(); });
}

NativeInputSurface::~NativeInputSurface() {
    // The field goes with the surface's children, after this surface is no longer one, and gives up the
    // focus on its way: that change is not for this surface to draw.
    QObject::disconnect(focusWatch_);
}

bool NativeInputSurface::isFieldFocused() const {
    const QLineEdit* field = field_.data();
    // A window keeps its focus widget while it is inactive, so the border stays coloured when the
    // user switches to another window.
    return field != nullptr && field->window()->focusWidget() == field;
}

void NativeInputSurface::updateFocusBorder() {
    if (field_.isNull())
        return;
    setBorderColour(isFieldFocused() ? keyboardFocusColour() : NativePalette::separator());
    update();
}

QSize NativeInputSurface::sizeHint() const {
    const QLineEdit* field = field_.data();
    const int fieldWidth = field != nullptr ? field->sizeHint().width() : 0;
    // 24 is the default 12-point inset on both sides.
    return {fieldWidth + 24, kHeight};
}

void NativeInputSurface::applyPlacement() {
    QLineEdit* field = field_.data();
    if (field == nullptr || !placement_)
        return;
    const int leading = static_cast<int>(std::lround(placement_->leading));
    const int trailing = static_cast<int>(std::lround(-placement_->trailing));
    // With the heights 32 and 22 the field starts at 5; a `centreY` of 1 moves it down to 6.
    const int top = static_cast<int>(std::lround((height() - kFieldHeight) / 2.0 + placement_->centreY));
    field->setGeometry(leading, top, std::max(width() - leading - trailing, 0), kFieldHeight);
}

void NativeInputSurface::layoutField() {
    QLineEdit* field = field_.data();
    if (field == nullptr || !placement_ || !(height() > 0))
        return;
    const QFont font = field->font();
    // The gap above the capitals, reused as the wanted gap beside the first letter. Cap height 9.2
    // in a height of 32 gives 11.4; a glyph that starts 2.5 inside the field then needs an inset
    // of 8.9, rounded to 9.
    const qreal gap = (height() - QFontMetricsF(font).capHeight()) / 2;
    const qreal inset = roundedToHalf(gap - lineEditFirstGlyphInset(*field));
    placement_->leading = inset;
    placement_->trailing = -inset;
    applyPlacement();
    // The capitals are measured at the field's actual position, so the insets have to be applied
    // first.
    const std::optional<qreal> capTop = capTopOffset(field->y(), lineEditFirstBaselineOffset(*field), font);
    if (!capTop)
        return;
    // Shifts the current offset by the measured error: with a gap of 11.4, `centreY` 0 and
    // capitals at 10.4, the target is 1.
    const qreal target = roundedToHalf(gap + placement_->centreY - *capTop);
    if (std::abs(target - placement_->centreY) >= 0.5) {
        placement_->centreY = target;
        applyPlacement();
    }
}

void NativeInputSurface::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    layoutField();
}

void NativeInputSurface::applyFieldColours() {
    QLineEdit* field = field_.data();
    if (field == nullptr)
        return;
    // `setPalette` stores plain colours, not dynamic ones, so this has to run again after every
    // appearance change.
    const Appearance appearance = NativePalette::currentAppearance();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, NativePalette::textPrimary().resolve(appearance));
    palette.setColor(QPalette::PlaceholderText, NativePalette::textSecondary().resolve(appearance));
    field->setPalette(palette);
}

bool NativeInputSurface::event(QEvent* event) {
    const bool handled = NativeSurface::event(event);
    if (event->type() == NativePalette::appearanceChangeEvent())
        applyFieldColours();
    // `setFocus` in a window that is not yet active records the focus widget without
    // `focusChanged`, so the border is checked again on show.
    if (event->type() == QEvent::Show) {
        layoutField();
        updateFocusBorder();
    }
    return handled;
}

std::unique_ptr<NativeInputSurface> wrapInInputSurface(QLineEdit& field) {
    field.setFont(systemFont(13));
    field.setFrame(false);
    field.setAutoFillBackground(false);
    // Without a frame Qt draws no focus frame: the surface's border is the ring.
    auto surface = std::make_unique<NativeInputSurface>(field);
    // The surface now deletes the field as its child, so the field must live on the heap.
    // Reparenting comes before the placement because geometry is relative to the parent.
    field.setParent(surface.get());
    surface->setFixedHeight(NativeInputSurface::kHeight);
    field.setFixedHeight(NativeInputSurface::kFieldHeight);
    surface->applyFieldColours();
    // `applyPlacement` and `layoutField` do nothing until a placement exists, so it is set before
    // the first call.
    surface->placement_ = InputPlacement{};
    surface->applyPlacement();
    return surface;
}

} // namespace zav
