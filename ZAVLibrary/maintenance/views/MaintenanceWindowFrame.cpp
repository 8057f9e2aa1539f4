/*
 * Builds the empty shell and the text labels that a maintenance window is filled with. The stack
 * handed back belongs to a surface inside `window`, so it lasts as long as that surface does.
 */
#include "maintenance/views/MaintenanceWindowFrame.h"

#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"

#include <QVBoxLayout>
#include <QWidget>

namespace zav {

QVBoxLayout& makeMaintenanceWindowStack(QWidget& window, const QString& title, const QString& objectName,
                                        QSize size, QSize minimum) {
    window.setWindowTitle(title);
    window.setObjectName(objectName);
    window.resize(size);
    window.setMinimumSize(minimum);
    setFullSizeContent(window, false);
    styleNativeWindow(window);
    auto* content = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(), 0, false,
                                      false, &window);
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    return *stack;
}

NativeLabel* makeMaintenanceLabel(const QString& text, const QFont& font, const DynamicColour& colour, int lines,
                                  LineBreakMode mode) {
    auto* label = new NativeLabel(text);
    label->setFont(font);
    label->setTextColour(colour);
    label->setMaximumNumberOfLines(lines);
    label->setLineBreakMode(mode);
    // Ignored drops the label's width hint, so a long path can't force the window wider.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The fresh policy starts without this flag; it is carried over once line count and break mode
    // are set, so a wrapping label can still ask for more height.
    policy.setHeightForWidth(label->hasHeightForWidth());
    label->setSizePolicy(policy);
    return label;
}

} // namespace zav
