#pragma once

#include <QLayout>

#include <vector>

// The item list Studio's own layouts share (the flow grid, the wrapping row): items in the order they
// were added, owned by the layout; no margins, a height that depends on the width. A subclass places
// the items and answers its sizes. Main thread only.
namespace zav {

class StudioWidgetListLayout : public QLayout {
public:
    explicit StudioWidgetListLayout(QWidget& owner);
    ~StudioWidgetListLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize minimumSize() const override { return {0, 0}; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

private:
    std::vector<QLayoutItem*> items_;
};

} // namespace zav
