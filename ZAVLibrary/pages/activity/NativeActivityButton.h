#pragma once

#include "controls/buttons/NativeButton.h"
#include "controls/motion/NativeFrameTicker.h"
#include "pages/activity/ActivityPill.h"
#include "pages/host/WorkspacePages.h"

#include <cstdint>
#include <functional>
#include <memory>

// The activity pill: the tall rounded button at the foot of the sidebar that keeps long work in view.
// It shows the library's sound count and this session's additions, a strip naming the task running now
// (with its percentage) or the last finished one (with a green or red dot), and a progress line that
// opens under the strip while work runs. Its state is an `ActivityPill`; this widget gives it a frame
// ticker, the window's visibility and motion policy, and paints the fields. Clicking it runs its
// action (the host opens the Background Activity page). Main thread only.
namespace zav {

class NativeActivityButton final : public NativeButton, public ActivitySidebarPill {
    Q_OBJECT

public:
    NativeActivityButton(NativeActivityCenter& center, MainQueue& queue, Handler action);
    ~NativeActivityButton() override;

    ActivityPill& pill() { return *pill_; }
    const ActivityPill& pill() const { return *pill_; }

    QWidget& view() override { return *this; }
    // The number of sounds in the library, read at every refresh; refreshes at once.
    void setLibraryStats(std::function<std::int64_t()> stats) override;
    void refresh() override { pill_->refresh(); }
    std::int64_t soundsAdded() const override { return pill_->added(); }

    bool tickerRunning() const { return ticker_.isRunning(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pillChanged();
    bool animates() const;

    NativeFrameTicker ticker_;
    std::unique_ptr<ActivityPill> pill_;
    int height_ = 106;
};

// Makes the pill for `center`, running `action` when clicked, and starts following the center.
std::unique_ptr<NativeActivityButton> makeActivitySidebarButton(NativeActivityCenter& center, MainQueue& queue,
                                                                NativeButton::Handler action);

} // namespace zav
