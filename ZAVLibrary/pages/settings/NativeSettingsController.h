#pragma once

#include "pages/host/WorkspacePages.h"
#include "pages/settings/NativeSettingsRows.h"
#include "pages/settings/SettingsPageServices.h"
#include "platform/Failure.h"
#include "quicksearch/NativeHotKey.h"
#include "storage/app/NativeFeedback.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QGridLayout;
class QKeyEvent;

// The settings page: a sidebar of ten sections and, beside it, the chosen section's title above its
// page of cards. The page is built once: its frame, the sidebar and the section shown first at once,
// the other sections one per turn of the main queue in the order of the sidebar, so that opening the
// page never holds the window for long. Whatever reaches a section not built yet (showing it, one of
// the accessors below, an action on its controls) builds it first; afterwards only the visible
// section changes. Every control acts at once: it stores its value in the library model's state, then
// tells whoever must react (the window through the page's callbacks, or the model's hooks), then
// plays the confirmation sound where the setting has one. There is no Apply. Main thread only.
namespace zav {

class LoginItem;
class MainQueue;
class NativeBackgroundStatusView;
class NativeButton;
class NativeCheck;
class NativeInfoButton;
class NativeLabel;
class NativeLibraryModel;
class NativeOpticalLabel;
class NativePopup;
class NativeSetupAutomationControl;
class NativeShortcutRecorder;
class NativeSlider;
class NativeStoragePage;
class NativeSurface;
class NativeSymbolField;

class NativeSettingsController final : public SettingsPage, public NativeSettingsRows {
public:
    static constexpr int kSidebarWidth = 166;
    static constexpr int kSectionButtonHeight = 32;

    // Builds the page over `model` (the sections not shown follow on the next turns of `mainQueue`);
    // background mode registers the application at login through `loginItem`.
    NativeSettingsController(NativeLibraryModel& model, std::shared_ptr<LoginItem> loginItem,
                             MainQueue& mainQueue, SettingsPageServices services = {});
    ~NativeSettingsController() override;
    NativeSettingsController(const NativeSettingsController&) = delete;
    NativeSettingsController& operator=(const NativeSettingsController&) = delete;

    // SettingsPage
    QWidget& view() override;
    bool isViewLoaded() const override { return root_ != nullptr; }
    void refresh() override;
    void highlightSection() override;
    bool handleSectionKey(QKeyEvent& event) override;
    void close() override;

    // Shows the section `id`, built first if its turn has not come; ids outside the section table are
    // ignored.
    void showSection(const std::string& id);
    // Builds every section whose turn has not come yet.
    void ensureBuilt() const;
    // True when every section is built.
    bool isFullyBuilt() const;
    const std::string& section() const { return section_; }

    // The parts tests and the window look at.
    NativeButton* sectionButton(const std::string& id) const;
    QWidget* sectionPage(const std::string& id) const;
    NativeLabel& pageTitle() const { return *pageTitle_; }
    NativeCheck* check(const std::string& key) const;
    NativePopup& appearancePopup() const { return inSection("general", appearance_); }
    NativePopup& coloursPopup() const { return inSection("general", colours_); }
    NativePopup& rowsPopup() const { return inSection("general", rows_); }
    NativeCheck& keepRunningCheck() const { return inSection("permissions", keepRunning_); }
    NativeBackgroundStatusView& backgroundStatus() const {
        return inSection("permissions", backgroundStatus_);
    }
    NativeOpticalLabel& sourcePath() const { return inSection("library", sourcePath_); }
    NativeOpticalLabel& sourceName() const { return inSection("library", sourceName_); }
    NativeOpticalLabel& sourceCount() const { return inSection("library", sourceCount_); }
    // The sentence model of search by meaning, and why it is the one (under the row).
    NativeLabel& meaningModel() const { return inSection("library", meaningModel_); }
    NativeLabel& meaningModelNote() const { return inSection("library", meaningModelNote_); }
    NativeButton& chooseMeaningModel() const { return inSection("library", chooseMeaningModel_); }
    NativeButton& useHubMeaningModel() const { return inSection("library", useHubMeaningModel_); }
    // The models of search by sound, and why they are the ones.
    NativeLabel& soundModel() const { return inSection("library", soundModel_); }
    NativeLabel& soundModelNote() const { return inSection("library", soundModelNote_); }
    NativeButton& chooseSoundModel() const { return inSection("library", chooseSoundModel_); }
    NativeButton& useHubSoundModel() const { return inSection("library", useHubSoundModel_); }
    NativeButton& revealSource() const { return inSection("library", revealSource_); }

    // What a control does when the person changes it.
    void checkChanged(const std::string& key, bool on);
    void appearanceChosen(int index);
    void coloursChosen(int index);
    void rowHeightChosen(int index);
    void keepRunningChanged(bool on);
    void revealSourceFolder();

