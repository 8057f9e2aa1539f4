// The voice page's list of generated voices: reloading, rows and cells, selection, playing, dragging out,
// and the three buttons (save a copy, reveal, move to Trash).
#include "pages/voice/NativeVoiceController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "delivery/NativeFileDragItem.h"
#include "delivery/views/SoundDragData.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/voice/NativeVoiceHistoryTable.h"
#include "platform/FolderBookmark.h"
#include "platform/StoredCallback.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/library/FileNameText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QItemSelectionModel>

#include <set>

namespace zav {
namespace {

// The rows' icon: the "waveform" symbol through the gradient, made once.
const QImage& historyWaveformIcon() {
    // A local static is drawn on the first call, not during static initialisation, when no
    // application object exists yet to make images with.
    static const QImage icon = drawGradientImage(symbolImage(QStringLiteral("waveform")));
    return icon;
}

} // namespace

// Copies of the selected items in list order, whatever order they were selected in: the set sorts
// the row numbers, so selecting row 4 and then row 1 gives items 1 and 4. Being copies, they stay
// valid when the list is reloaded. The result is empty before the table exists.
std::vector<LibrarySnapshot::Item> NativeVoiceController::selectedHistoryItems() const {
    std::vector<LibrarySnapshot::Item> items;
    if (!table_) {
        return items;
    }
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    const auto& generated = history_.generated();
    for (const int row : rows) {
        // The selection and the list are updated at different moments, so a row past the end of
        // the list is dropped instead of being used as an index.
        if (row >= 0 && static_cast<std::size_t>(row) < generated.size()) {
            items.push_back(generated[static_cast<std::size_t>(row)]);
        }
    }
    return items;
}

// Brings the list up to date with the library model while keeping the selection by item id, since
// the same voice may sit in another row afterwards.
void NativeVoiceController::reloadHistory() {
    if (!view_) {
        return;
    }
    // Needed before the early return below: a change of mutatingSounds() alters the buttons even
    // when the list itself stays the same.
    updateHistoryButtons();
    std::vector<std::string> remembered;
    // The ids must be read before history_.reload(), while the selected row numbers still refer to
    // the list they were chosen in.
    for (const auto& item : selectedHistoryItems()) {
        remembered.push_back(item.id);
    }
    const auto readDates = [this](const std::vector<const LibrarySnapshot::Item*>& items) -> std::optional<VoiceHistoryDates> {
        try {
            // The scope lives until the dates have been read, so the folder stays accessible for
            // the whole read. An exception becomes nullopt, which differs from a successful read
            // that found nothing.
            FolderAccessScope scope = model_.library().accessSourceRoot();
            return readVoiceHistoryDates(scope.folder(), items);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // False means that the rows need no rebuilding, so cells, selection and scroll position are
    // left as they are.
    if (!history_.reload(model_.items(), model_.stateValue("native:generated-voices"), model_.listRevision(),
                         model_.libraryRevision(), readDates)) {
        return;
    }
    // From here to the end of the restore, historySelectionDidChange() ignores selection signals.
    // Otherwise the passing states of the rebuild would be written to the library model as if the
    // user had chosen them.
    restoringHistorySelection_ = true;
    for (int row = 0; row < tableModel_->rowCount(); ++row) {
        // Setting a null widget discards the old cell. placeHistoryCells() skips rows that already
        // have a widget, so a cell left behind would go on showing the previous item.
        table_->setIndexWidget(tableModel_->index(row, 0), nullptr);
    }
    // The model reset also drops the view's selection, which is why it is put back from the ids
    // afterwards.
    tableModel_->reload();
    historyScroll_->updateEmptyState();
    restoreHistorySelection(remembered);
    restoringHistorySelection_ = false;
    placeHistoryCells();
    updateHistoryButtons();
}

void NativeVoiceController::restoreHistorySelection(const std::vector<std::string>& ids) {
    QItemSelection selection;
    for (const auto& id : ids) {
        // An id whose voice has left the list has no row and drops out of the selection.
        if (const auto row = history_.rowOf(id)) {
            const QModelIndex index = tableModel_->index(*row, 0);
            selection.select(index, index);
        }
    }
    // One select() call with the whole selection replaces the old one in a single step; with no
    // ids left it clears the selection.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Builds cells just for the rows in view that have none yet, so a long list costs little to show.
// Cells already made are kept, which lets this run again after any scroll or resize.
void NativeVoiceController::placeHistoryCells() {
    if (!table_ || history_.generated().empty()) {
        return;
    }
    const auto [first, count] = visibleTableRows(*table_);
    const auto& generated = history_.generated();
    // The visible range can reach past the last item: with first 3, count 10 and 8 items, rows 3
    // to 7 get cells.
    for (int row = first; row < first + count && static_cast<std::size_t>(row) < generated.size(); ++row) {
        const QModelIndex index = tableModel_->index(row, 0);
        if (table_->indexWidget(index) != nullptr) {
            continue;
        }
        const LibrarySnapshot::Item& item = generated[static_cast<std::size_t>(row)];
        const QString name = QString::fromStdString(model_.displayName(item));
        const auto found = model_.peaks().find(item.id);
        const std::string duration = voiceHistoryDuration(found == model_.peaks().end() ? nullptr : &found->second);

        auto* accessory = new QWidget();
        auto* row_ = new QHBoxLayout(accessory);
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        row_->addStretch(1);
        auto* length = new NativeLabel(QString::fromStdString(duration));
        // DejaVu Sans, the application's face, has digits of one width.
        length->setFont(systemFont(11));
        length->setTextColour(NativePalette::textSecondary());
        length->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row_->addWidget(length, 0, Qt::AlignVCenter);
        auto* play = new NativeButton(QString(), QStringLiteral("play.fill"),
                                      [self = QPointer<NativeVoiceController>(this), id = item.id] {
                                          // The button keeps the item's id, not its row, and a
                                          // QPointer to the controller. A click therefore finds
                                          // the right voice after rows have moved and does nothing
                                          // once the controller is gone.
                                          if (self) {
                                              self->playHistoryItem(id);
                                          }
                                      });
        play->setFixedSize(32, 32);
        play->setToolTip(QStringLiteral("Preview ") + name);
        play->setAccessibleName(QStringLiteral("Preview ") + name);
        play->setObjectName(QStringLiteral("voiceRowPlay"));
        row_->addWidget(play, 0, Qt::AlignVCenter);
        // Must follow the adding of the label and button, as the size hint is computed from them.
        accessory->setFixedSize(accessory->sizeHint());

        auto* cell = new NativeTextCell(name, false, std::nullopt, historyWaveformIcon(), accessory);
        cell->setObjectName(QStringLiteral("voiceRow"));
        cell->setToolTip(textCellToolTip(name, QString::fromStdString(voiceHistoryDetail(duration, item.file))));
        // Qt withholds mouse events from a transparent widget and its children alike, so with this
        // attribute on, the play button could not be clicked.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // The table takes ownership of the cell and deletes it when it is replaced.
        table_->setIndexWidget(index, cell);
    }
}

void NativeVoiceController::historySelectionDidChange() {
    if (restoringHistorySelection_) {
        return;
    }
    std::vector<std::string> order;
    std::set<std::string> ids;
    for (const auto& item : selectedHistoryItems()) {
        order.push_back(item.id);
        ids.insert(item.id);
    }
    // The model gets both the ids in list order and a set of them for lookup; an empty selection
    // is passed on too. The callback comes last, so listeners see the new selection.
    model_.setSelection(std::move(order), std::move(ids));
    updateHistoryButtons();
    callStored(model_.onChange);
}

void NativeVoiceController::updateHistoryButtons() {
    if (!historyActions_) {
        return;
    }
    // table_ is used unchecked: it has to exist by the time historyActions_ is set.
    const bool enabled = table_->selectionModel()->hasSelection() && !model_.mutatingSounds();
    for (NativeButton* button : historyButtons_) {
        button->setEnabled(enabled);
    }
    // Without rows the bar keeps its room but shows nothing and is not offered to assistive technology.
    historyActions_->setVisible(!history_.generated().empty());
}

// ---- Playing ---------------------------------------------------------------------------------------------

void NativeVoiceController::previewHistoryRow(int row, Qt::KeyboardModifiers modifiers, int clickCount) {
    const auto& generated = history_.generated();
    // A click with one of these modifiers changes the selection, so the decision below is told
    // about it.
    const bool extends = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
    const int selected = static_cast<int>(table_->selectionModel()->selectedRows().size());
    if (!voiceHistoryClickPlays(row, static_cast<int>(generated.size()), selected, extends, clickCount)) {
        return;
    }
    // The row is not checked again here, so voiceHistoryClickPlays has to refuse rows outside the
    // list, including the -1 that the table reports for a click below the last row.
    model_.playSound(generated[static_cast<std::size_t>(row)], false, false, std::nullopt, std::nullopt);
}

void NativeVoiceController::playHistoryItem(const std::string& soundID) {
    const auto row = history_.rowOf(soundID);
    if (!row) {
        return;
    }
    const QModelIndex index = tableModel_->index(*row, 0);
    // Playing a row inside a multiple selection keeps that selection; playing any other row
    // selects it alone.
    if (!table_->selectionModel()->isRowSelected(*row, {})) {
        table_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    model_.playSound(history_.generated()[static_cast<std::size_t>(*row)], false, false, std::nullopt, std::nullopt);
}

// ---- Dragging out ----------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> NativeVoiceController::historyDragData(const std::vector<int>& rows) {
    std::vector<NativeFileDragItem> items;
    const auto& generated = history_.generated();
    for (const int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= generated.size()) {
            continue;
        }
        const LibrarySnapshot::Item& item = generated[static_cast<std::size_t>(row)];
        // Paths are asked for one item at a time, so a voice without a usable file is left out and
        // the others can still be dragged.
        const auto paths = model_.dragFileURLs({item});
        if (!paths) {
            continue;
        }
        const auto file = paths->find(item.id);
        if (file != paths->end()) {
            items.emplace_back(file->second, item.id);
        }
    }
    if (items.empty()) {
        // With null mime data Qt starts no drag.
        return nullptr;
    }
    return makeSoundDragData(items);
}

bool NativeVoiceController::beginHistoryDrag() {
    // Lets go of a folder still held from an earlier drag before opening it again.
    endHistoryDrag();
    const auto root = model_.library().sourceRootURL();
    if (!root) {
        return false;
    }
    try {
        dragScope_ = std::make_unique<FolderAccessScope>(model_.library().accessSourceRoot());
        dragRoot_ = *root;
    } catch (const std::exception&) {
        // The drag goes on without holding the folder open.
        return false;
    }
    return true;
}

void NativeVoiceController::endHistoryDrag() {
    dragScope_.reset();
    dragRoot_.reset();
}

// ---- The buttons -----------------------------------------------------------------------------------------

void NativeVoiceController::saveHistoryCopies() {
    const auto items = selectedHistoryItems();
    if (items.empty() || !services_.downloads) {
        return;
    }
    std::filesystem::path downloads;
    try {
        downloads = services_.downloads();
    } catch (const std::exception&) {
        return;
    }
    int copied = 0;
    for (const auto& item : items) {
        try {
            // Only a true result counts: three items of which one returns false give 2.
            if (model_.library().copySoundOutUnderFreeName(item.rel, downloads)) {
                ++copied;
            }
        } catch (const std::filesystem::filesystem_error&) {
            if (services_.presentError) {
                services_.presentError(Failure("The copy could not be saved to Downloads. Check that the folder "
                                               "can be written to: " +
                                               downloads.string()));
            }
            // The first file system error ends the run, without the count message; copies already
            // made stay in place.
            return;
        }
    }
    showMessage(voiceHistoryCopiesMessage(copied), true);
}

void NativeVoiceController::revealHistoryItems() {
    const auto root = model_.library().sourceRootURL();
    const auto items = selectedHistoryItems();
    if (!root || items.empty() || !services_.reveal) {
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& item : items) {
        files.push_back(*root / fileNameBytes(item.rel));
    }
    services_.reveal(files);
}

void NativeVoiceController::trashHistoryItems() {
    if (model_.mutatingSounds()) {
        return;
    }
    const auto items = selectedHistoryItems();
    // The items were copied before the question is asked, so what the user confirms is what gets
    // moved, even if the list changes meanwhile. Without a confirmation callback nothing is moved.
    if (items.empty() || !services_.confirmTrash || !services_.confirmTrash(items)) {
        return;
    }
    // The result may arrive after the page has closed, so the callback checks a QPointer instead
    // of relying on `this`.
    QPointer<NativeVoiceController> self(this);
    model_.duplicateOrTrashSounds(LibraryFileAction::trash, items, [self](const LibraryFileActionResult& result) {
        if (!self) {
            return;
        }
        // The list is reloaded before any error is shown, so it already matches the library behind
        // the message.
        self->reloadHistory();
        if (const auto failure = result.failureError(); failure && self->services_.presentError) {
            self->services_.presentError(*failure);
        }
    });
    // Shows at once that a change is running; the reload in the callback sets the buttons again
    // when it is done.
    updateHistoryButtons();
}

} // namespace zav
