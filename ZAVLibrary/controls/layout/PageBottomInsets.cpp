/*
 * Removes the bottom page inset from a tree of views. `zeroPageBottomInsets` treats a view's own
 * layout and the children pinned in it, then sends each child to `zeroNestedPageBottomInsets`,
 * which searches downwards for how-to roots and workspace page stacks. An inset is recognised by
 * its value the first time and by a mark left on the object afterwards.
 */
#include "controls/layout/PageBottomInsets.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"

#include <QLayout>
#include <QWidget>

namespace zav {
namespace {

// The marks are dynamic properties named after the identifier.
const char* markName() {
    // Being static, the byte array outlives the call, so the returned pointer stays valid.
    static const QByteArray name = kPageBottomInsetIdentifier.toUtf8();
    return name.constData();
}

std::vector<QWidget*> childWidgets(const QWidget& view) {
    std::vector<QWidget*> widgets;
    for (QObject* child : view.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Windows such as dialogs can be children too, but they are not laid out inside the view.
        if (widget != nullptr && !widget->isWindow())
            widgets.push_back(widget);
    }
    return widgets;
}

void zeroBottomMargin(QLayout& layout) {
    QMargins margins = layout.contentsMargins();
    if (margins.bottom() != 0) {
        margins.setBottom(0);
        layout.setContentsMargins(margins);
    }
}

} // namespace

void markPageBottomInset(QLayout& layout) {
    layout.setProperty(markName(), true);
}

void markPinnedPageBottomInset(QWidget& view) {
    view.setProperty(markName(), true);
}

bool isMarkedPageBottomInset(const QLayout& layout) {
    return layout.property(markName()).toBool();
}

bool isMarkedPinnedPageBottomInset(const QWidget& view) {
    return view.property(markName()).toBool();
}

void zeroPageBottomInsets(QWidget& view) {
    if (QLayout* layout = view.layout()) {
        // The mark must be set before the margin is cleared, because the value can no longer
        // identify it afterwards. A marked margin that is later given any other bottom value is
        // cleared again on the next pass.
        if (layout->contentsMargins().bottom() == kPageBottomInset)
            markPageBottomInset(*layout);
        if (isMarkedPageBottomInset(*layout))
            zeroBottomMargin(*layout);
        if (auto* edges = dynamic_cast<NativeEdgeLayout*>(layout)) {
            for (int index = 0; index < edges->count(); ++index) {
                QWidget* pinned = edges->itemAt(index)->widget();
                if (pinned == nullptr)
                    continue;
                QMarginsF insets = edges->insetsOf(*pinned);
                if (qFuzzyCompare(insets.bottom(), qreal(kPageBottomInset)))
                    markPinnedPageBottomInset(*pinned);
                // An inset already at zero is not pinned again, so repeated passes leave the
                // layout alone.
                if (isMarkedPinnedPageBottomInset(*pinned) && insets.bottom() != 0) {
                    insets.setBottom(0);
                    edges->pin(*pinned, insets);
                }
            }
        }
    }
    for (QWidget* child : childWidgets(view))
        zeroNestedPageBottomInsets(*child);
}

void zeroNestedPageBottomInsets(QWidget& view) {
    if (view.objectName() == kHowToRootIdentifier) {
        zeroPageBottomInsets(view);
        return;
    }
    if (auto* stack = dynamic_cast<NativeStackView*>(&view);
        stack != nullptr && view.objectName() == kWorkspacePageStackIdentifier) {
        // The stack's edge insets are its layout's contents margins, so this clears its marked margin too.
        zeroBottomMargin(stack->stackLayout());
        // The search ends here, so insets of views inside the page stack are kept.
        return;
    }
    for (QWidget* child : childWidgets(view))
        zeroNestedPageBottomInsets(*child);
}

} // namespace zav
