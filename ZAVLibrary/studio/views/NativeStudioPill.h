#pragma once

#include "controls/layout/NativeAlignmentInsets.h"
#include "design/DynamicColour.h"
#include "studio/views/NativeStudioKeyControl.h"

#include <QPointer>
#include <QSize>

#include <optional>

// The pill-shaped button and toggle of Studio's toolbars, inspector and start page: a title, an optional
// symbol before it (above it when stacked), an on state in its tint, three styles, a small size, a menu
// chevron, and ink alignment for plain pills beside labels. A click (press and release inside) runs the
// handler; a disabled pill ignores the mouse. Main thread only.
namespace zav {

class StudioScrollFade;

class NativeStudioPill final : public NativeStudioKeyControl, public NativeAlignmentInsets {
    Q_OBJECT

public:
    enum class Style { bordered, plain, prominent };

    // `role` is the button role, or the check box role for on/off pills; `label` names a pill whose
    // title is empty (an icon-only pill), else the title does.
    NativeStudioPill(const QString& title, std::optional<QString> symbol, Style style, Callback handler,
                     QAccessible::Role role = QAccessible::Button, const QString& label = {},
                     QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    const std::optional<QString>& symbol() const { return symbol_; }
    void setSymbol(std::optional<QString> symbol);
    bool isOn() const { return isOn_; }
    // A change redraws, sets the value "On" or "Off" and, on screen without Reduce Motion, fades 0.15 s
    // under the layer key "studioToggle".
    void setOn(bool on);
    const DynamicColour& tint() const { return tint_; }
    void setTint(const DynamicColour& tint);
    Style style() const { return style_; }
    void setStyle(Style style);
    bool small() const { return small_; }
    void setSmall(bool small);
    bool iconOnly() const { return iconOnly_; }
    void setIconOnly(bool iconOnly);
    const std::optional<QString>& shortTitle() const { return shortTitle_; }
    void setShortTitle(std::optional<QString> shortTitle);
    bool useShort() const { return useShort_; }
    void setUseShort(bool useShort);
    bool stacked() const { return stacked_; }
    void setStacked(bool stacked);
    bool menuIndicator() const { return menuIndicator_; }
    void setMenuIndicator(bool menuIndicator);
    bool alignsLeadingInk() const { return alignsLeadingInk_; }
    bool alignsTrailingInk() const { return alignsTrailingInk_; }
    void setAlignsInk(bool leading, bool trailing);
    void setHandler(Callback handler);
    // Inside a scroll view whose fade its views draw: the pill masks its own drawing with it.
    void setScrollFade(StudioScrollFade* fade);
    bool pressed() const { return clickPressed(); }

    // Empty for an icon-only pill with a symbol; the short title when asked for and given; else the title.
    QString displayTitle() const;

    void performPress() override;
    QString accessibleValueText() const override;
    std::optional<bool> accessibleChecked() const override;
    QMarginsF alignmentRectInsets() const override;
    QSize sizeHint() const override;
    QSizeF intrinsicSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    void paintPill(QPainter& painter);

    QString title_;
    std::optional<QString> symbol_;
    bool isOn_ = false;
    QPointer<StudioScrollFade> scrollFade_;
    DynamicColour tint_;
    Style style_;
    bool small_ = false;
    bool iconOnly_ = false;
    std::optional<QString> shortTitle_;
    bool useShort_ = false;
    bool stacked_ = false;
    Callback handler_;
    bool menuIndicator_ = false;
    bool alignsTrailingInk_ = false;
    bool alignsLeadingInk_ = false;
};

} // namespace zav
