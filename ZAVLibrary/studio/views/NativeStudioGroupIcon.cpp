/*
 * Paints two passive widgets: a section glyph looked up by the section's title, and a rule filled
 * with the divider colour. Both resolve their colours while painting, so a repaint picks up the
 * current ones.
 */
#include "studio/views/NativeStudioGroupIcon.h"

#include "studio/views/StudioColours.h"
#include "studio/views/StudioGlyphs.h"

#include <QPainter>

namespace zav {

NativeStudioGroupIcon::NativeStudioGroupIcon(StudioKind::Section section, int size, QWidget* parent)
    : QWidget(parent)
    , section_(section) {
    setFixedSize(size, size);
}

void NativeStudioGroupIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::string_view name = title(section_);
    // The size is passed along because a string_view need not end in a null character.
    drawSectionGlyph(painter, QString::fromUtf8(name.data(), qsizetype(name.size())),
                     studio_tokens::mutedTextColour().resolve(), QRectF(rect()));
}

NativeStudioRule::NativeStudioRule(QWidget* parent)
    : QWidget(parent) {}

void NativeStudioRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), studio_tokens::dividerColour().resolve());
}

} // namespace zav
