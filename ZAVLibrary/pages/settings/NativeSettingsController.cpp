/*
 * Puts the settings page together from a sidebar of section buttons and a pile of section pages,
 * and writes what the user picks into the library model. The constructor builds and shows the
 * restored section; the main queue then builds the others one per turn, while a click or an
 * accessor that needs a section sooner builds it on the spot. A section is refreshed once it is
 * built and again by `refresh`, which copies the model's state into the controls. In the other
 * direction, the handlers for checks, appearance and row height store the value before they call
 * the hooks, so listeners read the new state.
 */
#include "pages/settings/NativeSettingsController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "delivery/RenderedFXCache.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "pages/settings/NativeSetupAutomationControl.h"
#include "pages/settings/NativeStoragePage.h"
#include "pages/settings/SettingsPreferences.h"
#include "pages/settings/SettingsSections.h"
#include "platform/TextEmbedding.h"
#include "platform/FileManager.h"
#include "platform/LoginItem.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeBackgroundPolicy.h"
#include "quicksearch/NativeBackgroundStatusView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {

NativeSettingsController::NativeSettingsController(NativeLibraryModel& model,
                                                   std::shared_ptr<LoginItem> loginItem, MainQueue& mainQueue,
                                                   SettingsPageServices services)
    : model_(model)
    , loginItem_(std::move(loginItem))
    , mainQueue_(mainQueue)
    , services_(std::move(services)) {
    // These four hooks start with a working default, which the owner may replace. Others, such as
    // `onGatherSounds`, get none here, and their buttons stay disabled until one is set.
    playFeedback = [](NativeFeedback::Sound sound) { NativeFeedback::play(sound); };
    presentFailure = [](const Failure& failure) { presentError(failure); };
    revealFolder = [](const std::filesystem::path& folder) { revealInFileManager(folder); };
    revealFiles = [](const std::vector<std::filesystem::path>& files) { revealFilesInFileManager(files); };
    buildPage();
    // A notifier that starts or ends while the page lives changes the Notifications row at once.
    if (services_.watchNotificationAccess) {
        // The service may call back when the page is gone, so the lambda holds a weak pointer to
        // `alive_` and tests it before it touches a member. Until the permissions section is built
        // there is no button to refresh.
        services_.watchNotificationAccess([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && isBuilt("permissions")) {
                refreshNotificationsButton();
            }
        });
    }
}

NativeSettingsController::~NativeSettingsController() {
    // The page's views go first: the Storage list lies inside them.
    root_.reset();
}

QWidget& NativeSettingsController::view() {
    return *root_;
}

// ---- Construction -----------------------------------------------------------------------------------

void NativeSettingsController::buildPage() {
    // Sized before anything else, because `ensureSection` indexes it.
    built_.assign(settingsSections().size(), false);
    root_ = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0,
                                            false, false);
    root_->setObjectName(QStringLiteral("settingsRoot"));
    // The page area creates the title and the grid, the sidebar creates the buttons. All of them
    // must exist before a section is built or shown further down.
    auto pageArea = buildPageArea();
    auto sidebar = buildSidebar();
    auto* layout = new QHBoxLayout(root_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar.release());
    layout->addWidget(pageArea.release(), 1);
    // The section shown first is built (and refreshed) now, the others on the next turns.
    const std::string first = restoredSettingsSection(model_.stateValue(kSettingsSectionKey));
    ensureSection(first);
    showSection(first);
    buildNextSectionLater();
}

void NativeSettingsController::makeStoragePage() {
    // An empty preview cache path in the services selects the default cache folder.
    storage_ = std::make_unique<NativeStoragePage>(
        model_, mainQueue_, services_.previewCache.empty() ? nativeFXCacheFolder() : services_.previewCache,
        services_.background);
    // Made with the Storage section (its list is a whole table view). The page's own hooks reach the Storage
    // section through these, so tests that replace them see both.
    storage_->playFeedback = [this](NativeFeedback::Sound sound) {
        callStored(playFeedback, sound);
    };
    storage_->presentFailure = [this](const Failure& failure) {
        callStored(presentFailure, failure);
    };
    storage_->revealFiles = [this](const std::vector<std::filesystem::path>& files) {
        callStored(revealFiles, files);
    };
    storage_->onShowSound = [this](const std::string& soundID) {
        callStored(onShowSound, QString::fromStdString(soundID));
    };
}

