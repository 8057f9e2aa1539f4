#pragma once

#include "platform/MainQueue.h"
#include "quicksearch/NativeQuickSearchList.h"
#include "quicksearch/NativeQuickSearchSending.h"
#include "quicksearch/QuickSearchFocus.h"
#include "quicksearch/QuickSearchKeys.h"
#include "quicksearch/QuickSearchLayout.h"
#include "quicksearch/QuickSearchLibrary.h"
#include "quicksearch/QuickSearchModel.h"
#include "quicksearch/QuickSearchResults.h"
#include "quicksearch/QuickSearchScopes.h"
#include "quicksearch/QuickSearchSending.h"
#include "quicksearch/QuickVoice.h"

#include <nlohmann/json_fwd.hpp>

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QVariantAnimation;
class QMenu;
class QWidget;

// The quick search controller: it owns the panel and its card, opens it over the application in front
// on the screen under the pointer where the user last left it, closes it with a reason, logs both, and
// decides what a loss of the keyboard means (showing, hiding, keys, focus, motion). It owns the list
// (`NativeQuickSearchList`) and the sending (`NativeQuickSearchSending`) and calls down into both; they
// reach it only through the hooks it hands them, and the sending reads the list only through
// `QuickSearchListView`. The desktop and the library model are reached through `QuickSearchDesktop` and
// `QuickSearchModel`, so the whole sequence runs headless in tests. Main thread only.
namespace zav {

class NativeQuickSearchPanel;
class NativeQuickHalo;
class NativeQuickSearchCard;
class QuickSearchClickMonitor;
class NativeQuickSearchMotion;
struct ClickPress;
struct NativeHotKey;
class NativeQuickTable;
class NativeQuickDropChooser;
class NativeQuickVoiceBar;

// The desktop as the panel sees it; y-up frames (see `QuickSearchLayout`).
class QuickSearchDesktop {
public:
    struct Application {
        long long process = 0;
        std::string name;
        std::string identifier;
    };

    virtual ~QuickSearchDesktop() = default;
    // The application in front; none when the desktop does not tell (Wayland).
    virtual std::optional<Application> frontmostApplication() const = 0;
    virtual long long ownProcess() const = 0;
    virtual bool isApplicationActive() const = 0;
    virtual bool isRunning(long long process) const = 0;
    // Whether a mouse button is held anywhere on the desktop.
    virtual bool buttonHeld() const = 0;
    // The visible frame of the screen under the pointer, else of the main screen; none without screens.
    virtual std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const = 0;
    // The y-up coordinate of the desktop's y-down 0.
    virtual double desktopTop() const = 0;
    // Whether a window of this application other than the panel shows.
    virtual bool otherWindowVisible() const = 0;
    // Gives activation back to `application`.
    virtual void handBack(const Application& application) = 0;
    // Whether a compositing manager draws the windows, so transparent pixels show what lies beneath.
    virtual bool compositing() const { return true; }
};

class NativeQuickSearch final : public QObject {
    Q_OBJECT

public:
    NativeQuickSearch(QuickSearchModel model, std::unique_ptr<QuickSearchDesktop> desktop);
    ~NativeQuickSearch() override;

    void show();
    void close(const std::string& reason);
    void toggleFromHotKey();
    // Appends one entry to the quick search log.
    static void log(const std::string& text);

    // The loss of the keyboard (the panel's `onResign`) and this application becoming active.
    void recoverFocus();
    void handleAppActivation(std::optional<int> eventType, bool eventInPanel, bool pointerOverContent);
    // This application became active: unless the panel itself asked for it (showing, taking the keyboard
    // back, or after a hand-back) within the last half second, or a hand-back is under way, the
    // activation is weighed with the focus window and the pointer as they are now.
    void applicationActivated(std::optional<int> eventType = std::nullopt);
    void dismissNotice();
    // Grows or shrinks the panel with its content; `animated` (after a list reload) moves the frame over
    // 0.2 s while the panel shows, unless motion is reduced.
    void updateHeight(bool animated = false);
    bool heightAnimates() const;

    NativeQuickSearchPanel& panel() const { return *panel_; }
    NativeQuickHalo& halo() const { return *halo_; }
    NativeQuickSearchCard& card() const { return *card_; }
    bool isOpen() const;
    bool handingBack() const { return handingBack_; }
    const QuickSearchLayout::Placement& placement() const { return placement_; }
    const std::optional<std::string>& noticeText() const { return noticeText_; }

