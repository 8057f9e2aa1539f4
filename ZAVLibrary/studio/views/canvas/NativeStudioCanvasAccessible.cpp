/*
 * Presents the canvas to assistive technology as one graphic whose children are sliders, one per
 * key of the sound. Children are created on demand, registered with Qt under ids kept in
 * pointElements_, and given a new label, value and frame whenever they are asked for. An element
 * keeps a canvas pointer and a key's ref instead of the key itself, so it looks the key up again
 * for its current value. Its steps go back through the canvas's nudgeValue, while changed
 * summaries and key values go out as value-change events.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/canvas/NativeStudioPointElement.h"

#include "studio/views/StudioAccessible.h"

#include <QAccessibleWidget>
#include <QWindow>

namespace zav {

namespace {

// The canvas reads as its summary and holds one slider per key.
class StudioCanvasAccessible final : public QAccessibleWidget {
public:
    explicit StudioCanvasAccessible(NativeStudioCanvas& canvas)
        : QAccessibleWidget(&canvas, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return canvas().accessibleSummary();
        }
        return QAccessibleWidget::text(kind);
    }
    // Counting also drops stale elements and creates new ones, so the count matches what child()
    // returns for the same sound. The overview counts zero.
    int childCount() const override { return static_cast<int>(canvas().refreshPointElements().size()); }
    // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> elements = canvas().refreshPointElements();
        return index >= 0 && static_cast<std::size_t>(index) < elements.size()
                   ? elements[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // Comparing pointers works because a key's element is reused from call to call while it stays
    // registered.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> elements = canvas().refreshPointElements();
        const auto place = std::find(elements.begin(), elements.end(), child);
        return place == elements.end() ? -1 : static_cast<int>(place - elements.begin());
    }

private:
    NativeStudioCanvas& canvas() const { return *static_cast<NativeStudioCanvas*>(widget()); }
};

} // namespace

NativeStudioPointElement::NativeStudioPointElement(NativeStudioCanvas& canvas, StudioCanvasKeyRef ref)
    : canvas_(&canvas)
    , ref_(ref) {}

void NativeStudioPointElement::update(const QString& label, const QString& value, const QRectF& frame) {
    label_ = label;
    value_ = value;
    frame_ = frame;
}

// True means the step was passed to the canvas, not that the value moved; false means the canvas
// is gone.
bool NativeStudioPointElement::increment() {
    if (!canvas_) {
        return false;
    }
    canvas_->nudgeValue(ref_.line, ref_.index, true);
    return true;
}

bool NativeStudioPointElement::decrement() {
    if (!canvas_) {
        return false;
    }
    canvas_->nudgeValue(ref_.line, ref_.index, false);
    return true;
}

bool NativeStudioPointElement::isValid() const {
    return canvas_ && canvasKeyAt(canvas_->sound(), ref_) != nullptr;
}

QWindow* NativeStudioPointElement::window() const {
    if (!canvas_) {
        return nullptr;
    }
    const QWidget* top = canvas_->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

QAccessibleInterface* NativeStudioPointElement::parent() const {
    return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
}

QString NativeStudioPointElement::text(QAccessible::Text kind) const {
    switch (kind) {
    case QAccessible::Name:
        return label_;
    case QAccessible::Value:
        return value_;
    default:
        return {};
    }
}

QRect NativeStudioPointElement::rect() const {
    if (!canvas_) {
        return {};
    }
    // The frame is in canvas coordinates, so its corner is mapped to the screen.
    return QRect(canvas_->mapToGlobal(frame_.topLeft().toPoint()), frame_.size().toSize());
}

QAccessible::State NativeStudioPointElement::state() const {
    QAccessible::State state;
    state.focusable = true;
    state.focused = canvas_ && canvas_->selected() == ref_;
    state.invisible = !canvas_;
    return state;
}

// The casts matter: each base has its own address within the object, and a void pointer made from
// plain `this` would lead callers to the wrong one.
void* NativeStudioPointElement::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

// Read from the sound at the time of the call, not from the text stored by update().
QVariant NativeStudioPointElement::currentValue() const {
    const StudioKey* key = canvas_ ? canvasKeyAt(canvas_->sound(), ref_) : nullptr;
    return key != nullptr ? QVariant(key->v) : QVariant();
}

QVariant NativeStudioPointElement::minimumStepSize() const {
    return canvas_ ? QVariant(canvasValueStep(canvas_->sound(), ref_.line)) : QVariant();
}

QStringList NativeStudioPointElement::actionNames() const {
    return {increaseAction(), decreaseAction()};
}

void NativeStudioPointElement::doAction(const QString& name) {
    if (name == increaseAction()) {
        increment();
    } else if (name == decreaseAction()) {
        decrement();
    }
}

void NativeStudioCanvas::installAccessible() {
    installStudioAccessible<NativeStudioCanvas, StudioCanvasAccessible>();
}

void NativeStudioCanvas::updateAccessibility() {
    setAccessibleName(QString::fromUtf8(kStudioCanvasLabel.data(), qsizetype(kStudioCanvasLabel.size())));
    const QString summary = QString::fromStdString(canvasSummary(sound_));
    if (summary != accessibleSummary_) {
        // Stored before the event is posted, so a client that reads the value in reply gets the
        // new summary. An unchanged summary posts nothing.
        accessibleSummary_ = summary;
        QAccessibleValueChangeEvent event(this, summary);
        postStudioAccessibleEvent(event);
    }
}

QAccessibleInterface* NativeStudioCanvas::pointElement(KeyRef ref) {
    if (overview_ || canvasKeyAt(sound_, ref) == nullptr) {
        return nullptr;
    }
    NativeStudioPointElement* element = nullptr;
    // Qt may already have deleted the interface behind a stored id. The lookup then yields null,
    // and a new element takes over the entry.
    if (const auto found = pointElements_.find(ref); found != pointElements_.end()) {
        element = static_cast<NativeStudioPointElement*>(QAccessible::accessibleInterface(found->second));
    }
    if (element == nullptr) {
        // Registering hands the raw pointer to Qt, which keeps it until deleteAccessibleInterface
        // is called with the id.
        element = new NativeStudioPointElement(*this, ref);
        pointElements_[ref] = QAccessible::registerAccessibleInterface(element);
    }
    const StudioCanvasPoint centre = canvasKeyPoint(sound_, geometry(), ref);
    const StudioKey& key = *canvasKeyAt(sound_, ref);
    // The frame is a 20 by 20 square around the key: a centre of (100, 50) gives 90 to 110 across
    // and 40 to 60 down.
    element->update(QString::fromStdString(canvasPointLabel(sound_, ref)),
                    QString::fromStdString(canvasValueText(sound_, ref.line, key.v)),
                    QRectF(centre.x - 10, centre.y - 10, 20, 20));
    return element;
}

std::vector<QAccessibleInterface*> NativeStudioCanvas::refreshPointElements() {
    dropPointElementsBeyondKeys();
    std::vector<QAccessibleInterface*> elements;
    if (overview_) {
        return elements;
    }
    for (const KeyRef& ref : canvasFocusOrder(sound_)) {
        if (QAccessibleInterface* element = pointElement(ref)) {
            elements.push_back(element);
        }
    }
    return elements;
}

void NativeStudioCanvas::dropPointElementsBeyondKeys() {
    for (auto entry = pointElements_.begin(); entry != pointElements_.end();) {
        if (canvasKeyAt(sound_, entry->first) == nullptr) {
            if (QAccessible::accessibleInterface(entry->second) != nullptr) {
                QAccessible::deleteAccessibleInterface(entry->second);
            }
            // erase returns the following entry, so the iterator is advanced by hand only when
            // nothing was removed.
            entry = pointElements_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void NativeStudioCanvas::dropAllPointElements() {
    for (const auto& [ref, id] : pointElements_) {
        if (QAccessible::accessibleInterface(id) != nullptr) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    pointElements_.clear();
}

// Announces a key only if an element was already made for it. pointElement refreshes the stored
// text first, so the event carries the new value.
void NativeStudioCanvas::postValueChanged(KeyRef ref) {
    const auto found = pointElements_.find(ref);
    if (found == pointElements_.end()) {
        return;
    }
    if (QAccessibleInterface* element = pointElement(ref)) {
        QAccessibleValueChangeEvent event(element, element->text(QAccessible::Value));
        postStudioAccessibleEvent(event);
    }
}

} // namespace zav
