#pragma once

#include "controls/layout/NativeItemListLayout.h"

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace zav {

// One control of an action bar as measured: its size, and whether it is the flexible gap.
struct ActionBarMeasurement {
    double width = 0;
    double height = 0;
    bool flexible = false;

    friend bool operator==(const ActionBarMeasurement&, const ActionBarMeasurement&) = default;
};

struct ActionBarPlan {
    std::vector<QRectF> frames; // one per measurement, in order
    double height = 0;
};

// Lays controls out left to right at their widths, `spacing` apart, in rows max(32, tallest control)
// high and centred in them: the flexible gaps take the width the fixed controls leave (at least 1 when
// there are fixed controls), a fixed control that does not fit starts a new row, and a control wider
// than the bar is cut to it. `width` 0 or less lays out at the natural width.
ActionBarPlan layoutActionBarRows(const std::vector<ActionBarMeasurement>& controls, double width,
                                  double spacing, const QMarginsF& insets = {});

// How the bar measures one control: a `NativeFlexibleGap` by its natural size, flexibly; a text field
// or label by its text in its font, rounded up, + 8; a fixed width (minimum = maximum) wins; an
// unusable size falls back to the fitting size; text fields and row spacers may be as small as 0,
// every other control is at least 32 × 32.
ActionBarMeasurement measureActionBarControl(QWidget& control);

// The layout behind `NativeActionBar`. Its height follows its width; controls are measured once and the
// measurements kept until the layout is invalidated (a control changed its size, was shown or hidden,
// or asked for layout), so resizing the bar only redoes the row arithmetic. Hidden controls take no
// room and get no frame. Controls are placed by their alignment rectangles.
class NativeActionBarLayout final : public NativeItemListLayout {
public:
    NativeActionBarLayout(double spacing, QWidget* parent = nullptr);

    double barSpacing() const { return spacing_; }
    const QMarginsF& edgeInsets() const { return insets_; }
    void setEdgeInsets(const QMarginsF& insets);

    // The height last laid out, if any.
    std::optional<double> reportedHeight() const { return reportedHeight_; }

    // The plan for `width` over the visible controls.
    ActionBarPlan plan(double width) const;

    // How many times the controls were measured (for checking that resizing reuses the measurements).
    int measureCount() const { return measureCount_; }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    const std::vector<ActionBarMeasurement>& measurements() const;

    double spacing_;
    QMarginsF insets_;
    std::optional<double> reportedHeight_;
    mutable std::optional<std::vector<ActionBarMeasurement>> measured_;
    mutable int measureCount_ = 0;
};

// The toolbars and button rows of the pages: controls left to right at their natural widths, a
// flexible gap taking the width that is left, wrapping onto further rows when the bar is too narrow.
// Its height is what its rows need for its width, and it never lets itself be squeezed below it.
// Main thread only.
class NativeActionBar final : public QWidget {
public:
    NativeActionBar(const std::vector<QWidget*>& controls, double spacing, QWidget* parent = nullptr);

    const std::vector<QWidget*>& controls() const { return controls_; }
    NativeActionBarLayout& barLayout() const { return *layout_; }

private:
    std::vector<QWidget*> controls_; // children
    NativeActionBarLayout* layout_;  // owned by the widget
};

} // namespace zav
