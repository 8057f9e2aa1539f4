#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The welcome tour overlay: a shade over the window with a spotlight around one view and a card with
// the step's counter, heading, detail and buttons. Nothing in this build starts a tour; the overlay is
// a component ready for a caller, and the window removes it (`SetupHost::endWelcomeTour`). While it
// shows, the workspace below takes no clicks or scrolling. Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;
class NativeSurface;

// Where everything of the overlay goes for one layout pass (overlay coordinates, y down).
struct WelcomeTourLayout {
    QRectF card;
    std::optional<QRectF> highlight;
    QRectF counter;
    QRectF heading;
    QRectF detail;
    QRectF skip;
    QRectF next;
    QRectF back;
    QRectF notNow;
};

// The layout rule: a card at most 400 wide in the bounds inset by 20, centred, or beside the spotlight
// (grown by 6, kept 8 inside the bounds): below, above, right, left, else the bottom-right corner.
WelcomeTourLayout welcomeTourLayout(const QRectF& bounds, double headingHeight, double detailHeight,
                                    const std::optional<QRectF>& spotlight, double nextIntrinsicWidth);

class NativeWelcomeTour final : public QWidget {
    Q_OBJECT

public:
    struct Step {
        QString title;
        QString body;
        QString page;
        QString target;
    };

    // Made only by a creator that supplies the steps and the two closures.
    NativeWelcomeTour(std::vector<Step> steps, std::function<QWidget*(const Step&)> target,
                      std::function<void(bool completed)> finish, QWidget* parent);
    ~NativeWelcomeTour() override;

    const std::vector<Step>& steps() const { return steps_; }
    int index() const { return index_; }
    bool isActive() const { return active_; }
    const std::optional<QRectF>& highlightRect() const { return highlight_; }
    QWidget& card() const;
    void setSpotlight(QWidget* view);
    // Stops the overlay once: no more layout, monitor or timers.
    void stop();
    void targetMoved() { relayout(); }
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<Step> steps_;
    int index_ = 0;
    std::optional<QRectF> highlight_;
    NativeSurface* card_ = nullptr;
    NativeLabel* counter_ = nullptr;
    NativeLabel* heading_ = nullptr;
    NativeLabel* detail_ = nullptr;
    NativeButton* next_ = nullptr;
    NativeButton* back_ = nullptr;
    NativeButton* skip_ = nullptr;
    NativeButton* notNow_ = nullptr;
    QPointer<QWidget> spotlight_;
    bool active_ = true;
    std::function<QWidget*(const Step&)> target_;
    std::function<void(bool)> finish_;
};

} // namespace zav
