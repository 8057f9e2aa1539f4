#pragma once

#include "pages/settings/NativeSettingsRows.h"
#include "platform/Failure.h"
#include "shell/WorkspacePages.h"
#include "storage/app/NativeFeedback.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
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
class NativeBackgroundStatusView;
class NativeButton;
class NativeCheck;
class NativeLabel;
class NativeLibraryModel;
class NativeOpticalLabel;
class NativePopup;
class NativeSurface;

class NativeSettingsController final : public SettingsPage, public NativeSettingsRows {
public:
    static constexpr int kSidebarWidth = 166;
    static constexpr int kSectionButtonHeight = 32;

    // Builds the whole page over `model`; background mode registers the application at login through
    // `loginItem`.
    NativeSettingsController(NativeLibraryModel& model, std::shared_ptr<LoginItem> loginItem);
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

    // Plays a feedback sound (tests record them instead).
    std::function<void(NativeFeedback::Sound)> playFeedback;
    // Shows a failure to the person (tests record them instead).
    std::function<void(const Failure&)> presentFailure;
    // Shows a folder in the file manager (tests record it instead).
    std::function<void(const std::filesystem::path&)> revealFolder;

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

    NativeLibraryModel& model_;
    std::shared_ptr<LoginItem> loginItem_;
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
    NativeButton* troubleFix_ = nullptr;
    QWidget* troubleIcon_ = nullptr;
    QWidget* recentList_ = nullptr;
    QPointer<QWidget> automationControl_;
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
