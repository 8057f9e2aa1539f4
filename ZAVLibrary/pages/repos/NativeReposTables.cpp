/*
 * Covers the visible part of each repository table with real widgets, sizes its columns, reads its
 * selection and runs drags out of the downloads table. layoutColumns applies the planned widths
 * and then calls placeCells, which moves, reuses or creates cell widgets, fills them from the row
 * data and finishes with updateWaveformAccents. A table row number is used directly as an index
 * into results_, downloads_ or cloud_, so the lists and the row counts must stay in step.
 * layoutInProgress_ keeps cells from being placed while columns are still changing.
 */
#include "controls/buttons/NativeActionIcon.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/SoundDragData.h"
#include "design/ColourHelpers.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeRepoCells.h"
#include "pages/repos/NativeReposTableParts.h"
#include "pages/repos/ReposCellTexts.h"
#include "platform/Failure.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>

namespace zav {
namespace {

// Cells under one identifier are interchangeable within a table, so each identifier must stand for
// one widget class built with one set of options. Name cells and other text cells are kept apart
// because NativeTextCell is built with a different flag for them.
constexpr const char* kRepoWaveReuse = "repositoryWave";
constexpr const char* kRepoPreviewReuse = "repositoryPreview";
constexpr const char* kRepoNameTextReuse = "repositoryNameText";
constexpr const char* kRepoTextReuse = "repositoryText";

const DynamicColour& repoSelectedWaveAccent() {
    static const DynamicColour colour = adaptiveHexColour("#1D1D1F", "#F2F2F5");
    return colour;
}

// Picks the pool a cell is drawn from. In downloads, "wave" gives a waveform cell, "actions" a
// preview button and "size" a plain text cell; a column not matched here becomes text.
std::string repoReuseIdentifier(RepoTable kind, const std::string& column) {
    if (kind == RepoTable::downloads && column == "wave") {
        return kRepoWaveReuse;
    }
    if (column == "actions" && kind != RepoTable::cloud) {
        return kRepoPreviewReuse;
    }
    return column == "name" ? kRepoNameTextReuse : kRepoTextReuse;
}

// Qt doesn't promise selected rows in row order, so they are sorted: repoFirstSelectedRow takes
// the front as the topmost row, and updateWaveformAccents runs a binary search on them.
std::vector<int> repoSelectedRows(const QTableView& table) {
    std::vector<int> rows;
    if (table.selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The first selected row of a list showing `count` rows of data; none without one or out of range.
std::optional<int> repoFirstSelectedRow(const QTableView* table, std::size_t count) {
    if (table == nullptr) {
        return std::nullopt;
    }
    const std::vector<int> rows = repoSelectedRows(*table);
    // The rows are ascending, so if the first is out of range all are. With rows 2 and 5 selected,
    // a count of 3 gives row 2 and a count of 2 gives none.
    if (rows.empty() || rows.front() >= static_cast<int>(count)) {
        return std::nullopt;
    }
    return rows.front();
}

} // namespace

// tables_ is indexed by the enum's numeric value, and an entry may be empty, which gives null here
// and in tableScroll.
NativeReposTable* NativeReposController::table(RepoTable kind) const {
    const auto& parts = tables_[static_cast<std::size_t>(kind)];
    return parts ? parts->table : nullptr;
}

NativeTableScrollView* NativeReposController::tableScroll(RepoTable kind) const {
    const auto& parts = tables_[static_cast<std::size_t>(kind)];
    return parts ? parts->scroll : nullptr;
}

QWidget* NativeReposController::cellAt(RepoTable kind, int row, const std::string& column) const {
    const auto& parts = tables_[static_cast<std::size_t>(kind)];
    if (!parts) {
        return nullptr;
    }
    // Only cells standing in the viewport are found; a row scrolled away or a hidden column gives
    // null. An unknown column looks up -1, which is never placed.
    const auto found = parts->placed.find({row, parts->table->columnIndex(column)});
    return found == parts->placed.end() ? nullptr : found->second;
}

// ---- Selection --------------------------------------------------------------------------------------

std::optional<nlohmann::json> NativeReposController::selectedResult() const {
    const std::optional<int> row = repoFirstSelectedRow(table(RepoTable::results), results_.size());
    return row ? std::optional(results_[static_cast<std::size_t>(*row)]) : std::nullopt;
}

std::vector<nlohmann::json> NativeReposController::selectedResults() const {
    std::vector<nlohmann::json> selected;
    if (const NativeReposTable* results = table(RepoTable::results)) {
        for (const int row : repoSelectedRows(*results)) {
            // A selected row beyond the end of the results is skipped; the others are copied out
            // from top to bottom.
            if (row < static_cast<int>(results_.size())) {
                selected.push_back(results_[static_cast<std::size_t>(row)]);
            }
        }
    }
    return selected;
}

std::optional<DownloadRecord> NativeReposController::selectedDownload() const {
    const std::optional<int> row = repoFirstSelectedRow(table(RepoTable::downloads), downloads_.size());
    return row ? std::optional(downloads_[static_cast<std::size_t>(*row)]) : std::nullopt;
}

void NativeReposController::selectRowAndPreview(RepoTable kind, int row) {
    NativeReposTable* list = table(kind);
    if (list == nullptr || row < 0 || row >= list->model()->rowCount()) {
        return;
    }
    // Replaces the whole selection before the preview starts, so selectedDownload and
    // selectedResult already give this row. Entire rows must be selected, because selectedRows
    // reports only rows with every column selected. A cloud row is selected without a preview.
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (kind == RepoTable::downloads) {
        previewDownload();
    } else if (kind == RepoTable::results) {
        previewResult();
    }
}

void NativeReposController::clearSelection(QTableView& list) {
    QPointer<QTableView> weakTable(&list);
    if (weakTable && weakTable->selectionModel() != nullptr) {
        weakTable->clearSelection();
    }
    updateControls();
}

// ---- Columns ------------------------------------------------------------------------------------------

void NativeReposController::layoutColumns() {
    // A nested call during the loop returns at once. placeCells honours the same flag, so cells
    // are placed once, after all tables have their final widths.
    if (layoutInProgress_ || !root_) {
        return;
    }
    layoutInProgress_ = true;
    for (const auto& parts : tables_) {
        if (!parts || parts->scroll == nullptr) {
            continue;
        }
        NativeReposTable& list = *parts->table;
        const double width = list.viewport()->width();
        // With another header class the column's own minimum counts as 0, and repoColumnMinimum
        // alone sets the lower bound.
        auto* header = dynamic_cast<NativeTableHeaderView*>(list.horizontalHeader());
        std::vector<RepoColumnState> columns;
        // States are pushed in repoColumns order, so the column index in each returned change is
        // also the table's column number.
        for (const RepoColumnSpec& spec : repoColumns(parts->kind)) {
            const int index = list.columnIndex(spec.id);
            columns.push_back({spec.id, header != nullptr ? double(header->columnMinimumWidth(index)) : 0.0,
                               double(list.columnWidth(index)), list.isColumnHidden(index)});
        }
        for (const RepoColumnChange& change : planRepoColumns(parts->kind, width, columns)) {
            const int index = static_cast<int>(change.column);
            // Visibility and width are independent optionals. Visibility goes first, so a width is
            // set on a column that is already showing.
            if (change.hidden) {
                list.setColumnHidden(index, *change.hidden);
            }
            if (change.width) {
                // Rounding down keeps fractions from adding up to more than the viewport: 333.9
                // becomes 333.
                list.horizontalHeader()->resizeSection(index, static_cast<int>(std::floor(*change.width)));
            }
        }
    }
    // Must be cleared before placeCells, which does nothing while it is set.
    layoutInProgress_ = false;
    placeCells();
}

// ---- Cells ----------------------------------------------------------------------------------------------

void NativeReposController::placeCells() {
    if (!root_ || layoutInProgress_) {
        return;
    }
    // Preview buttons can outlive this controller, so their handlers hold a weak pointer and do
    // nothing once it is gone.
    QPointer<NativeReposController> weak(this);
    for (const auto& partsPointer : tables_) {
        if (!partsPointer) {
            continue;
        }
        TableParts& parts = *partsPointer;
        NativeReposTable& list = *parts.table;
        const auto [first, count] = visibleTableRows(list);
        // Limits the range to rows the model shows, so a viewport taller than the list asks for no
        // cells below the last row.
        const int last = std::min(first + count, parts.model->shownRowCount());
        // Cells already on a wanted place stay; the others become spare under their reuse identifier.
        std::map<std::pair<int, int>, QWidget*> wanted;
        // Places with no widget yet. When the view scrolls from rows 0 to 9 down to rows 3 to 12,
        // rows 3 to 9 keep their widgets, and those of rows 0 to 2 are freed to serve rows 10 to
        // 12.
        std::vector<std::pair<int, int>> missing;
        for (int row = std::max(first, 0); row < last; ++row) {
            for (int column = 0; column < parts.model->columnCount(); ++column) {
                if (list.isColumnHidden(column)) {
                    continue;
                }
                if (auto found = parts.placed.find({row, column}); found != parts.placed.end()) {
                    wanted.emplace(found->first, found->second);
                    // Taking kept cells out leaves only unwanted ones in placed, which is what the
                    // next loop relies on.
                    parts.placed.erase(found);
                } else {
                    missing.emplace_back(row, column);
                }
            }
        }
        // Unwanted cells are hidden and pooled, not deleted. This comes before the missing places
        // are filled, so cells freed in this pass can be used at once.
        for (const auto& [key, cell] : parts.placed) {
            parts.spare[parts.reuseIdentifiers[cell]].push_back(cell);
            cell->hide();
        }
        parts.placed.clear();
        for (const auto& key : missing) {
            const std::string reuse = repoReuseIdentifier(parts.kind, list.columnID(key.second));
            auto& spare = parts.spare[reuse];
            QWidget* cell = nullptr;
            if (!spare.empty()) {
                cell = spare.back();
                spare.pop_back();
            } else if (reuse == kRepoWaveReuse) {
                // New cells are children of the viewport, which owns them; the maps hold plain
                // pointers. A widget is created only when its pool is empty.
                cell = new NativeRepoWaveCell(queue_, list.viewport());
            } else if (reuse == kRepoPreviewReuse) {
                cell = new NativeRepoPreviewCell(list.viewport());
            } else {
                cell = new NativeTextCell(QString(), reuse != kRepoNameTextReuse, std::nullopt, std::nullopt,
                                          nullptr, list.viewport());
            }
            // Records the pool a cell goes back to. It has to be set for each new cell, since the
            // lookup when it is freed would otherwise file it under an empty identifier.
            parts.reuseIdentifiers[cell] = reuse;
            wanted.emplace(key, cell);
        }
        parts.placed = std::move(wanted);

        // Fills every placed cell, also those that stayed, because the data behind a row or the
        // column geometry may have changed since the last pass.
        for (const auto& [key, cell] : parts.placed) {
            const auto [row, column] = key;
            const std::string id = list.columnID(column);
            // visualRect is in viewport coordinates, which suit cells whose parent is the
            // viewport.
            cell->setGeometry(list.visualRect(parts.model->index(row, column)));
            const RepoTable kind = parts.kind;
            if (auto* wave = dynamic_cast<NativeRepoWaveCell*>(cell)) {
                const DownloadRecord& record = downloads_[static_cast<std::size_t>(row)];
                // A download leads to its waveform in two steps: its relative path finds the
                // library item, and the item's id finds the peak. If either step fails the
                // waveform is emptied, so a reused cell doesn't keep the previous row's drawing.
                const LibrarySnapshot::Item* item = model_.byRel().find(downloadItemRel(record));
                const auto peak = item != nullptr ? model_.peaks().find(item->id) : model_.peaks().end();
                wave->waveform().setPeak(peak != model_.peaks().end() ? std::optional(peak->second)
                                                                       : std::nullopt);
            } else if (auto* preview = dynamic_cast<NativeRepoPreviewCell*>(cell)) {
                NativeRepoIconButton& button = preview->button();
                // A reused button may still be animating for the row it served before.
                button.actionIcon().stopAnimation();
                std::string name;
                bool enabled = false;
                if (kind == RepoTable::downloads) {
                    const DownloadRecord& record = downloads_[static_cast<std::size_t>(row)];
                    name = record.name;
                    // A download can be previewed only when the library has an item at its path; a
                    // result needs a preview link.
                    enabled = model_.byRel().find(downloadItemRel(record)) != nullptr;
                } else {
                    const nlohmann::json& result = results_[static_cast<std::size_t>(row)];
                    name = freesoundTitle(result);
                    enabled = freesoundPreviewLink(result).has_value();
                }
                button.setEnabled(enabled);
                button.setHelp(QString::fromStdString("Preview " + name));
                // The handler is replaced on each pass, so a reused button acts on the row it
                // stands on now. Row and kind are captured by value because the loop variables are
                // gone when it runs.
                button.setHandler([weak, kind, row = row] {
                    if (weak) {
                        weak->selectRowAndPreview(kind, row);
                    }
                });
            } else if (auto* text = dynamic_cast<NativeTextCell*>(cell)) {
                std::string value;
                if (kind == RepoTable::downloads) {
                    const DownloadRecord& record = downloads_[static_cast<std::size_t>(row)];
                    const LibrarySnapshot::Item* item = model_.byRel().find(downloadItemRel(record));
                    const auto peak = item != nullptr ? model_.peaks().find(item->id) : model_.peaks().end();
                    value = downloadCellText(record, id, peak != model_.peaks().end() ? &peak->second : nullptr);
                } else if (kind == RepoTable::cloud) {
                    value = cloudCellText(cloud_[static_cast<std::size_t>(row)], id);
                } else {
                    value = resultCellText(results_[static_cast<std::size_t>(row)], id);
                }
                const QString shown = QString::fromStdString(value);
                text->update(shown, std::nullopt);
                text->setToolTip(shown);
            }
            // Cells taken from the spare pool were hidden when they were freed.
            cell->show();
        }
    }
    // Comes last, since a reused waveform cell still carries the accent of its former row.
    updateWaveformAccents();
}

void NativeReposController::updateWaveformAccents() {
    const auto& parts = tables_[static_cast<std::size_t>(RepoTable::downloads)];
    if (!parts) {
        return;
    }
    const std::vector<int> selected = repoSelectedRows(*parts->table);
    for (const auto& [key, cell] : parts->placed) {
        if (auto* wave = dynamic_cast<NativeRepoWaveCell*>(cell)) {
            const bool isSelected = std::binary_search(selected.begin(), selected.end(), key.first);
            // Unselected waveforms get an explicit empty accent, which clears one set while the
            // row was selected.
            wave->waveform().setAccent(isSelected ? std::optional(repoSelectedWaveAccent()) : std::nullopt);
        }
    }
}

// ---- Drag out ---------------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> NativeReposController::dragData(RepoTable kind, int row) {
    // Returns null, meaning no drag, for any table but downloads, a row out of range, a download
    // without a library item, or an item for which no file is given.
    if (kind != RepoTable::downloads || row < 0 || row >= static_cast<int>(downloads_.size())) {
        return nullptr;
    }
    const LibrarySnapshot::Item* item =
        model_.byRel().find(downloadItemRel(downloads_[static_cast<std::size_t>(row)]));
    if (item == nullptr) {
        return nullptr;
    }
    // Copied so that the following calls don't depend on a pointer into the model's index.
    const LibrarySnapshot::Item sound = *item;
    const auto files = model_.dragFileURLs({sound});
    if (!files) {
        return nullptr;
    }
    const auto file = files->find(sound.id);
    if (file == files->end()) {
        return nullptr;
    }
    return makeSoundDragData({NativeFileDragItem(file->second, sound.id)});
}

void NativeReposController::beginDragAccess() {
    // Lets go of any earlier access before opening a new one. The access lasts as long as
    // dragRoot_ holds a value, and without a source root none is opened.
    dragRoot_.reset();
    if (!model_.library().sourceRootURL()) {
        return;
    }
    try {
        dragRoot_.emplace(model_.library().accessSourceRoot());
    } catch (const std::exception&) {
        dragRoot_.reset(); // the folder's access would not open: the files are read as they are
    }
}

void NativeReposController::endDragAccess() {
    dragRoot_.reset();
}

void NativeReposController::startDrag(int row) {
    // The data is built first, so a row that can't be dragged returns before any folder access is
    // opened.
    std::unique_ptr<QMimeData> data = dragData(RepoTable::downloads, row);
    if (!data) {
        return;
    }
    beginDragAccess();
    // A drag runs its own event loop, during which this controller may be destroyed; members are
    // touched afterwards only if it still exists.
    QPointer<NativeReposController> weak(this);
    if (hooks_.runDrag) {
        hooks_.runDrag(std::move(data));
    } else {
        auto* drag = new QDrag(table(RepoTable::downloads));
        // The drag takes ownership of the data, hence release; Qt disposes of the QDrag object
        // itself.
        drag->setMimeData(data.release());
        // Copy and link are offered, with copy as the default. Move is left out, so a drop target
        // isn't invited to take the file away from the library.
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }
    if (weak) {
        endDragAccess();
    }
}

} // namespace zav
