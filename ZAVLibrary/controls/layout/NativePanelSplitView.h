#pragma once

#include <QSplitter>

#include <functional>

// The split view between a page and its inspector: a QSplitter whose handle draws only a small grip
// (no divider line). The handle is 12 wide, or 0 while `hidesDividerWhen` answers true; the answer is
// read again at every layout, resize and `refreshDivider`. Main thread only.
namespace zav {

class NativePanelSplitView final : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kDividerThickness = 12;

    explicit NativePanelSplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    const std::function<bool()>& hidesDividerWhen() const { return hidesDividerWhen_; }
    void setHidesDividerWhen(std::function<bool()> rule);

    // 12, or 0 while the rule is set and answers true.
    int dividerThickness() const;
    // Applies `dividerThickness` to the handles now.
    void refreshDivider();

    // The grip inside a handle of `size`: 2 × 32 centred when the panes lie side by side (horizontal
    // orientation), 32 × 2 otherwise.
    static QRectF gripRect(const QSizeF& size, Qt::Orientation orientation);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<bool()> hidesDividerWhen_;
};

} // namespace zav
