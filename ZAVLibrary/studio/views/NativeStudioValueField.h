#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// A compact name and value for a number in a range ("Hit at 1.20 s"): dragging sideways changes it in
// steps (a step per 4 points, 8 with Alt; ten steps at a time with Shift), each new value with a haptic;
// a plain click types a value, clamped into the range. Changes go to `onChange` with `final` set at the
// end of a gesture. Main thread only.
namespace zav {

class StudioInlineEditor;

class NativeStudioValueField final : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;
    using Parse = std::function<std::optional<double>(const QString&)>;
    using Change = std::function<void(double value, bool final)>;

    NativeStudioValueField(const QString& name, double value, Format format, Parse parse, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    double value() const { return value_; }
    // Sets the value from the owner (one that is not a number becomes 0): new size, redraw, no report.
    void setValue(double value);
    QString valueText() const;
    void setStep(std::function<double()> step) { step_ = std::move(step); }
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    // The bounds for dragging and typing; 0…30 at first.
    void setRange(double lower, double upper);
    void setOnChange(Change onChange) { onChange_ = std::move(onChange); }
    bool hovering() const { return hovering_; }
    StudioInlineEditor* editor() const { return editor_; }

    // Opens the editor over the value (after the name).
    void beginEditing();
    // Applies the typed text: a finite value that parses is clamped into the range and reported as final;
    // anything else beeps. Editing ends and nothing keeps the focus.
    void commit();
    void cancelEditing();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void dragTo(double x, Qt::KeyboardModifiers modifiers);
    void endEditing();

    QString name_;
    double value_ = 0;
    Format format_;
    Parse parse_;
    std::function<double()> step_ = [] { return 0.01; };
    double lower_ = 0;
    double upper_ = 30;
    Change onChange_;
    bool hovering_ = false;
    QPointer<StudioInlineEditor> editor_;
    bool tracking_ = false;
    bool moved_ = false;
    double pressX_ = 0;
    double startValue_ = 0;
};

} // namespace zav
