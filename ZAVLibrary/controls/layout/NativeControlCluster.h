#pragma once

#include "controls/motion/NativeMotionPolicy.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

// Toolbars and page headers group their buttons and pop-ups into one rounded bar: each group sits in its
// own well, hairline dividers separate the wells, and an optional primary button closes the bar on the
// right. A selecting cluster also shows a rounded highlight under the first of its buttons that is
// active (its owner sets the flags); when that changes the highlight slides there in 0.22 s from where
// it is on screen, crossfades under Reduce Motion, and jumps off screen, on its first placement, on an
// appearance change and while the cluster is being resized. Main thread only.
namespace zav {

class NativeButton;
class NativeStackView;
class NativeSurface;

// The cluster's highlight: a rounded rectangle (radius 8) drawn over the bar's fill and under every
// control. It has a model rectangle and the rectangle on screen, which differ while it slides.
class NativeSelectionHighlight final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSelectionHighlight(QWidget* parent = nullptr);
    ~NativeSelectionHighlight() override;

    QRectF rect() const { return rect_; }
    QRectF presentedRect() const { return presented_; }
    bool isVisibleHighlight() const { return shown_; }
    const QColor& fill() const { return fill_; }
    const std::optional<QColor>& stroke() const { return stroke_; }

    void setColours(const QColor& fill, std::optional<QColor> stroke);
    void setShown(bool shown);
    // Moves to `rect` at once, ending a slide.
    void setRect(const QRectF& rect);
    // Slides from `from` to the present rectangle over `seconds` (under the key "nativeSegmentMorph").
    void slideFrom(const QRectF& from, double seconds);
    bool isSliding() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF rect_;
    QRectF presented_;
    QColor fill_;
    std::optional<QColor> stroke_;
    bool shown_ = false;
    std::unique_ptr<QVariantAnimation> morph_;
};

class NativeControlCluster final : public QWidget {
    Q_OBJECT

public:
    // `groups` become the wells in order (their views become children of the cluster); `primary`, when
    // given, closes the bar. With `selects` every `NativeButton` of the groups can carry the highlight;
    // with `sizesToTitles` too, each is kept wide enough for its title in semibold.
    NativeControlCluster(const std::vector<std::vector<QWidget*>>& groups, NativeButton* primary,
                         bool selects, bool sizesToTitles, QWidget* parent = nullptr);
    ~NativeControlCluster() override;

    const std::vector<NativeStackView*>& wells() const { return wells_; }
    NativeStackView& row() const { return *row_; }
    NativeSurface* bar() const { return bar_.data(); }
    const std::vector<QPointer<NativeButton>>& selectionButtons() const { return selectionButtons_; }
    NativeSelectionHighlight* selectionHighlight() const { return highlight_.data(); }
    // Where the highlight was last placed, in the bar's coordinates; none before the first placement.
    std::optional<QRectF> selectionRect() const { return selectionRect_; }

    // The bar's fill from the nearest opaque surface around the cluster: `wellFillOnSurface` on a
    // `surfaceFill` card, else `wellFill`. Runs when the cluster moves into a new parent and when shown.
    void updateBarFill();

    // Places and colours the highlight under the first active selection button, running as `policy`
    // says (resolved for the feedback kind when none). Nothing without an active button, or before the
    // button has been laid out (its next layout calls back).
    void updateSelection(std::optional<NativeMotionPolicy> policy = std::nullopt);

    // Lays out the cluster's views now and places the highlight, as every layout pass does.
    void layoutNow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPass();

    std::vector<NativeStackView*> wells_;
    NativeStackView* row_ = nullptr;
    std::vector<QPointer<NativeButton>> selectionButtons_;
    QPointer<NativeSurface> bar_;
    QPointer<NativeSelectionHighlight> highlight_;
    std::optional<QRectF> selectionRect_;
    QSize lastLayoutSize_;
    bool selects_;
};

// Whether the cluster gives `view` the control height of 28: it is a control (a button, slider, text
// field, spin box or combo box) without a fixed height of its own.
bool takesClusterControlHeight(const QWidget& view);

} // namespace zav
