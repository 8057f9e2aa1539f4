/*
 * Shows one frame of a video in a widget. A load or seek asks the background executor for the
 * frame at the resolved video time, and the result comes back through the main queue to be
 * painted. One read runs at a time for a view; requests made meanwhile collapse into a single
 * follow-up read. Each load raises a generation number, by which a late result for an earlier
 * video is recognised and dropped. Background work shares the reader through a shared_ptr and
 * reaches the view only behind a weak token.
 */
#include "studio/page/NativeStudioVideoPreview.h"

#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/VideoReader.h"

#include <QPainter>
#include <QPainterPath>

#include <mutex>
#include <utility>

namespace zav {

namespace {

// Frames are read no larger than this: enough for a pane on a large display.
constexpr int kStudioVideoPictureBox = 960;
constexpr double kStudioVideoCorner = 6;

// The session's side of the view: forwards while the view lives, else keeps the file side alone.
class StudioVideoPreviewForwarder final : public StudioVideoPreviewPort {
public:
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

private:
    // The token is tested but not held, so the view must be destroyed on the thread that calls the
    // port.
    NativeStudioVideoPreview* live() const { return alive_.expired() ? nullptr : view_; }

    NativeStudioVideoPreview* view_;
    std::weak_ptr<bool> alive_;
};

} // namespace

// The open file's reader, used by one background read at a time.
struct NativeStudioVideoPreview::Reading {
    std::mutex mutex;
    std::filesystem::path file;
    std::optional<VideoReader> reader;
};

NativeStudioVideoPreview::NativeStudioVideoPreview(MainQueue& mainQueue, Executor& background, QWidget* parent)
    : QWidget(parent)
    , mainQueue_(mainQueue)
    , background_(background)
    , reading_(std::make_shared<Reading>()) {
    setObjectName(QStringLiteral("studioVideoPreview"));
    setAccessibleName(QStringLiteral("Reference video"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

NativeStudioVideoPreview::~NativeStudioVideoPreview() {
    // The view holds the only strong reference, so from here on queued results and ports still
    // held by a session do nothing.
    alive_.reset();
}

std::shared_ptr<StudioVideoPreviewPort> NativeStudioVideoPreview::port() {
    return std::make_shared<StudioVideoPreviewForwarder>(*this, alive_);
}

void NativeStudioVideoPreview::load(const std::optional<StudioVideo>& video) {
    file_.load(video);
    // Raised even when no video is given, so that a read still running for the previous file can't
    // put its picture into the emptied view.
    ++generation_;
    picture_ = QImage();
    pending_ = false;
    update();
    if (file_.file()) {
        requestPicture();
    }
}

void NativeStudioVideoPreview::seek(double seconds) {
    file_.seek(seconds);
    if (file_.file()) {
        requestPicture();
    }
}

void NativeStudioVideoPreview::requestPicture() {
    // Only the wish for a newer picture is kept, not its time: ten seeks during one read cost one
    // further read, not ten.
    if (requested_) {
        pending_ = true;
        return;
    }
    requested_ = true;
    // These values are copied on the main thread because file_ may change while the read runs. The
    // callers have checked that a file exists before it is dereferenced here.
    const int generation = generation_;
    const std::filesystem::path file = *file_.file();
    const double time = file_.videoTime();
    std::weak_ptr<bool> alive = alive_;
    MainQueue& queue = mainQueue_;
    background_.execute([reading = reading_, file, time, generation, alive, &queue, view = this] {
        QImage image;
        double aspect = 0;
        {
            std::lock_guard lock(reading->mutex);
            // The path is stored even when opening fails, so the second test is what makes a later
            // request try the same file again.
            if (reading->file != file || !reading->reader) {
                reading->file = file;
                reading->reader = VideoReader::open(file);
            }
            if (reading->reader) {
                const MovieFacts& facts = reading->reader->facts();
                // A height of 0 gives 0, which showPicture takes as no aspect to report; 1920 by
                // 1080 gives about 1.78.
                aspect = facts.height > 0 ? double(facts.width) / facts.height : 0;
                if (auto picture = reading->reader->pictureNear(time, kStudioVideoPictureBox, kStudioVideoPictureBox)) {
                    // This QImage only wraps the bytes of `picture`, which die at the end of the
                    // block, so the deep copy is needed before the image travels to the main
                    // thread.
                    image = QImage(picture->rgba.data(), picture->width, picture->height, picture->width * 4,
                                   QImage::Format_RGBA8888)
                                .copy();
                }
            }
        }
        queue.post([alive, view, generation, image = std::move(image), aspect]() mutable {
            if (!alive.expired()) {
                view->showPicture(generation, std::move(image), aspect);
            }
        });
    });
}

void NativeStudioVideoPreview::showPicture(int generation, QImage picture, double aspect) {
    // Cleared before the generation test, because a dropped result ends the read too; otherwise no
    // later request could start.
    requested_ = false;
    if (generation != generation_) {
        // The newer video's own request found this read running and started nothing, so its read
        // starts now.
        if (file_.file()) {
            requestPicture();
        }
        return;
    }
    // A failed read delivers a null picture, which also replaces the old one and leaves the dark
    // ground.
    picture_ = std::move(picture);
    update();
    if (aspect > 0 && onAspect) {
        onAspect(aspect);
    }
    // requested_ is already false, so this starts a read at the current video time, that of the
    // latest seek.
    if (std::exchange(pending_, false)) {
        requestPicture();
    }
}

void NativeStudioVideoPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), kStudioVideoCorner, kStudioVideoCorner);
    painter.setClipPath(frame);
    // Video sits on black in either appearance.
    painter.fillRect(rect(), QColor(12, 12, 14));
    if (!picture_.isNull()) {
        // The picture is stretched to the whole rectangle without keeping its proportions, so the
        // pane has to follow the aspect given to onAspect.
        painter.drawImage(QRectF(rect()), picture_);
    }
}

} // namespace zav
