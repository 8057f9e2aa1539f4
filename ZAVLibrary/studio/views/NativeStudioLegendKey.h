#pragma once

#include "design/DynamicColour.h"

#include <QWidget>

// The tiny glyph beside the sound editor's "Pitch" and "Loudness" labels: a smooth line in `colour`
// when `line`, else a zigzag in the neutral colour. 18 × 12 points. Main thread only.
namespace zav {

class NativeStudioLegendKey final : public QWidget {
public:
    explicit NativeStudioLegendKey(bool line, QWidget* parent = nullptr);

    bool line() const { return line_; }
    const DynamicColour& colour() const { return colour_; }
    void setColour(const DynamicColour& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool line_;
    DynamicColour colour_;
};

} // namespace zav
