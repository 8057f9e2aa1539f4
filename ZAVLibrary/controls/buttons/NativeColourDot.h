#pragma once

#include "design/DynamicColour.h"

#include <QRectF>
#include <QWidget>

namespace zav {

// A coloured mark: a filled circle `dot` inside a fixed `size` box, resolved at every drawing so a
// colour that follows the appearance stays right. It takes no clicks. Main thread only.
class NativeColourDot final : public QWidget {
public:
    NativeColourDot(DynamicColour colour, QSize size, QRectF dot, QWidget* parent = nullptr);

    const DynamicColour& colour() const { return colour_; }
    void setColour(const DynamicColour& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColour colour_;
    QRectF dot_;
};

} // namespace zav
