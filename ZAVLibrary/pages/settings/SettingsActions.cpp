// What the more involved rows of the settings page do: the quick search shortcut and panel symbols,
// playback, the default editor, the audio output, notifications, quick search troubleshooting and the
// Your AI section.
#include "pages/settings/NativeSettingsController.h"

#include "ai/StudioAIEnablement.h"
#include "ai/StudioAIFrames.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "model/QuickSearchLog.h"
#include "pages/settings/NativeSymbolField.h"
#include "pages/settings/SettingsPreferences.h"
#include "platform/DateText.h"
#include "platform/StoredCallback.h"
#include "platform/SystemLog.h"
#include "player/OutputDevices.h"
#include "quicksearch/NativeInterference.h"
#include "quicksearch/NativeShortcutRecorder.h"
#include "quicksearch/QuickSearchScopes.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <string_view>

namespace zav {
namespace {

// setDefaultEditor uses its index to pick from this array: 0 stores After Effects, 4 stores
// Resolve. Reordering the entries changes which editor a given index saves.
constexpr std::array<NativeEditorDestination, 5> kSettingsEditors = {
    NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
    NativeEditorDestination::finalCut, NativeEditorDestination::capCut, NativeEditorDestination::resolve};

// The chevron of a disclosure button: right while closed, down while open.
QImage disclosureChevron(bool open) {
    return symbolImage(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

// The cast truncates to whole milliseconds rather than rounding, so 1.9996 s after the epoch
// becomes 1.999 s.
DateTime asSettingsDateTime(std::chrono::system_clock::time_point time) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(time);
}

} // namespace

// ---- The quick search shortcut and the panel's symbols
// ------------------------------------------------------

const QString& NativeSettingsController::defaultShortcutNote() {
    // Built on the first call and kept until the program ends, so callers can hold on to the
    // returned reference.
    static const QString text =
        QStringLiteral("Works in every app. Click the shortcut, then press the keys you want. "
                       "Use Ctrl or Alt so it never clashes with your editor’s own shortcuts.");
    return text;
}

const QString& NativeSettingsController::defaultSymbolNote() {
    static const QString text =
        QStringLiteral("Type one of these first in the panel. Each must be a single symbol, "
                       "not a letter, number or space, and all must differ.");
    return text;
}

// Both branches set the text and the colour together. Setting only the text in the second one
// would leave the default note in the warning colour after a problem is solved.
void NativeSettingsController::showNote(const std::optional<QString>& problem, NativeLabel& note,
                                        const QString& defaultText) {
    if (problem) {
        note.setText(*problem);
        note.setTextColour(NativePalette::warning());
    } else {
        note.setText(defaultText);
        note.setTextColour(NativePalette::textSecondary());
    }
}

void NativeSettingsController::showShortcutProblem(std::optional<NativeHotKey::Problem> problem) {
    // Has to come before the first use of shortcutNote_, because the note belongs to the section
    // requested here. The other methods that touch a section's widgets keep the same order.
    ensureSection("panel");
    showNote(problem ? std::optional(QString::fromStdString(NativeHotKey::sentence(*problem))) : std::nullopt,
             *shortcutNote_, defaultShortcutNote());
}

// Stores the shortcut first, so that whatever onQuickSearchChange runs can already read it from
// the state. shortcutProblem is asked last, and the note therefore tells how things stand after
// the change was announced, not before it.
void NativeSettingsController::saveShortcut(const NativeHotKey& hotKey) {
    ensureSection("panel");
    model_.setStateValue("native:quick-search-shortcut", hotKey.stateValue());
    callStored(onQuickSearchChange);
    confirm();
    showNote(shortcutProblem ? shortcutProblem() : std::nullopt, *shortcutNote_, defaultShortcutNote());
}

// Index 1 selects optionSpace and index 2 controlOptionSpace. With other indices, including 0, the
// popup only goes back to its first item and the saved shortcut stays as it is.
void NativeSettingsController::applyShortcutPreset(int index) {
    ensureSection("panel");
    // Going back to item 0 on each call makes the popup act as a menu of commands: it doesn't keep
    // showing a preset that a recorded shortcut may have replaced since.
    presets_->selectItem(0);
    presets_->update();
    if (index != 1 && index != 2) {
        return;
    }
    const NativeHotKey preset = index == 1 ? NativeHotKey::optionSpace() : NativeHotKey::controlOptionSpace();
    // The recorder is given the preset by hand because saveShortcut only writes the state and
    // updates the note; without these two calls it would go on showing the previous keys.
    recorder_->setShortcut(preset);
    recorder_->refreshLabel();
    saveShortcut(preset);
}

// Saves the symbols of all fields together or none of them. The fields are checked as one set,
// since a symbol can be fine alone and still clash with that of another mode.
void NativeSettingsController::savePanelSymbols() {
    ensureSection("panel");
    const nlohmann::json* stored = model_.stateValue(NativePanelSymbols::kStateKey);
    // Starting from the symbols in effect keeps the entry of a mode that has no field here; the
    // loop below then overwrites the entries that do have one.
    std::map<std::string, std::string> proposal = NativePanelSymbols::fromState(stored).dictionary();
    for (const NativeSymbolField* field : symbolFields_) {
        proposal[field->key()] = field->text().toStdString();
    }
    const nlohmann::json proposed(proposal);
    // fromState serves as the validator: the proposal is accepted only when reading it back gives
    // exactly the same map. If it changes or drops even one entry, the maps differ and nothing is
    // stored.
    if (NativePanelSymbols::fromState(&proposed).dictionary() == proposal) {
        model_.setStateValue(NativePanelSymbols::kStateKey, proposed);
        showNote(std::nullopt, *symbolNote_, defaultSymbolNote());
        confirm();
        return;
    }
    const auto current =
        NativePanelSymbols::fromState(model_.stateValue(NativePanelSymbols::kStateKey)).dictionary();
    // After a rejection each field goes back to the symbol in effect, not just the one that caused
    // it, so the fields never show a set that wasn't saved. A mode without an entry gets an empty
    // field.
    for (NativeSymbolField* field : symbolFields_) {
        const auto found = current.find(field->key());
        field->setText(found == current.end() ? QString() : QString::fromStdString(found->second));
    }
    showNote(QStringLiteral("Use a single symbol that no other mode uses, not a letter, number or space."),
             *symbolNote_, defaultSymbolNote());
}

// Writes the symbols of a default-constructed NativePanelSymbols into the state instead of
// removing the key, then fills the fields from that same map so that both agree. The note goes
// back to its default too, which clears a warning from an earlier rejected edit.
void NativeSettingsController::resetPanelSymbols() {
    ensureSection("panel");
    const NativePanelSymbols usual;
    const auto symbols = usual.dictionary();
    model_.setStateValue(NativePanelSymbols::kStateKey, nlohmann::json(symbols));
    for (NativeSymbolField* field : symbolFields_) {
        const auto found = symbols.find(field->key());
        field->setText(found == symbols.end() ? QString() : QString::fromStdString(found->second));
    }
    showNote(std::nullopt, *symbolNote_, defaultSymbolNote());
}

// ---- Playback, Direct Drop, the audio output and notifications
// ------------------------------------------------

void NativeSettingsController::setPreviewVolume(double value) {
    // The volume is set on the model and stored under its key in two separate steps. The model
    // takes a float, while the state keeps the full double.
    model_.setVolume(static_cast<float>(value));
    model_.setStateValue("native:volume", value);
}

QString NativeSettingsController::previewVolumeText(double value) {
    // Expects a fraction, where 1 stands for full volume, and rounds to a whole number: 0.456 is
    // shown as "46 percent".
    return QString::asprintf("%.0f percent", value * 100);
}

void NativeSettingsController::setDefaultEditor(int index) {
    // An index outside the array changes nothing and gives no confirmation. The check also has to
    // come before kSettingsEditors[index], which does no bounds check of its own.
    if (index < 0 || index >= static_cast<int>(kSettingsEditors.size())) {
        return;
    }
    model_.setStateValue("native:default-editor", std::string(toString(kSettingsEditors[index])));
    confirm();
    // Called after the value is stored, so a listener that reads the state back finds the new
    // editor.
    callStored(model_.onChange);
}

void NativeSettingsController::switchOutputDevice(int index) {
    ensureSection("output");
    // The index is a position in outputUIDs_, so that list has to stay in the same order as the
    // outputs offered for choice. Without a backend there is nothing to switch.
    if (!services_.outputDevices || index < 0 || index >= static_cast<int>(outputUIDs_.size())) {
        return;
    }
    try {
        OutputDevices::switchTo(*services_.outputDevices, outputUIDs_[static_cast<std::size_t>(index)]);
    } catch (const Failure& failure) {
        callStored(presentFailure, failure);
        fillOutputs(); // the output that still is the default
        return;
    }
    // Reached only when switchTo didn't throw; a failed switch ends with the failure presented and
    // the list filled again.
    confirm();
}

void NativeSettingsController::refreshNotificationsButton() {
    ensureSection("permissions");
    if (!services_.notificationAccess) {
        showNotificationStatus(NotificationAccess::unavailable);
        return;
    }
    // The answer may arrive later, when the controller could be gone. The weak pointer doesn't
    // prolong the life of alive_, and once that has expired the callback returns without touching
    // this.
    services_.notificationAccess([this, alive = std::weak_ptr<bool>(alive_)](NotificationAccess access) {
        if (alive.lock()) {
            showNotificationStatus(access);
        }
    });
}

// Works in two steps that may each answer later: it reads the current permission, then passes it
// to the request, which needs it to choose between asking and opening the desktop's settings. Each
// callback checks alive_ for itself, as the controller may go away between the two.
void NativeSettingsController::requestNotifications() {
    ensureSection("permissions");
    if (!services_.notificationAccess || !services_.requestNotifications) {
        refreshNotificationsButton();
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    services_.notificationAccess([this, alive](NotificationAccess current) {
        if (!alive.lock()) {
            return;
        }
        if (current == NotificationAccess::unavailable) {
            showNotificationStatus(current);
            return;
        }
        // The permission passed to this callback is ignored. The button is refreshed through a new
        // query instead, so it is set the same way as on any other refresh.
        services_.requestNotifications(current, [this, alive](NotificationAccess) {
            if (alive.lock()) {
                refreshNotificationsButton();
            }
        });
    });
}

// Sets title, enabled state and tool tip for each permission, since the button may come from any
// other one. The two disabled cases return with a tool tip of their own; the two enabled ones
// break out of the switch to have the old tool tip cleared.
void NativeSettingsController::showNotificationStatus(NotificationAccess access) {
    ensureSection("permissions");
    switch (access) {
    case NotificationAccess::unavailable:
        notificationsButton_->setTitle(QStringLiteral("Not in This Copy"));
        notificationsButton_->setEnabled(false);
        notificationsButton_->setToolTip(QStringLiteral("No notification service answers on this desktop."));
        return;
    case NotificationAccess::undecided:
        notificationsButton_->setTitle(QStringLiteral("Allow…"));
        notificationsButton_->setEnabled(true);
        break;
    case NotificationAccess::allowed:
        notificationsButton_->setTitle(QStringLiteral("Allowed"));
        notificationsButton_->setEnabled(false);
        notificationsButton_->setToolTip(QStringLiteral("Notifications are already allowed."));
        return;
    case NotificationAccess::denied:
        notificationsButton_->setTitle(QStringLiteral("Open Settings…"));
        notificationsButton_->setEnabled(true);
        break;
    }
    notificationsButton_->setToolTip(QString());
}

// ---- Quick search troubleshooting
// -------------------------------------------------------------------------------

std::filesystem::path NativeSettingsController::quickSearchLog() const {
    return services_.quickSearchLog.empty() ? logsFolder() / std::string(QuickSearchLog::kFileName)
                                            : services_.quickSearchLog;
}

// Brings the whole section up to date: the permission button, the shortcut's state, the summary
// with its advice, and the list of recent closes. The permission may be answered after this method
// has returned; the rest is done when it ends. Whether the recent list is open is left as it was.
void NativeSettingsController::refreshTroubleshooting() {
    ensureSection("permissions");
    refreshNotificationsButton();

    const NativeHotKey hotKey = NativeHotKey::fromState(model_.state());
    // An unset shortcutProblem counts as no problem, and the shortcut is then reported as ready.
    if (const std::optional<QString> problem = shortcutProblem ? shortcutProblem() : std::nullopt) {
        troubleShortcut_->setText(*problem);
        troubleShortcut_->setTextColour(NativePalette::warning());
    } else {
        troubleShortcut_->setText(QString::fromStdString(hotKey.desktopText()) +
                                  QStringLiteral(" is ready in every app."));
        troubleShortcut_->setTextColour(NativePalette::textPrimary());
    }

    const auto now = mainQueue_.date();
    const std::vector<NativeInterference::Problem> problems =
        NativeInterference::diagnose(quickSearchLog(), 14, now);
    const bool keyboard =
        std::find(problems.begin(), problems.end(), NativeInterference::Problem::keyboard) != problems.end();
    const bool quit =
        std::find(problems.begin(), problems.end(), NativeInterference::Problem::quit) != problems.end();
    const QString name = QString::fromStdString(NativeInterference::appDisplayName());
    QString summary = QStringLiteral("No other app has got in the way of Quick search.");
    // The case with both problems has to be tested first, or the keyboard branch would take it and
    // leave out the attempt to quit. With neither problem, the sentence set above stays.
    if (keyboard && quit) {
        summary =
            QStringLiteral("Another app moved the keyboard away from Quick search and tried to quit ") + name;
    } else if (keyboard) {
        summary = QStringLiteral("Another app moved the keyboard away from Quick search");
    } else if (quit) {
        summary = QStringLiteral("Another app tried to quit ") + name;
    }
    troubleSummary_->setText(summary);
    troubleSummary_->setTextColour(problems.empty() ? NativePalette::textSecondary()
                                                    : NativePalette::textPrimary());
    troubleSummary_->updateGeometry();
    troubleIcon_->setVisible(!problems.empty());
    troubleFix_->setVisible(!problems.empty());
    // Folds the advice when no problem is left. A problem that turns up later then starts with
    // "How to fix" and a closed chevron, matching the hidden text.
    if (problems.empty()) {
        troubleAdviceShown_ = false;
        troubleFix_->setTitle(QStringLiteral("How to fix"));
        troubleFix_->setImage(disclosureChevron(false));
    }
    // Needs both a problem and an opened disclosure, so a refresh keeps advice open that the user
    // had opened as long as there is something to advise on.
    troubleApps_->setVisible(!problems.empty() && troubleAdviceShown_);
    QStringList advice;
    for (const NativeInterference::Problem problem : problems) {
        advice.push_back(QString::fromStdString(problem == NativeInterference::Problem::keyboard
                                                    ? NativeInterference::keyboardAdvice()
                                                    : NativeInterference::quitAdvice()));
    }
    // The text is set even while the label is hidden, so toggleInterferenceAdvice only has to show
    // it. Two problems give two paragraphs with an empty line between them.
    troubleApps_->setText(advice.join(QStringLiteral("\n\n")));

    // The five newest closes, newest first.
    auto& list = static_cast<NativeStackView&>(*recentList_);
    for (QWidget* row : list.arrangedViews()) {
        delete row; // its layout forgets it
    }
    std::vector<NativeInterference::ClosedEntry> closes =
        NativeInterference::readLogTail(5, quickSearchLog());
    std::reverse(closes.begin(), closes.end());
    const auto addRow = [&list](const QString& date, const QString& reason) {
        auto* row = new NativeStackView(Qt::Horizontal);
        row->setStackAlignment(StackAlignment::center);
        row->setSpacing(12);
        auto* when = new NativeLabel(date);
        when->setFont(systemFont(12)); // the system face draws its digits at one width
        when->setTextColour(NativePalette::textSecondary());
        makeSingleLine(*when);
        when->setFixedWidth(120);
        auto* why = new NativeLabel(reason);
        why->setFont(fontForTextStyle(TextStyle::caption1));
        why->setTextColour(NativePalette::textPrimary());
        makeSingleLine(*why);
        why->setLineBreakMode(LineBreakMode::truncateTail);
        // The label cuts a long reason at its end, so the tool tip carries the full text.
        why->setToolTip(reason);
        row->addArrangedView(*when);
        row->addArrangedView(*why);
        list.addArrangedView(*row);
        list.setMatchesStackWidth(*row, true);
    };
    // Keeps the list from being blank when opened. The empty date still takes up its 120-pixel
    // column, so the text lines up with the reasons of real entries.
    if (closes.empty()) {
        addRow(QString(), QStringLiteral("Nothing yet."));
    }
    for (const NativeInterference::ClosedEntry& entry : closes) {
        addRow(QString::fromStdString(formatRelativeShortDateTime(asSettingsDateTime(entry.date))),
               QString::fromStdString(quickSearchCloseReasonText(entry.reason)));
    }
}

void NativeSettingsController::toggleInterferenceAdvice() {
    ensureSection("permissions");
    // isVisibleTo asks whether the label would show if its parent did. isVisible would be false
    // whenever the page itself is hidden, and the toggle could then only open. The result goes
    // into troubleAdviceShown_, which the next refresh reads.
    troubleAdviceShown_ = !troubleApps_->isVisibleTo(troubleApps_->parentWidget());
    troubleApps_->setVisible(troubleAdviceShown_);
    troubleFix_->setTitle(troubleAdviceShown_ ? QStringLiteral("Hide") : QStringLiteral("How to fix"));
    troubleFix_->setImage(disclosureChevron(troubleAdviceShown_));
}

void NativeSettingsController::toggleRecentActivity() {
    ensureSection("permissions");
    // Takes the state from the widget itself, with no flag beside it, because
    // refreshTroubleshooting replaces the rows but never changes the list's visibility.
    const bool show = !recentList_->isVisibleTo(recentList_->parentWidget());
    recentList_->setVisible(show);
    recentToggle_->setTitle(show ? QStringLiteral("Hide recent activity")
                                 : QStringLiteral("Show recent activity"));
    recentToggle_->setImage(disclosureChevron(show));
}

// ---- Your AI
// ------------------------------------------------------------------------------------------------------

void NativeSettingsController::connectAI() {
    if (!services_.connectAI || !root_) {
        return;
    }
    QWidget* window = root_->window();
    // The service gets this window to open its sheet on, so nothing happens while the page is in
    // no visible window.
    if (!window || !window->isVisible()) {
        return;
    }
    // The callback runs when the connection changes, possibly long after this call, hence the same
    // alive_ check as for the notification answers.
    services_.connectAI(window, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            refreshAIStatus();
        }
    });
}

void NativeSettingsController::refreshAIStatus() {
    ensureSection("ai");
    // The connection is read from the model's state on each call, so this has to run again after a
    // change; connectAI passes it on as its callback for that.
    const bool connected = isStudioAIEnabled(model_.state());
    aiStatus_->setText(connected ? QStringLiteral("Your AI can work in Studio.")
                                 : QStringLiteral("Your AI isn't connected."));
    aiButton_->setTitle(connected ? QStringLiteral("Change…") : QStringLiteral("Connect Your AI…"));
}

void NativeSettingsController::setAIFrameDetail(int index) {
    // An index out of range is moved to the nearest end instead of being ignored as in
    // setDefaultEditor: -1 stores the first detail. The array must not be empty, or the upper
    // bound would be -1, below the lower one, which std::clamp doesn't allow.
    index = std::clamp(index, 0, static_cast<int>(kAIFrameDetails.size()) - 1);
    model_.setStateValue(std::string(kStudioAIFrameDetailKey),
                         kAIFrameDetails[static_cast<std::size_t>(index)]);
}

void NativeSettingsController::setAIPanelStyle(int index) {
    index = std::clamp(index, 0, static_cast<int>(kAIPanelStyles.size()) - 1);
    const std::string style(kAIPanelStyles[static_cast<std::size_t>(index)]);
    model_.setStateValue(kAIPanelStyleKey, style);
    // Runs after the style is stored, so the panel is placed by the style the state now holds.
    callStored(services_.applyAIPanelStyle, style);
}

} // namespace zav
