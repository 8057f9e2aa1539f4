#pragma once

#include "composition/model/StudioKind.h"

#include <QWidget>

// The square glyph of a catalogue section, in the muted text colour, as large as it was made. Main
// thread only.
namespace zav {

class NativeStudioGroupIcon final : public QWidget {
    Q_OBJECT

public:
    NativeStudioGroupIcon(StudioKind::Section section, int size, QWidget* parent = nullptr);

    StudioKind::Section section() const { return section_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioKind::Section section_;
};

// A thin separator: its whole bounds in the divider colour; the owner sets its length and thickness.
class NativeStudioRule final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioRule(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
