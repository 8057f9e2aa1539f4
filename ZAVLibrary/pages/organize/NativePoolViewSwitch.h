#pragma once

#include "controls/buttons/NativeRadioButton.h"
#include "pages/organize/OrganizeBoardGeometry.h"

#include <QWidget>

#include <functional>
#include <optional>

// The switch between the board of pools ("Auto-organized") and the board of the library's own folders
// ("My folders"). It shows the mode the page gives it and reports presses; the page stores the mode.
// Main thread only.
namespace zav {

class NativeControlCluster;

// Assistive technology sees one group labelled "Pool view" around two radio buttons.
class NativePoolViewSwitch final : public NativeRadioGroup {
    Q_OBJECT

public:
    explicit NativePoolViewSwitch(QWidget* parent = nullptr);
    ~NativePoolViewSwitch() override;

    // Marks the button of `mode` active and the other inactive, unless `mode` already shows. The
    // first call always applies.
    void showMode(PoolBrowsingMode mode);
    std::optional<PoolBrowsingMode> shownMode() const { return shownMode_; }

    // Called after a press with the pressed button's mode (also when it was already active).
    std::function<void(PoolBrowsingMode)> onChange;

    NativeButton& folders() const { return *folders_; }
    NativeButton& automatic() const { return *automatic_; }
    NativeControlCluster& cluster() const { return *cluster_; }

private:
    void press(PoolBrowsingMode mode);

    NativeRadioButton* folders_;
    NativeRadioButton* automatic_;
    NativeControlCluster* cluster_;
    std::optional<PoolBrowsingMode> shownMode_;
};

// The page's root view: after each layout pass it calls `didLayout` (when set).
class NativeOrganizeLayoutView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeOrganizeLayoutView(QWidget* parent = nullptr);

    std::function<void()> didLayout;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void laidOut();
};

} // namespace zav
