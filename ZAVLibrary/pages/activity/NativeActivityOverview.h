#pragma once

#include "pages/activity/ActivityTexts.h"

#include <QWidget>

// The row of this session's tiles on the Background Activity page: sounds used, tasks of this session
// and, while the library's analysis is incomplete, how much of it is analysed, with a bar. The page sets
// the counts and calls `refresh`; the tiles are built from them at every paint. Main thread only.
namespace zav {

class NativeActivityOverview final : public QWidget {
    Q_OBJECT

public:
    explicit NativeActivityOverview(QWidget* parent = nullptr);

    ActivityOverviewCounts counts;

    // Takes the counts: the accessibility label and a repaint.
    void refresh();
    std::vector<ActivityTile> tiles() const { return activityTiles(counts); }
    // The tiles' rectangles at the present width: (W − 16 (n − 1)) / n wide, 16 apart.
    std::vector<QRectF> tileFrames() const;

    QSize sizeHint() const override { return {0, 104}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws the frame of a tile (continuous corners of 16, the card fill, a separator line) and gives its
// content area, 16 inside the half-point inset.
QRectF drawActivityTileFrame(QPainter& painter, const QRectF& tile);

} // namespace zav
