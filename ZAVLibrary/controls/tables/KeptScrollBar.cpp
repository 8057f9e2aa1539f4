/*
 * Draws the bar through the style or, at rest, from pixels copied off the frame after an earlier
 * style drawing. event() records presses, and paintEvent() turns what the drawing depends on into
 * a Key. When that key equals key_ and captured_ covers the exposed part, picture_ is drawn;
 * otherwise the style paints and capture() tries to take a new picture from the result. A null
 * picture_ means nothing is kept, even though key_ and captured_ may still hold old values.
 */
#include "controls/tables/KeptScrollBar.h"

#include "design/ClipPieces.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QTransform>

#include <cmath>

namespace zav {

KeptScrollBar::KeptScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void KeptScrollBar::install(QAbstractItemView& view) {
    // Replacing a scroll bar keeps the scroll area's own connections but not the item view's, made when
    // it was built: they are made again (the slots are protected, so by name).
    view.setVerticalScrollBar(new KeptScrollBar(Qt::Vertical)); // owned by the view
    view.setHorizontalScrollBar(new KeptScrollBar(Qt::Horizontal));
    // The connections have to follow both replacements, because verticalScrollBar() and
    // horizontalScrollBar() return the new bars only from here on.
    QObject::connect(view.verticalScrollBar(), SIGNAL(actionTriggered(int)), &view,
                     SLOT(verticalScrollbarAction(int)));
    QObject::connect(view.horizontalScrollBar(), SIGNAL(actionTriggered(int)), &view,
                     SLOT(horizontalScrollbarAction(int)));
    QObject::connect(view.verticalScrollBar(), SIGNAL(valueChanged(int)), &view,
                     SLOT(verticalScrollbarValueChanged(int)));
    QObject::connect(view.horizontalScrollBar(), SIGNAL(valueChanged(int)), &view,
                     SLOT(horizontalScrollbarValueChanged(int)));
}

bool KeptScrollBar::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to count as a press too.
    case QEvent::MouseButtonDblClick:
        pressed_ = true;
        break;
    case QEvent::MouseButtonRelease:
    // A bar hidden while pressed may get no release, and a flag left set would keep it from ever
    // being at rest.
    case QEvent::Hide:
        pressed_ = false;
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void KeptScrollBar::paintEvent(QPaintEvent* event) {
    QStyle* current = style();
    // pressed_ also covers presses on the groove and arrows, where isSliderDown() stays false.
    const bool atRest = !pressed_ && !underMouse() && !isSliderDown() &&
                        !current->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    if (!atRest) {
        picture_ = QImage();
        QScrollBar::paintEvent(event);
        return;
    }
    // As the scroll bar paints itself at rest: every part, none active.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    // The style draws the groove in the base colour of the scroll area the bar belongs to.
    const QWidget* container = parentWidget();
    // Two levels up, since a scroll area puts its bar into a container widget of its own. With no
    // such ancestor the colour counts as 0.
    const QWidget* area = container != nullptr ? container->parentWidget() : nullptr;
    const QRgb areaBase = area != nullptr ? area->palette().color(QPalette::Base).rgba() : 0;
    QPainter painter(this);
    const QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    const QTransform transform = painter.deviceTransform();
    // Copying pixels one to one needs a raster image and a shift by whole pixels. An offset of
    // 10.5 differs from its floor, 10, and so goes to the style, as does a scaled or rotated
    // painter.
    if (device == nullptr || device->devType() != QInternal::Image ||
        transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()) || painter.hasClipping()) {
        // A device takes one active painter at a time, so this one ends before the base class
        // opens its own.
        painter.end();
        picture_ = QImage();
        QScrollBar::paintEvent(event);
        return;
    }
    const QRegion system = engine->systemClip();
    // The values follow the order of Key's members; reordering the struct means reordering them
    // here.
    const Key key{size(),
                  QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy())),
                  static_cast<int>(static_cast<const QImage*>(device)->format()),
                  system.rectCount() > 1,
                  static_cast<int>(option.state),
                  static_cast<int>(option.direction),
                  option.palette.cacheKey(),
                  areaBase,
                  option.minimum,
                  option.maximum,
                  option.sliderPosition,
                  option.sliderValue,
                  option.singleStep,
                  option.pageStep,
                  option.upsideDown,
                  current};
    // The part of the bar this paint covers.
    const QRegion exposed = system.isEmpty() ? QRegion(rect()) : (system.translated(-key.onDevice) & rect());
    // A matching key is not enough, as the picture may hold only part of the bar. If rows 0 to 39
    // of a 100-tall bar were captured, a paint of rows 30 to 59 leaves 40 to 59 uncovered and goes
    // to the style.
    if (!picture_.isNull() && key == key_ && (exposed - captured_).isEmpty()) {
        drawByClipPieces(painter, rect(),
                         [&](const QRect& piece) { painter.drawImage(piece.topLeft(), picture_, piece); });
        return;
    }
    painter.end();
    QScrollBar::paintEvent(event);
    // Opened again only to reach the frame the style has just drawn into; capture() reads from it
    // and draws nothing.
    painter.begin(this);
    if (!capture(painter, key)) {
        picture_ = QImage();
    }
}

bool KeptScrollBar::capture(QPainter& painter, const Key& key) {
    QStyle* current = style();
    // The fields that tell only of the frame are blanked, so a bar that merely moved does not
    // repeat the opacity check.
    Key look = key;
    look.onDevice = QPoint();
    look.deviceFormat = 0;
    look.clipOfManyRectangles = false;
    if (!opacityKnown_ || !(look == opacityKey_)) {
        // Whether the style's drawing covers every pixel of the bar: drawn once over nothing.
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_None;
        QImage drawing(size(), QImage::Format_ARGB32_Premultiplied);
        drawing.fill(0);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter over(&drawing);
            current->drawComplexControl(QStyle::CC_ScrollBar, &option, &over, this);
        }
        opaque_ = true;
        for (int y = 0; y < drawing.height() && opaque_; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
            for (int x = 0; x < drawing.width() && opaque_; ++x) {
                opaque_ = qAlpha(line[x]) == 255;
            }
        }
        opacityKey_ = look;
        opacityKnown_ = true;
    }
    // A see-through pixel would carry whatever lay beneath the bar into later frames.
    if (!opaque_ || !painter.isActive()) {
        return false;
    }
    // The cast relies on paintEvent() having found an image device before it calls this.
    const auto* frame = static_cast<const QImage*>(painter.paintEngine()->paintDevice());
    const QRegion system = painter.paintEngine()->systemClip();
    const QRect onDevice = rect().translated(key.onDevice) & frame->rect();
    if (onDevice != rect().translated(key.onDevice)) {
        return false;
    }
    // The style's pixels, as the frame holds them now.
    QImage pixels = frame->copy(onDevice);
    // The frame is checked as well as the trial drawing: one pixel that is not opaque rejects the
    // picture, since RGB32 would lose its alpha.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return false;
            }
        }
    }
    picture_ = pixels.convertToFormat(QImage::Format_RGB32);
    // Only the clipped part was drawn by this paint. The rest of the picture may hold older
    // pixels, and this region keeps them from being used.
    captured_ = system.isEmpty() ? QRegion(rect()) : (system.translated(-key.onDevice) & rect());
    key_ = key;
    ++builds_;
    return true;
}

} // namespace zav
