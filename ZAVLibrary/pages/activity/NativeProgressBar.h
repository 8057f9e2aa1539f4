#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

// The thin rounded progress bar of the running rows: a track in the separator colour and a blue
// gradient fill. A known fraction fills that share of the width (moving there in 0.25 s when asked to
// animate and motion is not reduced); no fraction shows a 30 % segment sliding across every 1.2 s,
// installed only while the bar has a width and motion is not reduced. Main thread only.
namespace zav {

class NativeProgressBar final : public QWidget {
    Q_OBJECT

public:
    explicit NativeProgressBar(QWidget* parent = nullptr);
    ~NativeProgressBar() override;

    std::optional<double> fraction() const { return fraction_; }
    void setFraction(std::optional<double> fraction) { fraction_ = fraction; }

    // Places the fill for the fraction: the slide for none, else the share of the width.
    void layoutFill(bool animated);

    bool sliding() const { return sliding_; }
    // The fill's rectangle as drawn now.
    QRectF fillFrame() const { return fill_; }
    // The accessibility value: the whole percent, none while indeterminate.
    std::optional<int> percentValue() const;

    QSize sizeHint() const override { return {0, 3}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stopSlide();

    std::optional<double> fraction_ = 0.0;
    bool sliding_ = false;
    QRectF fill_;
    std::unique_ptr<QVariantAnimation> slide_;
    std::unique_ptr<QVariantAnimation> grow_;
};

} // namespace zav
