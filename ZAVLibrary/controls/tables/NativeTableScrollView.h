#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/motion/NativeLoadingView.h"
#include "design/DynamicColour.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTableView;

namespace zav {

class MainQueue;
class NativeLabel;
class NativeStackView;

// ---- Empty state, as plain functions ----------------------------------------------------------------

struct EmptyStateInput {
    int rowCount = 0;
    NativeLoadingView::State loading;
    bool captionEmpty = false;
    bool allowsAction = true;
    double viewportHeight = 0;
};

struct EmptyStateVisibility {
    bool caption = false;
    bool art = false;    // when the artwork exists
    bool action = false; // when the button exists
    friend bool operator==(const EmptyStateVisibility&, const EmptyStateVisibility&) = default;
};

// The caption shows when the list has no rows, unless a loading is under way with nothing on screen;
// then the artwork from a viewport 220 high and the action from 130 high, both only with a caption text
// (and the action only when allowed).
EmptyStateVisibility emptyStateVisibility(const EmptyStateInput& input);

// The centred block of artwork (112 × 72 and a 16 gap), caption and button (a 12 gap and 32 high),
// within the viewport `viewport`.
struct EmptyStateLayout {
    std::optional<QRectF> art;
    QRectF caption;
    std::optional<QRectF> action;
};
EmptyStateLayout emptyStateLayout(const QRectF& viewport, const QSizeF& captionFitting, double actionWidth,
                                  const EmptyStateVisibility& visibility);

// The empty-list artwork, drawn into a 112 × 72 box at the painter's origin: two tilted back cards,
// the front card, a note badge and two text bars.
void drawEmptySoundArt(QPainter& painter);

// The artwork above an empty list's caption; 112 × 72, not seen by assistive technology.
class NativeEmptySoundArt final : public QWidget {
public:
    explicit NativeEmptySoundArt(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {112, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frame of every list: a scroll view with 16-rounded corners and a hairline border (or none when
// transparent) around a table that fills it and scrolls itself. With no rows it shows an empty state
// (caption, artwork, action button) laid out in `resizeEvent`; it hosts the loading overlay; and a
// sideways gesture that starts over the list moves the pool board it lies in. Main thread only.
class NativeTableScrollView final : public NativeContentScrollView {
    Q_OBJECT

public:
    NativeTableScrollView(QTableView& table, const QString& emptyText, MainQueue& queue,
                          QWidget* parent = nullptr);
    ~NativeTableScrollView() override;

    // The list `table` lies in, if any.
    static NativeTableScrollView* enclosing(const QWidget& table);

    QTableView& table() const { return *table_; }
    NativeLabel& emptyLabel() const { return *emptyLabel_; }
    NativeLoadingView& loadingView() const { return *loadingView_; }
    NativeEmptySoundArt* emptyArt() const { return emptyArt_.data(); }
    NativeButton* emptyAction() const { return emptyAction_.data(); }

    void setEmptyText(const QString& text);

    void setHorizontalScrollTarget(NativeHorizontalScrollView* target);
    NativeHorizontalScrollView* horizontalScrollTarget() const;
    void setViewportDidLayout(std::function<void()> callback) { viewportDidLayout_ = std::move(callback); }

    void updateEmptyState();
    void setEmptyAction(const QString& title, std::function<void()> handler);
    bool allowsEmptyAction() const { return allowsEmptyAction_; }
    void setAllowsEmptyAction(bool allowed);

    bool isTransparent() const { return transparent_; }
    void setTransparent(bool transparent);
    void applyTransparency();

    // Lays out the table, the overlay and the empty state now.
    void layoutContent();
    QRectF contentRect() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EmptyStateVisibility currentVisibility() const;

    QPointer<QTableView> table_;
    QPointer<NativeHorizontalScrollView> horizontalScrollTarget_;
    std::function<void()> viewportDidLayout_;
    NativeLabel* emptyLabel_;        // a child
    NativeLoadingView* loadingView_; // a child
    QPointer<NativeEmptySoundArt> emptyArt_;
    QPointer<NativeButton> emptyAction_;
    QWidget* border_; // a child on top: the hairline border
    bool allowsEmptyAction_ = true;
    bool transparent_ = false;
    bool layingOut_ = false;
    // The size the table's rounded mask was made for: empty while it has none. Making the region is
    // costly and every layout (each refresh of a list's state) asks for it again.
    QSize maskedSize_;
};

// ---- Row synchronisation ------------------------------------------------------------------------------

// A table model whose row count is what the table shows; `wantedRowCount` is what its data says now.
// `syncTableRowsAndReloadVisible` brings the two together without a full reset.
class NativeRowSyncModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows the data has now; none when the data cannot say (the table empties).
    virtual std::optional<int> wantedRowCount() const = 0;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }
    int shownRowCount() const { return shown_; }
    // Rows may be dragged and dropped on: a table that allows drags (and drops) runs them itself, but
    // Qt starts none from a row whose flags lack these.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A full reload to the wanted count.
    void reloadAll();
    // Removes or inserts rows at the end so the table shows `wanted` rows.
    void setShownRowCount(int wanted);
    // Reloads rows `first` to `last` in every column.
    void reloadRows(int first, int last);

private:
    int shown_ = 0;
};

// Brings the table's row count in line with its data and reloads only the rows in view; a table that
// is not in a window, or has no columns, is reloaded completely. Updates the list's empty state.
void syncTableRowsAndReloadVisible(QTableView& table);
// Reloads the rows in view (nothing without rows in view or without columns).
void reloadVisibleTableRows(QTableView& table);
// The rows in `table`'s viewport: first and count (count 0 when none).
std::pair<int, int> visibleTableRows(const QTableView& table);

// The title and subtitle at the top of a page: title 2 in `textPrimary` (or `titleColour`) over
// caption 1 in `textSecondary`, 4 apart.
std::unique_ptr<NativeStackView>
makePageHeader(const QString& title, const QString& subtitle,
               const std::optional<DynamicColour>& titleColour = std::nullopt);

} // namespace zav
