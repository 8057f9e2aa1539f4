#pragma once

#include "studio/views/NativeStudioKeyControl.h"

// A heading that folds and unfolds its section: an icon, the title, an optional count and a chevron
// (right while folded, down while open), 22 points high. A click runs `onToggle`; folding is the owner's
// work (it sets `folded`). Main thread only.
namespace zav {

class NativeStudioFoldHeading final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    NativeStudioFoldHeading(const QString& title, const QString& icon, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& icon() const { return icon_; }
    int count() const { return count_; }
    void setCount(int count);
    bool showsCount() const { return showsCount_; }
    void setShowsCount(bool showsCount);
    bool folded() const { return folded_; }
    void setFolded(bool folded);
    void setOnToggle(Callback onToggle) { onToggle_ = std::move(onToggle); }

    void performPress() override;
    std::optional<bool> accessibleExpanded() const override { return !folded_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    QString icon_;
    int count_ = 0;
    bool showsCount_ = true;
    bool folded_ = false;
    Callback onToggle_;
};

} // namespace zav
