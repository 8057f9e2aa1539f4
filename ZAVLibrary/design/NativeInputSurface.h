#pragma once

#include "design/NativeSurface.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>

// The rounded box single-line text fields sit on: the input fill with 10-pt corners and a hairline
// border that turns into the keyboard-focus colour while its field has the focus. It places its field
// optically: the space beside the first letter's ink equals the space above the capital letters, and
// the capitals sit in the vertical middle. It holds its field weakly. Main thread only.
namespace zav {

// Where a frameless line edit draws its first line, as Qt's line edit lays it out: the baseline's
// distance from the field's top (the line centred in the contents less the text margins), and the left
// inset of the first glyph's ink (the margins, the 2 pixels the line edit keeps free, and the glyph's
// bearing, of the text or, when empty, of the placeholder).
qreal lineEditFirstBaselineOffset(const QLineEdit& field);
qreal lineEditFirstGlyphInset(const QLineEdit& field);

// The field's place in its surface: leading and trailing insets (the trailing one negative, as the
// field's trailing edge lies before the surface's) and the offset of its vertical centre.
struct InputPlacement {
    qreal leading = 12;
    qreal trailing = -12;
    qreal centreY = 0;
    friend bool operator==(const InputPlacement&, const InputPlacement&) = default;
};

class NativeInputSurface final : public NativeSurface {
    Q_OBJECT

public:
    static constexpr int kHeight = 32;
    static constexpr int kFieldHeight = 22;

    // A surface for `field`, not yet holding it (`wrapInInputSurface` embeds it).
    explicit NativeInputSurface(QLineEdit& field, QWidget* parent = nullptr);
    ~NativeInputSurface() override;

    QLineEdit* field() const { return field_.data(); }
    const std::optional<InputPlacement>& placement() const { return placement_; }
    // Whether the field is its window's focus widget (the border shows the focus colour then).
    bool isFieldFocused() const;

    // The optical placement, as every layout runs it; the field's frame follows the placement in whole
    // pixels.
    void layoutField();

    QSize sizeHint() const override;

private:
    friend std::unique_ptr<NativeInputSurface> wrapInInputSurface(QLineEdit& field);
    void applyPlacement();
    void updateFocusBorder();
    // The field's text in `textPrimary`, its placeholder in `textSecondary`, on no background of its own.
    void applyFieldColours();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<QLineEdit> field_;
    std::optional<InputPlacement> placement_;
    // Undone first thing in the destructor: the field, deleted after it as a child, moves the focus.
    QMetaObject::Connection focusWatch_;
};

// Styles `field` (13-pt system font, no frame or background, no focus ring), puts it on a new input
// surface 32 high (the field 22 high, 12 in from either side, centred) and returns the surface; the
// caller adds the surface to its layout and keeps using the field for text.
std::unique_ptr<NativeInputSurface> wrapInInputSurface(QLineEdit& field);

} // namespace zav
