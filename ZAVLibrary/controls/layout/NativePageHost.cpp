/*
 * Keeps pages as stacked children of one host and switches between them. Both public entry points
 * lead to `present`, which puts the new page on top and makes it current, then either hides the
 * other pages at once or animates both and books a delayed task to hide the old one. The tasks are
 * kept in `retiring_` by page, so a page that returns before its time can cancel its own hiding. A
 * page may be taken by another parent at any moment, so its parent is checked before it is treated
 * as one of this host's.
 */
#include "controls/layout/NativePageHost.h"

#include "controls/menus/NativeMenuSupport.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/NativeLayer.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QLayout>

#include <vector>

namespace zav {
namespace {

constexpr double kFullMotionOffset = 4;

// Assistive technology sees the current page alone.
class PageHostAccessible final : public QAccessibleWidget {
public:
    explicit PageHostAccessible(NativePageHost& host)
        : QAccessibleWidget(&host, QAccessible::Grouping) {}

    int childCount() const override { return page() != nullptr ? 1 : 0; }

    QAccessibleInterface* child(int index) const override {
        QWidget* shown = page();
        return index == 0 && shown != nullptr ? QAccessible::queryAccessibleInterface(shown) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* shown = page();
        return child != nullptr && shown != nullptr && child->object() == shown ? 0 : -1;
    }

private:
    // The current page counts only while it is still a child of this host.
    QWidget* page() const {
        QWidget* shown = static_cast<NativePageHost*>(widget())->current();
        return shown != nullptr && shown->parentWidget() == widget() ? shown : nullptr;
    }
};

// Qt offers objects to the installed factories in turn; null leaves any other class to the rest.
QAccessibleInterface* pageHostAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativePageHost"))
        return nullptr;
    auto* host = qobject_cast<NativePageHost*>(object);
    return host != nullptr ? new PageHostAccessible(*host) : nullptr;
}

// Qt keeps child widgets in stacking order, so the last page in the result is the topmost one;
// `present` relies on that. Dialogs and other windows are left out.
std::vector<QWidget*> childPages(const QWidget& host) {
    std::vector<QWidget*> pages;
    for (QObject* child : host.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow())
            pages.push_back(widget);
    }
    return pages;
}

} // namespace

NativePageHost::NativePageHost(QWidget* parent)
    : QWidget(parent) {
    // The static initialiser runs once, with the first host created, so the factory is not
    // installed again for later hosts.
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&pageHostAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
}

NativePageHost::~NativePageHost() {
    cancelAllRetirements();
}

std::optional<double> NativePageHost::liftOutDuration(const NativeMotionPolicy& policy) {
    switch (policy.mode) {
    case NativeMotionPolicy::Mode::crossfade:
        return 0.1;
    case NativeMotionPolicy::Mode::full:
        return 0.15;
    case NativeMotionPolicy::Mode::immediate:
        break;
    }
    return std::nullopt;
}

void NativePageHost::showWorkspacePage(QWidget& page, std::optional<NativeMotionPolicy> policy,
                                       const std::function<void()>& refreshCurrentScreen) {
    // Showing the current page again only runs the refresh, without a transition. If it has
    // meanwhile moved to another parent, it is presented anew.
    if (current_ == &page && page.parentWidget() == this) {
        callStored(refreshCurrentScreen);
        return;
    }
    present(page, policy, &refreshCurrentScreen);
}

void NativePageHost::showPage(QWidget& page, std::optional<NativeMotionPolicy> policy) {
    if (current_ == &page && page.parentWidget() == this)
        return;
    present(page, policy, nullptr);
}

