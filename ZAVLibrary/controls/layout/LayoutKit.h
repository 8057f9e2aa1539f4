#pragma once

#include <QLayout>
#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <vector>

class QLabel;

// The small pieces pages, cards, dialogs and panels are assembled from, beside the stack and the label:
// pinning a view to its container's edges, the flexible gap of action rows, the hairline divider
// between control wells, and tying a label to its control for accessibility. Main thread only.
namespace zav {

// The layout behind `pinToEdges`: every view fills the container less its own four insets; several
// views pinned to one container lie on top of each other, later ones above. Views are placed by their
// alignment rectangles (`NativeAlignmentInsets`).
class NativeEdgeLayout final : public QLayout {
public:
    explicit NativeEdgeLayout(QWidget* parent = nullptr);
    ~NativeEdgeLayout() override;

    void pin(QWidget& view, const QMarginsF& insets);
    QMarginsF insetsOf(const QWidget& view) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Pinned {
        QLayoutItem* item;
        QMarginsF insets;
    };
    std::vector<Pinned> pinned_;
};

// Makes `view` a child of `container` and pins its four edges `inset` in from the container's (trailing
// and bottom edges `inset` back from the container's). The container's layout must be a
// `NativeEdgeLayout` or none (one is made).
void pinToEdges(QWidget& view, QWidget& container, qreal inset);

// The same with one inset per edge.
void pinToEdgesWithInsets(QWidget& view, QWidget& container, qreal top, qreal leading, qreal bottom,
                          qreal trailing);

// Views of an action row that claim no minimum size (the action bar reads this).
class NativeActionRowSpacer {
public:
    virtual ~NativeActionRowSpacer() = default;
};

// The flexible item of an action row: it takes the width that is left over. Its natural size is 1 × 1.
class NativeFlexibleGap final : public QWidget, public NativeActionRowSpacer {
public:
    explicit NativeFlexibleGap(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }
};

// The hairline between the wells of a control cluster: 1 wide, 18 tall, vertically centred whatever
// the view's height (it reaches past a view shorter than 18).
class NativeToolbarDivider final : public QWidget {
public:
    explicit NativeToolbarDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 18}; }

    // The line drawn in a view of `size`.
    static QRectF line(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `text` as the accessible name of `control`.
void setControlAccessibilityLabel(const QString& text, QWidget& control);

// The label's text becomes the control's accessible name, and the label and the control are linked as
// title and titled element both ways (assistive technology reads the label as the control's title).
void linkAccessibilityTitle(QLabel& label, QWidget& control);

} // namespace zav
