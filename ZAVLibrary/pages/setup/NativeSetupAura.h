#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>

class QVariantAnimation;

// Three soft blue glows behind onboarding content that drift slowly, once started never stopping. It
// takes no clicks (they reach what lies behind) and its colours follow the appearance. No screen shows
// it yet. Main thread only.
namespace zav {

// One glow: its colour at the centre (fading to clear at the edge) and its oval in the view's top-down
// coordinates.
struct AuraPool {
    QColor colour;
    QRectF frame;
};

// The three glows of a view of `size`: centred at (x × width, y × height) counted from the bottom,
// max(width, height) × size wide and 0.8 of that high; alphas 0.16, 0.20, 0.10 in the light appearance
// and 0.30, 0.16, 0.22 in the dark one, times `strength`.
std::array<AuraPool, 3> auraPools(const QSizeF& size, bool dark, double strength);
// How far each glow drifts (fractions of width and height, y upward) and in how many seconds.
struct AuraDrift {
    double dx;
    double dy;
    double seconds;
};
const std::array<AuraDrift, 3>& auraDrifts();

class NativeSetupAura final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSetupAura(QWidget* parent = nullptr);
    ~NativeSetupAura() override;

    double strength() const { return strength_; }
    void setStrength(double strength);
    bool isDrifting() const { return drifting_; }
    // The drift's present offset of glow `index`, in points (top-down).
    QPointF driftOffset(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Starts the drift once: not under Reduce Motion, not at zero width.
    void startDrift();

    double strength_ = 1;
    bool drifting_ = false;
    std::array<std::unique_ptr<QVariantAnimation>, 3> drift_;
};

} // namespace zav
