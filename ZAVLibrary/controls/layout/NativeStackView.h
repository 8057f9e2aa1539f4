#pragma once

#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zav {

// How a stack places its views across its axis.
enum class StackAlignment { leading, center, trailing, fill };

// One arranged view along the stack's axis, for `distributeStackLengths`.
struct StackLength {
    int hint = 0;
    int minimum = 0;
    int maximum = QWIDGETSIZE_MAX;
    bool expands = false; // takes a share of the space left over
};

// The lengths of the views along the axis when `available` is left for them (spacing already taken
// off): each its hint; space left over is shared equally by the expanding views (up to their maximum)
// and otherwise stays empty after the last view; space missing is taken from the views in proportion
// to how far each may shrink, down to their minimum.
std::vector<int> distributeStackLengths(const std::vector<StackLength>& views, int available);

// The layout of a `NativeStackView`: its arranged views one after another, top-down or left to right,
// `spacing` apart (or a custom spacing after a given view), inside the contents margins (the stack's
// edge insets). Hidden views take no room. Views are placed by their alignment rectangles
// (`NativeAlignmentInsets`). In a vertical stack a view whose height depends on its width (wrapping
// text) gets the stack's full width.
class NativeStackLayout final : public QLayout {
public:
    explicit NativeStackLayout(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~NativeStackLayout() override;

    Qt::Orientation orientation() const { return orientation_; }
    void setStackAlignment(StackAlignment alignment);
    StackAlignment stackAlignment() const { return alignment_; }

    // Adopts `view` as an arranged view at `index` (−1: the end); the layout's widget becomes its parent.
    void insertArrangedView(int index, QWidget& view);
    void setCustomSpacing(int spacing, const QWidget& after);
    int customSpacingAfter(const QWidget& view) const; // −1 when none
    // Makes `view` as long across the axis as the stack's content, whatever the stack's alignment.
    void setMatchesStackWidth(const QWidget& view, bool on);
    bool matchesStackWidth(const QWidget& view) const { return matchingWidth_.contains(&view); }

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
    // Forgets the measurements kept since the last change (Qt calls it whenever an arranged view's
    // hints, visibility or the stack's own settings change).
    void invalidate() override;

private:
    struct Placed {
        QLayoutItem* item;
        int spacingAfter;
    };
    std::vector<Placed> visibleItems() const;
    QSize measure(bool minimum) const;
    int measureHeightForWidth(int width) const;
    // Drops the kept measurements; true when there were any.
    bool forgetMeasurements();
    int crossLength(QLayoutItem& item, int available) const;
    int mainHint(QLayoutItem& item, int cross) const;

    Qt::Orientation orientation_;
    StackAlignment alignment_ = StackAlignment::fill;
    std::vector<QLayoutItem*> items_;
    QHash<const QWidget*, int> customSpacing_;
    QSet<const QWidget*> matchingWidth_;
    // Nested stacks ask each other for the same measurements many times per layout pass.
    mutable std::optional<QSize> sizeHintCache_;
    mutable std::optional<QSize> minimumSizeCache_;
    mutable std::optional<std::pair<int, int>> heightForWidthCache_;
};

// The top-down stack that pages, cards and dialogs are built from: a widget holding a
// `NativeStackLayout`. Made with no margins and spacing 8 unless set.
class NativeStackView final : public QWidget {
public:
    explicit NativeStackView(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    NativeStackLayout& stackLayout() const { return *layout_; }
    void addArrangedView(QWidget& view) { layout_->insertArrangedView(-1, view); }
    QList<QWidget*> arrangedViews() const;
    void setSpacing(int spacing) { layout_->setSpacing(spacing); }
    void setCustomSpacing(int spacing, const QWidget& after) { layout_->setCustomSpacing(spacing, after); }
    void setMatchesStackWidth(const QWidget& view, bool on) { layout_->setMatchesStackWidth(view, on); }
    void setStackAlignment(StackAlignment alignment) { layout_->setStackAlignment(alignment); }
    void setEdgeInsets(const QMargins& insets) { layout_->setContentsMargins(insets); }

private:
    NativeStackLayout* layout_; // owned by this widget
};

// A stack of `views` (in order; they become its children): vertical with its views on their leading
// edges, or horizontal with its views centred vertically; `spacing` apart.
std::unique_ptr<NativeStackView> makeStack(std::initializer_list<QWidget*> views, bool vertical, int spacing);

} // namespace zav