    // The list: what it shows, its rows and their selection (see `NativeQuickSearchList`).
    using Scope = QuickSearchScope;
    using SuggestionKind = QuickSuggestionKind;
    const QuickSearchContent& content() const { return list_->content(); }
    QuickRows rows() const { return list_->rows(); }
    NativeQuickTable& table() const { return list_->table(); }
    std::vector<int> selectedRows() const { return list_->selectedRows(); }
    std::vector<LibrarySnapshot::Item> selectedItems() const { return list_->selectedItems(); }
    std::vector<std::string> selectedSoundIDs() const { return list_->selectedSoundIDs(); }
    void showContent(QuickSearchContent content, const std::string& query) {
        list_->showContent(std::move(content), query);
    }
    void reloadList(const std::string& query) { list_->reloadList(query); }

    static constexpr double kRefreshDelay = NativeQuickSearchList::kRefreshDelay;
    static constexpr double kAutoplayDelay = NativeQuickSearchList::kAutoplayDelay;
    static constexpr int kListLimit = NativeQuickSearchList::kListLimit;
    void scheduleRefresh() { list_->scheduleRefresh(); }
    void refresh(const std::string& text) { list_->refresh(text); }
    void switchResultKind(bool toName) { list_->switchResultKind(toName); }
    void setScope(std::optional<Scope> scope) { list_->setScope(std::move(scope)); }
    void acceptSuggestion(int row) { list_->acceptSuggestion(row); }
    void insertScopeSymbol(const std::string& symbol) { list_->insertScopeSymbol(symbol); }
    void updatePlaceholder() { list_->updatePlaceholder(); }
    std::vector<QuickSuggestion> poolSuggestions(const std::string& query) {
        return list_->poolSuggestions(query);
    }
    std::optional<int> firstResultRow() const { return rows().firstResultRow(); }
    const std::optional<std::string>& searchingFor() const { return list_->searchingFor(); }
    bool isSearching() const { return list_->isSearching(); }
    const std::optional<NativeSearchResultSets>& preparedResults() const { return list_->preparedResults(); }
    QString emptyText() const { return list_->emptyText(); }
    bool handleFieldKey(QuickFieldKey key, bool commandHeld) {
        return list_->handleFieldKey(key, commandHeld);
    }
    void moveSelection(int delta, bool extend) { list_->moveSelection(delta, extend); }
    void previewSelection() { list_->previewSelection(); }
    void clicked(int row, Qt::KeyboardModifiers modifiers) { list_->clicked(row, modifiers); }
    bool isAutoplayOn() const { return list_->isAutoplayOn(); }
    void setAutoplay(bool on) { list_->setAutoplay(on); }
    std::vector<std::string> helpMenuTitles() const { return list_->helpMenuTitles(); }
    void showHelpMenu() { list_->showHelpMenu(); }
    void updateFooterHints() { list_->updateFooterHints(); }
    void refreshPlaybackStates() { list_->refreshPlaybackStates(); }
    void startTicker() { list_->startTicker(); }
    void stopTicker() { list_->stopTicker(); }
    bool tickerRuns() const { return list_->tickerRuns(); }
    QuickSearchLibrary& library() const { return list_->library(); }

    std::function<bool()> shortcutOverride;
    // The combination the global shortcut holds now; none when nothing is registered.
    std::function<std::optional<NativeHotKey>()> activeShortcut;
    // The monitors of presses outside the panel (this desktop's by default).
    void setClickMonitor(std::unique_ptr<QuickSearchClickMonitor> monitor);
    QuickSearchClickMonitor& clickMonitor() const { return *clicks_; }
    // A press the monitors saw: outside the card it closes the panel.
    void handleClick(const ClickPress& press);
    // Whether the panel shows its card alone, without the transparent margin and the shadow.
    bool showsCardAlone() const { return cardAlone_; }
    // Whether the panel is fading in or out.
    bool isAnimating() const;
    bool startedPlayback = false;
    bool isDragging = false;

    // ---- Sounds out of the panel: Direct Drop, dragging, the result menu, Save to Downloads ----
    QuickSearchSendModel sending;
    // The queue of delayed work (the release of a drag's folder access, the hand-back's follow-up) and
    // where copies are made; none: the application's main queue and the shared pool.
    MainQueue* sendQueue = nullptr;
    Executor* copyExecutor = nullptr;

