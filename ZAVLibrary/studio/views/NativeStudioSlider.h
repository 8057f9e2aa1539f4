#pragma once

#include "design/DynamicColour.h"
#include "platform/MainQueue.h"
#include "studio/views/StudioInlineEditor.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// Studio's full-width slider: the name at the left, the formatted value at the right and a fill for the
// value, a fraction 0…1 whose meaning is the owner's (its format and parse). Pressing and dragging sets
// the value from the pointer, snapping to ticks within 5 points (one haptic per new tick; Alt does not
// snap); dragging on the value text changes it finely and a click there types a value; a double-click
// restores `resetValue`; the left and right arrows step 0.05; horizontal scrolling moves it and reports
// a final change 0.22 s after the last event (vertical scrolling goes to the enclosing view). Every
// change goes to `onChange` with `final` telling an interim change from the end of a gesture. Values
// from any source are kept within 0…1 (one that is not a number becomes 0). Main thread only; the
// scroll's final report runs on the main queue.
namespace zav {

class StudioInlineEditor;

class NativeStudioSlider final : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;
    using Parse = std::function<std::optional<double>(const QString&)>;
    using Change = std::function<void(double value, bool final)>;

    NativeStudioSlider(const QString& name, double value, Format format, MainQueue& queue, QWidget* parent = nullptr);
    ~NativeStudioSlider() override;

    const QString& name() const { return name_; }
    // A new name, also read by assistive technology; the object name stays.
    void setName(const QString& name);
    double value() const { return value_; }
    // Sets the value from the owner: redraws, reports nothing.
    void setValue(double value);
    const Format& format() const { return format_; }
    QString valueText() const;
    const Parse& parse() const { return parse_; }
    void setParse(Parse parse) { parse_ = std::move(parse); }
    const std::vector<double>& ticks() const { return ticks_; }
    void setTicks(std::vector<double> ticks);
    const DynamicColour& tint() const { return tint_; }
    void setTint(const DynamicColour& tint);
    void setResetValue(std::function<std::optional<double>()> resetValue) { resetValue_ = std::move(resetValue); }
    void setOnChange(Change onChange) { onChange_ = std::move(onChange); }

    bool hovering() const { return hovering_; }
    bool dragging() const { return dragging_; }
    std::optional<double> snapped() const { return snapped_; }
    StudioInlineEditor* editor() const { return editor_; }
    bool scrollPending() const { return scrollFinish_.has_value() && !scrollFinish_->isCancelled(); }

    // Opens the inline editor over the value (88 × 20, 8 points before the right edge) holding its text.
    void beginEditing();
    // Applies the editor's text: a value that parses (and is finite) is stored and reported as final;
    // anything else beeps. Either way editing ends.
    void commitEditing();
    // Ends editing without applying.
    void cancelEditing();
    // One key or assistive step: value + delta, reported as final.
    void step(double delta);

    // The value text's box widened by 6 on each side, where a press drags finely or types.
    QRectF valueHitRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class DragMode { none, position, fine };

    void store(double value, bool final);
    void setFromPosition(double x, bool final, bool alt);
    void beginPress(QMouseEvent* event);
    void endEditing(bool refocus);
    void valueChangedForAccessibility();

    QString name_;
    double value_ = 0;
    Format format_;
    Parse parse_;
    std::vector<double> ticks_;
    DynamicColour tint_;
    std::function<std::optional<double>()> resetValue_;
    Change onChange_;
    MainQueue& queue_;
    bool hovering_ = false;
    bool dragging_ = false;
    std::optional<double> snapped_;
    QPointer<StudioInlineEditor> editor_;
    std::optional<TimerHandle> scrollFinish_;
    DragMode mode_ = DragMode::none;
    double pressX_ = 0;
    double previousX_ = 0;
    bool moved_ = false;
    bool swallowRelease_ = false;
};

} // namespace zav