// Lets const accessors build a section on demand. An unknown id or a section already built is
// ignored, so it can be called freely before a section's controls are used.
void NativeSettingsController::ensureSection(std::string_view id) const {
    const auto index = settingsSectionIndex(id);
    if (index && !built_[*index]) {
        // The page is never const itself; only its accessors are.
        const_cast<NativeSettingsController*>(this)->buildSectionPage(*index);
    }
}

void NativeSettingsController::ensureBuilt() const {
    for (const SettingsSection& entry : settingsSections()) {
        ensureSection(entry.id);
    }
}

bool NativeSettingsController::isFullyBuilt() const {
    return std::find(built_.begin(), built_.end(), false) == built_.end();
}

bool NativeSettingsController::isBuilt(std::string_view id) const {
    const auto index = settingsSectionIndex(id);
    // An unknown id gives false.
    return index && built_[*index];
}

// The flag set first keeps an accessor used inside `buildSection` from starting the same section
// again without end. It also means that until `buildSection` returns, `isBuilt` says true while
// `pages_` has no entry for the section.
void NativeSettingsController::buildSectionPage(std::size_t index) {
    // Marked first: building a section may reach its own accessors.
    built_[index] = true;
    const std::string id(settingsSections()[index].id);
    std::unique_ptr<NativeContentScrollView> page = makePage(buildSection(id));
    page->setObjectName(QStringLiteral("settingsSectionPage-") + QString::fromStdString(id));
    // All pages share one grid cell. A page built on a later turn has to be hidden before it joins
    // them, or it would appear together with the section being shown.
    page->hide();
    pages_[id] = page.get();
    pageGrid_->addWidget(page.release(), 0, 0);
    // Comes last, because the controls it fills exist only after `buildSection`.
    refreshSection(index);
}

void NativeSettingsController::buildNextSectionLater() {
    if (isFullyBuilt()) {
        return;
    }
    // Each turn builds at most one section and then posts the next, so other queued work can run
    // in between. The chain ends when everything is built or when the page is gone.
    mainQueue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) {
            return;
        }
        // Looked up when the turn runs, not when it is posted, because a click or an accessor may
        // have built a section in the meantime. With `built_` at true, true, false the index is 2.
        const auto next = std::find(built_.begin(), built_.end(), false);
        if (next != built_.end()) {
            buildSectionPage(static_cast<std::size_t>(next - built_.begin()));
        }
        buildNextSectionLater();
    });
}

std::unique_ptr<QWidget> NativeSettingsController::buildSidebar() {
    auto sidebar = std::make_unique<NativeStackView>(Qt::Vertical);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setStackAlignment(StackAlignment::leading);
    sidebar->setSpacing(2);
    sidebar->setEdgeInsets(QMargins(14, 0, 14, 24));
    sidebar->setFixedWidth(kSidebarWidth);
    for (const SettingsSection& entry : settingsSections()) {
        const std::string id(entry.id);
        // The titles and symbols are string views, which need not end in a zero byte, so their
        // lengths are passed along. The lambda captures its own copy of the id, since it outlives
        // the loop.
        auto* button =
            new NativeButton(QString::fromUtf8(entry.title.data(), static_cast<int>(entry.title.size())),
                             QString::fromUtf8(entry.symbol.data(), static_cast<int>(entry.symbol.size())),
                             [this, id] { showSection(id); });
        button->setTreatment(ButtonTreatment::navigation);
        button->setSecondaryNavigation(true);
        button->setCheckable(true);
        button->setFont(systemFont(13));
        // 28 is the sum of the left and right insets of 14 set above, so a button fills the
        // sidebar's inner width. Changing the insets means changing this number too.
        button->setFixedSize(kSidebarWidth - 28, kSectionButtonHeight);
        button->setObjectName(QStringLiteral("settingsSection-") + QString::fromStdString(id));
        button->setFocusPolicy(Qt::StrongFocus);
        sidebar->addArrangedView(*button);
        sectionButtons_[id] = button;
    }
    // An empty view that takes the spare height and keeps the buttons together at the top.
    auto* gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    sidebar->addArrangedView(*gap);
    return sidebar;
}

