/*
 * Stores layout items in a plain vector for layouts that derive from it.
 */
#include "controls/layout/NativeItemListLayout.h"

#include <cstddef>

namespace zav {

NativeItemListLayout::NativeItemListLayout(QWidget* parent)
    : QLayout(parent) {}

NativeItemListLayout::~NativeItemListLayout() {
    for (QLayoutItem* item : items_)
        delete item; // layout items are owned by their layout
}

void NativeItemListLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

// An index out of range gives null, which is how Qt's code finds the end when it walks a layout.
QLayoutItem* NativeItemListLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Ownership passes to the caller: the item has left the list, so the destructor no longer deletes
// it.
QLayoutItem* NativeItemListLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int NativeItemListLayout::count() const {
    return static_cast<int>(items_.size());
}

} // namespace zav
