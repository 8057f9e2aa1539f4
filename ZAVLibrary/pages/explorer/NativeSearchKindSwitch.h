#pragma once

#include "controls/buttons/NativeRadioButton.h"

#include <QWidget>

#include <functional>

// The two-button switch between results by meaning and sound and file-name results. It shows the
// stored choice and reports presses; it stores nothing itself. Main thread only.
namespace zav {

class NativeControlCluster;

// One choice of the switch; assistive technology sees a radio button.
class NativeSearchKindButton final : public NativeRadioButton {
    Q_OBJECT

public:
    explicit NativeSearchKindButton(const QString& title, QWidget* parent = nullptr);
};

// Assistive technology sees one group labelled "Search results".
class NativeSearchKindSwitch final : public NativeRadioGroup {
    Q_OBJECT

public:
    explicit NativeSearchKindSwitch(QWidget* parent = nullptr);
    ~NativeSearchKindSwitch() override;

    // Shows the choice without reporting it.
    void setPrefersName(bool byName);
    bool prefersName() const;

    // Called with true for file-name results after a press (the switch already shows the choice).
    std::function<void(bool)> onChange;

    NativeButton& meaning() const { return *meaning_; }
    NativeButton& name() const { return *name_; }

private:
    void press(bool byName);

    NativeSearchKindButton* meaning_;
    NativeSearchKindButton* name_;
    NativeControlCluster* cluster_;
};

} // namespace zav