    // The quick search shortcut and the panel's symbols.
    static const QString& defaultShortcutNote();
    static const QString& defaultSymbolNote();
    static void showNote(const std::optional<QString>& problem, NativeLabel& note,
                         const QString& defaultText);
    void showShortcutProblem(std::optional<NativeHotKey::Problem> problem);
    void saveShortcut(const NativeHotKey& hotKey);
    void applyShortcutPreset(int index);
    void savePanelSymbols();
    void resetPanelSymbols();
    NativeShortcutRecorder& shortcutRecorder() const { return inSection("panel", recorder_); }
    NativePopup& shortcutPresets() const { return inSection("panel", presets_); }
    NativeLabel& shortcutNote() const { return inSection("panel", shortcutNote_); }
    const std::vector<NativeSymbolField*>& symbolFields() const {
        ensureSection("panel");
        return symbolFields_;
    }
    NativeLabel& symbolNote() const { return inSection("panel", symbolNote_); }
    int keycapRowCount() const {
        ensureSection("shortcuts");
        return keycapRows_;
    }

    // Playback, Direct Drop, the audio output and notifications.
    void setPreviewVolume(double value);
    static QString previewVolumeText(double value);
    void setDefaultEditor(int index);
    void switchOutputDevice(int index);
    void requestNotifications();
    void refreshNotificationsButton();
    void showNotificationStatus(NotificationAccess access);
    NativeSlider& volumeSlider() const { return inSection("playback", volume_); }
    NativePopup& editorPopup() const { return inSection("send", editors_); }
    NativePopup& outputPopup() const { return inSection("output", outputs_); }
    NativeButton& notificationsButton() const { return inSection("permissions", notificationsButton_); }

    // The Storage section.
    NativeStoragePage& storage() const {
        ensureSection("storage");
        return *storage_;
    }

    // Quick search troubleshooting and the Your AI section.
    void refreshTroubleshooting();
    void toggleInterferenceAdvice();
    void toggleRecentActivity();
    void connectAI();
    void refreshAIStatus();
    void setAIFrameDetail(int index);
    void setAIPanelStyle(int index);
    NativeOpticalLabel& troubleShortcut() const { return inSection("permissions", troubleShortcut_); }
    NativeOpticalLabel& troubleSummary() const { return inSection("permissions", troubleSummary_); }
    NativeLabel& troubleApps() const { return inSection("permissions", troubleApps_); }
    NativeButton& troubleFix() const { return inSection("permissions", troubleFix_); }
    QWidget& troubleIcon() const { return inSection("permissions", troubleIcon_); }
    NativeButton& recentToggle() const { return inSection("permissions", recentToggle_); }
    QWidget& recentList() const { return inSection("permissions", recentList_); }
    NativeLabel& aiStatus() const { return inSection("ai", aiStatus_); }
    NativeButton& aiButton() const { return inSection("ai", aiButton_); }
    NativePopup& aiStylePopup() const { return inSection("ai", aiStyle_); }
    NativePopup& aiDetailPopup() const { return inSection("ai", aiDetail_); }

    // Plays a feedback sound (tests record them instead).
    std::function<void(NativeFeedback::Sound)> playFeedback;
    // Shows a failure to the person (tests record them instead).
    std::function<void(const Failure&)> presentFailure;
    // Shows a folder in the file manager (tests record it instead).
    std::function<void(const std::filesystem::path&)> revealFolder;
    // Shows files selected in the file manager (tests record them instead).
    std::function<void(const std::vector<std::filesystem::path>&)> revealFiles;

private:
    void buildPage();
    std::unique_ptr<QWidget> buildSidebar();
    std::unique_ptr<QWidget> buildPageArea();
    // Builds the section `id` now unless it is built (the accessors are const: building what they
    // reach does not change what the page is).
    void ensureSection(std::string_view id) const;
    // `view`, a control of the section `id`, once that section is built.
    template <class View>
    View& inSection(std::string_view id, View* const& view) const {
        ensureSection(id);
        return *view;
    }
    void buildSectionPage(std::size_t index);
    // Builds the next section not built yet, then asks for another turn while one is left.
    void buildNextSectionLater();
    // What `refresh` does for the controls of the section at `index`.
    void refreshSection(std::size_t index);
    bool isBuilt(std::string_view id) const;
    std::vector<std::unique_ptr<QWidget>> buildSection(const std::string& id);
    std::vector<std::unique_ptr<QWidget>> generalGroups();
    std::vector<std::unique_ptr<QWidget>> panelGroups();
    std::vector<std::unique_ptr<QWidget>> shortcutGroups();
    std::vector<std::unique_ptr<QWidget>> playbackGroups();
    std::vector<std::unique_ptr<QWidget>> sendGroups();
    std::vector<std::unique_ptr<QWidget>> aiGroups();
    std::vector<std::unique_ptr<QWidget>> storageGroups();
    void makeStoragePage();
    std::vector<std::unique_ptr<QWidget>> outputGroups();
    // Lists the outputs and selects the current one, as the device layer has them now, with the help
    // that fits whether a sound server is there.
    void fillOutputs();
    static QString outputHelp(bool switchesSystemOutput);
    std::vector<std::unique_ptr<QWidget>> permissionGroups();
    std::vector<std::unique_ptr<QWidget>> libraryGroups();
    // Keeps `folder` (none: the model hub's cache) as the sentence model's folder and shows the outcome
    // once the model there has loaded (in the background where the page has one).
    void useSentenceModelFolder(std::optional<std::filesystem::path> folder);
    // Keeps `folder` (none: the model hub's cache) as the CLAP pair's folder, for the next index made.
    void useClapModelFolder(std::optional<std::filesystem::path> folder);
    // Shows which models search by sound; a trained pair not loaded yet is loaded first, in the
    // background where the page has one ("Checking…" meanwhile).
    void showSoundModel();

