#pragma once

#include "studio/views/NativeStudioEffectPad.h"

#include <functional>
#include <optional>
#include <vector>

// The motion pad: a path drawn by hand around a listener at the bottom middle (x 0 left … 1 right, y 0
// far … 1 at the listener). One stroke per press: points at least 3 points apart are collected, thinned
// to 48 when it ends and reported once; a stroke of fewer than two points leaves the path as it was.
// Drawn with three distance rings, the captions "Left", "Right" and "Far", the listener and the stroke
// being drawn or the stored path. Main thread only.
namespace zav {

class NativeStudioMotionPad final : public NativeStudioEffectPad {
    Q_OBJECT

public:
    // A point [x, y]; stored entries with fewer than two numbers are not drawn.
    using Path = std::vector<std::vector<double>>;

    explicit NativeStudioMotionPad(const QString& label, QWidget* parent = nullptr);
    ~NativeStudioMotionPad() override;

    const Path& path() const { return path_; }
    void setPath(Path path);
    // The stroke being drawn, between the press and the release.
    std::optional<Path> drawing() const;
    // (path, ended): only when a stroke ends, always ended.
    void setOnChange(std::function<void(const Path&, bool)> onChange) { onChange_ = std::move(onChange); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void offer(QPointF position);

    Path path_;
    std::function<void(const Path&, bool)> onChange_;
    std::optional<StudioMotionStroke> stroke_;
};

} // namespace zav
