/*
 * Moves the sounds chosen in the quick search list to an editor, a drop target, the Downloads
 * folder or the clipboard. Direct Drop works from a snapshot of the running editors:
 * startDirectDrop takes it, the chooser's choices are built from it, and chooseDropDestination
 * compares it with a fresh list before anything is sent. A row drag goes from the event filter on
 * the list's viewport through dragPayload, dragWillBegin and the drag's own event loop to
 * dragEnded. The result menu is filled anew for each opening, and its actions carry their own
 * copies of the sounds. Optional model callbacks are tested before use or passed through
 * callStored.
 */
#include "quicksearch/NativeQuickSearchSending.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "delivery/views/SoundDragData.h"
#include "model/QuickSearchLog.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeQuickDropChooser.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchList.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/QuickSearchFocus.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace zav {
namespace {

using namespace QuickSearchSending;

// The menu is found again by this name, so the lookup and the naming in showResultMenu must both
// use it.
const QString kResultMenuName = QStringLiteral("quickSearchResultMenu");

// Watches the list's viewport: a secondary click opens the result menu, a press that moves further
// than the drag distance drags the pressed row's sounds out.
class RowGestures final : public QObject {
public:
    // The table is the filter's parent and deletes it, so the table reference stays valid for the
    // filter's whole life.
    RowGestures(NativeQuickSearchSending& sending, QAbstractItemView& table)
        : QObject(&table)
        , sending_(&sending)
        , table_(table) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The table can outlive the controller. From then on events pass through and the table
        // behaves as if no filter were installed.
        if (!sending_) {
            return false;
        }
        QAbstractItemView& table = table_;
        switch (event->type()) {
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            // Viewport events carry viewport coordinates, which is what indexAt expects. A click
            // below the last row gives an invalid index, whose row is -1.
            const int row = table.indexAt(menuEvent->pos()).row();
            sending_->showResultMenu(row, table, table.window()->mapFromGlobal(menuEvent->globalPos()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Any new press forgets the previous one, so a right press or a press on empty space
            // cannot leave an old row ready to be dragged.
            pressRow_.reset();
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = table.indexAt(mouse->position().toPoint());
                if (index.isValid()) {
                    pressRow_ = index.row();
                    pressPoint_ = mouse->position().toPoint();
                }
            }
            // The press is noted but not consumed, so the table still does its own selection and
            // focus handling.
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The distance is horizontal plus vertical travel, and reaching the limit exactly is
            // enough: with a limit of 10, moving 6 right and 4 down (6 + 4 = 10) starts the drag.
            if (pressRow_ && (mouse->buttons() & Qt::LeftButton) != 0 &&
                (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                const int row = *pressRow_;
                // Cleared before the drag starts, because the call below runs a nested event loop;
                // a move delivered during or after it must not start a second drag. The row
                // dragged is the one pressed, not the one now under the pointer.
                pressRow_.reset();
                sending_->startRowDrag(row, table);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            pressRow_.reset();
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // Becomes null when the controller is destroyed; eventFilter checks it first.
    QPointer<NativeQuickSearchSending> sending_;
    QAbstractItemView& table_;
    // Holds a row from a left press on it until the release, the next press or the start of a
    // drag.
    std::optional<int> pressRow_;
    QPoint pressPoint_;
};

// Reduces a Qt key to the chooser's own key set. Keys without a meaning there become "other"
// instead of an empty result, so handleChooserKey can read the value directly.
std::optional<QuickSearchFocus::ChooserKey> chooserKeyOf(const QKeyEvent& event) {
    using QuickSearchFocus::ChooserKey;
    switch (event.key()) {
    case Qt::Key_Return:
        return ChooserKey::returnKey;
    case Qt::Key_Enter:
        return ChooserKey::enter;
    case Qt::Key_Space:
        return ChooserKey::space;
    case Qt::Key_Down:
        return ChooserKey::down;
    case Qt::Key_Tab:
        return ChooserKey::tab;
    // Qt reports Shift+Tab as Backtab. Both map to tab here, and handleChooserKey restores the
    // direction by treating Backtab as shifted.
    case Qt::Key_Backtab:
        return ChooserKey::tab;
    case Qt::Key_Up:
        return ChooserKey::up;
    case Qt::Key_Escape:
        return ChooserKey::escape;
    default:
        return ChooserKey::other;
    }
}

} // namespace

NativeQuickSearchSending::NativeQuickSearchSending(const QuickSearchSendModel& model,
                                                   const QuickSearchListView& list,
                                                   NativeQuickSearchCard& card, QWidget& window, Hooks hooks)
    : model_(model)
    , list_(list)
    , card_(card)
    , window_(window)
    , hooks_(std::move(hooks)) {}

NativeQuickSearchSending::~NativeQuickSearchSending() = default;

NativeQuickDropChooser* NativeQuickSearchSending::dropChooser() const {
    return dropChooser_.data();
}

// The front editor's identifier is kept until the next opening, while the process list is taken
// again by startDirectDrop and may be replaced by chooseDropDestination.
void NativeQuickSearchSending::panelOpening(std::optional<std::string> frontmostIdentifier) {
    frontmostDropID_ = std::move(frontmostIdentifier);
    dropProcesses_ = runningDropProcessesNow();
}

// Does not call problemChanged, unlike the clearing in startDirectDrop; the caller learns from the
// result whether the notice has to be updated.
bool NativeQuickSearchSending::clearProblem() {
    const bool had = sendProblem_.has_value();
    sendProblem_.reset();
    return had;
}

// Asks for the running editors afresh and leaves dropProcesses_ alone, so refreshing the hint
// never changes what an open chooser offers.
QuickSearchSending::SendHint NativeQuickSearchSending::sendHint() const {
    return QuickSearchSending::sendHint(
        QuickSearchSending::dropDestinations(runningDropProcessesNow(), frontmostDropID_));
}

// An unset callback counts as no editor running.
std::vector<RunningEditor> NativeQuickSearchSending::runningDropProcessesNow() const {
    return model_.runningDropProcesses ? model_.runningDropProcesses() : std::vector<RunningEditor>{};
}

// Table rows and result positions are different numbers, so the row is translated first. A row
// without a result, or an index outside the results, gives nothing; otherwise the caller gets a
// copy that later list changes cannot touch.
std::optional<LibrarySnapshot::Item> NativeQuickSearchSending::soundAtRow(int row) const {
    const QuickSearchContent& content = list_.content();
    const std::optional<int> index = QuickRows(content).resultIndex(row);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= content.results.size()) {
        return std::nullopt;
    }
    return content.results[static_cast<std::size_t>(*index)];
}

bool NativeQuickSearchSending::resultListHasFocus() const {
    // QWidget::focusWidget names the child that holds the window's focus even while the window is
    // not active, so this also answers correctly when another program has the keyboard.
    return window_.focusWidget() == &list_.table();
}

void NativeQuickSearchSending::installRowGestures() {
    NativeQuickTable& table = list_.table();
    // The filter sits on the viewport because an item view receives its mouse events there. Each
    // call adds another filter with its own remembered press, so call this once per list.
    table.viewport()->installEventFilter(new RowGestures(*this, table));
}

// ---- Direct Drop ----

std::vector<NativeEditorDestination> NativeQuickSearchSending::dropDestinations() const {
    // Works from the stored snapshot, so the chooser's buttons and the indexes used by
    // handleChooserKey refer to the same list.
    return QuickSearchSending::dropDestinations(dropProcesses_, frontmostDropID_);
}

void NativeQuickSearchSending::showSendProblem(std::string problem) {
    sendProblem_ = std::move(problem);
    hooks_.problemChanged();
}

void NativeQuickSearchSending::startDirectDrop(std::vector<LibrarySnapshot::Item> sounds) {
    // While a chooser is open, a repeated command is ignored and the sounds it already holds stay
    // selected.
    if (dropChooser_ || sounds.empty()) {
        return;
    }
    if (sendProblem_) {
        sendProblem_.reset();
        hooks_.problemChanged();
    }
    // The snapshot must be renewed before dropDestinations reads it, since editors may have
    // started or quit since the panel opened.
    dropProcesses_ = runningDropProcessesNow();
    const std::vector<NativeEditorDestination> destinations = dropDestinations();
    if (destinations.size() == 1) {
        directDrop(destinations.front(), std::move(sounds));
    } else if (destinations.size() > 1) {
        // Recorded before the chooser appears, because choosing a button moves the focus and the
        // starting place could no longer be read from it.
        dropStartedInTable_ = resultListHasFocus();
        showDropChooser(std::move(sounds));
    } else {
        showSendProblem(kOpenAnEditor);
    }
}

void NativeQuickSearchSending::directDrop(NativeEditorDestination destination,
                                          std::vector<LibrarySnapshot::Item> sounds) {
    // A plan that is a problem ends here with the notice, and the panel stays open. Otherwise the
    // plan carries the process to send to and the matching processes for the later check.
    DropPlan plan = planDirectDrop(destination, dropProcesses_, sounds.size());
    if (plan.kind == DropPlan::Kind::problem) {
        showSendProblem(std::move(plan.problem));
        return;
    }
    hooks_.log(requestedLine(destination, sounds.size()));
    if (model_.sendToEditor) {
        auto running = model_.runningDropProcesses;
        // The check owns copies of all it needs and does not refer to this object, so it can still
        // be run after the panel has closed. It compares the editors running at that moment with
        // those bound here.
        auto check = [running, destination, bound = std::move(plan.matching)] {
            return dropTargetUnchanged(running, destination, bound);
        };
        model_.sendToEditor(destination, std::move(sounds), plan.pid, std::move(check));
    }
    hooks_.close("Direct Drop");
}

// Takes the sounds by value because replacing an open chooser clears dropSelection_. When the card
// has no place for the chooser, it returns before changing any state.
void NativeQuickSearchSending::showDropChooser(std::vector<LibrarySnapshot::Item> sounds) {
    QWidget* anchor = card_.dropAnchor();
    QWidget* trigger = card_.dropTrigger();
    QWidget* root = card_.parentWidget();
    if (anchor == nullptr || trigger == nullptr || root == nullptr) {
        return;
    }
    if (dropChooser_) {
        dropChooser_->hide();
        // A choice made in the chooser can lead here through its own callback, so deleting it at
        // once would destroy an object still on the call stack. The pointer is cleared by hand
        // because it would stay set until the deferred deletion runs, and dropChooser_ tells the
        // other methods whether a chooser is open.
        dropChooser_->deleteLater();
        dropChooser_.clear();
        chosenDropIndex_.reset();
        dropSelection_.clear();
    }
    dropSelection_ = std::move(sounds);
    QPointer<NativeQuickSearchSending> self(this);
    dropChooser_ = new NativeQuickDropChooser(
        dropDestinations(),
        [self](NativeEditorDestination destination) {
            // The chooser belongs to the card's parent, not to this object, so the callback must
            // allow for the controller being gone.
            if (self) {
                self->chooseDropDestination(destination);
            }
        },
        root);
    dropChooser_->placeAbove(*anchor, *trigger);
    dropChooser_->show();
}

void NativeQuickSearchSending::setChosenDropIndex(std::optional<std::size_t> index) {
    chosenDropIndex_ = index;
    if (!dropChooser_) {
        return;
    }
    dropChooser_->setChosen(index);
    // With two buttons, index 1 moves the focus and index 2 does not. No index passes the cleared
    // choice to the chooser but leaves the focus where it is.
    if (index && *index < dropChooser_->buttons().size()) {
        dropChooser_->buttons()[*index]->setFocus(Qt::OtherFocusReason);
    }
}

// Returns the keyboard to where the command was given: the result table, or else the search field.
void NativeQuickSearchSending::focusAfterChooser() {
    if (dropStartedInTable_) {
        list_.table().setFocus(Qt::OtherFocusReason);
    } else {
        static_cast<QWidget&>(card_.field()).setFocus(Qt::OtherFocusReason);
    }
}

void NativeQuickSearchSending::dismissDropChooser(bool refocus) {
    if (dropChooser_) {
        dropChooser_->hide();
        dropChooser_->deleteLater();
        dropChooser_.clear();
    }
    // The choice and the held sounds are dropped even when no chooser is open. A caller that still
    // needs the sounds must take them out first.
    chosenDropIndex_.reset();
    dropSelection_.clear();
    if (refocus) {
        focusAfterChooser();
    }
}

void NativeQuickSearchSending::chooseDropDestination(NativeEditorDestination destination) {
    if (!dropChooser_) {
        return;
    }
    // A destination that is not in the current snapshot is ignored, and the chooser stays open.
    const std::vector<NativeEditorDestination> offered = dropDestinations();
    if (std::find(offered.begin(), offered.end(), destination) == offered.end()) {
        return;
    }
    std::vector<RunningEditor> fresh = runningDropProcessesNow();
    // Sends only if the editors are exactly those the chooser was built from. The comparison goes
    // element by element, so a changed order also counts as a change.
    if (fresh == dropProcesses_) {
        // Taken out before the dismissal, which clears dropSelection_.
        std::vector<LibrarySnapshot::Item> sounds = std::move(dropSelection_);
        dismissDropChooser(true);
        directDrop(destination, std::move(sounds));
        return;
    }
    dropProcesses_ = std::move(fresh);
    if (dropDestinations().empty()) {
        dismissDropChooser(true);
        showSendProblem(kOpenAnEditor);
        return;
    }
    // The editors changed, so nothing is sent yet and the user chooses again. If one of two
    // editors has quit, the chooser reopens with what is left, even a single destination, instead
    // of sending there unasked. The copy keeps the sounds alive while showDropChooser clears the
    // old selection.
    std::vector<LibrarySnapshot::Item> sounds = dropSelection_;
    showDropChooser(std::move(sounds));
}

bool NativeQuickSearchSending::handleChooserKey(const QKeyEvent& event) {
    if (!dropChooser_ || event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto key = chooserKeyOf(event);
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0 || event.key() == Qt::Key_Backtab;
    const bool others = (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const std::vector<NativeEditorDestination> destinations = dropDestinations();
    const QuickSearchFocus::ChooserStep step =
        QuickSearchFocus::chooserKey(*key, shift, others, chosenDropIndex_, destinations.size());
    QWidget* focus = window_.focusWidget();
    // Must be read before the step is carried out, because dismissing the chooser moves the focus
    // away from its buttons.
    const bool onChoice = focus != nullptr && focus->parentWidget() == dropChooser_.data();
    using Effect = QuickSearchFocus::ChooserStep::Effect;
    switch (step.effect) {
    case Effect::send:
        chooseDropDestination(destinations[*step.chosen]);
        break;
    case Effect::choose:
        setChosenDropIndex(step.chosen);
        break;
    case Effect::dismiss:
        dismissDropChooser(true);
        if (!step.used && onChoice && window_.focusWidget() != nullptr) {
            // The key was on its way to a choice that is gone: it goes on where the keyboard went.
            QKeyEvent forwarded(event.type(), event.key(), event.modifiers(), event.text(),
                                event.isAutoRepeat(), static_cast<quint16>(event.count()));
            QCoreApplication::sendEvent(window_.focusWidget(), &forwarded);
            // Reported as used although the chooser did not want it: the copy has been delivered,
            // and letting the original go on would handle the key twice.
            return true;
        }
        break;
    case Effect::none:
        break;
    }
    return step.used;
}

// ---- Dragging rows out ----

std::optional<NativeQuickSearchSending::DragPayload> NativeQuickSearchSending::dragPayload(int row) {
    // While the list shows suggestions its rows are not sounds to drag.
    if (list_.content().isSuggesting) {
        return std::nullopt;
    }
    std::vector<LibrarySnapshot::Item> sounds =
        soundsForRow(row, list_.selectedRows(), [this](int r) { return soundAtRow(r); });
    if (sounds.empty() || !model_.dragFileURLs) {
        return std::nullopt;
    }
    const std::optional<LibrarySending::Paths> paths = model_.dragFileURLs(sounds);
    if (!paths) {
        return std::nullopt;
    }
    std::vector<NativeFileDragItem> items;
    std::vector<LibrarySnapshot::Item> dragged;
    // Sounds without a file path are left out of both lists, which therefore stay equal in length
    // and order. If 3 sounds are selected and 2 have paths, the drag holds 2 files, and the log
    // and the drag record count 2. If none has a path, there is no drag.
    for (const LibrarySnapshot::Item& sound : sounds) {
        if (const auto found = paths->find(sound.id); found != paths->end()) {
            items.emplace_back(found->second, sound.id);
            dragged.push_back(sound);
        }
    }
    if (items.empty()) {
        return std::nullopt;
    }
    return DragPayload{makeSoundDragData(items), std::move(dragged)};
}

void NativeQuickSearchSending::dragWillBegin(std::vector<LibrarySnapshot::Item> sounds) {
    hooks_.setDragging(true);
    if (model_.accessSourceRoot) {
        // The folder access is kept only if it is really active; it then stays in dragRoot_ until
        // dragEnded takes it over.
        if (std::optional<FolderAccessScope> scope = model_.accessSourceRoot(); scope && scope->isActive()) {
            dragRoot_ = std::make_shared<FolderAccessScope>(std::move(*scope));
        }
    }
    draggedItems_ = std::move(sounds);
    hooks_.log(dragBeganLine(draggedItems_.size()));
}

void NativeQuickSearchSending::dragEnded(QPointF point, NativeDragOperation operation) {
    hooks_.setDragging(false);
    if (dragRoot_) {
        // The receiving application may still be copying the files.
        hooks_.queue().after(MainQueue::Seconds(kAccessHoldSeconds),
                             [root = std::move(dragRoot_)] { root->end(); });
        dragRoot_.reset();
    }
    const bool dropped = operation != NativeDragOperation::none;
    hooks_.log(dragEndedLine(dropped));
    // Recorded for a cancelled drag too, with the operation none. The ids must be collected before
    // draggedItems_ is cleared below.
    if (model_.recordDraggedSounds) {
        std::vector<std::string> ids;
        ids.reserve(draggedItems_.size());
        for (const LibrarySnapshot::Item& item : draggedItems_) {
            ids.push_back(item.id);
        }
        model_.recordDraggedSounds(ids, operation, {point.x(), point.y()});
    }
    draggedItems_.clear();
    hooks_.afterDrag();
    if (!dropped) {
        return;
    }
    // After a real drop, the drop point and the panel's geometry, both in screen coordinates,
    // decide whether the panel closes. A cancelled drag has returned already and leaves it open.
    const QRect geometry = window_.geometry();
    if (dropClosesPanel(point.x(), point.y(), geometry.x(), geometry.y(), geometry.width(),
                        geometry.height())) {
        hooks_.close("dropped");
    }
}

bool NativeQuickSearchSending::startRowDrag(int row, QWidget& source) {
    std::optional<DragPayload> payload = dragPayload(row);
    if (!payload) {
        return false;
    }
    auto* drag = new QDrag(&source);
    // QDrag takes ownership of the data, hence the release.
    drag->setMimeData(payload->data.release());
    dragWillBegin(std::move(payload->sounds));
    // The drag runs its own event loop; the controller may be gone when it returns.
    QPointer<NativeQuickSearchSending> self(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    if (self) {
        self->dragEnded(QCursor::pos(), dragOperation(action));
    }
    // True means a drag took place, even if it ended without a drop; false means the row had
    // nothing to drag.
    return true;
}

// ---- The result menu ----

bool NativeQuickSearchSending::fillResultMenu(QMenu& menu, int row) {
    // Cleared first, so a false result leaves the menu empty instead of showing the entries of its
    // last opening.
    menu.clear();
    if (list_.content().isSuggesting || !soundAtRow(row)) {
        return false;
    }
    std::vector<int> selected = list_.selectedRows();
    // A click inside the selection keeps it, and one outside selects the clicked row first. With
    // rows 2 and 3 selected, a click on 3 acts on both, and a click on 5 selects row 5. The sounds
    // are read only afterwards, so they match what the list shows.
    if (std::find(selected.begin(), selected.end(), row) == selected.end()) {
        list_.table().selectRows({row});
    }
    const std::vector<LibrarySnapshot::Item> sounds = list_.selectedItems();
    if (sounds.empty()) {
        return false;
    }
    // Fixed once per filling, so the entry's title and the send action refer to the same editor
    // even if the default changes while the menu is open.
    const NativeEditorDestination editor =
        model_.defaultEditor ? model_.defaultEditor() : NativeEditorDestination::premiere;
    const bool librarySound =
        sounds.size() == 1 && model_.isLibraryItem && model_.isLibraryItem(sounds.front().id);
    // The menu belongs to the table and can outlive this object, so every action checks this
    // pointer before using it.
    QPointer<NativeQuickSearchSending> self(this);
    for (const MenuEntry& entry : menuEntries(sounds.size(), editor, librarySound)) {
        if (!entry.action) {
            menu.addSeparator();
            continue;
        }
        std::function<void()> run;
        switch (*entry.action) {
        case MenuAction::play:
            run = [self, first = sounds.front()] {
                if (self && self->model_.playSound) {
                    self->hooks_.playbackStarted();
                    self->model_.playSound(first);
                    // Repaints the rows, since playback has just changed.
                    self->list_.table().viewport()->update();
                }
            };
            break;
        case MenuAction::send:
            run = [self, editor, sounds] {
                if (!self) {
                    return;
                }
                // Unlike directDrop, this names no process and passes an empty check, so the send
                // is not tied to the editors seen in the snapshot.
                callStored(self->model_.sendToEditor, editor, sounds, std::nullopt, std::function<bool()>());
                self->hooks_.close("sent");
            };
            break;
        case MenuAction::similar:
            run = [self, first = sounds.front()] {
                if (!self) {
                    return;
                }
                self->hooks_.close("similar sounds");
                callStored(self->model_.showSimilarSounds, first);
            };
            break;
        case MenuAction::save:
            run = [self, sounds] {
                if (self) {
                    self->quickSaveToDownloads(sounds);
                }
            };
            break;
        case MenuAction::copy:
            run = [self, sounds] {
                if (self) {
                    self->quickCopyFiles(sounds);
                }
            };
            break;
        case MenuAction::reveal:
            run = [self, first = sounds.front()] {
                if (!self) {
                    return;
                }
                self->hooks_.close("revealed in Files");
                callStored(self->model_.revealInFinder, first.rel);
            };
            break;
        }
        menu.addAction(new NativeStudioMenuItem(QString::fromStdString(entry.title), std::move(run), &menu));
    }
    return true;
}

bool NativeQuickSearchSending::showResultMenu(int row, QWidget& view, QPoint windowPoint) {
    // One menu lives with the list and is filled again each time it opens.
    NativeQuickTable& table = list_.table();
    auto* menu = table.findChild<QMenu*>(kResultMenuName, Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&table);
        menu->setObjectName(kResultMenuName);
        menu->setTitle(QStringLiteral("Actions"));
    }
    // Without a sound under the click no menu appears; the emptied menu stays with the table for
    // the next time.
    if (!fillResultMenu(*menu, row)) {
        return false;
    }
    return presentActionsMenu(*menu, view, windowPoint, false, NativeInputOrigin::pointer);
}

// ---- Save to Downloads and Copy ----

void NativeQuickSearchSending::quickSaveToDownloads(
    std::vector<LibrarySnapshot::Item> sounds, std::function<void(std::vector<std::filesystem::path>)> done) {
    std::optional<LibrarySending::Paths> paths;
    // Paths are looked up here, before the background work begins. If there are none, the save
    // still runs with empty paths, so its outcome is reported and the done callback is still
    // called.
    if (model_.dragFileURLs && !sounds.empty()) {
        paths = model_.dragFileURLs(sounds);
    }
    Executor& background = hooks_.copyExecutor();
    auto report = model_.reportActivity;
    saveInBackground(std::move(sounds), std::move(paths), model_.downloadsFolder, model_.fallbackFolder,
                     background, hooks_.queue(), [report, done = std::move(done)](SaveOutcome outcome) {
                         if (report) {
                             report(kSaveActivity, kSaveTitle, outcome.message, outcome.succeeded,
                                    outcome.details);
                         }
                         // The count is read before the next line moves the list of written files
                         // away.
                         QuickSearchLog::write(savedLogLine(outcome.written.size()));
                         callStored(done, std::move(outcome.written));
                     });
}

void NativeQuickSearchSending::quickCopyFiles(const std::vector<LibrarySnapshot::Item>& sounds) {
    if (!model_.dragFileURLs || sounds.empty()) {
        return;
    }
    const std::vector<std::filesystem::path> files = filesOf(sounds, model_.dragFileURLs(sounds));
    // Leaves before the clipboard is cleared, so a copy that finds no files keeps what the user
    // had there.
    if (files.empty()) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(copiedFilesData(files).release()); // the clipboard owns it
    hooks_.log("Copied " + std::to_string(files.size()) + " to the clipboard");
}

} // namespace zav