std::unique_ptr<QWidget> NativeSettingsController::buildPageArea() {
    auto area = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0,
                                                false, false);
    area->setObjectName(QStringLiteral("settingsPage"));
    auto title = std::make_unique<NativeLabel>();
    title->setFont(fontForTextStyle(TextStyle::title2));
    title->setTextColour(NativePalette::textPrimary());
    title->setObjectName(QStringLiteral("settingsPageTitle"));
    makeSingleLine(*title);
    pageTitle_ = title.get();

    auto container = std::make_unique<QWidget>();
    container->setObjectName(QStringLiteral("settingsPageContainer"));
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pageGrid_ = new QGridLayout(container.get());
    pageGrid_->setContentsMargins(0, 0, 0, 0);

    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setStackAlignment(StackAlignment::leading);
    stack->setSpacing(16);
    // Worked out from the sidebar buttons' font, system 13, and the title's font. The title must
    // therefore have its font by now, and a change of the button font has to be repeated here. The
    // result is rounded to a whole number: 17.6 gives 18.
    const qreal top = settingsTitleTopInset(systemFont(13), pageTitle_->font());
    stack->setEdgeInsets(QMargins(24, static_cast<int>(std::lround(top)), 24, 24));
    stack->addArrangedView(*title.release());
    // `release` empties the unique pointer, so the reference is taken first. It is needed to tie
    // the container to the stack's width, which leading alignment does not do.
    QWidget& placed = *container;
    stack->addArrangedView(*container.release());
    stack->setMatchesStackWidth(placed, true);
    auto* layout = new QVBoxLayout(area.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack.release());
    return area;
}

// ---- Sections -------------------------------------------------------------------------------------

