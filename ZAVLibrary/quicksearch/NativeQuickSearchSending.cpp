// The controller's side of sounds leaving the panel: Direct Drop with its chooser and notice, dragging
// rows out, the result menu, Save to Downloads and Copy.
#include "quicksearch/NativeQuickSearch.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "delivery/views/SoundDragData.h"
#include "platform/MainQueue.h"
#include "platform/ThreadPool.h"
#include "quicksearch/NativeQuickDropChooser.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"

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

constexpr double kHandBackFollowUpSeconds = 0.25;
const QString kResultMenuName = QStringLiteral("quickSearchResultMenu");

// Watches the list's viewport: a secondary click opens the result menu, a press that moves further
// than the drag distance drags the pressed row's sounds out.
class RowGestures final : public QObject {
public:
    RowGestures(NativeQuickSearch& controller, QObject* parent)
        : QObject(parent)
        , controller_(&controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!controller_) {
            return false;
        }
        QAbstractItemView& table = controller_->table();
        switch (event->type()) {
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            const int row = table.indexAt(menuEvent->pos()).row();
            controller_->showResultMenu(row, table, table.window()->mapFromGlobal(menuEvent->globalPos()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            pressRow_.reset();
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = table.indexAt(mouse->position().toPoint());
                if (index.isValid()) {
                    pressRow_ = index.row();
                    pressPoint_ = mouse->position().toPoint();
                }
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressRow_ && (mouse->buttons() & Qt::LeftButton) != 0 &&
                (mouse->position().toPoint() - pressPoint_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                const int row = *pressRow_;
                pressRow_.reset();
                controller_->startRowDrag(row, table);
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
    QPointer<NativeQuickSearch> controller_;
    std::optional<int> pressRow_;
    QPoint pressPoint_;
};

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

// Files on the clipboard as file managers paste them.
QMimeData* copiedFilesData(const std::vector<std::filesystem::path>& files) {
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const std::filesystem::path& file : files) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
        urls.push_back(url);
        gnome += '\n';
        gnome += url.toEncoded();
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

} // namespace

NativeQuickDropChooser* NativeQuickSearch::dropChooser() const {
    return dropChooser_.data();
}

MainQueue& NativeQuickSearch::queueForSending() const {
    return sendQueue != nullptr ? *sendQueue : menuQueue();
}

std::vector<RunningEditor> NativeQuickSearch::runningDropProcessesNow() const {
    return sending.runningDropProcesses ? sending.runningDropProcesses() : std::vector<RunningEditor>{};
}

std::optional<LibrarySnapshot::Item> NativeQuickSearch::soundAtRow(int row) const {
    const std::optional<int> index = rows().resultIndex(row);
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= content().results.size()) {
        return std::nullopt;
    }
    return content().results[static_cast<std::size_t>(*index)];
}

bool NativeQuickSearch::resultListHasFocus() const {
    return panel_->focusWidget() == &table();
}

void NativeQuickSearch::installRowGestures() {
    table().viewport()->installEventFilter(new RowGestures(*this, &table()));
}

// ---- Direct Drop ----

std::vector<NativeEditorDestination> NativeQuickSearch::dropDestinations() const {
    return QuickSearchSending::dropDestinations(dropProcesses_, frontmostDropID_);
}

void NativeQuickSearch::showSendProblem(std::string problem) {
    sendProblem_ = std::move(problem);
    updateNotice();
    updateHeight();
}

void NativeQuickSearch::startDirectDrop(std::vector<LibrarySnapshot::Item> sounds) {
    if (dropChooser_ || sounds.empty()) {
        return;
    }
    if (sendProblem_) {
        sendProblem_.reset();
        updateNotice();
        updateHeight();
    }
    dropProcesses_ = runningDropProcessesNow();
    const std::vector<NativeEditorDestination> destinations = dropDestinations();
    if (destinations.size() == 1) {
        directDrop(destinations.front(), std::move(sounds));
    } else if (destinations.size() > 1) {
        dropStartedInTable_ = resultListHasFocus();
        showDropChooser(std::move(sounds));
    } else {
        showSendProblem(kOpenAnEditor);
    }
}

void NativeQuickSearch::directDrop(NativeEditorDestination destination,
                                   std::vector<LibrarySnapshot::Item> sounds) {
    DropPlan plan = planDirectDrop(destination, dropProcesses_, sounds.size());
    if (plan.kind == DropPlan::Kind::problem) {
        showSendProblem(std::move(plan.problem));
        return;
    }
    writeShownLine();
    log(requestedLine(destination, sounds.size()));
    if (sending.sendToEditor) {
        auto running = sending.runningDropProcesses;
        auto check = [running, destination, bound = std::move(plan.matching)] {
            return dropTargetUnchanged(running, destination, bound);
        };
        sending.sendToEditor(destination, std::move(sounds), plan.pid, std::move(check));
    }
    close("Direct Drop");
}

void NativeQuickSearch::showDropChooser(std::vector<LibrarySnapshot::Item> sounds) {
    QWidget* anchor = card_->dropAnchor();
    QWidget* trigger = card_->dropTrigger();
    QWidget* root = card_->parentWidget();
    if (anchor == nullptr || trigger == nullptr || root == nullptr) {
        return;
    }
    if (dropChooser_) {
        dropChooser_->hide();
        dropChooser_->deleteLater();
        dropChooser_.clear();
        chosenDropIndex_.reset();
        dropSelection_.clear();
    }
    dropSelection_ = std::move(sounds);
    QPointer<NativeQuickSearch> self(this);
    dropChooser_ = new NativeQuickDropChooser(
        dropDestinations(),
        [self](NativeEditorDestination destination) {
            if (self) {
                self->chooseDropDestination(destination);
            }
        },
        root);
    dropChooser_->placeAbove(*anchor, *trigger);
    dropChooser_->show();
}

void NativeQuickSearch::setChosenDropIndex(std::optional<std::size_t> index) {
    chosenDropIndex_ = index;
    if (!dropChooser_) {
        return;
    }
    dropChooser_->setChosen(index);
    if (index && *index < dropChooser_->buttons().size()) {
        dropChooser_->buttons()[*index]->setFocus(Qt::OtherFocusReason);
    }
}

void NativeQuickSearch::focusAfterChooser() {
    if (dropStartedInTable_) {
        table().setFocus(Qt::OtherFocusReason);
    } else {
        static_cast<QWidget&>(card_->field()).setFocus(Qt::OtherFocusReason);
    }
}

void NativeQuickSearch::dismissDropChooser(bool refocus) {
    if (dropChooser_) {
        dropChooser_->hide();
        dropChooser_->deleteLater();
        dropChooser_.clear();
    }
    chosenDropIndex_.reset();
    dropSelection_.clear();
    if (refocus) {
        focusAfterChooser();
    }
}

void NativeQuickSearch::chooseDropDestination(NativeEditorDestination destination) {
    if (!dropChooser_) {
        return;
    }
    const std::vector<NativeEditorDestination> offered = dropDestinations();
    if (std::find(offered.begin(), offered.end(), destination) == offered.end()) {
        return;
    }
    std::vector<RunningEditor> fresh = runningDropProcessesNow();
    if (fresh == dropProcesses_) {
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
    std::vector<LibrarySnapshot::Item> sounds = dropSelection_;
    showDropChooser(std::move(sounds));
}

bool NativeQuickSearch::handleChooserKey(const QKeyEvent& event) {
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
    QWidget* focus = panel_->focusWidget();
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
        if (!step.used && onChoice && panel_->focusWidget() != nullptr) {
            // The key was on its way to a choice that is gone: it goes on where the keyboard went.
            QKeyEvent forwarded(event.type(), event.key(), event.modifiers(), event.text(),
                                event.isAutoRepeat(), static_cast<quint16>(event.count()));
            QCoreApplication::sendEvent(panel_->focusWidget(), &forwarded);
            return true;
        }
        break;
    case Effect::none:
        break;
    }
    return step.used;
}

// ---- Dragging rows out ----

std::optional<NativeQuickSearch::DragPayload> NativeQuickSearch::dragPayload(int row) {
    if (content().isSuggesting) {
        return std::nullopt;
    }
    std::vector<LibrarySnapshot::Item> sounds =
        soundsForRow(row, selectedRows(), [this](int r) { return soundAtRow(r); });
    if (sounds.empty() || !sending.dragFileURLs) {
        return std::nullopt;
    }
    const std::optional<LibrarySending::Paths> paths = sending.dragFileURLs(sounds);
    if (!paths) {
        return std::nullopt;
    }
    std::vector<NativeFileDragItem> items;
    std::vector<LibrarySnapshot::Item> dragged;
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

void NativeQuickSearch::dragWillBegin(std::vector<LibrarySnapshot::Item> sounds) {
    isDragging = true;
    if (sending.accessSourceRoot) {
        if (std::optional<FolderAccessScope> scope = sending.accessSourceRoot(); scope && scope->isActive()) {
            dragRoot_ = std::make_shared<FolderAccessScope>(std::move(*scope));
        }
    }
    draggedItems_ = std::move(sounds);
    writeShownLine();
    log(dragBeganLine(draggedItems_.size()));
}

void NativeQuickSearch::dragEnded(QPointF point, NativeDragOperation operation) {
    isDragging = false;
    if (dragRoot_) {
        // The receiving application may still be copying the files.
        queueForSending().after(MainQueue::Seconds(kAccessHoldSeconds),
                                [root = std::move(dragRoot_)] { root->end(); });
        dragRoot_.reset();
    }
    const bool dropped = operation != NativeDragOperation::none;
    writeShownLine();
    log(dragEndedLine(dropped));
    if (sending.recordDraggedSounds) {
        std::vector<std::string> ids;
        ids.reserve(draggedItems_.size());
        for (const LibrarySnapshot::Item& item : draggedItems_) {
            ids.push_back(item.id);
        }
        sending.recordDraggedSounds(ids, operation, {point.x(), point.y()});
    }
    draggedItems_.clear();
    if (desktop_->isApplicationActive() && previousApp_) {
        handBackAfterDrag();
    }
    if (!dropped) {
        return;
    }
    const QRect geometry = panel_->geometry();
    if (dropClosesPanel(point.x(), point.y(), geometry.x(), geometry.y(), geometry.width(),
                        geometry.height())) {
        close("dropped");
    }
}

void NativeQuickSearch::handBackAfterDrag() {
    if (!desktop_->isRunning(previousApp_->process)) {
        return;
    }
    handingBack_ = true;
    desktop_->handBack(*previousApp_);
    QPointer<NativeQuickSearch> self(this);
    queueForSending().after(MainQueue::Seconds(kHandBackFollowUpSeconds), [self] {
        if (!self) {
            return;
        }
        self->handingBack_ = false;
        if (self->isOpen()) {
            self->activatePanel();
            static_cast<QWidget&>(self->card_->field()).setFocus(Qt::OtherFocusReason);
        }
    });
}

bool NativeQuickSearch::startRowDrag(int row, QWidget& source) {
    std::optional<DragPayload> payload = dragPayload(row);
    if (!payload) {
        return false;
    }
    auto* drag = new QDrag(&source);
    drag->setMimeData(payload->data.release());
    dragWillBegin(std::move(payload->sounds));
    // The drag runs its own event loop; the controller may be gone when it returns.
    QPointer<NativeQuickSearch> self(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    if (self) {
        self->dragEnded(QCursor::pos(), dragOperation(action));
    }
    return true;
}

// ---- The result menu ----

bool NativeQuickSearch::fillResultMenu(QMenu& menu, int row) {
    menu.clear();
    if (content().isSuggesting || !soundAtRow(row)) {
        return false;
    }
    std::vector<int> selected = selectedRows();
    if (std::find(selected.begin(), selected.end(), row) == selected.end()) {
        table().selectRows({row});
    }
    const std::vector<LibrarySnapshot::Item> sounds = selectedItems();
    if (sounds.empty()) {
        return false;
    }
    const NativeEditorDestination editor =
        sending.defaultEditor ? sending.defaultEditor() : NativeEditorDestination::premiere;
    const bool librarySound =
        sounds.size() == 1 && sending.isLibraryItem && sending.isLibraryItem(sounds.front().id);
    QPointer<NativeQuickSearch> self(this);
    for (const MenuEntry& entry : menuEntries(sounds.size(), editor, librarySound)) {
        if (!entry.action) {
            menu.addSeparator();
            continue;
        }
        std::function<void()> run;
        switch (*entry.action) {
        case MenuAction::play:
            run = [self, first = sounds.front()] {
                if (self && self->sending.playSound) {
                    self->startedPlayback = true;
                    self->sending.playSound(first);
                    self->table().viewport()->update();
                }
            };
            break;
        case MenuAction::send:
            run = [self, editor, sounds] {
                if (!self) {
                    return;
                }
                if (self->sending.sendToEditor) {
                    self->sending.sendToEditor(editor, sounds, std::nullopt, {});
                }
                self->close("sent");
            };
            break;
        case MenuAction::similar:
            run = [self, first = sounds.front()] {
                if (!self) {
                    return;
                }
                self->close("similar sounds");
                if (self->sending.showSimilarSounds) {
                    self->sending.showSimilarSounds(first);
                }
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
                self->close("revealed in Files");
                if (self->sending.revealInFinder) {
                    self->sending.revealInFinder(first.rel);
                }
            };
            break;
        }
        menu.addAction(new NativeStudioMenuItem(QString::fromStdString(entry.title), std::move(run), &menu));
    }
    return true;
}

bool NativeQuickSearch::showResultMenu(int row, QWidget& view, QPoint windowPoint) {
    // One menu lives with the list and is filled again each time it opens.
    auto* menu = table().findChild<QMenu*>(kResultMenuName, Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&table());
        menu->setObjectName(kResultMenuName);
        menu->setTitle(QStringLiteral("Actions"));
    }
    if (!fillResultMenu(*menu, row)) {
        return false;
    }
    return presentActionsMenu(*menu, view, windowPoint, false, NativeInputOrigin::pointer);
}

// ---- Save to Downloads and Copy ----

void NativeQuickSearch::quickSaveToDownloads(std::vector<LibrarySnapshot::Item> sounds,
                                             std::function<void(std::vector<std::filesystem::path>)> done) {
    std::optional<LibrarySending::Paths> paths;
    if (sending.dragFileURLs && !sounds.empty()) {
        paths = sending.dragFileURLs(sounds);
    }
    Executor& background =
        copyExecutor != nullptr ? *copyExecutor : ThreadPool::shared().executor(TaskPriority::userInitiated);
    auto report = sending.reportActivity;
    saveInBackground(std::move(sounds), std::move(paths), sending.downloadsFolder, sending.fallbackFolder,
                     background, queueForSending(), [report, done = std::move(done)](SaveOutcome outcome) {
                         if (report) {
                             report(kSaveActivity, kSaveTitle, outcome.message, outcome.succeeded,
                                    outcome.details);
                         }
                         log(savedLogLine(outcome.written.size()));
                         if (done) {
                             done(std::move(outcome.written));
                         }
                     });
}

void NativeQuickSearch::quickCopyFiles(const std::vector<LibrarySnapshot::Item>& sounds) {
    if (!sending.dragFileURLs || sounds.empty()) {
        return;
    }
    const std::vector<std::filesystem::path> files = filesOf(sounds, sending.dragFileURLs(sounds));
    if (files.empty()) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(copiedFilesData(files));
    writeShownLine();
    log("Copied " + std::to_string(files.size()) + " to the clipboard");
}

} // namespace zav
