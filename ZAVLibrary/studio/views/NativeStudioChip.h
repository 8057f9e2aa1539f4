#pragma once

#include "design/DynamicColour.h"
#include "studio/views/NativeStudioKeyControl.h"

// The kind-filter chip of Studio's start page ("All" and one per kind of sound): the kind's glyph and
// title, accented while selected. A click (release inside) runs the handler. Main thread only.
namespace zav {

class NativeStudioChip final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    // `colour` is the kind's, kept for the owner; the chip draws in the accent and text colours.
    NativeStudioChip(const QString& icon, const QString& title, const DynamicColour& colour, Callback handler,
                     QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& title() const { return title_; }
    const DynamicColour& colour() const { return colour_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);

    void performPress() override;
    std::optional<bool> accessibleChecked() const override { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString icon_;
    QString title_;
    DynamicColour colour_;
    bool selected_ = false;
    Callback handler_;
};

} // namespace zav
