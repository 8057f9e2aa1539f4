#pragma once

#include "controls/buttons/NativeButton.h"

#include <QRectF>

#include <optional>

namespace zav {

// What the source button shows for a folder path (none: no folder chosen) and its sound count.
struct SourceButtonTexts {
    QString folder;
    QString detail;
    QString toolTip;
    friend bool operator==(const SourceButtonTexts&, const SourceButtonTexts&) = default;
};
SourceButtonTexts sourceButtonTexts(const std::optional<QString>& path, qint64 count);

// The parts of a source button of `size`.
struct SourceButtonLayout {
    QRectF bounds;          // inset by 1: hover fill and focus ring, radius 10
    QRectF tile;            // 32 × 32 at x 8, radius 8
    QRectF icon;            // the tile inset by 8
    QRectF folder;          // the name line
    QRectF detail;          // the count line
    QPointF chooser;        // the middle of the up-and-down chevrons
    bool showsText = false; // no room for text below 78 wide
};
SourceButtonLayout sourceButtonLayout(const QSizeF& size);

// The button at the foot of the sidebar: the library's source folder and the number of sounds in it,
// or an invitation to choose a folder. 48 high; draws itself without the kit's button look. Main
// thread only.
class NativeSourceButton final : public NativeButton {
    Q_OBJECT

public:
    explicit NativeSourceButton(Handler handler = {}, QWidget* parent = nullptr);

    const QString& folder() const { return texts_.folder; }
    const QString& detail() const { return texts_.detail; }
    // The name, ", " and the detail: what assistive technology reads as the button's value.
    QString accessibilityValue() const { return texts_.folder + QStringLiteral(", ") + texts_.detail; }

    // Shows `path` (none: no folder yet) with `count` sounds; redraws only when the texts change.
    void setSource(const std::optional<QString>& path, qint64 count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SourceButtonTexts texts_;
};

} // namespace zav
