#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

// The waveform strip of a project card: a rounded band with one bar per slice of the project's first
// sounds, side by side, in the project's colour or a neutral grey. Main thread only.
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
};

} // namespace zav
