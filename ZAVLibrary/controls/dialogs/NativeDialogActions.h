#pragma once

#include "controls/layout/NativeItemListLayout.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace zav {

// Where the buttons at the foot of a dialog go, for a row `width` wide (0: not laid out yet): in one row
// ending at the right edge, each as wide as its natural width rounded up, 10 apart; or, when that does
// not fit, stacked full width from the top, 10 apart. Rows are max(32, tallest button) high.
struct DialogActionsPlan {
    double naturalWidth = 0;
    double rowHeight = 32;
    bool stacked = false;
    double height = 32;
    std::vector<QRectF> frames; // one per button, in order
};

DialogActionsPlan planDialogActions(const std::vector<QSizeF>& buttonSizes, double width);

// The layout behind `NativeDialogActions`: its height follows its width (`heightForWidth`), and hidden
// buttons take no room. Buttons are placed by their alignment rectangles.
class NativeDialogActionsLayout final : public NativeItemListLayout {
public:
    explicit NativeDialogActionsLayout(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // The plan for `width` over the visible buttons.
    DialogActionsPlan plan(double width) const;

private:
    double reportedHeight_ = -1; // the height last laid out, so a width that changes it is told upward
};

// The buttons at the foot of every alert and in-window dialog, right-aligned in one row, stacked full
// width when the row does not fit; its height is what the plan needs for its width, and it never lets
// itself be squeezed below it. Main thread only.
class NativeDialogActions final : public QWidget {
public:
    explicit NativeDialogActions(const std::vector<QAbstractButton*>& buttons, QWidget* parent = nullptr);

    static constexpr double kGap = 10;

    const std::vector<QAbstractButton*>& buttons() const { return buttons_; }
    NativeDialogActionsLayout& rowLayout() const { return *layout_; }

private:
    std::vector<QAbstractButton*> buttons_; // children
    NativeDialogActionsLayout* layout_;     // owned by the widget
};

} // namespace zav
