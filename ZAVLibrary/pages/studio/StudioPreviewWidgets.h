#pragma once

#include "studio/session/viewmodels/StudioPreviewLayout.h"

#include <QLayout>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The editor page's preview area and column layout as the page keeps them: the preview split with the
// video pane, the stack and holder around it, the fit's bookkeeping, the columns' first placement and
// observers, and how the AI pill opens its sheet. Weak handles into the page's view tree. Main thread only.
namespace zav {

class NativeStudioPreviewSplit;
class NativeStudioVideoPreview;

// The video pane's layout: its one view keeps the video's aspect, as large as the pane allows, centred
// when stacked and at the top against the canvas's side when beside it.
class StudioVideoPaneLayout final : public QLayout {
public:
    explicit StudioVideoPaneLayout(QWidget* pane);
    ~StudioVideoPaneLayout() override;

    void setPicture(QWidget* view);
    void setShape(double aspect, StudioVideoPlace effective);
    double aspect() const { return aspect_; }
    StudioVideoPlace place() const { return place_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QLayoutItem* item_ = nullptr;
    double aspect_ = kStudioDefaultVideoAspect;
    StudioVideoPlace place_ = StudioVideoPlace::right;
};

struct StudioPreviewWidgets {
    QPointer<NativeStudioPreviewSplit> previewSplit;
    QPointer<QWidget> videoPane;
    QPointer<StudioVideoPaneLayout> paneLayout;
    QPointer<NativeStudioVideoPreview> videoPreview;
    QPointer<QWidget> canvasHolder;
    QPointer<QWidget> previewStack;
    QPointer<QWidget> previewHolder;

    double videoAspect = kStudioDefaultVideoAspect;
    std::optional<StudioPreviewSignature> previewFittedFor;
    double timelineFitted = -1;
    bool timelineRestored = false;

    bool columnsPlaced = false;
    bool sourcesOverInspector = false;
    std::unique_ptr<QMenu> placementMenu; // the placement pill's menu while it shows
    std::vector<QMetaObject::Connection> layoutObservers;
    QPointer<QObject> layoutWatcher;

    // Opens the Allow-your-AI sheet over `window`, calling back after AI was turned on or off; none: the
    // AI pill says connecting is not part of the build.
    std::function<void(QWidget* window, std::function<void()> changed)> connectAI;
};

} // namespace zav
