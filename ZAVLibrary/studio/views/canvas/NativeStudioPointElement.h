#pragma once

#include "studio/viewcore/StudioCanvasGeometry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <QRectF>
#include <QString>

namespace zav {

class NativeStudioCanvas;

// What assistive technology reads for one key of the sound canvas: a slider named after the key ("Pitch
// point 2 of 3, at 0.25 s") whose increase and decrease nudge the key's value by one step. It holds the
// canvas weakly: once the canvas has gone it answers failure and reads as invalid. The canvas sets its
// label, value and frame each time it hands it out; Qt's accessibility cache owns registered elements.
// Main thread only.
class NativeStudioPointElement final : public QAccessibleInterface,
                                       public QAccessibleValueInterface,
                                       public QAccessibleActionInterface {
public:
    NativeStudioPointElement(NativeStudioCanvas& canvas, StudioCanvasKeyRef ref);

    NativeStudioCanvas* canvas() const { return canvas_.data(); }
    StudioCanvasKeyRef ref() const { return ref_; }
    // Label, value text and frame in the canvas's coordinates.
    void update(const QString& label, const QString& value, const QRectF& frame);
    QRectF frame() const { return frame_; }

    // One value step up or down through the canvas; false once the canvas has gone.
    bool increment();
    bool decrement();

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<NativeStudioCanvas> canvas_;
    StudioCanvasKeyRef ref_;
    QString label_;
    QString value_;
    QRectF frame_;
};

} // namespace zav
