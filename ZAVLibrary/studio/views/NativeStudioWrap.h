#pragma once

#include "studio/views/StudioWidgetListLayout.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

// A row of views that wraps onto further rows like words in a paragraph, `gap` apart both ways; its
// layout answers its height for a width, so the stacks around it grow with its rows. An optional toggle
// of the owner's (which the wrap places, shows and hides but does not own) lets the row collapse to the
// items that fit beside it on the first line. Main thread only.
namespace zav {

class NativeStudioWrap;

class NativeStudioWrapLayout final : public StudioWidgetListLayout {
public:
    explicit NativeStudioWrapLayout(NativeStudioWrap& wrap);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    NativeStudioWrap& wrap_;
};

class NativeStudioWrap final : public QWidget {
    Q_OBJECT

public:
    NativeStudioWrap(std::vector<QWidget*> items, double gap, QWidget* parent = nullptr);

    const std::vector<QPointer<QWidget>>& items() const { return items_; }
    double gap() const { return gap_; }
    double lastWidth() const { return lastWidth_; }

    bool collapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    QWidget* toggle() const { return toggle_.data(); }
    void setToggle(QWidget* toggle);

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

private:
    friend class NativeStudioWrapLayout;
    void place(const QRect& rect);

    std::vector<QPointer<QWidget>> items_;
    double gap_;
    double lastWidth_ = 0;
    bool collapsed_ = false;
    QPointer<QWidget> toggle_;
    NativeStudioWrapLayout* layout_; // owned by this widget
};

} // namespace zav
