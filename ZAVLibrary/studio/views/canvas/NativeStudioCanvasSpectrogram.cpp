/*
 * Paints a spectrogram of the canvas's samples from a stored picture and has missing pictures
 * computed away from the paint. drawSpectrogram builds a key from the current view; when the
 * stored picture's key differs, it shows the old picture and requests a new one. The computation
 * runs on the background executor, and its image returns through the main queue to
 * finishSpectrogram, which stores it and schedules a repaint. A second stored image, scaled to
 * device pixels, serves repaints at an unchanged size.
 */
#include "studio/views/canvas/NativeStudioCanvas.h"

#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "studio/viewcore/StudioCanvasColumns.h"
#include "studio/viewcore/StudioSpectrogram.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// The row count is fixed, so the view's height is not part of the key: a taller view stretches the
// same 192 rows.
constexpr int kCanvasSpectrogramRows = 192;
constexpr int kCanvasSpectrogramMaximumColumns = 1600;

} // namespace

void NativeStudioCanvas::drawSpectrogram(QPainter& painter, const QColor& tint, const QRectF& rect) {
    const std::vector<float>& samples = *samples_;
    // Written as a negated comparison so that a NaN width is turned away too, before it reaches
    // the cast to int.
    if (samples.empty() || !(rect.width() > 1)) {
        return;
    }
    // A width of 812.7 gives 812 columns and one of 2400 gives 1600. The limit applies while the
    // value is still a double, so a huge width cannot overflow the int.
    const int columns =
        static_cast<int>(std::min(std::trunc(rect.width()), double(kCanvasSpectrogramMaximumColumns)));
    const std::string key = canvasCacheKey({std::to_string(samples.size()), canvasKeyNumber(visible_.lower),
                                            canvasKeyNumber(visible_.upper), std::to_string(columns),
                                            tint.name(QColor::HexArgb).toStdString()});
    if (spectrogram_ && spectrogram_->key == key) {
        drawScaledSpectrogram(painter, rect);
        return;
    }
    // The picture is of another view or tint here. It is stretched over the rectangle and dimmed,
    // so the canvas is not blank during the computation.
    if (spectrogram_) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(spectrogram_->key == key ? 1.0 : 0.6);
        painter.drawImage(rect, spectrogram_->value);
        painter.restore();
        if (spectrogram_->key == key) {
            return;
        }
    }
    // Repaints during the computation end here instead of queueing the same work again. A
    // different key replaces the pending one, and the earlier result is then dropped in
    // finishSpectrogram.
    if (spectrogramPending_ == key) {
        return;
    }
    spectrogramPending_ = key;
    requestSpectrogram(key, columns, tint);
}

void NativeStudioCanvas::drawScaledSpectrogram(QPainter& painter, const QRectF& rect) {
    // The picture scaled once to the device pixels it covers, so that a repaint is a plain copy.
    const QTransform device = painter.deviceTransform();
    // Only translation and positive scaling qualify. A rotated, sheared or mirrored painter draws
    // the unscaled picture directly.
    const bool simple = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
    const QRectF target = device.mapRect(rect);
    const QRect pixels = target.toAlignedRect();
    // The scaled copy is used only when the target lies on whole device pixels; an edge at 10.5
    // would need resampling anyway. The limit of 6400 pixels bounds the width of the stored copy.
    if (!simple || QRectF(pixels) != target || pixels.width() > 4 * kCanvasSpectrogramMaximumColumns) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, spectrogram_->value);
        painter.restore();
        return;
    }
    // Only the size in device pixels joins the key, not the position, so a picture that merely
    // moves keeps its copy.
    const std::string key = spectrogram_->key + '|' + std::to_string(pixels.width()) + 'x' +
                            std::to_string(pixels.height());
    if (!scaledSpectrogram_ || scaledSpectrogram_->key != key) {
        // In the painter's own pixel format: drawing then converts nothing.
        scaledSpectrogram_ = Keyed<QImage>{
            key, spectrogram_->value.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)};
    }
    painter.drawImage(rect, scaledSpectrogram_->value);
}

void NativeStudioCanvas::requestSpectrogram(const std::string& key, int columns, const QColor& colour) {
    // The tint in sRGB, or the system blue when it has none.
    QColor rgb = colour.isValid() ? colour.toRgb() : QColor();
    if (!rgb.isValid()) {
        rgb = QColor(0, 122, 255);
    }
    const float red = static_cast<float>(rgb.redF());
    const float green = static_cast<float>(rgb.greenF());
    const float blue = static_cast<float>(rgb.blueF());
    std::weak_ptr<NativeStudioCanvas*> life = life_;
    MainQueue* queue = &queue_;
    // The work captures copies and not `this`, since the canvas may be destroyed while it runs.
    // The queue is held by plain pointer and must outlive the work.
    Work work = [samples = samples_, range = visible_, columns, red, green, blue, key, life, queue] {
        const std::optional<StudioSpectrogramImage> made = makeSpectrogramImage(
            *samples, columns, kCanvasSpectrogramRows, range.lower, range.upper, red, green, blue);
        QImage image;
        if (made) {
            // This QImage constructor only wraps the bytes of `made`, which die with the work, so
            // copy() gives the image its own storage.
            image = QImage(made->rgba.data(), made->columns, made->rows, made->columns * 4,
                           QImage::Format_RGBA8888_Premultiplied)
                        .copy();
        }
        // `mutable` lets the captured image be moved on; in a const lambda std::move would copy
        // it. `life` is locked only here, on the main queue.
        queue->post([life, key, image = std::move(image)]() mutable {
            if (const std::shared_ptr<NativeStudioCanvas*> canvas = life.lock()) {
                (*canvas)->finishSpectrogram(key, std::move(image));
            }
        });
    };
    background_.execute(std::move(work));
}

void NativeStudioCanvas::finishSpectrogram(const std::string& key, QImage image) {
    // The view changed after this request and another key is awaited, or none is.
    if (spectrogramPending_ != key) {
        return;
    }
    spectrogramPending_.reset();
    if (!image.isNull()) {
        spectrogram_ = Keyed<QImage>{key, std::move(image)};
        // The scaled copy was made from the previous picture and its key can no longer match.
        scaledSpectrogram_.reset();
    }
    update();
}

} // namespace zav
