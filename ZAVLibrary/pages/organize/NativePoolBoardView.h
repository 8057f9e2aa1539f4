#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

// The document of a pool board: the lanes of its columns side by side, 280 wide and 12 apart, as high
// as the board's visible area. Lanes are placed by their frames; a lane may or may not be a child of
// the board (only the columns in view are). Frames, and the board's own size, are set only when they
// change. Lanes off the board wait in a hidden park inside it. Main thread only.
namespace zav {

class NativePoolBoardView final : public QWidget {
    Q_OBJECT

public:
    explicit NativePoolBoardView(QWidget* parent = nullptr);

    const std::vector<QPointer<QWidget>>& lanes() const { return lanes_; }
    double viewportHeight() const { return viewportHeight_; }
    void setViewportHeight(double height) { viewportHeight_ = height; }

    // Puts `view` at `index` (at the end when past it), after removing it from wherever it was in the
    // lanes; it is not made a child of the board.
    void insertLane(QWidget& view, std::size_t index);
    // Replaces the lanes by `views` in this order (none is made a child of the board).
    void setLanes(const std::vector<QWidget*>& views);
    // Takes `view` out of the lanes and off the board.
    void removeLane(QWidget& view);
    // Takes `view` off the board but keeps its lane: it waits, hidden, in the board's lane park (so its
    // frame stays cheap to set).
    void parkLane(QWidget& view);
    // Puts a parked or new lane view on the board (shown, at its frame).
    void presentLane(QWidget& view);

    // Gives every lane its frame and the board its size.
    void layoutLanes();
    // How many frames `layoutLanes` has set since the board was made (the board's own included).
    std::size_t frameChanges() const { return frameChanges_; }

    // The lanes that stand on the board now, in lane order (what assistive technology walks).
    std::vector<QWidget*> presentedLanes() const;

private:
    void adopt(QWidget& view);

    std::vector<QPointer<QWidget>> lanes_;
    QWidget* park_; // a hidden child holding the lanes that are not on the board
    double viewportHeight_ = 0;
    std::size_t frameChanges_ = 0;
};

} // namespace zav
