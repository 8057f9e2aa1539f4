/*
 * Keeps a layout's items in the order they were added and owns them until they are taken out.
 * Adding or taking an item invalidates the layout, so cached sizes are not reused.
 */
#include "studio/views/StudioWidgetListLayout.h"

#include <QWidget>

namespace zav {

StudioWidgetListLayout::StudioWidgetListLayout(QWidget& owner)
    : QLayout(&owner) {
    setContentsMargins(0, 0, 0, 0);
}

StudioWidgetListLayout::~StudioWidgetListLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void StudioWidgetListLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* StudioWidgetListLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* StudioWidgetListLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    // Once erased from the list the item belongs to the caller, and the destructor no longer
    // deletes it.
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

} // namespace zav
