#pragma once

#include "studio/views/NativeStudioKeyControl.h"

#include <QFont>

#include <optional>

// A small disclosure heading: a chevron (down while open, right while closed) and a title, 22 points
// high. A click runs the handler; opening is the owner's work (it sets `isOpen`). Main thread only.
namespace zav {

class NativeStudioDisclosure final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    NativeStudioDisclosure(const QString& title, bool isOpen, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    bool isOpen() const { return isOpen_; }
    void setOpen(bool isOpen);
    // None draws the title in the 11-point semibold system font.
    const std::optional<QFont>& headingFont() const { return headingFont_; }
    void setHeadingFont(std::optional<QFont> font);
    void setHandler(Callback handler) { handler_ = std::move(handler); }

    void performPress() override;
    std::optional<bool> accessibleExpanded() const override { return isOpen_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont titleFont() const;

    QString title_;
    bool isOpen_;
    std::optional<QFont> headingFont_;
    Callback handler_;
};

// A plain view behind a section: in tray mode a recessed rounded background (radius 24, the control
// fill at 70 %), otherwise nothing. `colour` is the owner's and is not drawn.
class NativeStudioSectionPanel final : public QWidget {
    Q_OBJECT

public:
    NativeStudioSectionPanel(const QColor& colour, bool tray, QWidget* parent = nullptr);

    const QColor& colour() const { return colour_; }
    bool tray() const { return tray_; }
    void setTray(bool tray);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool tray_;
};

} // namespace zav
