#pragma once

#include "pages/settings/NativeSettingsRows.h"
#include "pages/settings/SettingsPageServices.h"
#include "platform/Failure.h"
#include "quicksearch/NativeHotKey.h"
#include "shell/WorkspacePages.h"
#include "storage/app/NativeFeedback.h"

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;

// The settings page: a sidebar of ten sections and, beside it, the chosen section's title above its
// page of cards. The whole page is built once; afterwards only the visible section changes. Every
// control acts at once: it stores its value in the library model's state, then tells whoever must
// react (the window through the page's callbacks, or the model's hooks), then plays the confirmation
// sound where the setting has one. There is no Apply. Main thread only.
namespace zav {

class LoginItem;
class MainQueue;
class NativeBackgroundStatusView;
class NativeButton;
class NativeCheck;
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

    // Builds the whole page over `model`; background mode registers the application at login through
    // `loginItem`.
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

    // Shows the section `id`; ids outside the section table are ignored.
    void showSection(const std::string& id);
    const std::string& section() const { return section_; }

    // The parts tests and the window look at.
    NativeButton* sectionButton(const std::string& id) const;
    QWidget* sectionPage(const std::string& id) const;
    NativeLabel& pageTitle() const { return *pageTitle_; }
    NativeCheck* check(const std::string& key) const;
    NativePopup& appearancePopup() const { return *appearance_; }
    NativePopup& coloursPopup() const { return *colours_; }
    NativePopup& rowsPopup() const { return *rows_; }
    NativeCheck& keepRunningCheck() const { return *keepRunning_; }
    NativeBackgroundStatusView& backgroundStatus() const { return *backgroundStatus_; }
    NativeOpticalLabel& sourcePath() const { return *sourcePath_; }
    NativeOpticalLabel& sourceName() const { return *sourceName_; }
    NativeOpticalLabel& sourceCount() const { return *sourceCount_; }
    NativeButton& revealSource() const { return *revealSource_; }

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
    NativeShortcutRecorder& shortcutRecorder() const { return *recorder_; }
    NativePopup& shortcutPresets() const { return *presets_; }
    NativeLabel& shortcutNote() const { return *shortcutNote_; }
    const std::vector<NativeSymbolField*>& symbolFields() const { return symbolFields_; }
    NativeLabel& symbolNote() const { return *symbolNote_; }
    int keycapRowCount() const { return keycapRows_; }

    // Playback, Direct Drop, the audio output and notifications.
    void setPreviewVolume(double value);
    static QString previewVolumeText(double value);
    void setDefaultEditor(int index);
    void switchOutputDevice(int index);
    void requestNotifications();
    void refreshNotificationsButton();
    void showNotificationStatus(NotificationAccess access);
    NativeSlider& volumeSlider() const { return *volume_; }
    NativePopup& editorPopup() const { return *editors_; }
    NativePopup& outputPopup() const { return *outputs_; }
    NativeButton& notificationsButton() const { return *notificationsButton_; }

    // The Storage section.
    NativeStoragePage& storage() const { return *storage_; }

    // Quick search troubleshooting and the Your AI section.
    void refreshTroubleshooting();
    void toggleInterferenceAdvice();
    void toggleRecentActivity();
    void connectAI();
    void refreshAIStatus();
    void setAIFrameDetail(int index);
    void setAIPanelStyle(int index);
    NativeOpticalLabel& troubleShortcut() const { return *troubleShortcut_; }
    NativeOpticalLabel& troubleSummary() const { return *troubleSummary_; }
    NativeLabel& troubleApps() const { return *troubleApps_; }
    NativeButton& troubleFix() const { return *troubleFix_; }
    QWidget& troubleIcon() const { return *troubleIcon_; }
    NativeButton& recentToggle() const { return *recentToggle_; }
    QWidget& recentList() const { return *recentList_; }
    NativeLabel& aiStatus() const { return *aiStatus_; }
    NativeButton& aiButton() const { return *aiButton_; }
    NativePopup& aiStylePopup() const { return *aiStyle_; }
    NativePopup& aiDetailPopup() const { return *aiDetail_; }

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
    std::vector<std::unique_ptr<QWidget>> buildSection(const std::string& id);
    std::vector<std::unique_ptr<QWidget>> generalGroups();
    std::vector<std::unique_ptr<QWidget>> panelGroups();
    std::vector<std::unique_ptr<QWidget>> shortcutGroups();
    std::vector<std::unique_ptr<QWidget>> playbackGroups();
    std::vector<std::unique_ptr<QWidget>> sendGroups();
    std::vector<std::unique_ptr<QWidget>> aiGroups();
    std::vector<std::unique_ptr<QWidget>> storageGroups();
    std::vector<std::unique_ptr<QWidget>> outputGroups();
    std::vector<std::unique_ptr<QWidget>> permissionGroups();
    std::vector<std::unique_ptr<QWidget>> libraryGroups();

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
    NativeButton* revealSource_ = nullptr;
    std::map<std::string, QWidget*> pages_;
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
