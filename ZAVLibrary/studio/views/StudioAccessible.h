#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

// Gives a Studio view class its own form for assistive technology: `Accessible` is made from the view
// (`Accessible(View&)`) whenever Qt asks for a view of exactly that class or of a subclass without a
// form of its own. Install once, from the view's constructor. Main thread only.
namespace zav {

template <class View, class Accessible>
QAccessibleInterface* studioAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(View::staticMetaObject.className())) {
        return nullptr;
    }
    auto* view = qobject_cast<View*>(object);
    return view != nullptr ? new Accessible(*view) : nullptr;
}

template <class View, class Accessible>
void installStudioAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&studioAccessibleFactory<View, Accessible>);
        return true;
    }();
    (void)installed;
}

// Tells assistive technology that `view`'s expanded state changed.
inline void announceExpandedChange(QObject* view) {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(view, changed);
    QAccessible::updateAccessibility(&event);
}

// Tells assistive technology of `event`. Qt delivers nothing while no screen reader is attached, so
// tests watch the notifications through the observer instead (an empty one removes it).
using StudioAccessibleObserver = std::function<void(const QAccessibleEvent&)>;
inline StudioAccessibleObserver& studioAccessibleObserver() {
    static StudioAccessibleObserver observer;
    return observer;
}
inline void setStudioAccessibleObserver(StudioAccessibleObserver observer) {
    studioAccessibleObserver() = std::move(observer);
}
inline void postStudioAccessibleEvent(QAccessibleEvent& event) {
    if (const StudioAccessibleObserver& observer = studioAccessibleObserver()) {
        observer(event);
    }
    QAccessible::updateAccessibility(&event);
}

} // namespace zav
