#pragma once

#include "studio/views/StudioWidgetListLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// A grid of tiles in equal columns that adapts to its width: as many columns of at least `tileWidth` as
// fit, optionally capped (`maxColumns`, which also sizes rows to the suggestion cards they hold, or to
// the tile's aspect ratio), optionally reduced until every row is full (`balanced`), optionally limited
// to `maxRows` rows with the rest reported through `onOverflow`. Hidden tiles take no place. Tiles meet
// at whole points with 12-point gutters. The flow's layout answers its height for a width, so stacks
// around it grow with its rows; a pass at an unchanged width and with nothing changed does nothing.
// Main thread only; made in code only.
namespace zav {

class NativeStudioFlow;

// The layout behind `NativeStudioFlow`.
class NativeStudioFlowLayout final : public StudioWidgetListLayout {
public:
    explicit NativeStudioFlowLayout(NativeStudioFlow& flow);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // How many passes placed tiles (for the benchmark and tests: a repeated pass places nothing).
    int placingPasses() const { return placingPasses_; }

private:
    NativeStudioFlow& flow_;
    bool dirty_ = true;
    QRect placed_;
    int placingPasses_ = 0;
    mutable std::optional<std::pair<int, int>> heightCache_;
};

class NativeStudioFlow final : public QWidget {
    Q_OBJECT

public:
    NativeStudioFlow(std::vector<QWidget*> tiles, double tileWidth, double tileHeight, QWidget* parent = nullptr);

    const std::vector<QPointer<QWidget>>& tiles() const { return tiles_; }
    double tileWidth() const { return tileWidth_; }
    double tileHeight() const { return tileHeight_; }
    double lastWidth() const { return lastWidth_; }
    int lastOverflow() const { return lastOverflow_; }

    std::optional<int> maxColumns() const { return maxColumns_; }
    void setMaxColumns(std::optional<int> columns); // at least 1 when set
    bool balanced() const { return balanced_; }
    void setBalanced(bool balanced);
    std::optional<int> maxRows() const { return maxRows_; }
    void setMaxRows(std::optional<int> rows); // at least 0 when set

    std::function<void(int)> onOverflow;

    // The tiles not hidden, in order, and those of them that show.
    std::vector<QWidget*> visibleTiles() const;
    std::vector<QWidget*> shownTiles() const;
    int columnCount() const { return columnCountAt(width()); }
    double rowHeight() const { return rowHeightAt(width()); }

    int columnCountAt(double width) const;
    double rowHeightAt(double width) const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    NativeStudioFlowLayout& flowLayout() const { return *layout_; }

private:
    friend class NativeStudioFlowLayout;
    void place(const QRect& rect);
    std::optional<double> tallestCard(double width, const std::vector<QWidget*>& visible) const;
    void limitsChanged();

    std::vector<QPointer<QWidget>> tiles_;
    double tileWidth_;
    double tileHeight_;
    double lastWidth_ = 0;
    std::optional<int> maxColumns_;
    bool balanced_ = false;
    std::optional<int> maxRows_;
    int lastOverflow_ = -1;
    NativeStudioFlowLayout* layout_; // owned by this widget
};

} // namespace zav
