#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

// The waveform strip of a project card: a rounded band with one bar per slice of the project's first
// sounds, side by side, in the project's colour or a neutral grey, drawn once
// as a picture and shown from it until something about it changes. Main thread only.
namespace zav {

class NativeProjectStrip final : public QWidget {
public:
    explicit NativeProjectStrip(QWidget* parent = nullptr);

    const std::vector<PeakSnapshot>& peaks() const { return peaks_; }
    void setPeaks(std::vector<PeakSnapshot> peaks);
    const std::optional<QColor>& tint() const { return tint_; }
    void setTint(std::optional<QColor> tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PeakSnapshot> peaks_;
    std::optional<QColor> tint_;
    // The band and its bars as last drawn, kept until the size, scale, peaks or colours change.
    QImage picture_;
    QColor pictureBackground_;
    QColor pictureBars_;
};

} // namespace zav
