#pragma once

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The frame pieces around the Studio page's panes: a split view with a 1-point hairline divider, a
// view that reports its layout passes, and the 40-point bars that hold a row of controls.
// Main thread only.
namespace zav {

class NativeStudioSplitView final : public QSplitter {
    Q_OBJECT

public:
    explicit NativeStudioSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The largest position of the first divider, when it answers one.
    std::function<std::optional<double>()> maximumFirst;
    // Set once the user presses on a divider; never cleared.
    bool resizedByHand() const { return resizedByHand_; }
    // Counts the split as resized by hand from now on (widths the person chose earlier were restored).
    void markResizedByHand() { resizedByHand_ = true; }

    // Where a divider proposed at `proposed` may go at most: the first one (index 0) no further than
    // `maximumFirst` answers; every other one, and the first without an answer, where proposed.
    double constrainMaxCoordinate(double proposed, int dividerIndex) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class NativeStudioSplitHandle;
    bool resizedByHand_ = false;
};

// The divider: painted as one hairline; a press marks the split view as resized by hand, and a drag of
// the first divider stops at the split view's limit.
class NativeStudioSplitHandle final : public QSplitterHandle {
public:
    NativeStudioSplitHandle(Qt::Orientation orientation, NativeStudioSplitView& split);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    NativeStudioSplitView& split_;
    int pressOffset_ = 0;
};

class NativeStudioLayoutHost final : public QWidget {
public:
    explicit NativeStudioLayoutHost(QWidget* parent = nullptr);

    // Called after each layout pass (a resize, or a pass the host's own layout asked for).
    std::function<void()> onLayout;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
};

// A plain 40-point bar holding `views` in a row (spacing 4, centred vertically) 12 points inside both
// ends; `identifier`, when given, is the bar's object name.
std::unique_ptr<QWidget> makeStudioBar(const std::vector<QWidget*>& views, std::optional<QString> identifier = {});

} // namespace zav
