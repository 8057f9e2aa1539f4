#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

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

} // namespace zav
