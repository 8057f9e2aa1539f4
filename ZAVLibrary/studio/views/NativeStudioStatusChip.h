#pragma once

#include <QSize>
#include <QWidget>

// The capsule that says whether a sound is complete or still in progress. Assistive technology reads
// it as static text "Status" with the value "Complete" or "In progress". Main thread only.
namespace zav {

class NativeStudioStatusChip final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioStatusChip(QWidget* parent = nullptr);

    bool complete() const { return complete_; }
    // Redraws, measures the chip for its new text and tells assistive technology the new value.
    void setComplete(bool complete);

    QString accessibleValueText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool complete_ = false;
};

} // namespace zav
