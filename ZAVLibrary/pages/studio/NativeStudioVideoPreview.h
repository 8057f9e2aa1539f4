#pragma once

#include "platform/VideoPlayback.h"
#include "studio/session/StudioVideoPreviewPort.h"
#include "studio/session/StudioVideoSound.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

// The reference video's picture in the preview pane, played in step with the sound: a scrub shows the
// frame under the playhead, playback starts exactly at the playhead, and a video that drifts more than
// 0.12 s while the sound plays is put back (StudioVideoSync). With a `StudioVideoSound` the video's own
// sound plays beside the picture while it is not muted (it is at first). Frames come from a `VideoPlayback`;
// until one arrives the view shows black. It reports the video's aspect (width over height) once a file
// opens, keeps access to the file while it shows it, and hands its context menu and dropped files to its
// owner. Main thread only.
namespace zav {

class Executor;
class MainQueue;

class NativeStudioVideoPreview final : public QWidget {
public:
    // With the FFmpeg player on `mainQueue`'s clock; `background` measures the aspect.
    NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background, QWidget* parent = nullptr);
    NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background, std::unique_ptr<VideoPlayback> player,
                             QWidget* parent = nullptr);
    ~NativeStudioVideoPreview() override;

    // Called with the video's aspect after a file opened (always finite and above 0).
    std::function<void(double)> onAspect;
    // Asked for the context menu; none shows no menu.
    std::function<std::unique_ptr<QMenu>()> onMenu;
    // Files dropped on the preview (file URLs only; a drop with anything else is refused).
    std::function<void(const QList<QUrl>&)> onDropFiles;

    // What the session drives; it outlives the view and does nothing once the view is gone.
    std::shared_ptr<StudioVideoPreviewPort> port();

    const StudioResolvedVideo& file() const { return file_; }
    const QImage& picture() const { return picture_; }
    const VideoPlayback& player() const { return *player_; }
    double offset() const { return file_.offset(); }

    void load(const std::optional<StudioVideo>& video);
    void seek(double seconds);
    void play(double seconds);
    void sync(double seconds);
    void pause();
    void setOffset(double seconds) { file_.setOffset(seconds); }
    bool muted() const { return sound_ ? sound_->muted() : player_->muted(); }
    void setMuted(bool muted);
    // The player of the video's own sound; none: the video plays silent and stays muted.
    void setSound(std::unique_ptr<StudioVideoSound> sound);
    const StudioVideoSound* sound() const { return sound_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void measureAspect();
    void showPicture(const VideoPlayback::Picture& picture);

    MainQueue& mainQueue_;
    Executor& background_;
    std::unique_ptr<VideoPlayback> player_;
    std::unique_ptr<StudioVideoSound> sound_;
    StudioResolvedVideo file_;
    QImage picture_;
    int generation_ = 0;
    std::unique_ptr<QMenu> menu_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
