#pragma once

#include "model/DeliveryServices.h"
#include "pages/settings/StorageTexts.h"
#include "platform/Failure.h"
#include "storage/app/NativeFeedback.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

// The Storage section of the settings page: how edits are sent, how long CapCut copies are kept, how
// much room the files made for other applications and the preview cache take, and the list of those
// files with the actions to play, find, trace back and trash them. Main thread only; the listing runs
// where it is called.
namespace zav {

class NativeButton;
class NativeLabel;
class Executor;
class MainQueue;
class NativeLibraryModel;
class NativePopup;
class NativeTableView;
class StorageListModel;

class NativeStoragePage final : public QObject {
public:
    // `previewCache`: the folder of rendered previews. `background`: where the folders are listed, the
    // result coming back on `mainQueue`; none lists them where the refresh is asked for.
    NativeStoragePage(NativeLibraryModel& model, MainQueue& mainQueue, std::filesystem::path previewCache,
                      Executor* background = nullptr);
    ~NativeStoragePage() override;

    // The four cards of the section (called once, by the page builder).
    std::vector<std::unique_ptr<QWidget>> makeGroups();

    // Recounts everything and reloads the list: forgets the records whose files are gone, lists the
    // files and measures the preview cache (in the background when the page has one; a newer refresh
    // supersedes an older one still running).
    void refreshSummary();
    // Re-filters and reloads the list, keeping the selected files selected where still shown.
    void reloadList();

    // The popups' and buttons' handlers.
    void setEditSending(int index);
    void setCopyCleanup(int index);
    void setFilter(int index);
    void clearPreviewCache();
    void showSentAudioFolder();
    void removeExpiredCopies();

    // The four actions of the buttons and the context menu; each does nothing without a selection.
    void playSelection();
    void revealSelection();
    void showOriginal();
    void moveSelectionToTrash();

    // Fills the context menu for a right-click on `clickedRow` (none: below the rows).
    void prepareMenu(QMenu& menu, std::optional<int> clickedRow);

    // What the list and the labels hold, for the page's tests and the window.
    const std::vector<NativeSentAudioEntry>& entries() const { return entries_; }
    const std::vector<NativeSentAudioEntry>& shown() const { return shown_; }
    StorageFilter filter() const { return filter_; }
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);
    NativeTableView& table() const { return *table_; }
    QMenu& menu() const { return *menu_; }
    NativePopup& editSendingPopup() const { return *editSending_; }
    NativePopup& copyCleanupPopup() const { return *copyCleanup_; }
    NativePopup& filterPopup() const { return *filterPopup_; }
    NativeLabel& totalValue() const { return *totalValue_; }
    NativeLabel& versionsValue() const { return *versionsValue_; }
    NativeLabel& copiesValue() const { return *copiesValue_; }
    NativeLabel& earlierValue() const { return *earlierValue_; }
    NativeLabel& cacheValue() const { return *cacheValue_; }
    const std::vector<NativeButton*>& actionButtons() const { return actionButtons_; }
    QString rowTitle(int row) const;
    QString rowDetail(int row) const;

    // Shows a library sound; unset does nothing.
    std::function<void(const std::string& soundID)> onShowSound;
    // Asks before moving `count` files to the Trash that `applications` may still link to.
    std::function<bool(std::int64_t count, const std::vector<std::string>& applications)> confirm;
    // Set by the settings page: the confirmation sound, failures and the file manager.
    std::function<void(NativeFeedback::Sound)> playFeedback;
    std::function<void(const Failure&)> presentFailure;
    std::function<void(const std::vector<std::filesystem::path>&)> revealFiles;

    // The default `confirm`: an alert with "Move to Trash" and "Cancel".
    static bool confirmTrash(std::int64_t count, const std::vector<std::string>& applications);

    // What one refresh found on disk.
    struct Listing {
        std::vector<NativeSentAudioEntry> entries;
        std::vector<std::string> missing; // record paths whose files are gone
        std::int64_t cacheFiles = 0;
        std::int64_t cacheBytes = 0;
    };

private:
    void applyListing(Listing listing);
    void updateActionButtons();
    void confirmSound();
    std::vector<NativeSentAudioEntry> selectedEntries() const;

    NativeLibraryModel& model_;
    MainQueue& mainQueue_;
    std::filesystem::path previewCache_;
    Executor* background_ = nullptr;
    std::uint64_t listingGeneration_ = 0;
    std::vector<NativeSentAudioEntry> entries_;
    std::vector<NativeSentAudioEntry> shown_;
    StorageFilter filter_ = StorageFilter::all;
    std::unique_ptr<NativeTableView> tableOwner_; // until the list takes it
    NativeTableView* table_ = nullptr;
    StorageListModel* listModel_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    NativePopup* editSending_ = nullptr;
    NativePopup* copyCleanup_ = nullptr;
    NativePopup* filterPopup_ = nullptr;
    NativeLabel* totalValue_ = nullptr;
    NativeLabel* versionsValue_ = nullptr;
    NativeLabel* copiesValue_ = nullptr;
    NativeLabel* earlierValue_ = nullptr;
    NativeLabel* cacheValue_ = nullptr;
    std::vector<NativeButton*> actionButtons_;
};

} // namespace zav
