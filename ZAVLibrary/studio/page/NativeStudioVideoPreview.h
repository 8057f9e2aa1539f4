#pragma once

#include "studio/session/StudioVideoPreviewPort.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

// The reference video's picture in the preview pane: the frame at the cue, read in the background from
// the file the session's video resolves to, drawn filling the view. Until a frame arrives it shows a dark
// frame. It reports the video's aspect (width over height) once a file opens. Main thread only.
namespace zav {

class Executor;
class MainQueue;

class NativeStudioVideoPreview final : public QWidget {
public:
    NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background, QWidget* parent = nullptr);
    ~NativeStudioVideoPreview() override;

    // Called with the video's aspect after a file opened (always finite and above 0).
    std::function<void(double)> onAspect;

    // What the session drives; it outlives the view and does nothing once the view is gone.
    std::shared_ptr<StudioVideoPreviewPort> port();

    const StudioResolvedVideo& file() const { return file_; }
    const QImage& picture() const { return picture_; }

    void load(const std::optional<StudioVideo>& video);
    void seek(double seconds);
    void setOffset(double seconds) { file_.setOffset(seconds); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Reading;
    void requestPicture();
    void showPicture(int generation, QImage picture, double aspect);

    MainQueue& mainQueue_;
    Executor& background_;
    StudioResolvedVideo file_;
    std::shared_ptr<Reading> reading_;
    QImage picture_;
    int generation_ = 0;
    bool requested_ = false; // a read runs; a later seek asks again when it ends
    bool pending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
