#pragma once

#include "controls/events/NativeInputOrigin.h"

#include <QAbstractButton>
#include <QImage>
#include <QPoint>

#include <functional>
#include <optional>

class QPainter;

// The rows of both application menus (the choice menu and every level of the command menu): a
// borderless button 34 high showing a leading image or checkmark, its title and a trailing submenu
// chevron or checkmark, with the interaction feedback layers behind. The row decides nothing itself:
// its menu sets its state and gives it `choose` (run when the row is chosen, on mouse down) and `focus`
// (run when the pointer enters the enabled row). Rows are never in the window's Tab loop. Main thread
// only.
namespace zav {

class NativeInteractionFeedback;
class NativeChoiceRow;

// Draws the row's content above its feedback layers; never takes the pointer.
class NativeChoiceRowForeground final : public QWidget {
public:
    explicit NativeChoiceRowForeground(NativeChoiceRow& row);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NativeChoiceRow final : public QAbstractButton {
    Q_OBJECT

public:
    explicit NativeChoiceRow(QWidget* parent = nullptr);
    ~NativeChoiceRow() override;

    // False once the row's menu panel is closing; the row then ignores clicks and presses for good.
    bool acceptsSelection() const { return acceptsSelection_; }
    void setAcceptsSelection(bool accepts) { acceptsSelection_ = accepts; }

    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    NativeInputOrigin inputOrigin() const { return inputOrigin_; }
    void setInputOrigin(NativeInputOrigin origin);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool hasSubmenu() const { return hasSubmenu_; }
    void setHasSubmenu(bool hasSubmenu);
    bool isDestructive() const { return destructive_; }
    void setDestructive(bool destructive);

    QString title() const { return text(); }
    // Whether the title shows whole in the row's width (not cut short with an ellipsis).
    bool showsWholeTitle() const;
    void setTitle(const QString& title);
    const std::optional<QImage>& image() const { return image_; }
    void setImage(std::optional<QImage> image);
    // Whether the image keeps its own colours (a colour swatch) instead of being tinted like a symbol.
    bool imageKeepsColours() const { return imageKeepsColours_; }
    void setImageKeepsColours(bool keeps);
    // The tool tip and the accessible description.
    void setHelp(const QString& help);
    // The item's key, drawn at the row's trailing edge ("Ctrl+Return"); empty for none.
    const QString& keyText() const { return keyText_; }
    void setKeyText(const QString& keys);

    void setChoose(std::function<void()> choose) { choose_ = std::move(choose); }
    void setFocusHandler(std::function<void()> focus) { focus_ = std::move(focus); }

    NativeInteractionFeedback& feedback() { return *feedback_; }
    NativeChoiceRowForeground& foreground() { return *foreground_; }

    // Hands the row's state to its feedback: hover is focus by the pointer, the ring focus by the keyboard.
    void updateFeedback(bool animated);

    // The choose rule: when the row is enabled, accepts selection and its window takes mouse events,
    // runs `choose`. True when it ran.
    bool chooseIfAllowed();

    // What an accessibility press does: nothing (false) when the row is disabled, refuses selection or
    // its window ignores the pointer; otherwise keyboard origin and the choose rule (true).
    bool accessibilityPress();

    // "Selected" for the selected row, else empty: the row's accessible value.
    QString accessibleValue() const { return selected_ ? QStringLiteral("Selected") : QString(); }

    void drawForeground(QPainter& painter);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool windowIgnoresPointer() const;
    void pointerEntered(QPoint pointer);

    bool acceptsSelection_ = true;
    NativeChoiceRowForeground* foreground_; // child views
    bool focused_ = false;
    NativeInputOrigin inputOrigin_ = NativeInputOrigin::pointer;
    NativeInteractionFeedback* feedback_;
    bool selected_ = false;
    bool hasSubmenu_ = false;
    bool destructive_ = false;
    std::function<void()> choose_;
    std::function<void()> focus_;
    std::optional<QImage> image_;
    QString keyText_;
    bool imageKeepsColours_ = false;
    // Where the pointer rested when the row appeared: Qt tells a view that appears under a resting
    // pointer that the pointer entered, which is not a pointer entering the row.
    std::optional<QPoint> pointerAtShow_;
};

// The document view the rows of a menu are laid out in, from the top: as tall as its content; the rows
// and dividers added with `place` keep their side margins when its width changes.
class NativeChoiceDocument final : public QWidget {
public:
    explicit NativeChoiceDocument(QWidget* parent = nullptr);

    // Makes `view` a child at `left`, `top`, `height` high, reaching to `trailing` from the right edge.
    void place(QWidget& view, int left, int top, int height, int trailing);

    void setContentHeight(int height);
    QSize sizeHint() const override { return {width(), contentHeight_}; }
    QSize minimumSizeHint() const override { return {0, contentHeight_}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight_ = 0;
};

// The line between groups of the command menu: 1 wide across the view at its middle, `separator` at
// alpha 0.75.
class NativeCommandDivider final : public QWidget {
public:
    explicit NativeCommandDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
