/*
 * Shows the reference video's picture in a rounded widget and keeps it, and an optional separate
 * sound, in step with the session's time. The session talks to a port that forwards to the widget
 * while it lives; load, seek, play and sync then pass the time to StudioVideoSync, which decides
 * whether and where the player must seek. Pictures come back from the player through a callback,
 * are copied and painted. The file's aspect is read in the background and reported on the main
 * queue, where a generation count drops answers for a file since replaced.
 */
#include "pages/studio/NativeStudioVideoPreview.h"

#include "platform/Executor.h"
#include "platform/FfmpegVideoPlayback.h"
#include "platform/MainQueue.h"
#include "platform/MovieFile.h"
#include "studio/viewcore/StudioVideoSync.h"
#include "studio/views/timeline/NativeStudioVideoLane.h"
#include "studio/views/timeline/StudioTimelineDrawing.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zav {

namespace {

constexpr double kStudioVideoCorner = 8;

// The session's side of the view: forwards while the view lives, else keeps the file side alone.
class StudioVideoPreviewForwarder final : public StudioVideoPreviewPort {
public:
    // Keeps a plain pointer beside a weak token, so holding the port does not keep the widget
    // alive. Once the token expires, commands do nothing and queries give an empty value.
    StudioVideoPreviewForwarder(NativeStudioVideoPreview& view, std::weak_ptr<bool> alive)
        : view_(&view)
        , alive_(std::move(alive)) {}

    void load(const std::optional<StudioVideo>& video) override {
        if (auto* view = live()) {
            view->load(video);
        }
    }
    std::optional<std::filesystem::path> file() const override {
        const auto* view = live();
        return view ? view->file().file() : std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> freshBookmark() const override {
        const auto* view = live();
        return view ? view->file().freshBookmark() : std::nullopt;
    }
    void setOffset(double seconds) override {
        if (auto* view = live()) {
            view->setOffset(seconds);
        }
    }
    void seek(double seconds) override {
        if (auto* view = live()) {
            view->seek(seconds);
        }
    }
    void play(double seconds) override {
        if (auto* view = live()) {
            view->play(seconds);
        }
    }
    void sync(double seconds) override {
        if (auto* view = live()) {
            view->sync(seconds);
        }
    }
    void pause() override {
        if (auto* view = live()) {
            view->pause();
        }
    }
    bool muted() const override {
        const auto* view = live();
        // Without a view there is nothing to hear, so the answer is muted.
        return view ? view->muted() : true;
    }
    void setMuted(bool muted) override {
        if (auto* view = live()) {
            view->setMuted(muted);
        }
    }

private:
    // Every forwarded call goes through here, and view_ must not be dereferenced any other way.
    // The check and the use are separate steps, so calls belong on the thread that destroys the
    // widget.
    NativeStudioVideoPreview* live() const { return alive_.expired() ? nullptr : view_; }

    NativeStudioVideoPreview* view_;
    std::weak_ptr<bool> alive_;
};

} // namespace

NativeStudioVideoPreview::NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background, QWidget* parent)
    : NativeStudioVideoPreview(mainQueue, background, std::make_unique<FfmpegVideoPlayback>(mainQueue), parent) {}