void NativeSettingsController::showSection(const std::string& id) {
    // An unknown id leaves the page as it is.
    const auto index = settingsSectionIndex(id);
    if (!index) {
        return;
    }
    // Has to come before the lines below: `storage_` is made together with its section, and
    // without an entry in `pages_` the loop would hide the other pages and show none.
    ensureSection(id);
    section_ = id;
    if (id == "storage") {
        storage_->refreshSummary();
    }
    for (const auto& [key, view] : pages_) {
        view->setVisible(key == id);
    }
    for (const auto& [key, button] : sectionButtons_) {
        button->setActive(key == id);
        button->setChecked(key == id);
    }
    const std::string_view title = settingsSections()[*index].title;
    pageTitle_->setText(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
    const nlohmann::json* stored = model_.stateValue(kSettingsSectionKey);
    // Written only when it changes something, so showing the section that is already stored causes
    // no write. A missing value or one of another type counts as different. The type is tested
    // before `get_ref`, which throws on a mismatch.
    if (!stored || !stored->is_string() || stored->get_ref<const std::string&>() != id) {
        model_.setStateValue(kSettingsSectionKey, id);
    }
}

// Returns true when the key was used up, and false to leave the event to others. Up and down start
// from the section button that has the focus or, if none has it, from the section shown.
bool NativeSettingsController::handleSectionKey(QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    SectionArrow arrow;
    if (event.key() == Qt::Key_Down) {
        arrow = SectionArrow::down;
    } else if (event.key() == Qt::Key_Up) {
        arrow = SectionArrow::up;
    } else {
        return false;
    }
    // The keypad modifier is not in this mask. Qt sets it for plain arrow keys on macOS, so
    // testing it would turn those away.
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    if (!root_ || !root_->isVisible()) {
        return false;
    }
    QWidget* window = root_->window();
    QWidget* focus = window->focusWidget();
    std::optional<std::string> start;
    // The focused button goes before the section shown, because the Tab key can move the focus
    // without switching sections. With Storage shown and the focus on another section's button,
    // the arrow steps from that other one.
    for (const auto& [id, button] : sectionButtons_) {
        if (focus && (focus == button || button->isAncestorOf(focus))) {
            start = id;
        }
    }
    if (!start) {
        // Focus on the window, its content or the page itself counts as none; anywhere else it keeps
        // the arrows for that control.
        const bool onContent =
            !focus || focus == window || focus == root_.get() || focus->isAncestorOf(root_.get());
        if (!onContent) {
            return false;
        }
        start = section_;
    }
    const auto index = settingsSectionIndex(*start);
    if (!index) {
        return false;
    }
    const std::string next(sectionAfterArrow(*index, arrow));
    // When the arrow leads to the section already shown, only the focus moves.
    if (next != section_) {
        showSection(next);
    }
    // `at` throws for a missing id, so this relies on `buildSidebar` having made a button for each
    // listed section.
    sectionButtons_.at(next)->setFocus(Qt::OtherFocusReason);
    return true;
}

void NativeSettingsController::highlightSection() {
    // A hidden page must not take the focus.
    if (!root_ || !root_->isVisible()) {
        return;
    }
    if (NativeButton* button = sectionButton(section_)) {
        button->setFocus(Qt::OtherFocusReason);
    }
}

void NativeSettingsController::refresh() {
    // Needed only while Storage is shown, because `showSection` does the same whenever Storage is
    // opened.
    if (section_ == "storage") {
        storage_->refreshSummary();
    }
    // The dock's Loop, the keyboard and the guide change some of these values while the page is built:
    // each box shows what is stored now.
    for (const auto& [key, check] : checks_) {
        const CheckState stored =
            shownCheckValue(checkPreference(key), model_) ? CheckState::on : CheckState::off;
        if (check->state() != stored) {
            check->setState(stored);
        }
    }
    // Sections still to be built are refreshed as they are built.
    for (std::size_t index = 0; index < built_.size(); ++index) {
        if (built_[index]) {
            refreshSection(index);
        }
    }
}

// Copies the current state into the controls of one section, which must be built already: apart
// from the few tested for null, the widgets are used directly. An id without a branch needs
// nothing here.
void NativeSettingsController::refreshSection(std::size_t index) {
    const std::string_view id = settingsSections()[index].id;
    if (id == "permissions") {
        refreshTroubleshooting();
        backgroundStatus_->refresh();
        if (automationControl_) {
            automationControl_->refreshStatus();
        }
    } else if (id == "library") {
        const SourceSummary summary =
            sourceSummary(model_.library().sourceRootURL(), static_cast<std::int64_t>(model_.items().size()));
        sourcePath_->setText(QString::fromStdString(summary.path));
        sourcePath_->setToolTip(summary.pathToolTip ? QString::fromStdString(*summary.pathToolTip)
                                                    : QString());
        sourceName_->setText(QString::fromStdString(summary.name));
        sourceCount_->setText(QString::fromStdString(summary.count));
        // The model loads at the first search: what Settings says then changes from "loaded at the first
        // search" to what happened.
        if (meaningModel_ != nullptr && meaningModelNote_ != nullptr) {
            // "Checking…" is shown only while the model under check is still the chosen one. If
            // the choice has changed since the check began, the regular status is shown instead.
            if (checkingMeaningModel_ && *checkingMeaningModel_ == sentenceModelChoice()) {
                meaningModel_->setText(QStringLiteral("Checking…"));
                meaningModelNote_->setText(QStringLiteral("Loading the chosen sentence model to see that it works."));
            } else {
                const SentenceModelStatus meaning = englishSentenceModelStatus();
                meaningModel_->setText(QString::fromStdString(meaning.model));
                meaningModelNote_->setText(QString::fromStdString(meaning.explanation));
            }
            // A string under this key means that a folder was picked. Only then is there something
            // to switch back from, so the button is disabled otherwise.
            const nlohmann::json* chosen = model_.stateValue(std::string(kSentenceModelFolderStateKey));
            const bool folderChosen = chosen != nullptr && chosen->is_string();
            useHubMeaningModel_->setEnabled(folderChosen);
            useHubMeaningModel_->setToolTip(folderChosen ? QString()
                                                         : QStringLiteral("The model of the hub's cache is in use."));
        }
        if (soundModel_ != nullptr) {
            showSoundModel();
        }
        revealSource_->setEnabled(summary.revealEnabled);
        revealSource_->setToolTip(summary.revealEnabled ? QString()
                                                        : QStringLiteral("Choose a source folder first."));
    } else if (id == "output" && services_.outputDevices && model_.outputChanges() != shownOutputChanges_) {
        // Reached only when the model's `outputChanges` differs from the value last shown, so an
        // ordinary refresh leaves the list alone.
        fillOutputs(); // the desktop's default output changed
    }
    // One call covers both sections and skips the one not built yet, so a refresh of either may
    // make it.
    if (id == "general" || id == "library") {
        updateCallbackButtons();
    }
}

// A button whose hook is not set is disabled, and its tip says why. The constructor builds the
// first section before the owner can set these hooks, so the page has to be refreshed after they
// are set, or buttons already made keep their old state.
void NativeSettingsController::updateCallbackButtons() {
    const auto offUnless = [](NativeButton& button, bool available, const QString& missing) {
        button.setEnabled(available);
        button.setToolTip(available ? QString() : missing);
    };
    if (isBuilt("library")) {
        offUnless(*gatherButton_, static_cast<bool>(onGatherSounds),
                  QStringLiteral("Gathering sounds from folders and drives is not part of this build yet."));
        offUnless(*duplicatesButton_, static_cast<bool>(onFindDuplicates),
                  QStringLiteral("Finding duplicates is not part of this build yet."));
        offUnless(*chooseSourceButton_, static_cast<bool>(onChooseSourceFolder),
                  QStringLiteral("Choosing the source folder needs the workspace window."));
        // The same hook serves this button and the one for the sound model below.
        offUnless(*chooseMeaningModel_, static_cast<bool>(onChooseSentenceModelFolder),
                  QStringLiteral("Choosing a model folder needs the workspace window."));
        offUnless(*chooseSoundModel_, static_cast<bool>(onChooseSentenceModelFolder),
                  QStringLiteral("Choosing a model folder needs the workspace window."));
    }
    if (isBuilt("general")) {
        offUnless(*startOverButton_, static_cast<bool>(onStartOver),
                  QStringLiteral("Starting over needs the workspace window."));
    }
}

// Hides the page without taking anything down: built sections and hooks stay, and building already
// queued goes on.
void NativeSettingsController::close() {
    if (root_) {
        root_->hide();
    }
}

NativeButton* NativeSettingsController::sectionButton(const std::string& id) const {
    const auto found = sectionButtons_.find(id);
    return found == sectionButtons_.end() ? nullptr : found->second;
}

// Null for an unknown id, and also while the section asked for is still being built.
QWidget* NativeSettingsController::sectionPage(const std::string& id) const {
    ensureSection(id);
    const auto found = pages_.find(id);
    return found == pages_.end() ? nullptr : found->second;
}

NativeCheck* NativeSettingsController::check(const std::string& key) const {
    // The key does not tell which section holds the check, so all sections are built before the
    // lookup.
    ensureBuilt();
    const auto found = checks_.find(key);
    return found == checks_.end() ? nullptr : found->second;
}

// ---- What the controls do ------------------------------------------------------------------------------

void NativeSettingsController::confirm() {
    // Silent when feedback sounds are off or when the hook has been cleared.
    if (NativeFeedback::enabled && playFeedback) {
        playFeedback(NativeFeedback::Sound::confirm);
    }
}

void NativeSettingsController::checkChanged(const std::string& key, bool on) {
    // The order matters: the transport's loop and the stored value come first, then the effect and
    // the sound, and the hooks last, so that a listener reading the model finds the new value.
    const CheckPreference& preference = checkPreference(key);
    if (preference.effect == CheckEffect::loop) {
        model_.transport().setLoop(on);
    }
    model_.setStateValue(key, writtenCheckValue(preference, on));
    // Apart from `none`, the cases that only break are dealt with outside the switch: loop both
    // above and below it, page refresh and quick search below.
    switch (preference.effect) {
    case CheckEffect::feedbackSounds:
        NativeFeedback::enabled = on;
        break;
    case CheckEffect::studio:
        callStored(model_.onStudioEnabledChange, on);
        break;
    case CheckEffect::none:
    case CheckEffect::refreshPage:
    case CheckEffect::quickSearch:
    case CheckEffect::loop:
        break;
    }
    // Follows the switch, so a preference that plays a sound is heard when it has just turned
    // feedback sounds on, and is silent when it has just turned them off.
    if (preference.playsSound) {
        confirm();
    }
    if (preference.effect == CheckEffect::refreshPage && model_.onChange) {
        model_.onChange();
    } else if (preference.effect == CheckEffect::quickSearch && onQuickSearchChange) {
        onQuickSearchChange();
    } else if (preference.effect == CheckEffect::loop && model_.onTransport) {
        model_.onTransport();
    }
}

void NativeSettingsController::appearanceChosen(int index) {
    // An index outside the list, such as -1, stores nothing. The mode is saved by name and not by
    // position, so reordering the list does not alter saved settings.
    if (index >= 0 && index < static_cast<int>(kAppearanceModes.size())) {
        storeAppearance(kThemeModeKey, std::string(NativePalette::modeName(kAppearanceModes[index])));
    }
}

void NativeSettingsController::coloursChosen(int index) {
    if (index >= 0 && index < static_cast<int>(kColourStrengths.size())) {
        storeAppearance(kColoursKey, std::string(NativePalette::coloursName(kColourStrengths[index])));
    }
}

void NativeSettingsController::storeAppearance(const char* key, const std::string& value) {
    // Stored before the hook runs, so that whoever applies the appearance can read the new value
    // from the model.
    model_.setStateValue(key, value);
    callStored(onAppearanceChange);
    confirm();
}

void NativeSettingsController::rowHeightChosen(int index) {
    if (index < 0 || index >= static_cast<int>(kRowHeights.size())) {
        return;
    }
    // Saves the height itself, not its index. `onChange` comes after it, so the views it reaches
    // can read the new height.
    model_.setStateValue(kRowHeightKey, kRowHeights[index]);
    confirm();
    callStored(model_.onChange);
}

void NativeSettingsController::keepRunningChanged(bool on) {
    // The status view refreshed at the end belongs to the permissions section, which may not be
    // built yet when this is called.
    ensureSection("permissions");
    if (auto failure = NativeBackgroundPolicy::setKeepRunning(on, model_, *loginItem_)) {
        callStored(presentFailure, *failure);
    } else {
        confirm();
    }
    // Done after a failure as well, so that listeners and the status view follow the state that
    // was reached and not the one asked for.
    callStored(onQuickSearchChange);
    backgroundStatus_->refresh();
}

void NativeSettingsController::revealSourceFolder() {
    // Without a source folder or a hook nothing happens.
    if (auto root = model_.library().sourceRootURL(); root && revealFolder) {
        revealFolder(*root);
    }
}

} // namespace zav
