/*
 * Offers the preset Quick search shortcuts as a group of buttons with a note below. The
 * constructor makes one button per preset and marks the current shortcut without reporting it; a
 * click goes to select(), which moves the mark and passes the new shortcut to `changed`. Buttons
 * and presets share their order, so one index serves both.
 */
#include "pages/setup/NativeSetupShortcutPicker.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "pages/setup/SetupFlow.h"
#include "platform/StoredCallback.h"

namespace zav {

NativeSetupShortcutPicker::NativeSetupShortcutPicker(const NativeHotKey& current, bool centred,
                                                     std::function<void(const NativeHotKey&)> changed,
                                                     QWidget* parent)
    : QWidget(parent)
    , changed(std::move(changed)) {
    auto note = makeWrappingLabel(QStringLiteral("If another app uses this shortcut, choose an alternative. More "
                                                 "shortcuts are available in Settings."),
                                  TextStyle::caption1, true);
    note->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeading);
    note->setMaximumNumberOfLines(0);
    note_ = note.release();
    // Needed before the loop, where each button compares its own index with it. An index that
    // matches no preset leaves every button unmarked.
    selectedIndex_ = quickSearchPresetIndex(current);

    std::vector<QWidget*> group;
    // Becomes null when the picker is destroyed, so a button action that runs later does nothing.
    QPointer<NativeSetupShortcutPicker> self(this);
    const auto& presets = quickSearchShortcutPresets();
    for (std::size_t index = 0; index < presets.size(); ++index) {
        auto* button = new NativeButton(setupShortcutText(presets[index]), std::nullopt, [self, index] {
            if (self) {
                self->select(static_cast<int>(index));
            }
        });
        button->setAccentsSelection(true);
        button->setHelp(QString::fromStdString(presets[index].spelledOut()));
        button->setMinimumWidth(96);
        button->setActive(static_cast<int>(index) == selectedIndex_);
        button->actionIcon().stopAnimation();
        buttons_.push_back(button);
        group.push_back(button);
    }
    // This desktop writes shortcuts out ("Ctrl+Alt+Space"): the buttons keep room for their titles.
    cluster_ = new NativeControlCluster({group}, nullptr, true, true);
    cluster_->setObjectName(QStringLiteral("setupShortcutPicker"));
    cluster_->setAccessibleName(QStringLiteral("Quick search shortcut"));
    cluster_->setMinimumWidth(204);

    auto* stack = new NativeStackLayout(Qt::Vertical, this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->setStackAlignment(centred ? StackAlignment::center : StackAlignment::leading);
    stack->insertArrangedView(-1, *cluster_);
    stack->insertArrangedView(-1, *note_);
    stack->setMatchesStackWidth(*note_, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

NativeSetupShortcutPicker::~NativeSetupShortcutPicker() = default;

// An index outside the presets is ignored. Choosing the marked shortcut again isn't filtered out:
// `changed` is called again.
void NativeSetupShortcutPicker::select(int index) {
    const auto& presets = quickSearchShortcutPresets();
    if (index < 0 || index >= static_cast<int>(presets.size())) {
        return;
    }
    selectedIndex_ = index;
    for (std::size_t button = 0; button < buttons_.size(); ++button) {
        buttons_[button]->setActive(static_cast<int>(button) == index);
    }
    cluster_->updateSelection();
    // Comes last, so the callback finds the index and the buttons already on the new choice, and
    // no member is touched after it returns.
    callStored(changed, presets[static_cast<std::size_t>(index)]);
}

} // namespace zav
