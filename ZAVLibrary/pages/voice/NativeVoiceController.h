#pragma once

#include "pages/host/WorkspacePages.h"
#include "pages/voice/NativeVoiceHero.h"
#include "platform/Failure.h"
#include "platform/MainQueue.h"
#include "storage/library/LibrarySnapshot.h"
#include "voice/VoiceHistory.h"
#include "voice/VoicePageModel.h"
#include "voice/VoicePageSamples.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMimeData;
class QWidget;

// The voice page: a script editor, the line's name in the library, the voice settings with presets and
// their spoken samples, the take's two buttons, and the list of generated voices, which can be played,
// dragged out, copied to Downloads, revealed or moved to the Trash. Its state lives in `VoicePageModel`
// (form, presets, takes), `VoicePageSamples` (the voice model's readiness, preset samples) and
// `VoiceHistoryList`; the widgets show it and report each change. The heading (`NativeVoiceHero`) is the
// page's header action. Main thread only; closures that may outlive the page hold it by `QPointer`.
namespace zav {

class NativeActionBar;
class NativeButton;
class NativeLabel;
class NativeLibraryModel;
class NativePopup;
class NativeScriptTextView;
class NativeSlider;
class NativeTableScrollView;
class NativeVoiceHistoryTable;
class VoiceHistoryTableModel;
class NativeAlert;
class FolderAccessScope;

class NativeVoiceController final : public QObject, public VoicePage, private VoicePageHost {
    Q_OBJECT

public:
    struct Services {
        VoicePageSamples::SpeechPreparer prepareSpeech;
        VoiceRenderer renderSpeech;
        // Whether the given generated voices may go to the Trash.
        std::function<bool(const std::vector<LibrarySnapshot::Item>&)> confirmTrash;
        std::filesystem::path sampleFolder;
        // The desktop: alerts, prompts, failures, the file manager, announcements.
        std::function<int(const NativeAlert&)> presentAlert;
        std::function<std::optional<std::string>(const std::string& message, const std::string& text)> promptForText;
        std::function<void(const Failure&)> presentError;
        std::function<void(const std::vector<std::filesystem::path>&)> reveal;
        std::function<void(const QString&)> announce;
        // Where "Save a copy" puts its files (the user's Downloads folder; throws when it cannot be had).
        std::function<std::filesystem::path()> downloads;
    };

    // The services of this build: the shared speech engine (which answers every request with "AI voice
    // is not part of this build."), `speak` through it, a Trash confirmation in the application's alert,
    // the sample cache, the desktop's file manager and Downloads folder.
    static Services applicationServices();

    NativeVoiceController(NativeLibraryModel& model, MainQueue& queue, Services services);
    ~NativeVoiceController() override;

    // ---- VoicePage --------------------------------------------------------------------------------
    QWidget& view() override;
    bool isViewLoaded() const override { return view_ != nullptr; }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;
    void saveForm() override;
    void reloadHistory() override;

    // ---- The page's parts, for the window and for tests ------------------------------------------
    VoicePageModel& pageModel() { return page_; }
    VoicePageSamples& samples() { return samples_; }
    const VoiceHistoryList& history() const { return history_; }
    NativeVoiceHero& hero() const { return *hero_; }
    NativeScriptTextView* scriptEditor() const { return text_; }
    QLineEdit* nameField() const { return name_; }
    NativePopup* languageMenu() const { return language_; }
    NativePopup* voiceMenu() const { return voice_; }
    NativePopup* placeMenu() const { return place_; }
    NativePopup* presetMenu() const { return preset_; }
    NativeSlider* speedSlider() const { return speed_; }
    NativeSlider* pitchSlider() const { return pitch_; }
    NativeLabel* speedLabel() const { return speedLabel_; }
    NativeLabel* pitchLabel() const { return pitchLabel_; }
    NativeLabel* messageLabel() const { return message_; }
    NativeButton* generateButton() const { return generate_; }
    NativeButton* previewButton() const { return sample_; }
    NativeButton* presetSampleButton() const { return presetSample_; }
    const std::vector<NativeButton*>& presetButtons() const { return presetButtons_; }
    const std::vector<NativeButton*>& historyButtons() const { return historyButtons_; }
    NativeActionBar* historyActions() const { return historyActions_; }
    NativeVoiceHistoryTable* historyTable() const { return table_; }
    NativeTableScrollView* historyScroll() const { return historyScroll_; }

