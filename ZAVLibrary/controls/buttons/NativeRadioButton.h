#pragma once

#include "controls/buttons/NativeButton.h"

#include <QWidget>

// The choices of a two-way switch (a cluster of buttons of which one is active) as assistive technology
// sees them: each button a radio button, checked while active, pressed by the Press action; the switch
// around them one group named by its accessible name. Main thread only.
namespace zav {

class NativeRadioButton : public NativeButton {
    Q_OBJECT

public:
    explicit NativeRadioButton(const QString& title, QWidget* parent = nullptr);
};

class NativeRadioGroup : public QWidget {
    Q_OBJECT

public:
    explicit NativeRadioGroup(QWidget* parent = nullptr);
};

} // namespace zav