    // Direct Drop, dragging rows out, the result menu, Save and Copy: see `NativeQuickSearchSending`.
    void startDirectDrop(std::vector<LibrarySnapshot::Item> sounds) {
        sending_->startDirectDrop(std::move(sounds));
    }
    void directDrop(NativeEditorDestination destination, std::vector<LibrarySnapshot::Item> sounds) {
        sending_->directDrop(destination, std::move(sounds));
    }
    std::vector<NativeEditorDestination> dropDestinations() const { return sending_->dropDestinations(); }
    void chooseDropDestination(NativeEditorDestination destination) {
        sending_->chooseDropDestination(destination);
    }
    void dismissDropChooser(bool refocus) { sending_->dismissDropChooser(refocus); }
    bool handleChooserKey(const QKeyEvent& event) { return sending_->handleChooserKey(event); }
    NativeQuickDropChooser* dropChooser() const { return sending_->dropChooser(); }
    const std::optional<std::string>& sendProblem() const { return sending_->sendProblem(); }
    const std::vector<RunningEditor>& dropProcesses() const { return sending_->dropProcesses(); }
    const std::optional<std::string>& frontmostDropID() const { return sending_->frontmostDropID(); }
    std::optional<std::size_t> chosenDropIndex() const { return sending_->chosenDropIndex(); }
    const std::vector<LibrarySnapshot::Item>& dropSelection() const { return sending_->dropSelection(); }

    using DragPayload = NativeQuickSearchSending::DragPayload;
    std::optional<DragPayload> dragPayload(int row);
    void dragWillBegin(std::vector<LibrarySnapshot::Item> sounds) {
        sending_->dragWillBegin(std::move(sounds));
    }
    void dragEnded(QPointF point, NativeDragOperation operation) { sending_->dragEnded(point, operation); }
    bool startRowDrag(int row, QWidget& source) { return sending_->startRowDrag(row, source); }
    bool holdsDragRoot() const { return sending_->holdsDragRoot(); }
    const std::vector<LibrarySnapshot::Item>& draggedItems() const { return sending_->draggedItems(); }

    bool fillResultMenu(QMenu& menu, int row) { return sending_->fillResultMenu(menu, row); }
    bool showResultMenu(int row, QWidget& view, QPoint windowPoint) {
        return sending_->showResultMenu(row, view, windowPoint);
    }
    void quickSaveToDownloads(std::vector<LibrarySnapshot::Item> sounds,
                              std::function<void(std::vector<std::filesystem::path>)> done = {}) {
        sending_->quickSaveToDownloads(std::move(sounds), std::move(done));
    }
    void quickCopyFiles(const std::vector<LibrarySnapshot::Item>& sounds) {
        sending_->quickCopyFiles(sounds);
    }

    // ---- Quick Voice: the voice scope speaks the field's line, the voices scope lists the takes ----
    QuickVoice& quickVoice() const { return list_->quickVoice(); }
    NativeQuickVoiceBar& voiceBar() const { return list_->voiceBar(); }
    bool inVoiceScope() const { return list_->inVoiceScope(); }
    void showTileMenu(int tile) { list_->showTileMenu(tile); }
    void showVoicePresets() { list_->showVoicePresets(); }

private:
    void place(const QuickSearchLayout::UpFrame& screen);
    void setFrame(const QuickSearchLayout::UpFrame& frame);
    QuickSearchLayout::UpFrame frame() const;
    void updateNotice();
    void trackMove();
    void activatePanel();
    // The follow-up after the keyboard went back to another application: hand-back ends, and an open
    // panel takes the keyboard again.
    void handBackFollowedUp();

    QuickSearchModel model_;
    std::unique_ptr<QuickSearchDesktop> desktop_;
    std::unique_ptr<NativeQuickSearchPanel> panel_;
    NativeQuickHalo* halo_;
    NativeQuickSearchCard* card_;
    QuickSearchLayout::Placement placement_;
    QuickSearchFocus::Recovery recovery_;
    std::optional<QuickSearchDesktop::Application> previousApp_;
    std::optional<std::string> noticeText_;
    bool settingFrame_ = false;
    bool handingBack_ = false;
    bool hiding_ = false;
    std::optional<QuickSearchFocus::Clock::time_point> ownActivation_;
    void updateHeader();
    void applySurface();
    void writeShownLine();
    bool cardAlone_ = false;
    // The "Shown:" line waits for the window system's answer to the activation.
    struct PendingShown {
        bool wasActive = false;
        int generation = 0;
    };
    int shownGeneration_ = 0;
    std::optional<PendingShown> pendingShown_;
    std::unique_ptr<QuickSearchClickMonitor> clicks_;
    // Opening and closing fade the window, which needs a compositor; test runs show and hide at once.
    bool animates() const;
    void orderOut();
    std::unique_ptr<NativeQuickSearchMotion> motion_;
    std::unique_ptr<NativeQuickSearchList> list_;

    // Sounds out of the panel.
    MainQueue& queueForSending() const;
    void handBackAfterDrag();
    std::unique_ptr<NativeQuickSearchSending> sending_;

    void animateFrame(const QuickSearchLayout::UpFrame& from, const QuickSearchLayout::UpFrame& to);
    QPointer<QVariantAnimation> heightMotion_;
};

} // namespace zav
