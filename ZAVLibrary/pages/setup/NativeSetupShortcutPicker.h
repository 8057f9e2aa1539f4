#pragma once

#include "quicksearch/NativeHotKey.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// The small picker on the shortcut page of first-run setup: the two offered quick search shortcuts as
// one control cluster with a sliding highlight under the chosen one, and a note that more shortcuts are
// in Settings. Picking a shortcut (also the one already chosen) tells `changed`. Main thread only.
namespace zav {

class NativeButton;
class NativeControlCluster;
class NativeLabel;

class NativeSetupShortcutPicker final : public QWidget {
    Q_OBJECT

public:
    // `current`: the stored shortcut, highlighted when it is one of the presets. `centred`: the note and
    // the cluster centred (else on the leading edge).
    NativeSetupShortcutPicker(const NativeHotKey& current, bool centred,
                              std::function<void(const NativeHotKey&)> changed, QWidget* parent = nullptr);
    ~NativeSetupShortcutPicker() override;

    // Picks preset `index` (0 or 1; any other is ignored).
    void select(int index);

    int selectedIndex() const { return selectedIndex_; }
    const std::vector<NativeButton*>& buttons() const { return buttons_; }
    NativeControlCluster& cluster() const { return *cluster_; }
    NativeLabel& note() const { return *note_; }

    std::function<void(const NativeHotKey&)> changed;

private:
    std::vector<NativeButton*> buttons_;
    NativeControlCluster* cluster_ = nullptr;
    NativeLabel* note_ = nullptr;
    int selectedIndex_ = -1;
};

} // namespace zav
