#pragma once

#include "controls/motion/NativeMotionPolicy.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

// The view that shows one page at a time (the workspace pages of the main window, the steps of first-run
// setup). Pages are its child widgets, each given the host's whole area. Showing a page reveals it and
// lifts the old one out; the old page is hidden when its lift-out ends, by a cancellable timer on the
// main queue (`menuQueue`) that holds host and page weakly, and showing it again before then cancels its
// retirement. Pages are never removed: a hidden page keeps its place, ready to come back.
//
// Only the current page takes pointer events (a retiring page lets them through to the host) and only
// it appears to assistive technology. A page that another host takes over stops being this host's.
// Main thread only.
namespace zav {

class NativePageHost final : public QWidget {
    Q_OBJECT

public:
    explicit NativePageHost(QWidget* parent = nullptr);
    ~NativePageHost() override;

    QWidget* current() const { return current_.data(); }
    bool isRetiring(const QWidget& page) const { return retiring_.count(&page) > 0; }
    std::size_t retiringCount() const { return retiring_.size(); }

    // Shows a page of the main window. When it is already current only `refreshCurrentScreen` runs;
    // otherwise it runs once the page is current. A missing policy is resolved for the host with the
    // reveal kind.
    void showWorkspacePage(QWidget& page, std::optional<NativeMotionPolicy> policy,
                           const std::function<void()>& refreshCurrentScreen);
    // The same for hosts outside the main window: nothing when the page is already current.
    void showPage(QWidget& page, std::optional<NativeMotionPolicy> policy);

    // Ends every transition at once: retirements cancelled, every page but the current hidden and reset,
    // the current page's reveal reset.
    void finishTransitions();

    // How long an old page takes to leave: 0.1 s under a crossfade, 0.15 s under full motion, none when
    // immediate.
    static std::optional<double> liftOutDuration(const NativeMotionPolicy& policy);

    // The widget a click at `point` (in the parent's coordinates, or the host's own for a top-level
    // host) reaches: none when the host is hidden or the point lies outside it; else the deepest widget
    // of the current page there, or the host itself when the current page takes none or there is none.
    QWidget* hitTest(const QPoint& point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void present(QWidget& page, std::optional<NativeMotionPolicy> policy,
                 const std::function<void()>* refreshCurrentScreen);
    void cancelRetirement(const QObject* page);
    void cancelAllRetirements();
    // Hides a page that is not current and clears what its transitions left on it.
    static void putAway(QWidget& page);

    QPointer<QWidget> current_;
    std::map<const QObject*, TimerHandle> retiring_; // keyed by page, compared by address only
};

} // namespace zav
