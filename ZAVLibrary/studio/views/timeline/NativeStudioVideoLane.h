#pragma once

#include "composition/model/StudioVideo.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDropEvent;
class QMenu;
class QMimeData;

// The reference video's row over the timeline's lanes: a header with a film icon, the video's name, its
// duration and chips (frame rate, cut and hit counts, or the analysis or missing state), and a track
// aligned with the sound's timeline showing thumbnails from the video's start to its end and a dot at
// every hit. It hands clicks, its context menu and dropped files to its owner and never changes the
// record. Setting a field does not redraw; the owner calls `update()` after changing what is shown.
// Main thread only.
namespace zav {

class NativeStudioVideoLane final : public QWidget {
public:
    struct Frame {
        double time = 0; // seconds of video time
        QImage image;
    };

    explicit NativeStudioVideoLane(StudioVideo video, QWidget* parent = nullptr);
    ~NativeStudioVideoLane() override;

    StudioVideo video;
    std::vector<Frame> frames;
    double total = 1; // seconds of the sound's timeline
    StudioTimelineSpan span{0, 1};
    std::function<std::unique_ptr<QMenu>()> onMenu;
    bool missing = false;
    std::function<void()> onClick;
    std::function<void(const QList<QUrl>&)> onDropFiles;

    // The one-line text of the lane (also its accessible description).
    QString caption() const;
    // Renews the accessible name and description from `video` and `missing`.
    void refreshAccessibility();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::unique_ptr<QMenu> menu_;
};

// The file URLs a drag carries for the video lane and the preview: empty when it carries none, or anything
// that is not a local file. Files are not filtered by type.
QList<QUrl> studioVideoDroppedFiles(const QMimeData* data);
// A drag over the lane or the preview: accepted as a copy when it carries files, refused otherwise.
void acceptStudioVideoDrag(QDropEvent* event);
// A drop on the lane or the preview: the files go to `deliver`; a drop of anything else is refused.
void deliverStudioVideoDrop(QDropEvent* event, const std::function<void(const QList<QUrl>&)>& deliver);

} // namespace zav