    std::unique_ptr<NativeCheck> makePreferenceCheck(const std::string& key);
    std::unique_ptr<QWidget> makeCheckRow(const std::string& key);
    void confirm();
    // Stores an appearance setting, lets the window apply it, then confirms.
    void storeAppearance(const char* key, const std::string& value);
    // Buttons that only act through a callback of the window are off while it is unset.
    void updateCallbackButtons();

    std::unique_ptr<QWidget> makeSymbolRow(const std::string& mode, const QString& title);
    std::unique_ptr<QWidget> makeKeycapRow(const QString& title, const QString& keys);
    std::filesystem::path quickSearchLog() const;

    NativeLibraryModel& model_;
    std::shared_ptr<LoginItem> loginItem_;
    MainQueue& mainQueue_;
    SettingsPageServices services_;
    std::unique_ptr<NativeStoragePage> storage_;
    NativeShortcutRecorder* recorder_ = nullptr;
    NativePopup* presets_ = nullptr;
    NativeLabel* shortcutNote_ = nullptr;
    std::vector<NativeSymbolField*> symbolFields_;
    NativeLabel* symbolNote_ = nullptr;
    int keycapRows_ = 0;
    NativeSlider* volume_ = nullptr;
    NativePopup* editors_ = nullptr;
    NativePopup* outputs_ = nullptr;
    std::vector<std::string> outputUIDs_;
    bool switchesSystemOutput_ = true; // the sound system has an output for all applications
    NativeInfoButton* outputHelp_ = nullptr;
    // The model's count of output changes when the list was last read.
    std::uint64_t shownOutputChanges_ = 0;
    NativeButton* recentToggle_ = nullptr;
    NativeLabel* aiStatus_ = nullptr;
    NativeButton* aiButton_ = nullptr;
    NativePopup* aiStyle_ = nullptr;
    NativePopup* aiDetail_ = nullptr;
    // Tells the notification answers whether this page still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<NativeSurface> root_;
    NativeOpticalLabel* sourcePath_ = nullptr;
    NativeOpticalLabel* sourceName_ = nullptr;
    NativeOpticalLabel* sourceCount_ = nullptr;
    NativeLabel* meaningModel_ = nullptr;
    NativeLabel* meaningModelNote_ = nullptr;
    NativeButton* chooseMeaningModel_ = nullptr;
    NativeButton* useHubMeaningModel_ = nullptr;
    // The model choice whose model is being loaded to see that it works; none when no check runs.
    std::optional<std::uint64_t> checkingMeaningModel_;
    // Set while the CLAP pair is being loaded to see that it works.
    bool checkingSoundModel_ = false;
    NativeLabel* soundModel_ = nullptr;
    NativeLabel* soundModelNote_ = nullptr;
    NativeButton* chooseSoundModel_ = nullptr;
    NativeButton* useHubSoundModel_ = nullptr;
    NativeButton* revealSource_ = nullptr;
    std::map<std::string, QWidget*> pages_;
    // The sections' pages lie on one another in this grid, one shown at a time.
    QGridLayout* pageGrid_ = nullptr;
    // Which sections are built, in the order of the sidebar.
    std::vector<bool> built_;
    std::map<std::string, NativeButton*> sectionButtons_;
    NativeLabel* pageTitle_ = nullptr;
    NativeOpticalLabel* troubleShortcut_ = nullptr;
    NativeOpticalLabel* troubleSummary_ = nullptr;
    NativeLabel* troubleApps_ = nullptr;
    bool troubleAdviceShown_ = false;
    NativeButton* troubleFix_ = nullptr;
    QWidget* troubleIcon_ = nullptr;
    QWidget* recentList_ = nullptr;
    QPointer<NativeSetupAutomationControl> automationControl_;
    std::string section_ = "general";
    NativeButton* notificationsButton_ = nullptr;
    std::map<std::string, NativeCheck*> checks_;
    NativePopup* appearance_ = nullptr;
    NativePopup* colours_ = nullptr;
    NativePopup* rows_ = nullptr;
    NativeCheck* keepRunning_ = nullptr;
    NativeBackgroundStatusView* backgroundStatus_ = nullptr;
    NativeButton* gatherButton_ = nullptr;
    NativeButton* duplicatesButton_ = nullptr;
    NativeButton* startOverButton_ = nullptr;
    NativeButton* chooseSourceButton_ = nullptr;
};

} // namespace zav