// Takes the player from outside, which lets a caller supply another VideoPlayback; the other
// constructor delegates here with the FFmpeg one. The player starts muted.
NativeStudioVideoPreview::NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background,
                                                   std::unique_ptr<VideoPlayback> player, QWidget* parent)
    : QWidget(parent)
    , mainQueue_(mainQueue)
    , background_(background)
    , player_(std::move(player)) {
    setObjectName(QStringLiteral("studioVideoPreview"));
    setAccessibleName(QStringLiteral("Video preview"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAcceptDrops(true);
    player_->setMuted(true);
    std::weak_ptr<bool> alive = alive_;
    player_->onPicture = [alive, this](const VideoPlayback::Picture& picture) {
        if (!alive.expired()) {
            showPicture(picture);
        }
    };
}

NativeStudioVideoPreview::~NativeStudioVideoPreview() {
    // Expires the weak copies held by ports, seek callbacks and queued aspect results before any
    // member is torn down.
    alive_.reset();
    player_->onPicture = nullptr;
}

std::shared_ptr<StudioVideoPreviewPort> NativeStudioVideoPreview::port() {
    return std::make_shared<StudioVideoPreviewForwarder>(*this, alive_);
}

void NativeStudioVideoPreview::load(const std::optional<StudioVideo>& video) {
    // The previous file's access ends before the next one is resolved.
    file_.load(std::nullopt);
    // The offset is set before the file, so file_ never holds the new video with the old one's
    // offset.
    file_.setOffset(video ? video->offset : 0);
    file_.load(video);
    // Marks aspect readings still under way as stale, even when the new video is empty. The old
    // picture is dropped too, leaving black until the player delivers one.
    ++generation_;
    picture_ = QImage();
    update();
    player_->open(file_.file());
    if (sound_) {
        sound_->load(file_.file());
    }
    if (file_.file()) {
        measureAspect();
    }
}

// Replaces the sound, or removes it when given null. A new one first takes over the player's mute
// state and then the current file, so it cannot start out louder than the player.
void NativeStudioVideoPreview::setSound(std::unique_ptr<StudioVideoSound> sound) {
    sound_ = std::move(sound);
    if (sound_) {
        sound_->setMuted(player_->muted());
        sound_->load(file_.file());
    }
}

void NativeStudioVideoPreview::setMuted(bool muted) {
    player_->setMuted(muted);
    if (sound_) {
        sound_->setMuted(muted);
        // Heard while the picture plays: from where the picture is.
        if (!muted && player_->playing()) {
            // currentTime() is already the video's own time, so no offset is subtracted here,
            // unlike in play and sync.
            sound_->play(player_->currentTime());
        }
    }
}

void NativeStudioVideoPreview::seek(double seconds) {
    // file_ is told the time even when StudioVideoSync returns nothing and the player stays where
    // it is.
    file_.seek(seconds);
    if (const auto to = StudioVideoSync::seek(file_.file().has_value(), player_->playing(), seconds, file_.offset())) {
        player_->seek(to->time, to->tolerance, {});
    }
}

// Playback starts only from the seek's completion callback. When StudioVideoSync gives no target,
// neither picture nor sound is started.
void NativeStudioVideoPreview::play(double seconds) {
    file_.seek(seconds);
    const auto to = StudioVideoSync::play(file_.file().has_value(), seconds, file_.offset());
    if (!to) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // Session time becomes video time by subtracting the offset: with an offset of 2, second 5 is
    // 3 in the video and second 1 is -1. It is computed now, so a later change of offset does not
    // alter this start.
    const double time = seconds - file_.offset(); // the sound waits for the video's first frame
    player_->seek(to->time, to->tolerance, [alive, this, time](bool finished) {
        // An interrupted seek does not start playing.
        if (finished && !alive.expired()) {
            player_->play();
            if (sound_) {
                sound_->play(time);
            }
        }
    });
}

// Corrects the picture only when StudioVideoSync returns a target. The sound is handed the time on
// each call while the player plays, and may get a negative one: 1.5 with an offset of 2 gives
// -0.5.
void NativeStudioVideoPreview::sync(double seconds) {
    if (const auto to = StudioVideoSync::sync(file_.file().has_value(), player_->playing(), player_->currentTime(),
                                              seconds, file_.offset())) {
        player_->seek(to->time, to->tolerance, {});
    }
    // The sound follows the sound's time, which leads: before the video's start it is silent.
    if (sound_ && player_->playing()) {
        sound_->sync(seconds - file_.offset());
    }
}

void NativeStudioVideoPreview::pause() {
    player_->pause();
    if (sound_) {
        sound_->pause();
    }
}

void NativeStudioVideoPreview::measureAspect() {
    // Needs a file, which load checks before calling. The path and generation are copied here
    // because the worker must not read the widget's members.
    const std::filesystem::path file = *file_.file();
    const int generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    // A local reference lets the worker post its result without going through a widget that may be
    // gone by then.
    MainQueue& queue = mainQueue_;
    background_.execute([file, generation, alive, &queue, view = this] {
        double aspect = 0;
        try {
            const MovieFacts facts = readMovieFacts(file);
            // The sign of either dimension is ignored and the divisor is at least 1, so 1920 by
            // -1080 gives about 1.78 and a height of 0 does not divide by zero.
            aspect = std::abs(double(facts.width)) / std::max(std::abs(double(facts.height)), 1.0);
        } catch (const std::exception&) {
            return; // a file that does not read leaves the aspect as it was
        }
        queue.post([alive, view, generation, aspect] {
            // Runs on the main queue, where the widget can be checked and then used. The expiry
            // test comes first, since generation_ may be read only from a living view.
            if (alive.expired() || generation != view->generation_) {
                return;
            }
            if (std::isfinite(aspect) && aspect > 0 && view->onAspect) {
                view->onAspect(aspect);
            }
        });
    });
}

void NativeStudioVideoPreview::showPicture(const VideoPlayback::Picture& picture) {
    // Refuses a buffer too short for its stated size, since QImage would read past its end: 4 by 2
    // pixels need 32 bytes. The casts come before the multiplication so that large sizes do not
    // overflow int.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        return;
    }
    // The copy detaches the image from the player's buffer, which need not outlast this call.
    picture_ = QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888)
                   .copy();
    update();
}

void NativeStudioVideoPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double scale = devicePixelRatioF();
    // Asks the player for pictures in device pixels, rounded up and at least 1: a width of 301 at
    // scale 1.5 gives 452, and a collapsed widget still asks for 1 by 1.
    player_->setPictureSize(std::max(1, static_cast<int>(std::ceil(width() * scale))),
                            std::max(1, static_cast<int>(std::ceil(height() * scale))));
}

void NativeStudioVideoPreview::contextMenuEvent(QContextMenuEvent* event) {
    presentTimelineMenu(*this, *event, menu_, onMenu ? onMenu() : nullptr);
}

void NativeStudioVideoPreview::dragEnterEvent(QDragEnterEvent* event) {
    acceptStudioVideoDrag(event);
}

void NativeStudioVideoPreview::dropEvent(QDropEvent* event) {
    deliverStudioVideoDrop(event, onDropFiles);
}

void NativeStudioVideoPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), kStudioVideoCorner, kStudioVideoCorner);
    // The clip must be set before filling, or the black would cover the corners too.
    painter.setClipPath(frame);
    // Video sits on black in either appearance.
    painter.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        // The picture is stretched over the whole widget without bars, so its proportions are
        // right only when the widget has the video's aspect, the value onAspect reports.
        painter.drawImage(QRectF(rect()), picture_);
    }
}

} // namespace zav
