#pragma once

#include "design/DynamicColour.h"

#include <QWidget>

// The rounded, outlined well around the voice script: the editor's own background colour inside a
// 0.75-wide border in the palette's border colour (corner radius 10), the editor clipped to it. The
// colours are resolved at each paint, so the well follows the appearance. Main thread only.
namespace zav {

class NativeOutlinedScrollView final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kRadius = 10;
    static constexpr qreal kBorderWidth = 0.75;

    // `document` (the editor, itself scrolling) becomes the well's child, filling it.
    NativeOutlinedScrollView(QWidget& document, DynamicColour background, QWidget* parent = nullptr);

    QWidget& document() const { return *document_; }
    // The border's colour under the present appearance.
    QColor borderColour() const;
    QColor backgroundColour() const { return background_.resolve(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* document_;
    DynamicColour background_;
};

} // namespace zav
