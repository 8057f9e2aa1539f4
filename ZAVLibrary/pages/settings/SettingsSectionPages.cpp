// The contents of the ten sections of the settings page, card by card.
#include "pages/settings/NativeSettingsController.h"

#include "ai/StudioAIFrames.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/settings/NativeBetaFeedback.h"
#include "pages/settings/NativeSetupAutomationControl.h"
#include "pages/settings/NativeStoragePage.h"
#include "pages/settings/NativeSymbolField.h"
#include "pages/settings/SettingsPreferences.h"
#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "platform/TextEmbedding.h"
#include "player/OutputDevices.h"
#include "quicksearch/NativeBackgroundPolicy.h"
#include "quicksearch/NativeBackgroundStatusView.h"
#include "quicksearch/NativeHotKey.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeShortcutRecorder.h"
#include "quicksearch/QuickSearchScopes.h"
#include "search/AudioSearchModelFolder.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <initializer_list>
#include <utility>

namespace zav {
namespace {

// A control whose behaviour is not at hand here, disabled with the tool tip that says why.
template <class View>
View* notInThisBuild(View* view, const QString& toolTip) {
    // The control is only borrowed here: callers pass `get()` of a view they still own and move it
    // into its row afterwards. The same pointer is returned with its own type, so the call can
    // also stand inside an expression.
    view->setEnabled(false);
    view->setToolTip(toolTip);
    return view;
}

// The length is passed along because a `string_view` need not end in a null character. The bytes
// are decoded as UTF-8 and copied, so the result does not depend on the view's storage.
QString settingsText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gathers rows or cards of different widget types into one owning list. The views are pushed one
// at a time because an initializer list would have to copy them, and a `unique_ptr` cannot be
// copied. The fold runs from left to right, so the list follows the positions of the arguments,
// whatever order C++ evaluated them in.
template <class... Views>
std::vector<std::unique_ptr<QWidget>> settingsViews(std::unique_ptr<Views>... views) {
    std::vector<std::unique_ptr<QWidget>> list;
    (list.push_back(std::move(views)), ...);
    return list;
}


// Makes a row with the title in front and the popup behind it, and takes ownership of the popup. A
// caller that needs the popup later has to keep its raw pointer and set its handler before the
// move.
std::unique_ptr<NativeStackView> popupRow(const QString& title, std::unique_ptr<NativePopup> popup) {
    auto label = NativeSettingsRows::makeRowTitle(title);
    // The row's title names the popup unless it carries a label of its own.
    const QString ownName = popup->accessibleName();
    // The popup's own name is read before this call, since linking may put the title in its place,
    // and is written back below. With the two steps swapped, a longer name such as "Colours of
    // pools, projects and icons" could be lost to the short row title "Colours".
    linkAccessibilityTitle(*label, *popup);
    if (!ownName.isEmpty()) {
        popup->setAccessibleName(ownName);
    }
    return NativeSettingsRows::makeRow(std::move(label), std::move(popup), true);
}

// Builds a button that owns its action: the function is moved into the handler and runs through
// `callStored` on a press. An empty symbol gives a button with a title alone, and an empty
// identifier leaves the object name unset. Just one arm of the conditional is evaluated, so the
// handler is moved once.
std::unique_ptr<NativeButton> settingsButton(const QString& title, const QString& symbol,
                                             std::function<void()> action, const QString& identifier = {}) {
    NativeButton::Handler handler = [action = std::move(action)] {
        callStored(action);
    };
    // Without a symbol the button shows its title alone.
    auto button = symbol.isEmpty() ? std::make_unique<NativeButton>(title, std::nullopt, std::move(handler))
                                   : std::make_unique<NativeButton>(title, symbol, std::move(handler));
    if (!identifier.isEmpty()) {
        button->setObjectName(identifier);
    }
    return button;
}

// The object name is the handle by which the note can be found among the page's children. Callers
// also keep the raw pointer before they move the note into its card, because several notes change
// their text later.
std::unique_ptr<NativeLabel> captionNote(const QString& text, const QString& identifier) {
    auto note = makeWrappingLabel(text, TextStyle::caption1, true);
    note->setObjectName(identifier);
    return note;
}

// A top-down stack of `views` on their leading edges, each as wide as the stack.
std::unique_ptr<NativeStackView> settingsColumn(int spacing, std::initializer_list<QWidget*> views) {
    // Callers pass pointers that they have just released, since an initializer list cannot hand
    // out move-only elements. No `unique_ptr` owns the views any more at this point, so each one
    // must be given to the column in the loop below.
    auto column = std::make_unique<NativeStackView>(Qt::Vertical);
    column->setStackAlignment(StackAlignment::leading);
    column->setSpacing(spacing);
    for (QWidget* view : views) {
        column->addArrangedView(*view);
        column->setMatchesStackWidth(*view, true);
    }
    return column;
}

// A left-to-right line of `views`, centred vertically.
std::unique_ptr<NativeStackView> settingsLine(int spacing, std::initializer_list<QWidget*> views) {
    // Like `settingsColumn`, this receives released pointers, but no widths are matched here. The
    // free width of a line goes to a `NativeSettingsSpacer` or to a view with an expanding size
    // policy, so a line that should push something to its trailing edge needs one of them.
    auto line = std::make_unique<NativeStackView>(Qt::Horizontal);
    line->setStackAlignment(StackAlignment::center);
    line->setSpacing(spacing);
    for (QWidget* view : views) {
        line->addArrangedView(*view);
    }
    return line;
}

// The source folder's symbol, 34 × 34 in the secondary text colour of the appearance drawn under.
class SettingsFolderIcon final : public QWidget {
public:
    SettingsFolderIcon() {
        setFixedSize(34, 34);
        setAccessibleName(QStringLiteral("Source folder"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved and the symbol tinted on every paint, with nothing kept between
        // paints. After a change of appearance a repaint is enough to show the right colour, and
        // the widget need not be rebuilt.
        drawIcon(painter, QRectF(rect()),
                 drawTintedImage(symbolImage(QStringLiteral("folder.fill")), NativePalette::textSecondary().resolve()));
    }
};

} // namespace

// Makes the bare check box for one entry of the preference table, without a row or a help button.
// The state to show goes into the constructor, before the handler is attached, so building the
// page does not run `checkChanged` and stores nothing.
std::unique_ptr<NativeCheck> NativeSettingsController::makePreferenceCheck(const std::string& key) {
    const CheckPreference& preference = checkPreference(key);
    auto check = std::make_unique<NativeCheck>(settingsText(preference.label),
                                               shownCheckValue(preference, model_) ? CheckState::on : CheckState::off);
    check->setFont(systemFont(13));
    if (!preference.identifier.empty()) {
        check->setObjectName(settingsText(preference.identifier));
    }
    // The key is captured by value. `generalGroups` passes a temporary string through
    // `makeCheckRow`, and a captured reference would dangle by the time the box is clicked.
    check->setHandler([this, key](bool on) { checkChanged(key, on); });
    // The map keeps a plain pointer while the caller receives the ownership. Building the same
    // preference again replaces the entry, so the map points at the newest check box for that key.
    checks_[key] = check.get();
    return check;
}

// Puts the check box in a row of its own. The leading title is null because the box carries its
// label itself. The table's help text becomes an information button on the row, and an entry
// without help gets no button.
std::unique_ptr<QWidget> NativeSettingsController::makeCheckRow(const std::string& key) {
    const CheckPreference& preference = checkPreference(key);
    auto row = makeRow(nullptr, makePreferenceCheck(key), false);
    if (!preference.help.empty()) {
        attachInfoButton(settingsText(preference.help), *row);
    }
    return row;
}

// Builds one section anew on each call and gives the caller the ownership of its cards. Most
// builders also overwrite the page's raw pointers to their controls, so after a rebuild those
// pointers mean the new widgets, and the old ones must not be reached through them.
std::vector<std::unique_ptr<QWidget>> NativeSettingsController::buildSection(const std::string& id) {
    if (id == "general") return generalGroups();
    if (id == "panel") return panelGroups();
    if (id == "shortcuts") return shortcutGroups();
    if (id == "playback") return playbackGroups();
    if (id == "send") return sendGroups();
    if (id == "ai") return aiGroups();
    if (id == "storage") return storageGroups();
    if (id == "output") return outputGroups();
    if (id == "permissions") return permissionGroups();
    // The library section has no test of its own: its id and any id not matched above both end
    // here. A new section therefore needs its line before this one, or it shows the library cards.
    return libraryGroups();
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::generalGroups() {
    auto appearance = makePopup(kAppearanceTitles, appearanceIndex(NativePalette::mode()),
                                    QStringLiteral("Appearance"), QStringLiteral("appearanceMode"));
    // The raw pointer is taken while `appearance` still owns the popup. Once the popup is moved
    // into its row below, the `unique_ptr` is null and `get()` would give nothing. The other
    // builders follow the same order for the controls they keep.
    appearance_ = appearance.get();
    // The handler passes on an item index, not a mode. This works because `kAppearanceTitles` and
    // `kAppearanceModes` stand in the same order: item 2 is "Dark" in one and `Mode::dark` in the
    // other. An entry added to one array has to be added at the same place in the other.
    appearance->setHandler([this](NativePopup& popup) { appearanceChosen(popup.indexOfSelectedItem()); });
    auto colours = makePopup(kColourTitles, colourIndex(NativePalette::colours()),
                                 QStringLiteral("Colours of pools, projects and icons"), QStringLiteral("colourStrength"));
    colours_ = colours.get();
    colours->setHandler([this](NativePopup& popup) { coloursChosen(popup.indexOfSelectedItem()); });
    // `stateValue` gives a null pointer for a key that is not stored. The next step turns that
    // into a JSON null, so `resolvedRowHeight` gets a value in both cases and settles the height
    // itself. A resolved height of 46 then selects item 2, "Roomy", and one that is neither 32 nor
    // 46 selects item 1, "Standard".
    const nlohmann::json* storedHeight = model_.stateValue(kRowHeightKey);
    auto rows = makePopup(kRowHeightTitles, rowHeightIndex(resolvedRowHeight(storedHeight ? *storedHeight : nullptr)),
                              QStringLiteral("Row density"), QString());
    rows_ = rows.get();
    rows->setHandler([this](NativePopup& popup) { rowHeightChosen(popup.indexOfSelectedItem()); });

    auto looks = makeGroup(settingsViews(popupRow(QStringLiteral("Appearance"), std::move(appearance)),
                                         popupRow(QStringLiteral("Colours"), std::move(colours)),
                                         popupRow(QStringLiteral("Rows"), std::move(rows))));
    std::vector<std::unique_ptr<QWidget>> checkRows;
    // The check rows of this card come from the table, in table order, so a new entry with the
    // section "general" appears here without further code. The other builders name their keys one
    // by one, and a new entry for them needs a line in the builder too.
    for (const CheckPreference& preference : checkPreferences()) {
        if (preference.section == "general") {
            checkRows.push_back(makeCheckRow(std::string(preference.key)));
        }
    }
    auto checks = makeGroup(std::move(checkRows));
    auto feedbackButton = settingsButton(QStringLiteral("Send Feedback…"), QString(),
                                         [this] {
                                             // Over the key window, else the window this page is in.
                                             QWidget* window = QApplication::activeWindow();
                                             // The active window may be null, for instance when
                                             // another application has the focus. The page's own
                                             // window is then used, but the view is asked for only
                                             // if it has been loaded. Failing both, a null window
                                             // is passed on to `present`.
                                             if (window == nullptr && isViewLoaded()) {
                                                 window = view().window();
                                             }
                                             NativeBetaFeedback::shared().present(window, model_, "settings");
                                         },
                                         QStringLiteral("settingsFeedback"));
    // A build without a feedback address says so, rather than taking words it could never send.
    const bool sends = NativeBetaFeedback::shared().sendsFeedback && NativeBetaFeedback::shared().sendsFeedback();
    if (!sends) {
        notInThisBuild(feedbackButton.get(), QStringLiteral("This build sends no feedback."));
    }
    auto feedback = makeGroup(settingsViews(makeDescribedRow(
        QStringLiteral("Feedback"),
        sends ? QStringLiteral("Tell us what works, what doesn't and what you'd add. Anonymous.")
              : QStringLiteral("This build sends no feedback: it names no feedback service to send it to."),
        std::move(feedbackButton))));
    auto startOverButton = settingsButton(QStringLiteral("Start Over…"), QStringLiteral("arrow.clockwise"),
                                          [this] {
                                              // `onStartOver` is read when the button is pressed,
                                              // not when it is made, because the handler captures
                                              // the page and not the callback. A callback assigned
                                              // after the section was built is therefore still the
                                              // one that runs.
                                              callStored(onStartOver);
                                          },
                                          QStringLiteral("startOver"));
    startOverButton_ = startOverButton.get();
    auto startOver = makeGroup(
        settingsViews(makeRow(nullptr, std::move(startOverButton), false)),
        QStringLiteral("Reset app settings and replay first-time setup. Your library, projects, audio files and "
                       "repository sign-ins are preserved. Desktop permissions are managed in Settings."));
    return settingsViews(std::move(looks), std::move(checks), std::move(feedback), std::move(startOver));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::panelGroups() {
    auto presets = std::make_unique<NativePopup>();
    // The first item is a prompt and not a preset, so the presets start at index 1: `optionSpace`
    // is item 1 and `controlOptionSpace` is item 2. `applyShortcutPreset` receives this raw index,
    // so it depends both on the prompt being there and on the order of the loop below.
    QStringList presetTitles{QStringLiteral("Choose a preset…")};
    for (const NativeHotKey& preset : {NativeHotKey::optionSpace(), NativeHotKey::controlOptionSpace()}) {
        presetTitles.push_back(QString::fromStdString(preset.desktopText()));
    }
    presets->addItems(presetTitles);
    presets->selectItem(0);
    presets->setAccessibleName(QStringLiteral("Quick search shortcut presets"));
    presets->setObjectName(QStringLiteral("quickSearchShortcutPresets"));
    presets->setMinimumWidth(120);
    presets->setMaximumWidth(200);
    presets->setHandler([this](NativePopup& popup) { applyShortcutPreset(popup.indexOfSelectedItem()); });
    presets_ = presets.get();
    // The recorder starts with the hot key read from the stored state. It reports in three ways:
    // recording on or off goes out through `onShortcutRecording`, a problem goes to the note under
    // the card, and a new hot key goes to `saveShortcut`.
    auto recorder = std::make_unique<NativeShortcutRecorder>(NativeHotKey::fromState(model_.state()));
    recorder->setObjectName(QStringLiteral("quickSearchShortcut"));
    recorder->setMinimumWidth(100);
    recorder->onRecording = [this](bool recording) {
        callStored(onShortcutRecording, recording);
    };
    recorder->onProblem = [this](std::optional<NativeHotKey::Problem> problem) { showShortcutProblem(problem); };
    recorder->onChange = [this](const NativeHotKey& hotKey) { saveShortcut(hotKey); };
    recorder_ = recorder.get();
    // Ownership passes to the line here, and both `unique_ptr`s are empty afterwards. From now on
    // the popup and the recorder are reached through `presets_` and `recorder_`, which were set
    // above for that reason.
    auto controls = settingsLine(8, {presets.release(), recorder.release()});
    auto note = captionNote(defaultShortcutNote(), QStringLiteral("quickSearchShortcutNote"));
    shortcutNote_ = note.get();
    // A shortcut problem that already exists is shown as soon as the card is built, without
    // waiting for the recorder to report one. If no `shortcutProblem` callback is set, this counts
    // as no problem. `shortcutNote_` is dereferenced here and so has to be assigned first.
    showNote(shortcutProblem ? shortcutProblem() : std::nullopt, *shortcutNote_, defaultShortcutNote());
    auto shortcut = makeGroup(
        settingsViews(makeRow(makeRowTitle(QStringLiteral("Open the panel")), std::move(controls), false)), QString(),
        std::move(note));

    auto symbolsNote = captionNote(defaultSymbolNote(), QStringLiteral("panelSymbolsNote"));
    symbolNote_ = symbolsNote.get();
    auto reset = settingsButton(QStringLiteral("Use the usual symbols"), QString(), [this] { resetPanelSymbols(); },
                                QStringLiteral("panelSymbolsReset"));
    // The mode strings given to `makeSymbolRow` are the keys looked up in the stored symbols,
    // while the titles are just what the user reads. Changing "category" to match the title
    // "Pools" would lose the connection to the symbol already stored.
    auto symbols = makeGroup(settingsViews(makeSymbolRow("category", QStringLiteral("Pools")),
                                           makeSymbolRow("project", QStringLiteral("Projects")),
                                           makeRow(nullptr, std::move(reset), false)),
                             QString(), std::move(symbolsNote));
    auto results = makeGroup(settingsViews(makeCheckRow("native:quick-autoplay")),
                             QStringLiteral("Drag any sound out of the panel onto a timeline or into the file manager, "
                                            "or right-click it to save it to Downloads, copy it or reveal it."));
    return settingsViews(std::move(shortcut), std::move(symbols), std::move(results));
}

// Makes the row for one mode's symbol. The stored symbols are read afresh and looked up by mode,
// and a mode without an entry starts with an empty field. The mode also goes into the object name,
// so "project" gives `panelSymbol-project`.
std::unique_ptr<QWidget> NativeSettingsController::makeSymbolRow(const std::string& mode, const QString& title) {
    const auto symbols = NativePanelSymbols::fromState(model_.stateValue(NativePanelSymbols::kStateKey)).dictionary();
    const auto found = symbols.find(mode);
    auto field = std::make_unique<NativeSymbolField>(
        mode, found == symbols.end() ? QString() : QString::fromStdString(found->second));
    field->setObjectName(QStringLiteral("panelSymbol-") + QString::fromStdString(mode));
    field->setAccessibleName(title + QStringLiteral(" symbol"));
    // The field that changed is ignored, because `savePanelSymbols` takes no argument and works
    // for the page as a whole. That is why the fields are collected in `symbolFields_` below.
    field->onChange = [this](NativeSymbolField&) { savePanelSymbols(); };
    // This list is appended to, unlike the single pointers that a rebuild overwrites. It has to be
    // emptied whenever the old fields go away, or it would keep pointers to widgets that no longer
    // exist.
    symbolFields_.push_back(field.get());
    return makeRow(makeRowTitle(title), std::move(field), false);
}

std::unique_ptr<QWidget> NativeSettingsController::makeKeycapRow(const QString& title, const QString& keys) {
    // The row is display alone: the keys are plain text and no shortcut is bound here. A binding
    // that changes elsewhere must have its text changed in `shortcutGroups` as well. The counter
    // records how many such rows were made.
    ++keycapRows_;
    return makeRow(makeRowTitle(title), std::make_unique<NativeQuickKeycap>(keys), false);
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::shortcutGroups() {
    return settingsViews(makeGroup(
        settingsViews(makeKeycapRow(QStringLiteral("Play or stop the selected sound"), QStringLiteral("Space")),
                      makeKeycapRow(QStringLiteral("Find"), QStringLiteral("Ctrl+F")),
                      makeKeycapRow(QStringLiteral("New tab"), QStringLiteral("Ctrl+T")),
                      makeKeycapRow(QStringLiteral("Background activity"), QStringLiteral("Ctrl+Alt+L")),
                      makeKeycapRow(QStringLiteral("Settings"), QStringLiteral("Ctrl+,")),
                      makeKeycapRow(QStringLiteral("Quick Search Direct Drop"), QStringLiteral("Ctrl+Return")),
                      makeKeycapRow(QStringLiteral("Direct Drop to the default editor"), QStringLiteral("S"))),
        QStringLiteral("These work inside ZAV Vorlek.")));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::playbackGroups() {
    // The slider runs from 0 to 1 and takes the transport's present volume as it is made. The
    // handler is attached afterwards, so showing the current value does not set the volume again.
    auto slider = std::make_unique<NativeSlider>(0.0, 1.0, model_.transport().volume());
    slider->setObjectName(QStringLiteral("previewVolume"));
    slider->setAccessibleName(QStringLiteral("Volume"));
    slider->setAccessibilityValueFormatter([](double value) { return std::optional(previewVolumeText(value)); });
    slider->setHandler([this](double value) { setPreviewVolume(value); });
    volume_ = slider.get();
    auto volume = makeGroup(settingsViews(makeRow(makeRowTitle(QStringLiteral("Volume")), std::move(slider), true)),
                            QStringLiteral("The preview volume inside ZAV Vorlek only."));
    auto checks = makeGroup(settingsViews(makeCheckRow("zavlib:clickplay"), makeCheckRow("native:loop")));
    return settingsViews(std::move(volume), std::move(checks));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::sendGroups() {
    // The position in this list is the editor's number. The popup's first selection is the default
    // editor cast to an integer, and a choice goes back to `setDefaultEditor` as an index. The
    // order must therefore match the values of the model's editor type, and moving a name would
    // change which editor a choice means.
    static constexpr std::array<std::string_view, 5> kEditors = {"After Effects", "Premiere Pro", "Final Cut Pro",
                                                                 "CapCut", "DaVinci Resolve"};
    auto editors = makePopup(kEditors, static_cast<int>(model_.defaultEditor()), QStringLiteral("Default app"),
                                 QStringLiteral("defaultSendApplication"));
    editors->setHandler([this](NativePopup& popup) { setDefaultEditor(popup.indexOfSelectedItem()); });
    editors_ = editors.get();
    auto editor = makeGroup(settingsViews(popupRow(QStringLiteral("Default app"), std::move(editors))),
                            QStringLiteral("Press S to use Direct Drop with this editor. In Quick Search, press "
                                           "Ctrl+Return to choose from open editors."));
    // The check is made with `makePreferenceCheck` and placed directly, so the table's help text
    // is not attached to the row as `makeCheckRow` would do. The explanation is given to the card
    // instead. The next two cards do the same.
    auto hit = makeGroup(settingsViews(makeRow(nullptr, makePreferenceCheck("native:send-hit-on-playhead"), false)),
                         QStringLiteral("A sound with a clear hit, like an impact or a whoosh, lands with its hit on the "
                                        "playhead instead of its start, and a Hit marker on its layer in After "
                                        "Effects. Sounds that are about as loud throughout start at the playhead."));
    auto row = makeGroup(settingsViews(makeRow(nullptr, makePreferenceCheck("native:send-in-a-row"), false)),
                         QStringLiteral("In After Effects, place sounds in a row from the playhead. Turn this off to "
                                        "stack them at the playhead."));
    auto keep = makeGroup(settingsViews(makeRow(nullptr, makePreferenceCheck("native:send-keep-with-project"), false)),
                          QStringLiteral("Each sound you place in a saved After Effects project is copied into an “ZAV "
                                         "Vorlek Sounds” folder beside it, so the project keeps its sounds when it's "
                                         "moved, archived or handed to someone. Studio sounds are always kept this way."));
    return settingsViews(std::move(editor), std::move(hit), std::move(row), std::move(keep));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::aiGroups() {
    auto status = std::make_unique<NativeLabel>();
    status->setFont(systemFont(13));
    status->setTextColour(NativePalette::textSecondary());
    status->setObjectName(QStringLiteral("aiStatus"));
    aiStatus_ = status.get();
    auto connect = settingsButton(QStringLiteral("Connect Your AI…"), QStringLiteral("link"), [this] { connectAI(); },
                                  QStringLiteral("aiConnect"));
    aiButton_ = connect.get();
    // The test is made once, while the section is built. Without the service the button stays
    // visible but disabled, and its tool tip gives the reason.
    if (!services_.connectAI) {
        notInThisBuild(connect.get(), QStringLiteral("Connecting an AI app needs the workspace window."));
    }
    // The status label was created without a text. The refresh has to come after `aiStatus_` and
    // `aiButton_` are both set, since it finds the controls through the page's members, and it
    // runs before the two move into their row.
    refreshAIStatus();
    auto connection = makeGroup(
        settingsViews(makeValueRow(QStringLiteral("Connection"), std::move(status), std::move(connect))),
        QStringLiteral("ZAV Vorlek doesn't sell or include an AI. Connect the AI app you already use, and choose "
                       "whether ZAV Vorlek guides it as a sound designer or lets it work from your own prompts. "
                       "Studio has the same Connect AI button in its toolbar."));
    auto style = makePopup(kAIPanelStyleTitles, aiPanelStyleIndex(model_.state()), QStringLiteral("AI panel"),
                               QStringLiteral("aiPanelStyle"));
    style->setHandler([this](NativePopup& popup) { setAIPanelStyle(popup.indexOfSelectedItem()); });
    aiStyle_ = style.get();
    // The stored detail is a number of frames, and the popup needs an item. A detail of 10 selects
    // item 2, "Every 10th frame"; a number that is not in the list, such as 5, selects item 1,
    // "Every 4th frame". The handler returns an item index, not a frame count.
    auto detail = makePopup(kAIFrameDetailTitles, aiFrameDetailIndex(studioAIFrameDetail(model_.state())),
                                QStringLiteral("Video detail"), QStringLiteral("aiFrameDetail"));
    detail->setHandler([this](NativePopup& popup) { setAIFrameDetail(popup.indexOfSelectedItem()); });
    aiDetail_ = detail.get();
    auto panel = makeGroup(settingsViews(popupRow(QStringLiteral("AI panel"), std::move(style))),
                           QStringLiteral("Where Studio shows what your AI is doing. Docked sits at Studio's right "
                                          "edge; Corner Button opens from a round button in Studio's corner; Floating "
                                          "Window goes anywhere, on any screen. It opens by itself when your AI "
                                          "connects."));
    auto frames = makeGroup(settingsViews(popupRow(QStringLiteral("Video detail"), std::move(detail))),
                            QStringLiteral("How closely your AI may watch a video: every frame sees the most and "
                                           "costs your AI the most. The pictures are kept only while it works, then "
                                           "deleted."));
    return settingsViews(std::move(connection), std::move(panel), std::move(frames));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::storageGroups() {
    // `storage_` is dereferenced on the next line without a test, so this call must come first.
    // The storage page then makes the cards itself, and this section adds nothing to them.
    makeStoragePage();
    return storage_->makeGroups();
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::outputGroups() {
    auto devices = std::make_unique<NativePopup>();
    devices->setAccessibleName(QStringLiteral("System audio output"));
    devices->setObjectName(QStringLiteral("audioOutput"));
    outputs_ = devices.get();
    if (services_.outputDevices) {
        devices->setHandler([this](NativePopup& popup) { switchOutputDevice(popup.indexOfSelectedItem()); });
    } else {
        // Without the device service the box holds one fixed item and gets no handler.
        // `fillOutputs` is skipped further down in this case, because it uses the service without
        // testing it.
        devices->addItems({QStringLiteral("Default output")});
        notInThisBuild(devices.get(), QStringLiteral("Choosing the output needs the application's audio device."));
    }
    auto group = makeGroup(settingsViews(popupRow(QStringLiteral("System audio output"), std::move(devices))),
                           outputHelp(true));
    // The information button is made inside `makeGroup` from the help text, so it has to be looked
    // up in the finished card. The search gives null if the card has no such button, and
    // `fillOutputs` tests for that.
    outputHelp_ = group->findChild<NativeInfoButton*>();
    if (services_.outputDevices) {
        // The list is filled last, when both `outputs_` and `outputHelp_` are set. The card was
        // made with the text for a system that can switch its output; this call replaces it at
        // once with the one that fits the devices found.
        fillOutputs();
    }
    return settingsViews(std::move(group));
}

QString NativeSettingsController::outputHelp(bool switchesSystemOutput) {
    // Without a sound server every choice would be refused: the box shows where sound plays, no more.
    return switchesSystemOutput
               ? QStringLiteral("Changing this device changes the system's audio output for all applications.")
               : QStringLiteral("This system has no sound server (PulseAudio or PipeWire), so it has no audio "
                                "output to change for all applications. Previews play on the device shown.");
}

void NativeSettingsController::fillOutputs() {
    // The count of output changes is noted before the devices are read. A change that arrives in
    // between leaves this number behind the model's count, so the list does not pass for newer
    // than it is.
    shownOutputChanges_ = model_.outputChanges();
    const auto snapshot = services_.outputDevices->snapshot();
    // A sound server that came or went since the section was built turns the box on or off.
    switchesSystemOutput_ = snapshot.switchesSystemOutput;
    if (outputHelp_ != nullptr) {
        outputHelp_->setTipText(outputHelp(switchesSystemOutput_));
    }
    const std::vector<OutputDevices::OutputDevice> listed = OutputDevices::listed(snapshot.devices);
    QStringList names;
    // `outputUIDs_` runs parallel to the items of the popup: the device at item 1 has its
    // identifier at index 1. Both are rebuilt from the same filtered list, so an index from the
    // popup can be turned back into a device. When no device is listed, the popup has one
    // explanatory item and this list is empty.
    outputUIDs_.clear();
    for (const OutputDevices::OutputDevice& device : listed) {
        names.push_back(QString::fromStdString(device.name));
        outputUIDs_.push_back(device.uid);
    }
    outputs_->removeAllItems();
    // An empty box would say nothing: the line says why there is nothing to choose.
    outputs_->addItems(names.isEmpty() ? QStringList{QStringLiteral("No output device")} : names);
    // The system's default device is looked up among the identifiers just collected. With the
    // identifiers a, b and c and b as the default, the distance from the start is 1 and item 1 is
    // selected. A default that is missing from the list leaves the selection as `addItems` made
    // it.
    const auto current = std::find(outputUIDs_.begin(), outputUIDs_.end(), snapshot.defaultUID.value_or(""));
    if (current != outputUIDs_.end()) {
        outputs_->selectItem(static_cast<int>(current - outputUIDs_.begin()));
    }
    // A choice needs both a device and a system output that can be switched. With two devices but
    // no sound server, the names and the current device are still shown, but the box is disabled.
    // The tool tip tests for the empty list first, so that reason wins when both apply.
    outputs_->setEnabled(!listed.empty() && switchesSystemOutput_);
    outputs_->setToolTip(listed.empty()            ? QStringLiteral("No audio output device was found.")
                         : !switchesSystemOutput_ ? QStringLiteral("Without a sound server (PulseAudio or "
                                                                   "PipeWire) there is no system output to change.")
                                                  : QString());
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::permissionGroups() {
    // Quick search from any app, with the shortcut's state at the trailing edge.
    auto shortcutStatus = std::make_unique<NativeOpticalLabel>();
    shortcutStatus->setObjectName(QStringLiteral("permissionShortcutStatus"));
    shortcutStatus->setFont(systemFont(13));
    shortcutStatus->setTextColour(NativePalette::textSecondary());
    shortcutStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeSingleLine(*shortcutStatus);
    troubleShortcut_ = shortcutStatus.get();
    // The check, the spacer and the status are passed as bare pointers, the spacer being new and
    // the others released. The spacer between them takes the free width and holds the status at
    // the trailing edge. `troubleShortcut_` was set before the release so that the text can be
    // filled in later.
    auto quickLine = settingsLine(12, {makePreferenceCheck("native:quick-search").release(), new NativeSettingsSpacer,
                                       shortcutStatus.release()});

    // Quick search in the background, with the login item's state beside it.
    auto keepRunning = std::make_unique<NativeCheck>(
        QStringLiteral("Quick search in the background"),
        NativeBackgroundPolicy::keepsRunning(model_.state()) ? CheckState::on : CheckState::off);
    keepRunning->setFont(systemFont(13));
    keepRunning->setObjectName(QStringLiteral("keepRunning"));
    keepRunning->setToolTip(QStringLiteral(
        "Keeps the app running with a tray icon after Ctrl+Q, and opens it at login without a window"));
    // This check does not come from the preference table. `NativeBackgroundPolicy` decides what it
    // shows, a handler of its own takes the change, and it has no entry in `checks_`. Code that
    // goes through that map will not reach it.
    keepRunning->setHandler([this](bool on) { keepRunningChanged(on); });
    keepRunning_ = keepRunning.get();
    // The view takes the model and the login item by reference, and `loginItem_` is dereferenced
    // without a test. It therefore has to exist before this section is built.
    auto status = std::make_unique<NativeBackgroundStatusView>(model_, *loginItem_);
    backgroundStatus_ = status.get();
    auto backgroundLine = settingsLine(12, {keepRunning.release(), new NativeSettingsSpacer, status.release()});

    const NativeHotKey hotKey = NativeHotKey::fromState(model_.state());
    auto quick = makeGroup(
        settingsViews(makeRow(nullptr, std::move(quickLine), false), makeRow(nullptr, std::move(backgroundLine), false)),
        QStringLiteral("Press ") + QString::fromStdString(hotKey.glyphs()) +
            QStringLiteral(" in any app to search and play your sounds. In the background the app keeps a tray icon "
                           "after Ctrl+Q and opens at login without a window; previews stop. Use Quit Completely to "
                           "exit."));

    // The editor automation permission; on Linux its button is disabled and says why.
    auto automation = std::make_unique<NativeSetupAutomationControl>();
    automation->setObjectName(QStringLiteral("permissionAutomation"));
    automationControl_ = automation.get();
    auto automationTitle = makeRowTitle(QStringLiteral("Direct Drop to Premiere Pro and After Effects"));
    automationTitle->setToolTip(QStringLiteral("Placing sounds in an open Premiere Pro or After Effects project is not "
                                               "possible on Linux."));
    auto notifications = settingsButton(QStringLiteral("Allow…"), QString(), [this] { requestNotifications(); },
                                        QStringLiteral("permissionNotifications"));
    notificationsButton_ = notifications.get();
    auto notificationsTitle = makeRowTitle(QStringLiteral("Notifications"));
    notificationsTitle->setToolTip(QStringLiteral("Only when you're in another app: a new version is ready, or a "
                                                  "Direct Drop from quick search didn't happen."));
    auto notificationsRow = makeRow(std::move(notificationsTitle), std::move(notifications), false);
    // The button is added between making the row and moving it into the card, while
    // `notificationsRow` still owns the row and can be dereferenced.
    attachInfoButton(QStringLiteral("Only while you're in another app: when a new version is ready, and when a Direct "
                                    "Drop from quick search didn't happen. Everything else stays in the app."),
                     *notificationsRow);
    auto permissions =
        makeGroup(settingsViews(makeRow(std::move(automationTitle), std::move(automation), false), std::move(notificationsRow)));

    // Troubleshooting: what may stand in the way of quick search.
    auto icon = std::make_unique<QLabel>();
    icon->setFixedSize(16, 16);
    // The warning colour is resolved once, when the section is built, and the tinted image is
    // scaled to fit 16 by 16 with its proportions kept. `SettingsFolderIcon`, in contrast,
    // resolves its colour at every paint.
    icon->setPixmap(QPixmap::fromImage(drawTintedImage(symbolImage(QStringLiteral("exclamationmark.triangle.fill")),
                                                       NativePalette::warning().resolve())
                                           .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    icon->setAccessibleName(QStringLiteral("Warning"));
    // The card starts in its quiet state: the icon, the "How to fix" button and the text about the
    // apps are hidden, and the summary says that nothing is in the way. Code that reports
    // interference has to change the summary and show the hidden parts through the `trouble`
    // members.
    icon->hide();
    troubleIcon_ = icon.get();
    auto summary = std::make_unique<NativeOpticalLabel>(QStringLiteral("No other app has got in the way of Quick search."));
    summary->setFont(fontForTextStyle(TextStyle::caption1));
    summary->setTextColour(NativePalette::textSecondary());
    summary->setObjectName(QStringLiteral("permissionInterference"));
    makeSingleLine(*summary);
    troubleSummary_ = summary.get();
    auto fix = settingsButton(QStringLiteral("How to fix"), QStringLiteral("chevron.right"),
                              [this] { toggleInterferenceAdvice(); }, QStringLiteral("permissionInterferenceToggle"));
    fix->setTreatment(ButtonTreatment::quiet);
    fix->hide();
    troubleFix_ = fix.get();
    // The summary takes the free width (and truncates only when the row is really too narrow).
    summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto header = settingsLine(8, {icon.release(), summary.release(), fix.release()});
    auto apps = makeWrappingLabel(QString(), TextStyle::caption1, true);
    apps->setObjectName(QStringLiteral("permissionInterferenceFix"));
    apps->hide();
    troubleApps_ = apps.get();
    auto interference = settingsColumn(8, {header.release(), apps.release()});
    auto recentToggle = settingsButton(QStringLiteral("Show recent activity"), QStringLiteral("chevron.right"),
                                       [this] { toggleRecentActivity(); }, QStringLiteral("permissionRecentToggle"));
    recentToggle->setTreatment(ButtonTreatment::quiet);
    recentToggle_ = recentToggle.get();
    auto recent = std::make_unique<NativeStackView>(Qt::Vertical);
    recent->setStackAlignment(StackAlignment::leading);
    recent->setSpacing(4);
    recent->setObjectName(QStringLiteral("permissionRecentActivity"));
    // The list starts hidden and without rows, and its toggle button stands above it in the same
    // column. `recentList_` is the way to fill it later.
    recent->hide();
    recentList_ = recent.get();
    auto recentColumn = settingsColumn(8, {recentToggle.release(), recent.release()});
    auto trouble = makeGroup(settingsViews(makeFramedWideRow(std::move(interference)),
                                           makeFramedWideRow(std::move(recentColumn))),
                             QStringLiteral("Quick search not working? This shows what may be in the way."));
    return settingsViews(std::move(quick), std::move(permissions), std::move(trouble));
}

// Stores and applies the folder of the sentence model; no folder means a return to the hub's model
// and is stored as a JSON null. The stored value is built first, because `folder` is moved away in
// the next step and could not be read after it.
void NativeSettingsController::useSentenceModelFolder(std::optional<std::filesystem::path> folder) {
    model_.setStateValue(std::string(kSentenceModelFolderStateKey), folder ? nlohmann::json(folder->string())
                                                                           : nlohmann::json(nullptr));
    setSentenceModelFolder(std::move(folder));
    // The model is loaded now, not at the next search, so that Settings names it only once it works: a
    // damaged one is never first announced as in use. The searches load the same copy.
    const std::uint64_t choice = sentenceModelChoice();
    // Without a background executor the model is loaded right here, and the caller waits for it.
    // No check is then pending, so the mark is cleared before the refresh. The loading call's
    // result is discarded, as it is made for its effect.
    if (services_.background == nullptr) {
        (void)englishSentenceEmbedding();
        checkingMeaningModel_.reset();
        refresh();
        return;
    }
    // The mark is set before the refresh, so that the page can show this choice as being checked
    // while the load runs. It holds the number of the choice and not a plain flag, which lets a
    // later choice replace it.
    checkingMeaningModel_ = choice;
    refresh();
    const std::weak_ptr<bool> alive = alive_;
    // The page may be gone before the load ends. The background part therefore does not touch
    // `this`: it uses a copied pointer to the main queue, which has to outlive the task. The
    // page's members are used only in the posted part, after `alive` has shown that the page still
    // exists, which relies on the page being destroyed on that queue's thread.
    services_.background->execute([this, alive, choice, queue = &mainQueue_] {
        (void)englishSentenceEmbedding();
        queue->post([this, alive, choice] {
            if (!alive.lock()) {
                return;
            }
            // A second choice can be made while the first still loads. If choice 3 finishes after
            // choice 4 was made, the mark holds 4, the numbers differ and the mark stays. It is
            // cleared when the task for choice 4 returns, so an older result does not end the
            // newer check.
            if (checkingMeaningModel_ == choice) {
                checkingMeaningModel_.reset();
            }
            refresh();
        });
    });
}

// Follows the order of `useSentenceModelFolder`: store the value, then move the folder into
// effect. No choice number is kept, because the background check is not started here. The refresh
// leads to `showSoundModel`, which starts it if the pair is still unchecked.
void NativeSettingsController::useClapModelFolder(std::optional<std::filesystem::path> folder) {
    model_.setStateValue(std::string(kClapModelFolderStateKey), folder ? nlohmann::json(folder->string())
                                                                       : nlohmann::json(nullptr));
    setClapModelFolder(std::move(folder));
    // The pair is loaded now, not at the next search, so that Settings names it only once it works (in
    // the background where the page has one: see showSoundModel).
    if (services_.background == nullptr) {
        (void)checkClapPair();
    }
    refresh();
}

void NativeSettingsController::showSoundModel() {
    // The hub button has a use only while a folder is stored. A missing key and the JSON null
    // written by `useClapModelFolder` both count as no folder, since neither is a string. The
    // button is then disabled, with a tool tip that says why.
    const nlohmann::json* chosen = model_.stateValue(std::string(kClapModelFolderStateKey));
    const bool folderChosen = chosen != nullptr && chosen->is_string();
    useHubSoundModel_->setEnabled(folderChosen);
    useHubSoundModel_->setToolTip(folderChosen ? QString() : QStringLiteral("The model of the hub's cache is in use."));
    const AudioSearchModelChoice sound = audioSearchModelChoice();
    // A trained pair is named only once it has loaded: a damaged one is never first announced as in use.
    if (sound.trained && !sound.checked && services_.background != nullptr) {
        soundModel_->setText(QStringLiteral("Checking…"));
        soundModelNote_->setText(QStringLiteral("Loading the CLAP pair to see that it works."));
        if (checkingSoundModel_) {
            return; // the check running shows the outcome; a choice made meanwhile is checked after it
        }
        // The flag is set before the task is handed over, so further calls made during the check
        // return above and start no second load. It belongs to the page and not to one choice,
        // which is why the outcome is read afresh when the task returns.
        checkingSoundModel_ = true;
        const std::weak_ptr<bool> alive = alive_;
        // As with the sentence model, the background part leaves the page alone and posts back
        // through the copied queue pointer. There `alive` is tested before a member is read.
        services_.background->execute([this, alive, queue = &mainQueue_] {
            (void)checkClapPair();
            queue->post([this, alive] {
                if (!alive.lock()) {
                    return;
                }
                checkingSoundModel_ = false;
                // The section may have been closed while the page lives on, so the label is tested
                // as well; this needs `soundModel_` to be null when its widget is gone. The call
                // then reads the model choice again: a checked pair gets its name, and a different
                // pair chosen meanwhile that is still unchecked starts a new check.
                if (soundModel_ != nullptr) {
                    showSoundModel(); // the outcome changes this row alone
                }
            });
        });
        return;
    }
    // This point is reached when the program's own model is in use, when the trained pair has been
    // checked, or when there is no background executor. The note comes from the same status as the
    // name, so the two agree.
    soundModel_->setText(QString::fromStdString(sound.trained ? sound.model : std::string("The program's own")));
    soundModelNote_->setText(QString::fromStdString(sound.explanation));
}

std::vector<std::unique_ptr<QWidget>> NativeSettingsController::libraryGroups() {
    auto icon = std::make_unique<SettingsFolderIcon>();
    auto name = std::make_unique<NativeOpticalLabel>();
    name->setFont(systemFont(13, QFont::DemiBold));
    name->setTextColour(NativePalette::textPrimary());
    name->setLineBreakMode(LineBreakMode::truncateMiddle);
    name->setMaximumNumberOfLines(1);
    sourceName_ = name.get();
    auto path = std::make_unique<NativeOpticalLabel>();
    path->setFont(fontForTextStyle(TextStyle::body));
    path->setTextColour(NativePalette::textSecondary());
    path->setLineBreakMode(LineBreakMode::truncateMiddle);
    path->setMaximumNumberOfLines(1);
    path->setAccessibleName(QStringLiteral("Source folder"));
    // The path's natural width is ignored, so a long path cannot force the page wider. The label
    // takes the width that the expanding column gives it and shortens the path in the middle,
    // which keeps its beginning and its end readable.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sourcePath_ = path.get();
    auto count = std::make_unique<NativeOpticalLabel>();
    count->setFont(systemFont(12));
    count->setTextColour(NativePalette::textSecondary());
    sourceCount_ = count.get();
    auto texts = settingsColumn(2, {name.release(), path.release(), count.release()});
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto folder = settingsLine(12, {icon.release(), texts.release()});

    // The page is refreshed after the callback returns, so a folder chosen during the call shows
    // at once. The handlers for gathering and for duplicates further down do not refresh.
    auto choose = settingsButton(QStringLiteral("Choose source folder…"), QStringLiteral("folder"), [this] {
        callStored(onChooseSourceFolder);
        refresh();
    });
    choose->setObjectName(QStringLiteral("chooseSourceFolder"));
    chooseSourceButton_ = choose.get();
    auto reveal = settingsButton(QStringLiteral("Show in Files"), QStringLiteral("arrow.up.right"),
                                 [this] { revealSourceFolder(); }, QStringLiteral("revealSourceFolder"));
    revealSource_ = reveal.get();
    // The spacer at the end takes the rest of the width, so the two buttons keep their own sizes
    // at the leading edge. The lines of model buttons below end in one for the same reason.
    auto actions = settingsLine(8, {choose.release(), reveal.release(), new NativeSettingsSpacer});
    auto source = settingsColumn(12, {folder.release(), actions.release()});
    auto sourceGroup = makeGroup(settingsViews(makeFramedWideRow(std::move(source))));

    auto gather = settingsButton(QStringLiteral("Gather…"), QStringLiteral("folder.badge.plus"), [this] {
        callStored(onGatherSounds);
    }, QStringLiteral("gatherSounds"));
    gather->setAccessibleName(QStringLiteral("Gather sounds"));
    gatherButton_ = gather.get();
    auto duplicates = settingsButton(QStringLiteral("Find duplicates…"), QStringLiteral("doc.on.doc"), [this] {
        callStored(onFindDuplicates);
    }, QStringLiteral("findDuplicates"));
    duplicatesButton_ = duplicates.get();
    auto maintenance = makeGroup(settingsViews(
        makeDescribedRow(QStringLiteral("Gather sounds"),
                         QStringLiteral("Bring sounds from approved folders and drives into one library."),
                         std::move(gather)),
        makeDescribedRow(QStringLiteral("Duplicates"),
                         QStringLiteral("Find sounds stored more than once, by listening, and keep the best copy."),
                         std::move(duplicates))));
    // Which sentence model search by meaning runs on, and why (a trained model, or WordNet's stand-in).
    const SentenceModelStatus meaning = englishSentenceModelStatus();
    auto meaningModel = std::make_unique<NativeLabel>();
    meaningModel->setFont(systemFont(13));
    meaningModel->setTextColour(NativePalette::textSecondary());
    meaningModel->setObjectName(QStringLiteral("meaningModel"));
    // The name and the note come from one status read as the section is built. Choosing another
    // folder goes through `useSentenceModelFolder`, which refreshes the page, and the kept
    // pointers let the two texts be changed without rebuilding the card.
    meaningModel->setText(QString::fromStdString(meaning.model));
    meaningModel_ = meaningModel.get();
    auto meaningNote = captionNote(QString::fromStdString(meaning.explanation), QStringLiteral("meaningModelNote"));
    meaningModelNote_ = meaningNote.get();
    // An empty result from the chooser changes nothing. It must not be passed on, because
    // `useSentenceModelFolder` takes an empty folder as the wish to return to the hub's model,
    // which is what the other button asks for. A cancelled dialog would then drop the user's
    // folder.
    auto chooseModel = settingsButton(QStringLiteral("Choose model folder…"), QStringLiteral("folder"), [this] {
        if (onChooseSentenceModelFolder) {
            if (std::optional<std::filesystem::path> folder = onChooseSentenceModelFolder()) {
                useSentenceModelFolder(std::move(folder));
            }
        }
    }, QStringLiteral("chooseMeaningModel"));
    chooseMeaningModel_ = chooseModel.get();
    auto hubModel = settingsButton(QStringLiteral("Use the hub's model"), QString(),
                                   [this] { useSentenceModelFolder(std::nullopt); }, QStringLiteral("useHubMeaningModel"));
    useHubMeaningModel_ = hubModel.get();
    auto modelActions = settingsLine(8, {chooseModel.release(), hubModel.release(), new NativeSettingsSpacer});
    auto meaningGroup = makeGroup(
        settingsViews(makeValueRow(QStringLiteral("Search by meaning"), std::move(meaningModel), nullptr),
                      makeRow(nullptr, std::move(modelActions), false)),
        QString(), std::move(meaningNote));
    // Which models search by sound (a trained CLAP pair, or the program's own), and why; a folder chosen
    // here is used from the next start, when the sound index is made.
    auto soundModel = std::make_unique<NativeLabel>();
    soundModel->setFont(systemFont(13));
    soundModel->setTextColour(NativePalette::textSecondary());
    soundModel->setObjectName(QStringLiteral("soundModel"));
    soundModel_ = soundModel.get();
    // The note and the label above it start empty, and `showSoundModel` fills them both below.
    auto soundNote = captionNote(QString(), QStringLiteral("soundModelNote"));
    soundModelNote_ = soundNote.get();
    // Both cards ask for a folder through the same callback, so the chooser cannot tell which
    // model it is for. What differs is the function that receives the folder: here
    // `useClapModelFolder`, above `useSentenceModelFolder`.
    auto chooseSound = settingsButton(QStringLiteral("Choose model folder…"), QStringLiteral("folder"), [this] {
        if (onChooseSentenceModelFolder) {
            if (std::optional<std::filesystem::path> folder = onChooseSentenceModelFolder()) {
                useClapModelFolder(std::move(folder));
            }
        }
    }, QStringLiteral("chooseSoundModel"));
    chooseSoundModel_ = chooseSound.get();
    auto hubSound = settingsButton(QStringLiteral("Use the hub's model"), QString(),
                                   [this] { useClapModelFolder(std::nullopt); }, QStringLiteral("useHubSoundModel"));
    useHubSoundModel_ = hubSound.get();
    // This has to come after `soundModel_`, `soundModelNote_` and `useHubSoundModel_` are set,
    // because it uses all three without a test. With a trained pair that is still unchecked and a
    // background executor at hand, building the section already starts the check, and the row
    // first reads "Checking…".
    showSoundModel();
    auto soundActions = settingsLine(8, {chooseSound.release(), hubSound.release(), new NativeSettingsSpacer});
    auto soundGroup = makeGroup(
        settingsViews(makeValueRow(QStringLiteral("Search by sound"), std::move(soundModel), nullptr),
                      makeRow(nullptr, std::move(soundActions), false)),
        QString(), std::move(soundNote));
    return settingsViews(std::move(sourceGroup), std::move(maintenance), std::move(meaningGroup),
                         std::move(soundGroup));
}

} // namespace zav
