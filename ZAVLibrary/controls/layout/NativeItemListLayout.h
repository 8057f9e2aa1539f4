#pragma once

#include <QLayout>

#include <vector>

namespace zav {

// The item list every layout of the kit that holds plain items keeps: items in the order added, owned by
// the layout, and the layout invalidated whenever one comes or goes. A layout built on it adds only its
// sizes and its placing. Main thread only.
class NativeItemListLayout : public QLayout {
public:
    explicit NativeItemListLayout(QWidget* parent = nullptr);
    ~NativeItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

protected:
    const std::vector<QLayoutItem*>& items() const { return items_; }

private:
    std::vector<QLayoutItem*> items_;
};

} // namespace zav