    // The page's message line (hidden; its text is the page's latest status). With `announce`, a new
    // non-empty text is posted as a notice on the next turn, unless the activity center shows it.
    void showMessage(const std::string& text, bool announce) override;

    // ---- The history's actions ---------------------------------------------------------------------
    std::vector<LibrarySnapshot::Item> selectedHistoryItems() const;
    void previewHistoryRow(int row, Qt::KeyboardModifiers modifiers, int clickCount);
    void playHistoryItem(const std::string& soundID);
    void saveHistoryCopies();
    void revealHistoryItems();
    void trashHistoryItems();
    void updateHistoryButtons();
    // The row's files for a drag out, with the library folder open for the drag's length.
    std::unique_ptr<QMimeData> historyDragData(const std::vector<int>& rows);
    bool beginHistoryDrag();
    void endHistoryDrag();
    bool holdsDragRoot() const { return dragRoot_.has_value(); }
    // Makes and places the row cells of the rows in view.
    void placeHistoryCells();

private:
    // ---- VoicePageHost ----------------------------------------------------------------------------
    const nlohmann::json* stateValue(const std::string& key) const override;
    void setStateValue(const std::string& key, nlohmann::json value) override;
    const nlohmann::json* catalogPresets() const override;
    std::optional<std::string> promptForText(const std::string& message, const std::string& text,
                                             const std::string& informative) override;
    int presentAlert(const std::string& message, const std::string& informative,
                     const std::vector<std::string>& buttons) override;
    void beginActivity(const std::string& id, const std::string& title) override;
    void finishActivity(const std::string& id, const std::string& message, bool succeeded,
                        const std::vector<std::string>& details, bool announce) override;
    void cancelActivity(const std::string& id) override;
    bool historyHasRows() const override;
    void setHistoryState(VoiceHistoryState state, const std::string& text, bool quiet, double delay) override;
    void controlsChanged() override;
    void refreshPresetSampleButton() override;
    void preparePresetSample(bool play) override;
    void abandonPresetSample() override;

    void buildPage();
    QWidget* buildScriptCard();
    QWidget* buildHistoryCard();
    QWidget* buildSettingsCard();
    void refreshVoiceStatus();
    void historySelectionDidChange();
    void restoreHistorySelection(const std::vector<std::string>& ids);

    NativeLibraryModel& model_;
    MainQueue& queue_;
    Services services_;
    std::unique_ptr<VoiceLibrary> library_;
    VoicePageModel page_;
    VoicePageSamples samples_;
    VoiceHistoryList history_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    QPointer<QWidget> view_;
    std::unique_ptr<NativeVoiceHero> heroOwner_; // until the window takes the heading
    QPointer<NativeVoiceHero> hero_;
    NativeScriptTextView* text_ = nullptr;
    QLineEdit* name_ = nullptr;
    NativePopup* language_ = nullptr;
    NativePopup* voice_ = nullptr;
    NativePopup* place_ = nullptr;
    NativePopup* preset_ = nullptr;
    NativeSlider* speed_ = nullptr;
    NativeSlider* pitch_ = nullptr;
    NativeLabel* speedLabel_ = nullptr;
    NativeLabel* pitchLabel_ = nullptr;
    NativeLabel* message_ = nullptr;
    NativeButton* generate_ = nullptr;
    NativeButton* sample_ = nullptr;
    NativeButton* presetSample_ = nullptr;
    std::vector<NativeButton*> presetButtons_;
    std::vector<NativeButton*> historyButtons_;
    NativeActionBar* historyActions_ = nullptr;
    NativeVoiceHistoryTable* table_ = nullptr;
    VoiceHistoryTableModel* tableModel_ = nullptr;
    NativeTableScrollView* historyScroll_ = nullptr;

    bool syncing_ = false;
    bool restoringHistorySelection_ = false;
    std::string shownModelMessage_;
    std::optional<std::filesystem::path> dragRoot_;
    std::unique_ptr<FolderAccessScope> dragScope_;
};

} // namespace zav
