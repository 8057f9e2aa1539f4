#pragma once

#include <QString>

class QLayout;
class QWidget;

// The 24-pt bottom margin of workspace pages, which the window takes away while the player dock fills
// that space. A margin is marked with the identifier "nativePageBottomInset": on a layout, the mark means
// its bottom contents margin; on a view pinned in a `NativeEdgeLayout`, the bottom inset of its pin.
// Views are found by their object names: "workspacePageStack" (a page's outer vertical stack) and
// "nativeHowTo" (the help page's root). Main thread only.
namespace zav {

inline const QString kPageBottomInsetIdentifier = QStringLiteral("nativePageBottomInset");
inline const QString kWorkspacePageStackIdentifier = QStringLiteral("workspacePageStack");
inline const QString kHowToRootIdentifier = QStringLiteral("nativeHowTo");
inline constexpr int kPageBottomInset = 24;

// Marks `layout`'s bottom contents margin, or the bottom inset of `view`'s pin, as a page bottom margin.
void markPageBottomInset(QLayout& layout);
void markPinnedPageBottomInset(QWidget& view);
bool isMarkedPageBottomInset(const QLayout& layout);
bool isMarkedPinnedPageBottomInset(const QWidget& view);

// The margins `view` holds are its layout's bottom contents margin and, when that layout is a
// `NativeEdgeLayout`, the bottom insets of the views pinned in it. Every one of them that is 24 is
// marked; every marked one becomes 0; then each child widget goes through
// `zeroNestedPageBottomInsets`, in order.
void zeroPageBottomInsets(QWidget& view);

// A view named "nativeHowTo" goes through `zeroPageBottomInsets`; a `NativeStackView` named
// "workspacePageStack" loses its bottom edge inset and its marked margins, its children untouched; any
// other view passes this on to each child widget.
void zeroNestedPageBottomInsets(QWidget& view);

} // namespace zav
