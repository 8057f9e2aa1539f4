#pragma once

#include <QSize>
#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

// The split of the sound preview and the reference video's pane: a 12-point divider drawn as one centred
// hairline, a preferred height the page sets, and `onResize` called on the main queue once per change of
// size, after the pass that changed it. Main thread only.
namespace zav {

class MainQueue;

class NativeStudioPreviewSplit final : public QSplitter {
    Q_OBJECT

public:
    static constexpr int kDividerThickness = 12;

    explicit NativeStudioPreviewSplit(MainQueue& mainQueue, QWidget* parent = nullptr);

    std::function<void()> onResize;
    // The size recorded by the last resize that changed it (empty at first).
    QSize laidOut() const { return laidOut_; }

    // The height the split asks for; it never grows beyond it either.
    void setPreferredHeight(int height);
    int preferredHeight() const { return preferredHeight_; }
    QSize sizeHint() const override;

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainQueue& mainQueue_;
    QSize laidOut_;
    int preferredHeight_ = 440;
};

class NativeStudioPreviewSplitHandle final : public QSplitterHandle {
public:
    NativeStudioPreviewSplitHandle(Qt::Orientation orientation, QSplitter& split);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
