#pragma once

#include "composition/model/StudioKey.h"
#include "composition/model/StudioLayer.h"
#include "design/DynamicColour.h"
#include "studio/viewcore/StudioDetailRowRules.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// One property row under an open lane (level, pan, fade-in, fade-out): a slider at the left for its value
// and, on the time track, the layer's extent with the fade's shape or the value's key curve. A row whose
// value can change over time switches keys on and off with the diamond at its left and adds, drags and
// removes keys on the track. The row edits only its own list of keys while a key is dragged; switching
// keys and removing one are requests to the owner, which refreshes the row. Main thread only.
namespace zav {

class NativeStudioSlider;

class NativeStudioDetailRow final : public QWidget {
    Q_OBJECT

public:
    enum class Shape { span, fadeIn, fadeOut };
    using KeysCallback = std::function<void(const std::optional<std::vector<StudioKey>>&, bool finished)>;

    // The row takes the slider as its child, 28 to 200 points from its left, 24 high, centred.
    NativeStudioDetailRow(NativeStudioSlider* slider, Shape shape, QWidget* parent = nullptr);
    ~NativeStudioDetailRow() override;

    NativeStudioSlider* slider() const;
    Shape shape() const { return shape_; }
    const DynamicColour& colour() const { return colour_; }
    void setColour(const DynamicColour& colour);
    double total() const { return total_; }
    void setTotal(double seconds);
    double offset() const { return offset_; }
    void setOffset(double seconds);
    double duration() const { return duration_; }
    void setDuration(double seconds);
    double amount() const { return amount_; }
    void setAmount(double seconds);
    bool active() const { return active_; }
    void setActive(bool active);
    const StudioTimelineSpan& span() const { return span_; }
    void setSpan(StudioTimelineSpan span);
    bool animatable() const { return animatable_; }
    void setAnimatable(bool animatable);
    const std::optional<std::vector<StudioKey>>& keys() const { return keys_; }
    void setKeys(std::optional<std::vector<StudioKey>> keys);

    void setOnScroll(std::function<bool(QWheelEvent&)> onScroll) { onScroll_ = std::move(onScroll); }
    void setOnKeys(KeysCallback onKeys) { onKeys_ = std::move(onKeys); }
    // How the owner reads this row's keys and slider value from a layer when it refreshes the rows.
    void setReadKeys(std::function<std::optional<std::vector<StudioKey>>(const StudioLayer&)> readKeys) {
        readKeys_ = std::move(readKeys);
    }
    const std::function<std::optional<std::vector<StudioKey>>(const StudioLayer&)>& readKeys() const {
        return readKeys_;
    }
    void setRead(std::function<double(const StudioLayer&)> read) { read_ = std::move(read); }
    const std::function<double(const StudioLayer&)>& read() const { return read_; }

    StudioTimelineMapping mapping() const;
    // Where keys live: the layer's extent, 5 points in from the top and the bottom.
    StudioRect itemRect() const;
    bool draggingKey() const { return drag_.has_value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void press(QMouseEvent& event, int clickCount);
    void dragStep(const QMouseEvent& event, bool finished);
    void storeKeys(std::vector<StudioKey> keys);

    QPointer<NativeStudioSlider> slider_;
    Shape shape_;
    DynamicColour colour_;
    double total_ = 1;
    double offset_ = 0;
    double duration_ = 1;
    double amount_ = 0;
    bool active_ = true;
    StudioTimelineSpan span_;
    std::function<bool(QWheelEvent&)> onScroll_;
    bool animatable_ = false;
    std::optional<std::vector<StudioKey>> keys_;
    KeysCallback onKeys_;
    std::function<std::optional<std::vector<StudioKey>>(const StudioLayer&)> readKeys_;
    std::function<double(const StudioLayer&)> read_;
    // The key being dragged, from its press to the release.
    std::optional<std::size_t> drag_;
};

} // namespace zav
