#pragma once

#include "platform/MainQueue.h"
#include "quicksearch/QuickSearchSending.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QMenu;
class QMimeData;
class QWidget;

namespace zav {

class Executor;
class NativeQuickDropChooser;
class NativeQuickSearchCard;
class QuickSearchListView;

// Sounds leaving the quick search panel: Direct Drop with its chooser and its problem notice, dragging
// rows out, the result menu, Save to Downloads and Copy. It holds the chooser, the editors seen at
// opening and the drag under way. It reads the list through `QuickSearchListView`, places the chooser on
// the card and looks at the panel window's geometry and focus; the log, closing, the notice, playback and
// the hand-back after a drag go up only through `Hooks`. Main thread only.
class NativeQuickSearchSending final : public QObject {
public:
    struct Hooks {
        // Writes one line to the quick search log, after any line still waiting.
        std::function<void(const std::string&)> log;
        std::function<void(const std::string& reason)> close;
        // The send problem came or went: the notice and the panel's height follow.
        std::function<void()> problemChanged;
        std::function<void(bool)> setDragging;
        std::function<void()> playbackStarted;
        // A drag ended: the keyboard goes back to the application that had it, when it should.
        std::function<void()> afterDrag;
        // Where delayed work runs and where copies are made.
        std::function<MainQueue&()> queue;
        std::function<Executor&()> copyExecutor;
    };

    // `model` outlives this part; so do the list, the card and the panel `window`.
    NativeQuickSearchSending(const QuickSearchSendModel& model, const QuickSearchListView& list,
                             NativeQuickSearchCard& card, QWidget& window, Hooks hooks);
    ~NativeQuickSearchSending() override;

    // The panel opens: the editor in front and the editors running now are kept for Direct Drop.
    void panelOpening(std::optional<std::string> frontmostIdentifier);
    // Clears the send problem; true when there was one.
    bool clearProblem();
    // The footer's hint for the editors running now.
    QuickSearchSending::SendHint sendHint() const;

    // Ctrl+Return: sends to the one running editor, opens the chooser when several run.
    void startDirectDrop(std::vector<LibrarySnapshot::Item> sounds);
    void directDrop(NativeEditorDestination destination, std::vector<LibrarySnapshot::Item> sounds);
    std::vector<NativeEditorDestination> dropDestinations() const;
    void chooseDropDestination(NativeEditorDestination destination);
    void dismissDropChooser(bool refocus);
    // The chooser's keys; true when the key was used.
    bool handleChooserKey(const QKeyEvent& event);
    NativeQuickDropChooser* dropChooser() const;
    const std::optional<std::string>& sendProblem() const { return sendProblem_; }
    const std::vector<RunningEditor>& dropProcesses() const { return dropProcesses_; }
    const std::optional<std::string>& frontmostDropID() const { return frontmostDropID_; }
    std::optional<std::size_t> chosenDropIndex() const { return chosenDropIndex_; }
    const std::vector<LibrarySnapshot::Item>& dropSelection() const { return dropSelection_; }

    // Dragging rows out: the payload of a drag from `row` (none: the row is not dragged), its start and
    // end (`point` in screen coordinates), and the whole drag as a `QDrag` from `source`.
    struct DragPayload {
        std::unique_ptr<QMimeData> data;
        std::vector<LibrarySnapshot::Item> sounds;
    };
    std::optional<DragPayload> dragPayload(int row);
    void dragWillBegin(std::vector<LibrarySnapshot::Item> sounds);
    void dragEnded(QPointF point, NativeDragOperation operation);
    bool startRowDrag(int row, QWidget& source);
    bool holdsDragRoot() const { return dragRoot_ != nullptr; }
    const std::vector<LibrarySnapshot::Item>& draggedItems() const { return draggedItems_; }

    // The result menu for a secondary click on `row`: fills `menu` (false, and empty, when the row shows
    // no sound) and, from a view, shows it as the application's command menu at `windowPoint`.
    bool fillResultMenu(QMenu& menu, int row);
    bool showResultMenu(int row, QWidget& view, QPoint windowPoint);
    // Copies the sounds' files into Downloads off the main thread; `done` gets the written files.
    void quickSaveToDownloads(std::vector<LibrarySnapshot::Item> sounds,
                              std::function<void(std::vector<std::filesystem::path>)> done = {});
    void quickCopyFiles(const std::vector<LibrarySnapshot::Item>& sounds);
    // Secondary clicks and drags on the list's rows open the result menu and drag sounds out.
    void installRowGestures();

private:
    void showDropChooser(std::vector<LibrarySnapshot::Item> sounds);
    void setChosenDropIndex(std::optional<std::size_t> index);
    void showSendProblem(std::string problem);
    std::optional<LibrarySnapshot::Item> soundAtRow(int row) const;
    bool resultListHasFocus() const;
    void focusAfterChooser();
    std::vector<RunningEditor> runningDropProcessesNow() const;

    const QuickSearchSendModel& model_;
    const QuickSearchListView& list_;
    NativeQuickSearchCard& card_;
    QWidget& window_;
    Hooks hooks_;
    std::optional<std::string> sendProblem_;
    std::optional<std::string> frontmostDropID_;
    std::vector<RunningEditor> dropProcesses_;
    QPointer<NativeQuickDropChooser> dropChooser_;
    std::optional<std::size_t> chosenDropIndex_;
    std::vector<LibrarySnapshot::Item> dropSelection_;
    bool dropStartedInTable_ = false;
    std::shared_ptr<FolderAccessScope> dragRoot_;
    std::vector<LibrarySnapshot::Item> draggedItems_;
};

} // namespace zav
