#pragma once

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QVariantAnimation>

// Studio's one-of-several switch: text segments on a rounded track, with a raised pill under the chosen
// segment that glides to a new one (0.25 s on the entry curve; a jump under Reduce Motion). A user's
// choice (click, Left or Right arrow, no wrap-around) calls `onChange`; the owner setting the index moves
// the pill the same way without calling it. Layout puts the pill in place without animation. Main
// thread only; made in code only.
namespace zav {

// The raised highlight: a rounded rectangle in white (light) or #56565C (dark) with a soft shadow, 0.35
// strong in the dark appearance and 0.1 in the light one. The widget is larger than the pill by the
// shadow's margin, so the shadow shows outside the pill's frame.
class NativeStudioLiftedPill final : public QWidget {
public:
    explicit NativeStudioLiftedPill(QWidget* parent = nullptr);

    static constexpr int kShadowMargin = 4;

    std::optional<double> radius() const { return radius_; }
    void setRadius(std::optional<double> radius);
    // The pill's own rectangle in the parent's coordinates.
    QRectF pillFrame() const { return frame_; }
    void setPillFrame(const QRectF& frame);
    // The shadow's opacity in the present appearance.
    static double shadowOpacity();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> radius_;
    QRectF frame_;
};

class NativeStudioSegmented final : public QWidget {
    Q_OBJECT

public:
    // Draws the titles over the pill; every click passes through it to the control.
    class Labels final : public QWidget {
    public:
        explicit Labels(NativeStudioSegmented& owner);
        NativeStudioSegmented* owner() const { return owner_; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QPointer<NativeStudioSegmented> owner_;
    };

    NativeStudioSegmented(QStringList items, const QString& accessibilityLabel, QWidget* parent = nullptr);
    ~NativeStudioSegmented() override;

    const QStringList& items() const { return items_; }
    int selectedIndex() const { return selectedIndex_; }
    // The owner's choice: moves the pill (animated) and updates the accessibility value; no `onChange`.
    void setSelectedIndex(int index);
    // The user's choice: nothing for the present index; else the index changes, the alignment haptic
    // plays and `onChange` is called.
    void select(int index);

    std::function<void(int)> onChange;

    bool fills() const { return fills_; }
    void setFills(bool fills);

    NativeStudioLiftedPill& pill() const { return *pill_; }
    Labels& labels() const { return *labels_; }
    bool isPillMoving() const;

    // The segments' widths at the present width, and the rectangle of one (none outside the items).
    std::vector<double> segmentWidths() const;
    std::optional<QRectF> segmentRect(int index) const;
    // The title of the chosen segment, or empty outside the items: the accessibility value.
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<double> titleWidths() const;
    void placePill();
    void movePill();

    QStringList items_;
    int selectedIndex_ = 0;
    bool fills_ = false;
    NativeStudioLiftedPill* pill_; // child
    Labels* labels_;               // child
    QPointer<QVariantAnimation> glide_;
};

} // namespace zav