void NativePageHost::present(QWidget& page, std::optional<NativeMotionPolicy> given,
                             const std::function<void()>* refreshCurrentScreen) {
    const NativeMotionPolicy policy =
        given.value_or(NativeMotionPolicy::resolve(this, NativeMotionKind::reveal));
    const std::optional<double> liftOut = liftOutDuration(policy);
    // Read before anything is moved or shown. A page called back while still leaving is not hidden
    // yet, so it counts as visible and its opacity is not reset to 0.
    const bool wasVisible = page.parentWidget() == this && !page.isHidden();
    cancelRetirement(&page);

    QPointer<QWidget> old = current_;
    if (old != nullptr && old->parentWidget() != this)
        old = nullptr;
    if (old != nullptr) {
        // Takes the keyboard focus away from the old page, which would otherwise go on receiving
        // keys while it leaves.
        QWidget* focused = window()->focusWidget();
        if (focused != nullptr && (focused == old || old->isAncestorOf(focused)))
            focused->clearFocus();
    }

    const bool animated = policy.mode != NativeMotionPolicy::Mode::immediate && old != nullptr;
    NativeLayer& layer = NativeLayer::of(page);
    // Set before the page is shown, so that a page about to fade in does not appear at full
    // opacity first.
    if (!wasVisible)
        layer.setValue(LayerKeyPath::opacity, animated ? 0 : 1);

    if (page.parentWidget() == this) {
        const std::vector<QWidget*> pages = childPages(*this);
        if (!pages.empty() && pages.back() != &page)
            page.raise();
    } else {
        page.setParent(this);
    }
    if (page.geometry() != rect())
        page.setGeometry(rect());

    current_ = &page;
    page.setAttribute(Qt::WA_TransparentForMouseEvents, false);
    page.show();
    // The refresh runs once the page is current and shown, but before its layout is activated, so
    // the content it changes is included in that layout.
    if (refreshCurrentScreen != nullptr && *refreshCurrentScreen)
        (*refreshCurrentScreen)();
    if (QLayout* layout = page.layout())
        layout->activate();

    // Without animation every other page is put away, including those still leaving, and the tasks
    // that would have hidden them later are dropped.
    if (!animated) {
        resetRevealAnimations(page);
        for (QWidget* other : childPages(*this)) {
            if (other != &page)
                putAway(*other);
        }
        cancelAllRetirements();
        return;
    }

    animateReveal(page, wasVisible, policy,
                  policy.mode == NativeMotionPolicy::Mode::full ? kFullMotionOffset : 0);
    animateLiftOut(*old, policy, kFullMotionOffset);
    cancelRetirement(old);
    // The old page keeps drawing while it leaves but never takes a click.
    old->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    // The bare address serves only as a key and is never followed: if the page is deleted
    // meanwhile, `old` turns null, yet its entry can still be removed.
    const QObject* key = old.data();
    QPointer<NativePageHost> host(this);
    // A full-motion switch hides the old page after 0.15 seconds, a crossfade after 0.1. By then
    // the host or page may be gone, or the page may be current again or elsewhere, so each case is
    // checked first.
    retiring_[key] = menuQueue().after(MainQueue::Seconds(liftOut.value_or(0)), [host, old, key] {
        if (host == nullptr)
            return;
        host->retiring_.erase(key);
        if (old != nullptr && old->parentWidget() == host && host->current_ != old)
            putAway(*old);
    });
}

// Also undoes what leaving did to the page, so that it takes clicks and has no leftover animation
// when it is next shown.
void NativePageHost::putAway(QWidget& page) {
    page.hide();
    page.setAttribute(Qt::WA_TransparentForMouseEvents, false);
    resetRevealAnimations(page);
}

// Jumps to the end state of all running transitions: tasks cancelled, other pages hidden, the
// current one at rest.
void NativePageHost::finishTransitions() {
    cancelAllRetirements();
    for (QWidget* page : childPages(*this)) {
        if (page != current_)
            putAway(*page);
    }
    if (current_ != nullptr && current_->parentWidget() == this)
        resetRevealAnimations(*current_);
}

void NativePageHost::cancelRetirement(const QObject* page) {
    const auto found = retiring_.find(page);
    if (found == retiring_.end())
        return;
    found->second.cancel();
    retiring_.erase(found);
}

void NativePageHost::cancelAllRetirements() {
    for (auto& [page, task] : retiring_)
        task.cancel();
    retiring_.clear();
}

// `point` is in the parent's coordinates unless the host is a window: for a host at (100, 50),
// (130, 70) becomes (30, 20). Only the current page is searched, so a leaving page is never hit;
// without a usable page the host itself is the answer.
QWidget* NativePageHost::hitTest(const QPoint& point) const {
    if (isHidden())
        return nullptr;
    const QPoint local = isWindow() ? point : point - pos();
    if (!rect().contains(local))
        return nullptr;
    QWidget* page = current_.data();
    if (page == nullptr || page->parentWidget() != this || page->isHidden() ||
        page->testAttribute(Qt::WA_TransparentForMouseEvents) || !page->geometry().contains(local))
        return const_cast<NativePageHost*>(this);
    QWidget* deepest = page->childAt(local - page->pos());
    return deepest != nullptr ? deepest : page;
}

void NativePageHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* page : childPages(*this)) {
        // Hidden pages are skipped; `present` gives them the host's size when they are shown next.
        if (!page->isHidden() && page->geometry() != rect())
            page->setGeometry(rect());
    }
}

void NativePageHost::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() != QEvent::ChildRemoved)
        return;
    // A page taken by another parent (another host, say) is no longer shown or retired here.
    const QObject* child = event->child();
    cancelRetirement(child);
    if (current_.data() == child)
        current_ = nullptr;
}

} // namespace zav
