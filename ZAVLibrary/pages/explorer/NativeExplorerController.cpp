/*
 * Shows the sound library as a table whose cells are real widgets laid over the visible rows, with
 * an options bar above and a details pane beside it. The first call to view() builds the
 * interface; after that refresh() is the main path: it starts the searches, compares a signature
 * of the state with the last one drawn, and on a change picks the rows, then updates status,
 * columns, table and selection in that order. The chosen rows live in displayed_, which the table
 * model, the row painter and the cells all read, while rendered_ keeps what the table showed last.
 * Selection belongs to the library model as sound ids and is turned into row numbers here;
 * updating_ keeps the table's own signals from writing back while rows are replaced. Callbacks
 * hold the page through QPointer, so they do nothing once it is gone.
 */
#include "pages/explorer/NativeExplorerController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativePanelSplitView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/layout/SectionCard.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/tables/NativeSimilarDivider.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/SoundDragData.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/SearchResultKind.h"
#include "pages/explorer/ExplorerActions.h"
#include "pages/explorer/ExplorerCellTexts.h"
#include "pages/explorer/ExplorerInspector.h"
#include "pages/explorer/ExplorerSearchOptions.h"
#include "pages/explorer/ExplorerStatus.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerEmptyView.h"
#include "pages/explorer/NativeSearchKindSwitch.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "storage/library/LibraryStore.h"

#include <QDrag>
#include <QEvent>
#include <QMenu>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace zav {

namespace {

// One past the last real column, so it can index spareCells_ and serve as a case in makeCell
// without clashing with a column. Group rows have one cell across the full width and keep their
// spares under this number.
constexpr int kGroupCellPool = kExplorerColumnCount;
// From this many rows on, the rows a search's next keystroke keeps are worked out ahead.
constexpr std::size_t kPreparedRows = 16'384;


// Watches the table's viewport: records the row under a pressed mouse button before the table acts on
// the press (so that the selection handler knows which row was clicked), and reports size changes.
class ViewportWatcher final : public QObject {
public:
    // The table is the parent, so Qt deletes the watcher along with the table whose reference it
    // holds.
    ViewportWatcher(QTableView& table, std::function<void(std::optional<int>)> record,
                    std::function<void()> resized)
        : QObject(&table)
        , table_(table)
        , record_(std::move(record))
        , resized_(std::move(resized)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            resized_();
        } else if (event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick) {
            // The filter sits on the viewport, so the position is already in the viewport
            // coordinates that rowAt expects. Below the last row rowAt gives -1, which is recorded
            // as no row.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int row = table_.rowAt(mouse->position().toPoint().y());
            record_(row >= 0 ? std::optional<int>(row) : std::nullopt);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Forgetting the row on release keeps a later keyboard move from being taken for a
            // click on the old row in tableSelectionDidChange.
            record_(std::nullopt);
        }
        // False lets the event go on to the table; true would swallow presses, and selection,
        // dragging and resizing would stop working.
        return false;
    }

private:
    QTableView& table_;
    std::function<void(std::optional<int>)> record_;
    std::function<void()> resized_;
};

// The cells are widgets placed over the rows and the row painter draws the rows, so the table paints
// nothing per cell (its default item look has nothing to show here and costs a style pass per cell).
class ExplorerCellDelegate final : public NativeRowDelegate {
public:
    using NativeRowDelegate::NativeRowDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

} // namespace

// ---- Table model ------------------------------------------------------------------------------------

NativeExplorerTableModel::NativeExplorerTableModel(const NativeExplorerController& page, QObject* parent)
    : NativeRowSyncModel(parent)
    , page_(page) {}

// The count the page wants now. The rows the table knows of can lag behind this until
// reloadTable() syncs them, which is why placeCellsOnce() also asks shownRowCount().
std::optional<int> NativeExplorerTableModel::wantedRowCount() const {
    return static_cast<int>(page_.displayed().size());
}

// The table is flat: a valid parent is a row, and rows have no children.
int NativeExplorerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kExplorerColumnCount;
}

// Gives only text for assistive tools, since what is seen comes from the cell widgets. The row is
// checked against displayed_ because refresh() replaces that list before the table's rows are
// synced, so the view may still ask for a row past the new end.
QVariant NativeExplorerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(page_.displayed().size())) {
        return {};
    }
    const LibrarySnapshot::Item& item = page_.displayed()[static_cast<std::size_t>(index.row())];
    if (role == Qt::AccessibleTextRole) {
        if (isExplorerGroupID(item.id)) {
            // Whether the group is in the first row is passed along because the title may depend
            // on it; fillGroupCell passes the same, so the spoken and the drawn title agree.
            return QString::fromStdString(explorerGroupTitle(item.id, index.row() == 0));
        }
        if (index.column() == kNameColumn) {
            return QString::fromStdString(page_.model().displayName(item));
        }
    }
    return {};
}

QVariant NativeExplorerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kExplorerColumnCount) {
        return {};
    }
    const ExplorerColumnSpec& spec = explorerColumns()[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        // The length is given explicitly, so the title does not have to end in a null character.
        return QString::fromUtf8(spec.title.data(), static_cast<int>(spec.title.size()));
    case NativeTableHeaderView::kIdentifierRole:
        // This id is the same text that headerClicked uses as the sort key.
        return QString::fromUtf8(spec.id.data(), static_cast<int>(spec.id.size()));
    case Qt::TextAlignmentRole:
        switch (spec.headerAlignment) {
        case ExplorerColumnAlignment::right:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case ExplorerColumnAlignment::centre:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        case ExplorerColumnAlignment::natural:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Reached only for an alignment value outside the three named ones.
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags NativeExplorerTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Group rows are enabled but not selectable, so a Shift selection running across one leaves it
    // out, and it cannot start a drag.
    return page_.isSoundRow(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                                         : Qt::ItemIsEnabled;
}

QStringList NativeExplorerTableModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list"), QString::fromLatin1(kSoundIDsMimeType)};
}

QMimeData* NativeExplorerTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // Qt passes one index for each selected cell, so a row comes up once for every column in the
    // selection. Sorting and removing repeats turns 7, 7, 3, 3 into 3, 7, and the drag data gets
    // each row once, in table order.
    for (const QModelIndex& index : indexes) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The caller takes ownership of the returned object. Null means there is nothing to drag,
    // either because no maker is set or because the page is gone.
    return makeDragData ? makeDragData(rows) : nullptr;
}

Qt::DropActions NativeExplorerTableModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::LinkAction;
}

Qt::DropActions NativeExplorerTableModel::supportedDropActions() const {
    return Qt::CopyAction;
}

bool NativeExplorerTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                               const QModelIndex&) const {
    // The position of the drop is ignored: a drop is meant for the page as a whole, so only its
    // own handler decides. Without a handler nothing is accepted.
    return data != nullptr && acceptsDrops && acceptsDrops();
}

bool NativeExplorerTableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) {
    return data != nullptr && acceptDrop && acceptDrop(*data);
}

void NativeExplorerTableView::startDrag(Qt::DropActions) {
    // Qt's own drag start is replaced completely. The handler set in buildInterface() begins the
    // drag from the row that was pressed, which need not be the current one.
    callStored(onStartDrag);
}

// ---- Construction -------------------------------------------------------------------------------------

namespace {

// Whether two reason maps differ; none is the empty map.
bool reasonsChanged(const std::shared_ptr<const NativeExplorerController::Reasons>& a,
                    const std::shared_ptr<const NativeExplorerController::Reasons>& b) {
    // The same shared map cannot differ from itself, so this spares a comparison of every entry.
    // Two null pointers end here as well.
    if (a == b) {
        return false;
    }
    // A null pointer and an empty map both mean that no row has reasons, so going from one to the
    // other does not count as a change and causes no table reload.
    const bool aEmpty = a == nullptr || a->empty();
    const bool bEmpty = b == nullptr || b->empty();
    if (aEmpty || bEmpty) {
        return aEmpty != bEmpty;
    }
    return *a != *b;
}

} // namespace

const NativeExplorerController::Reasons& NativeExplorerController::rowReasons() const {
    // One shared empty map lets callers look up reasons without a null check. A returned reference
    // to the real map is good only until rowReasons_ is replaced.
    static const Reasons none;
    return rowReasons_ ? *rowReasons_ : none;
}

NativeExplorerController::NativeExplorerController(NativeLibraryModel& model, MainQueue& mainQueue)
    : model_(model)
    , mainQueue_(mainQueue) {}

NativeExplorerController::~NativeExplorerController() {
    // The views go before the fields they read.
    placedCells_.clear();
    // Deleting the root takes the table, the panes and the cell widgets with it. The table model
    // has the page as its parent, so it is still there while the table goes.
    root_.reset();
}

QWidget& NativeExplorerController::view() {
    // Built on first use. Until then root_ is null, and refresh() and updateInspector() return at
    // once, so the page can be told of changes before it has been shown.
    if (!root_) {
        buildInterface();
    }
    return *root_;
}

bool NativeExplorerController::isGroupRow(int row) const {
    return displayed_.isGroupRow(row);
}

bool NativeExplorerController::isSoundRow(int row) const {
    return displayed_.isSoundRow(row);
}

void NativeExplorerController::buildInterface() {
    root_ = std::make_unique<QWidget>();
    root_->setObjectName(QStringLiteral("explorerPage"));

    // 1–2: the table and its scroll view.
    table_ = new NativeExplorerTableView();
    // The model reads the page's rows through a reference and keeps no copy of them. Its data
    // follows displayed_ as soon as that changes, but the view must still be told through
    // reloadTable().
    tableModel_ = new NativeExplorerTableModel(*this, this);
    table_->setModel(tableModel_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(false);
    styleNativeTable(*table_, 38);
    table_->verticalHeader()->setDefaultSectionSize(38);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // setItemDelegate does not take ownership, so the table is given as the delegate's parent.
    table_->setItemDelegate(new ExplorerCellDelegate(table_));
    // Like every list of the kit, the table scrolls without visible scroll bars that would take room.
    table_->setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical));
    table_->setHorizontalScrollBar(new NativeHiddenScroller(Qt::Horizontal));
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll_ = new NativeTableScrollView(*table_, QString(), mainQueue_);
    listScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A child of the scroll view and not of the table, so it stays put while rows scroll. No
    // layout manages it: layoutColumns() sets its place and updateStatus() shows and raises it.
    emptyView_ = new NativeExplorerEmptyView(listScroll_);
    emptyView_->hide();
    // Handlers stored in widgets may outlive the page or run while it is torn down. They hold this
    // pointer, which turns null when the page is deleted, instead of a bare this.
    QPointer<NativeExplorerController> weak(this);
    emptyView_->action().setHandler([weak] {
        if (weak) {
            weak->showEmptyViewAction();
        }
    });
    listScroll_->setViewportDidLayout([weak] {
        if (weak) {
            weak->viewportChanged();
        }
    });
    // Mouse events reach the viewport and not the table itself. Qt runs the filter installed last
    // first, so clickedRow_ is set before the view changes the selection.
    table_->viewport()->installEventFilter(new ViewportWatcher(
        *table_,
        [weak](std::optional<int> row) {
            if (weak) {
                weak->clickedRow_ = row;
            }
        },
        [weak] {
            if (weak) {
                weak->viewportChanged();
            }
        }));

    // 3–4: the columns and the name column's header inset.
    buildColumns();

    // 5: double-click previews; drags offer copy and link outside and copy inside; drops of sound ids
    // and files; the "Sound actions" menu.
    connect(table_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { tableDoubleClicked(index.row()); });
    table_->setDragEnabled(true);
    table_->setAcceptDrops(true);
    table_->viewport()->setAcceptDrops(true);
    table_->setDragDropMode(QAbstractItemView::DragDrop);
    table_->setDefaultDropAction(Qt::CopyAction);
    // A drop applies to the whole page, so a line between two rows would promise a position that
    // is then ignored.
    table_->setDropIndicatorShown(false);
    tableModel_->makeDragData = [weak](const std::vector<int>& rows) -> QMimeData* {
        // release() passes ownership to the table model's caller, because mimeData has to return a
        // plain pointer.
        return weak ? weak->dragData(rows).release() : nullptr;
    };
    tableModel_->acceptsDrops = [weak] { return weak && weak->validateDrop(); };
    tableModel_->acceptDrop = [weak](const QMimeData& data) { return weak && weak->acceptDrop(data); };
    table_->onStartDrag = [weak] {
        if (weak) {
            // The pressed row stays recorded until the button is released, so it still names the
            // row where the drag began. Without one the current row is used, which is -1 when
            // there is none.
            const std::optional<int> pressed = weak->clickedRow_;
            weak->startDrag(pressed ? *pressed : weak->table_->currentIndex().row());
        }
    };
    buildSoundMenu();

    // 5: previewing a double-clicked sound comes with the sound actions; the menu is the page's.
    table_->rows().setStyleFor([weak](const QModelIndex& index) {
        NativeSoundRow::Style style;
        if (weak) {
            // The row number is looked up in displayed_ when the painter asks, so the answer
            // follows the present list and not the one at the time of setup.
            style.group = weak->isGroupRow(index.row());
            style.noRule = !explorerRowDrawsRule(weak->displayed_, index.row());
        }
        return style;
    });
    // The selection model exists only since setModel() above, so this connection has to come after
    // it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                // The highest row among those just added, or -1 when rows were only taken away.
                // Extending a selection from row 4 to rows 4 to 7 adds 5, 6 and 7, so 7 is passed
                // on.
                int newest = -1;
                for (const QModelIndex& index : selected.indexes()) {
                    newest = std::max(newest, index.row());
                }
                tableSelectionDidChange(newest);
            });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { headerClicked(column); });
    // The cells are widgets and do not move with the rows by themselves. Whatever shifts, resizes,
    // adds or removes rows or columns therefore has to run placeCells(), or cells would stay over
    // the wrong rows.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCells(); });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCells(); });
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeCells(); });
    connect(tableModel_, &QAbstractItemModel::dataChanged, this, [this] { placeCells(); });
    connect(tableModel_, &QAbstractItemModel::modelReset, this, [this] { placeCells(); });
    connect(tableModel_, &QAbstractItemModel::rowsInserted, this, [this] { placeCells(); });
    connect(tableModel_, &QAbstractItemModel::rowsRemoved, this, [this] { placeCells(); });

    // 6–7: the inspector and the split view.
    buildSplit();
    // 8–13: the options bar.
    buildOptionsBar();

    // 14: the card and the root stack.
    auto* card =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false);
    card->setObjectName(QStringLiteral("explorerCard"));
    card->setBorderColour(NativePalette::separator());
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(optionsBar_);
    cardLayout->addWidget(split_, 1);
    auto* rootLayout = new QVBoxLayout(root_.get());
    rootLayout->setContentsMargins(24, 8, 24, 24);
    rootLayout->setSpacing(8);
    rootLayout->addWidget(card, 1);

    // 15.
    refresh();
}

// Sets up the header from the column table. It runs before sectionResized is connected, so these
// first widths do not trigger a placement of cells.
void NativeExplorerController::buildColumns() {
    const auto& columns = explorerColumns();
    QHeaderView& header = *table_->horizontalHeader();
    header.setSectionResizeMode(QHeaderView::Interactive);
    // layoutColumns() works out the widths itself; a last column that stretched would override its
    // result.
    header.setStretchLastSection(false);
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(false);
    // Null when the table uses a plain header. The widths below still apply then, and only the
    // minimum widths and the name inset are left out.
    auto* nativeHeader = dynamic_cast<NativeTableHeaderView*>(&header);
    for (int column = 0; column < kExplorerColumnCount; ++column) {
        const ExplorerColumnSpec& spec = columns[static_cast<std::size_t>(column)];
        // The Explorer's own minimum widths replace those the table style derives from the titles.
        if (nativeHeader != nullptr) {
            nativeHeader->setColumnMinimumWidth(column, static_cast<int>(spec.minWidth));
        }
        header.resizeSection(column, static_cast<int>(spec.width));
        // A starting state only for the columns that layoutColumns() shows or hides. Those it does
        // not touch, such as the size and reason columns, keep what is set here.
        table_->setColumnHidden(column, spec.hiddenAtStart);
    }
    if (nativeHeader != nullptr) {
        nativeHeader->leadingInsets()[QStringLiteral("name")] = kExplorerNameHeaderInset;
    }
}

void NativeExplorerController::buildSplit() {
    split_ = new NativePanelSplitView(Qt::Horizontal);
    // Dragging the divider must not close a side. The pane is hidden only by toggleInspector(), so
    // inspectorIsCollapsed() can rely on the hidden flag alone.
    split_->setChildrenCollapsible(false);
    listScroll_->setMinimumWidth(320);
    split_->addWidget(listScroll_);
    inspectorPane_ =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 0, false, false);
    inspectorPane_->setObjectName(QStringLiteral("explorerInspector"));
    inspectorPane_->setMinimumWidth(260);
    inspectorPane_->setMaximumWidth(520);
    auto* paneLayout = new QVBoxLayout(inspectorPane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    inspector_ = new NativeExplorerInspector(mainQueue_);
    // The layout takes ownership of the scroll view, so the smart pointer lets go of it here.
    paneLayout->addWidget(makeVerticalScrollView(*inspector_).release());
    QPointer<NativeExplorerController> page(this);
    // Turns a method of the page into a handler that first checks that the page still exists. The
    // inspector's buttons can then share one form instead of repeating the check.
    const auto onPage = [page](void (NativeExplorerController::*action)()) {
        return [page, action] {
            if (page) {
                (page.data()->*action)();
            }
        };
    };
    inspector_->preview().setHandler(onPage(&NativeExplorerController::previewSelected));
    inspector_->reveal().setHandler(onPage(&NativeExplorerController::reveal));
    inspector_->similar().setHandler(onPage(&NativeExplorerController::findSimilar));
    inspector_->send().setHandler(onPage(&NativeExplorerController::sendSelectedToDefaultEditor));
    inspector_->onDestination = [page](NativeEditorDestination destination) {
        if (page) {
            page->sendSelectedToDestination(destination);
        }
    };
    // Gives the pane an empty content from the start, because updateInspector() leaves the content
    // alone while the pane is collapsed.
    inspector_->show(ExplorerInspectorContent{});
    split_->addWidget(inspectorPane_);
    // Extra width goes to the list when the window grows; the pane keeps its width.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    inspectorPane_->hide(); // collapsed at start
    QPointer<NativeExplorerController> weak(this);
    // A page that is gone counts as collapsed, so the divider is then hidden too.
    split_->setHidesDividerWhen([weak] { return !weak || weak->inspectorIsCollapsed(); });
}

void NativeExplorerController::buildOptionsBar() {
    QPointer<NativeExplorerController> weak(this);
    const auto onPage = [weak](void (NativeExplorerController::*action)()) {
        return [weak, action] {
            if (weak) {
                (weak.data()->*action)();
            }
        };
    };

    searchKind_ = new NativeSearchKindSwitch();
    // The choice is written to the model first, since refresh() reads it from there to pick the
    // result kind and to set this switch.
    searchKind_->onChange = [weak](bool byName) {
        if (weak) {
            setSearchResultKind(byName, weak->model_);
            weak->refresh();
        }
    };
    searchKind_->setPrefersName(prefersNameResults(model_.state()));

    searchSort_ = new NativePopup();
    // The order is part of the contract: refresh() selects an entry by its index in
    // kExplorerSortValues, and the handler passes on the chosen index. A new entry needs its value
    // at the same position there.
    searchSort_->addItems(
        {QStringLiteral("Relevance"), QStringLiteral("A\u2013Z"), QStringLiteral("Z\u2013A")});
    searchSort_->setCompact(true);
    searchSort_->setAccessibleName(QStringLiteral("Sort sounds"));
    searchSort_->setToolTip(QStringLiteral("Order matching sounds"));
    searchSort_->setHandler([weak](NativePopup& popup) {
        if (weak) {
            weak->sortPopupChanged(popup.indexOfSelectedItem());
        }
    });

    detailsButton_ = new NativeButton(QStringLiteral("Details"), QStringLiteral("sidebar.right"),
                                      onPage(&NativeExplorerController::toggleInspector));
    clearFilter_ = new NativeButton(QStringLiteral("Clear filter"), QStringLiteral("xmark.circle"),
                                    onPage(&NativeExplorerController::clearFilterPressed));
    audioIndexButton_ =
        new NativeButton(QStringLiteral("Analyze sounds"), QStringLiteral("waveform"), [weak] {
            if (weak) {
                // The refresh that follows brings the button's title and tooltip in line with the
                // new analysis state.
                weak->model_.toggleAnalysis();
                weak->refresh();
            }
        });
    audioIndexButton_->setObjectName(QStringLiteral("audioSearchIndex"));
    // As wide as its longest title, so that the Meaning/Name switch beside it stays put when the title
    // changes with the analysis.
    int widestTitle = 0;
    for (const std::string& title : LibrarySmartSearch::analysisActionTitles()) {
        audioIndexButton_->setTitle(QString::fromStdString(title));
        widestTitle = std::max(widestTitle, audioIndexButton_->sizeHint().width());
    }
    // The loop left the last measured title on the button, so the starting one is put back.
    // refresh() later replaces it with the model's title.
    audioIndexButton_->setTitle(QStringLiteral("Analyze sounds"));
    audioIndexButton_->setMinimumWidth(widestTitle);
    audioIndexButton_->setAccessibleName(
        QStringLiteral("Analyze your sounds so search and Similar sounds know how they sound"));
    optionsButton_ = new NativeButton(QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"),
                                      onPage(&NativeExplorerController::showSearchOptions));
    addSoundsButton_ = new NativeButton(QStringLiteral("Add sounds"), QStringLiteral("plus"), [weak] {
        if (weak && weak->onAddSounds) {
            weak->onAddSounds();
        }
    });
    addSoundsButton_->setObjectName(QStringLiteral("explorerAddSounds"));
    addSoundsButton_->setTreatment(ButtonTreatment::primary);
    // The button is offered only while the sidebar is hidden. setSidebarVisible() may have stored
    // its flag before this button existed, so the flag is read here.
    addSoundsButton_->setVisible(!sidebarVisible_);

    resultCount_ = new NativeInformationBadge(QString(), false);
    resultCount_->setObjectName(QStringLiteral("explorerResultCount"));
    selectionCount_ = new NativeInformationBadge(QString(), false);
    selectionCount_->setObjectName(QStringLiteral("explorerSelectionCount"));
    // Stays hidden until updateInspector() has a text for it.
    selectionCount_->hide();

    auto* sortCluster = new NativeControlCluster({{searchSort_}}, nullptr, false, false);
    auto* buttonCluster = new NativeControlCluster(
        {{clearFilter_, optionsButton_, audioIndexButton_, detailsButton_}}, addSoundsButton_, false, false);
    auto* gap = new NativeFlexibleGap();
    optionsBar_ =
        new NativeActionBar({sortCluster, resultCount_, selectionCount_, gap, searchKind_, buttonCluster}, 8);
    optionsBar_->setObjectName(QStringLiteral("explorerSearchOptions"));
}

// ---- Options bar actions ----------------------------------------------------------------------------

void NativeExplorerController::setSidebarVisible(bool visible) {
    if (sidebarVisible_ == visible) {
        return;
    }
    sidebarVisible_ = visible;
    // Before the options bar is built only the flag is kept; buildOptionsBar() applies it later.
    if (addSoundsButton_ != nullptr) {
        addSoundsButton_->setVisible(!visible);
        optionsBar_->updateGeometry();
        // Showing or hiding a button changes the width the bar needs, so its cached layout has to
        // be dropped.
        optionsBar_->barLayout().invalidate();
    }
}

void NativeExplorerController::clearFilterPressed() {
    // The button has two jobs. In the similar-sounds view it goes back to the earlier results; in
    // any other filtered list it returns to all sounds.
    if (model_.filter().starts_with("similar:")) {
        // The id has to be read before returnFromSimilar() leaves this filter. With the filter
        // "similar:abc" it is "abc". Which list the row belongs to is not known yet, so
        // revealReturnRow() fills that in during the next full refresh.
        returnRow_ = ReturnRow{model_.filter().substr(std::string_view("similar:").size()), std::nullopt};
        model_.returnFromSimilar();
    } else {
        model_.setFilter("all");
        callStored(model_.onChange);
    }
    refresh();
}

bool NativeExplorerController::inspectorIsCollapsed() const {
    // isHidden() tells whether the pane itself was hidden. isVisible() would also be false while
    // the window is not on screen, and an open pane would then pass for a collapsed one.
    return inspectorPane_ == nullptr || inspectorPane_->isHidden();
}

void NativeExplorerController::toggleInspector() {
    if (inspectorPane_ == nullptr) {
        return;
    }
    // Read before the change and captured, so the step below flips the state found at the click.
    const bool collapsed = inspectorIsCollapsed();
    QPointer<NativeExplorerController> weak(this);
    animateLayoutChange(*split_, NativeMotionPolicy::resolve(split_, NativeMotionKind::layout), [weak, collapsed] {
        if (!weak) {
            return;
        }
        weak->inspectorPane_->setVisible(collapsed);
        if (collapsed) {
            // The pane opens at its narrowest comfortable width; the list keeps the rest.
            const int total = weak->split_->width();
            // A third of the width, held between 260 and 320. A width of 1200 gives 400 and so
            // 320; 900 gives 300, leaving 600 for the list; 600 gives 200 and is raised to 260,
            // leaving 340.
            const int pane = std::clamp(total / 3, 260, 320);
            weak->split_->setSizes({std::max(total - pane, 0), pane});
        }
        weak->split_->refreshDivider();
    });
    // The Details button, the pane's content and the list's column widths all depend on whether
    // the pane is shown, so both updates follow the toggle.
    updateInspector();
    layoutColumns();
}

// Updates the selection badge and the Details button on each call once the page is built, but
// fills the pane only when it is open and its signature has changed. That makes it cheap enough
// for refresh() to call on its quick path and for each change of size.
void NativeExplorerController::updateInspector() {
    if (!root_) {
        return;
    }
    // The selection badge.
    const QString badge = QString::fromStdString(explorerSelectionBadgeText(model_.selectedIDs().size()));
    // An unchanged text is left alone, so selecting another single sound does not lay out the
    // whole bar again.
    if (selectionCount_->text() != badge) {
        selectionCount_->setText(badge);
        selectionCount_->setAccessibleName(badge);
        selectionCount_->setHidden(badge.isEmpty());
        optionsBar_->barLayout().invalidate();
    }
    // The Details button.
    const bool collapsed = inspectorIsCollapsed();
    detailsButton_->setActive(!collapsed);
    detailsButton_->setProperty("expanded", !collapsed);
    detailsButton_->setAccessibleDescription(collapsed ? QStringLiteral("collapsed") : QStringLiteral("expanded"));
    detailsButton_->setToolTip(collapsed ? QStringLiteral("Show sound details") : QStringLiteral("Hide sound details"));
    if (collapsed) {
        return; // a collapsed pane catches up when it opens
    }
    const std::vector<LibrarySnapshot::Item> selected = model_.selectedItems();
    // With several sounds selected, the pane describes the first one the model returns. With none
    // it shows its empty content.
    const LibrarySnapshot::Item* sound = selected.empty() ? nullptr : &selected.front();
    const PeakSnapshot* peak = nullptr;
    std::vector<std::string> tags;
    ExplorerInspectorSignatureFields fields;
    // These fields decide whether the pane is filled again. The two revisions stand in for library
    // details that have no field of their own here.
    fields.destination = std::string(toString(model_.defaultEditor()));
    fields.libraryRevision = model_.libraryRevision();
    fields.listRevision = model_.listRevision();
    if (sound != nullptr) {
        if (const auto found = model_.peaks().find(sound->id); found != model_.peaks().end()) {
            peak = &found->second;
        }
        // The map is held in a local so that the iterator found in it stays usable.
        const auto allTags = model_.tagsBySound();
        if (const auto found = allTags.find(sound->id); found != allTags.end()) {
            tags = found->second;
        }
        fields.id = sound->id;
        fields.name = model_.displayName(*sound);
        // A sound without a peak counts as duration 0. When its peak arrives with a real length
        // the signature changes, and the pane is filled again.
        fields.duration = peak != nullptr ? peak->d : 0;
        fields.tags = tags;
    }
    std::string signature = explorerInspectorSignature(fields);
    // The same signature means the same content, so the widgets stay untouched.
    if (signature == inspectorSignature_) {
        return;
    }
    inspectorSignature_ = std::move(signature);
    ++inspectorUpdates_;
    ExplorerInspectorContent content;
    content.destination = model_.defaultEditor();
    if (sound != nullptr) {
        content.sound = true;
        content.title = fields.name;
        content.subtitle = explorerInspectorSubtitle(model_.poolName(model_.poolID(*sound)), sound->pack);
        content.peak = peak != nullptr ? std::optional<PeakSnapshot>(*peak) : std::nullopt;
        content.facts = explorerInspectorFacts(*sound, peak);
        content.tags = explorerInspectorTags(tags);
        content.path = sound->rel;
        content.licence = explorerInspectorLicence(downloadRecords_, sound->rel);
    }
    inspector_->show(content);
}

void NativeExplorerController::setColumnSort(std::optional<ExplorerColumnSort> sort) {
    sort_ = std::move(sort);
    // Before the table exists the sort is only remembered; refresh() uses it once the page is
    // built.
    if (table_ == nullptr) {
        return;
    }
    QHeaderView& header = *table_->horizontalHeader();
    // -1 stands for no sorted column, and the indicator is hidden.
    const int column = sort_ ? explorerColumnIndex(sort_->key) : -1;
    // The indicator is set from code here, so the header must not report it as if the person had
    // changed it.
    const QSignalBlocker blocker(&header);
    header.setSortIndicatorShown(column >= 0);
    header.setSortIndicator(column, sort_ && sort_->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // A repaint is asked for directly, so that it does not hang on a signal held back above.
    header.viewport()->update();
}

void NativeExplorerController::headerClicked(int column) {
    if (column < 0 || column >= kExplorerColumnCount ||
        !explorerColumns()[static_cast<std::size_t>(column)].sortable) {
        setColumnSort(sort_); // a click on a column without sorting leaves the indicator as it was
        return;
    }
    const std::string key(explorerColumns()[static_cast<std::size_t>(column)].id);
    // A newly clicked column begins ascending, and the same column flips its direction. Clicking
    // one column three times gives ascending, descending, ascending; further clicks never lead
    // back to unsorted.
    ExplorerColumnSort sort{key, true};
    if (sort_ && sort_->key == key) {
        sort.ascending = !sort_->ascending;
    }
    setColumnSort(sort);
    refresh();
}

// ---- Refresh --------------------------------------------------------------------------------------------

void NativeExplorerController::refresh() {
    // 1.
    if (!root_) {
        // refresh() runs in a fixed order, because later steps read what earlier ones set: the
        // sort is settled before the searches start, rows are chosen before the status is worked
        // out, and the selection comes last, when the row numbers are final.
        return;
    }
    // 2. The similar-sounds view keeps the model's similarity order: the column sort waits aside.
    const bool similarView = model_.filter().starts_with("similar:");
    // A sort that already waits is not overwritten by further refreshes in the same view;
    // otherwise the empty sort set below would replace it and the earlier order would be lost.
    if (similarView && !sortBeforeSimilarity_) {
        sortBeforeSimilarity_ = sort_;
        setColumnSort(std::nullopt);
    } else if (!similarView && sortBeforeSimilarity_) {
        // The sort is passed by value, so it may be cleared on the next line.
        setColumnSort(*sortBeforeSimilarity_);
        sortBeforeSimilarity_.reset();
    }
    // 3.
    audioIndexButton_->setTitle(QString::fromStdString(model_.analysisActionTitle()));
    // With an empty library there is nothing to analyze.
    audioIndexButton_->setEnabled(!model_.items().empty());
    audioIndexButton_->setToolTip(
        QString::fromStdString(model_.smartSearch().audioIndexStatus()) +
        QStringLiteral("\nAnalyzes your sounds on this computer, so search and Similar "
                       "sounds understand how they sound. Nothing is uploaded. You "
                       "can pause and resume."));
    // 4.
    updateClearFilterTitle(similarView);
    // 5–6.
    (void)model_.startSemanticSearch(false);
    // Without a clicked column there is no key and the direction counts as ascending. The same
    // pair starts the search here and asks for its results further down, so both calls speak of
    // the same order.
    const std::optional<std::string> sortKey = sort_ ? std::optional<std::string>(sort_->key) : std::nullopt;
    const bool ascending = !sort_ || sort_->ascending;
    (void)model_.startInteractiveSearch(sortKey, ascending);
    // 7.
    const bool nameKind = prefersNameResults(model_.state());
    searchKind_->setPrefersName(nameKind);
    // 8.
    int sortIndex = 0;
    sortIndex = explorerOptionIndex(model_.stateValue("native:search-sort"), kExplorerSortValues);
    if (searchSort_->indexOfSelectedItem() != sortIndex) {
        searchSort_->selectItem(sortIndex);
    }
    // 9. The quick path.
    const ExplorerSignatureFields fields = explorerSignatureFields(model_, sort_);
    // Two signatures are used. This full one decides whether anything has to be redone; the
    // content signature further down decides whether the table must be reloaded as well.
    std::string signature = explorerFullSignature(fields);
    // Nothing that shapes the list has changed, so the rows stay. Selection, accents and details
    // pane are still brought up to date, since they can change without the list.
    if (signature == renderSignature_) {
        syncSelection();
        updateWaveformAccents();
        updateInspector();
        // Waveform data arriving in the background moves only this revision. Reloading the visible
        // rows shows the new data without building the list again.
        if (renderedPeaks_ != model_.peaksRevision()) {
            renderedPeaks_ = model_.peaksRevision();
            reloadVisibleTableRows(*table_);
            ++visibleReloads_;
        }
        return;
    }
    // 10.
    renderSignature_ = std::move(signature);
    renderedPeaks_ = model_.peaksRevision();
    // Replacing rows makes the table report selection changes of its own. While this is set
    // tableSelectionDidChange() ignores them; otherwise they would overwrite the model's selection
    // and could start a sound.
    updating_ = true;
    // 11.
    if (downloadsRevision_ != model_.libraryRevision()) {
        // Stored before the listing starts, because the finished listing compares its own revision
        // with this field and drops its records when they differ.
        downloadsRevision_ = model_.libraryRevision();
        startDownloadListing(downloadsRevision_);
    }
    // 12. Rows.
    const bool searchOrdered = !model_.query().empty() || model_.items().size() >= 256;
    // Where the search source has its own callbacks they replace the model for the pending state
    // and for the results. Each is checked by itself, so one may be set without the other.
    const bool pending = searchSource_.pending ? searchSource_.pending() : model_.interactiveSearchPending();
    const NativeSearchRows* rows = searchSource_.results
                                       ? searchSource_.results(sortKey, ascending, nameKind)
                                       : model_.interactiveResults(sortKey, ascending, nameKind);
    // Taking the work out leaves the field empty. Rows prepared for the old list are therefore
    // dropped at the end of this call unless a branch below keeps them.
    std::shared_ptr<const ExplorerPreparedRows> prepared = std::move(preparedRows_);
    // The search's rows are used for any query and for a library of 256 items or more. With 255
    // items and no query the page orders the list itself in the last branch.
    if (searchOrdered) {
        if (rows != nullptr) {
            // A fresh map is made each time, so comparing pointers will not show that the reasons
            // are equal; reasonsChanged() then compares the entries.
            rowReasons_ = std::make_shared<const Reasons>(rows->reasons);
            // The old list is kept for a moment so that the test below can tell whether the new
            // one shares its rows.
            ExplorerRowList previous = std::exchange(displayed_, ExplorerRowList(*rows));
            // The next keystroke keeps these rows while its search runs: worked out ahead for a long list
            // (once for the same rows) unless they already show the library's items.
            if (displayed_.size() >= kPreparedRows && !displayed_.showsItemsOf(model_.content().sharedItems())) {
                // Work already begun is kept while the rows stay the same; a new start would throw
                // it away. Other rows need a new start.
                preparedRows_ = prepared && displayed_.sharesRowsWith(previous)
                                    ? std::move(prepared)
                                    : ExplorerPreparedRows::start(displayed_, model_.content().sharedItems());
            }
        } else if (!pending) {
            // The search is over and gave no rows, so the list really is empty. While a search is
            // still pending the branch below keeps the old rows, and the list does not flash empty
            // at each keystroke.
            rowReasons_.reset();
            displayed_ = ExplorerRowList();
        } else {
            // Stale rows stay while the search runs, each as the library has it now.
            const SharedLibraryItems& library = model_.content().sharedItems();
            // Prepared rows are used if take() hands them out for the current library. If not,
            // keptIn() works them out here, which takes time on a long list. rowReasons_ is left
            // as it is, since it belongs to these stale rows.
            std::optional<ExplorerRowList> ready = prepared ? prepared->take(library) : std::nullopt;
            prepared.reset(); // work still under way stops, rather than compete with the lookups here
            displayed_ = ready ? std::move(*ready) : displayed_.keptIn(library);
        }
    } else {
        // The page's own list, ordered by the clicked column (which changes no count the status reads).
        rowReasons_.reset();
        std::vector<LibrarySnapshot::Item> ordered = model_.orderedResults();
        // Without a clicked column the rows keep the order the model gave them. The sort works on
        // the page's own copy.
        if (sort_ && !sort_->key.empty()) {
            sortExplorerRows(ordered, *sort_, model_);
        }
        displayed_ = ExplorerRowList(std::move(ordered));
    }
    // 13–15: the rows answer their positions themselves.
    updateStatus(pending, rows != nullptr && searchOrdered, rows != nullptr && rows->closeMatch,
                 rows != nullptr ? rows->matchCount : std::nullopt, rows != nullptr ? rows->packCount : 0);
    // 16–17.
    layoutColumns();
    // A setting that is not stored goes in as a null JSON value, so resolvedRowHeight() settles
    // the missing case too.
    const int rowHeight = resolvedRowHeight(
        model_.stateValue("native:rowHeight") ? *model_.stateValue("native:rowHeight") : nlohmann::json());
    if (table_->verticalHeader()->defaultSectionSize() != rowHeight) {
        table_->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    // 18–19: the cheap comparisons first.
    std::string content = explorerContentSignature(fields);
    // The list is reloaded when its content signature, its ids or its reasons differ. The tests
    // stop at the first difference, so the reasons are compared only when the other two are equal.
    if (content != renderedContent_ || !displayed_.sameIDs(rendered_) ||
        reasonsChanged(rowReasons_, renderedReasons_)) {
        reloadTable();
    }
    // 20–21.
    updateRowRules();
    // Must follow the reload: reloadTable() still reads the old rendered_ to find where group rows
    // used to be.
    rendered_ = displayed_;
    renderedContent_ = std::move(content);
    renderedReasons_ = rowReasons_;
    // 22–24.
    selectRows(rowsForSelection());
    // Cleared only after the selection has been set for the new rows, so that this last change is
    // not taken for a click either.
    updating_ = false;
    updateWaveformAccents();
    updateInspector();
    // Comes last because it scrolls to a row, which needs the final rows and their heights.
    revealReturnRow(pending);
}

// Scrolls back to the sound from which the similar-sounds view was opened. The wish may wait
// through several refreshes, because the earlier results can need a search to finish first.
void NativeExplorerController::revealReturnRow(bool searchPending) {
    if (!returnRow_ || model_.filter().starts_with("similar:")) {
        return;
    }
    const std::pair<std::string, std::string> list{model_.filter(), model_.query()};
    if (!returnRow_->list) {
        // The first full refresh after going back fixes which filter and query the wish belongs
        // to. A later refresh with another pair means another list, and the wish is dropped.
        returnRow_->list = list;
    } else if (*returnRow_->list != list) {
        returnRow_.reset(); // the person went on to another list
        return;
    }
    // When the row is not there and a search still runs, neither branch applies and the wish stays
    // for the next refresh.
    if (const std::optional<int> row = displayed_.rowOf(returnRow_->id)) {
        table_->scrollTo(tableModel_->index(*row, 1), QAbstractItemView::PositionAtCenter);
        returnRow_.reset();
    } else if (!searchPending) {
        returnRow_.reset(); // the list it came from no longer holds it
    }
}

void NativeExplorerController::updateClearFilterTitle(bool similarView) {
    const QString title = similarView ? QStringLiteral("Back to results") : QStringLiteral("Clear filter");
    const QString help = similarView ? QStringLiteral("Return to your previous results")
                                     : QStringLiteral("Return to all sounds");
    // One button serves both jobs, and clearFilterPressed() tells them apart by the same filter
    // prefix, so title and action stay in step.
    if (clearFilter_->title() != title) {
        clearFilter_->setTitle(title);
    }
    clearFilter_->setToolTip(help);
    clearFilter_->setAccessibleDescription(help);
}

// Gathers the facts once into a plain struct, and the overlay, the count, its tooltip and the
// empty texts are all worked out from it, so they cannot contradict each other. Widgets whose
// change would cost a new layout are compared first.
void NativeExplorerController::updateStatus(bool pending, bool rowsPresent, bool closeMatch,
                                            std::optional<int> matchCount, int rowsPackCount) {
    ExplorerStatusInput input;
    input.query = model_.query();
    input.filter = model_.filter();
    input.pending = pending;
    input.soundRows = resultRowCount();
    input.displayedRows = static_cast<int>(displayed_.size());
    input.rowsPresent = rowsPresent;
    input.closeMatch = closeMatch;
    input.matchCount = matchCount;
    input.libraryEmpty = model_.items().empty();
    input.nameKind = prefersNameResults(model_.state());
    input.searchStatus = model_.searchStatus();
    input.anyAnalysed = !model_.content().audioValidIDs.empty();
    input.similarStatus = model_.smartSearch().similarStatus();
    input.missingTranslationLanguage = model_.missingTranslationLanguage();
    input.missingTranslationPackage = model_.missingTranslationPackage();
    input.audioIndexing = model_.analysisTask().isValid();
    input.librarySize = static_cast<int>(model_.items().size());
    input.analysedCount = static_cast<int>(model_.smartSearch().analysisDoneCount());
    input.packCount =
        explorerPackCount(!input.query.empty(), model_.items().size(), rowsPackCount, displayed_);
    const nlohmann::json* mode = model_.stateValue("native:search-mode");
    // A missing setting or one that is not text counts as not keyword mode. The type is tested
    // before the value is read, since get_ref throws on a different type.
    input.keywordMode = mode != nullptr && mode->is_string() && mode->get_ref<const std::string&>() == "keyword";

    // The loading overlay.
    const ExplorerOverlay overlay = explorerOverlay(input);
    NativeLoadingView::State state;
    switch (overlay.kind) {
    case ExplorerOverlay::Kind::loading:
        state = NativeLoadingView::State::loading(QString::fromStdString(overlay.text), overlay.contentShown);
        break;
    case ExplorerOverlay::Kind::error:
        state = NativeLoadingView::State::error(QString::fromStdString(overlay.text));
        break;
    case ExplorerOverlay::Kind::ready:
        state = NativeLoadingView::State::ready(QString::fromStdString(overlay.text));
        break;
    case ExplorerOverlay::Kind::empty:
        state = NativeLoadingView::State::empty();
        break;
    }
    listScroll_->loadingView().setState(state, 0.18);

    const QString count = QString::fromStdString(explorerResultCountText(input));
    if (resultCount_->text() != count) {
        resultCount_->setText(count);
        resultCount_->setAccessibleName(count);
    }
    const QString tooltip = QString::fromStdString(explorerResultCountTooltip(input));
    if (resultCount_->toolTip() != tooltip) {
        resultCount_->setToolTip(tooltip);
        resultCount_->setAccessibleDescription(tooltip);
    }
    const bool badgeHidden = explorerResultCountHidden(input);
    const bool clearHidden = input.filter == "all";
    // Both visibilities are compared together, so that a change in either one or both causes a
    // single new layout of the bar.
    if (resultCount_->isHidden() != badgeHidden || clearFilter_->isHidden() != clearHidden) {
        resultCount_->setHidden(badgeHidden);
        clearFilter_->setHidden(clearHidden);
        optionsBar_->barLayout().invalidate();
    }

    const ExplorerEmptyTexts empty = explorerEmptyTexts(input);
    emptyView_->titleLabel().setText(QString::fromStdString(empty.title));
    emptyView_->detailLabel().setText(QString::fromStdString(empty.detail));
    emptyView_->action().setTitle(QString::fromStdString(empty.action));
    emptyView_->setVisible(empty.shown);
    if (empty.shown) {
        // The empty view and the table's widgets share a parent, so it is lifted to the top to be
        // seen and clicked.
        emptyView_->raise();
    }
}

void NativeExplorerController::showEmptyViewAction() {
    // The button fits the reason for the empty list. If the library holds sounds, the query or
    // filter hides them and the list is widened; if it holds none, sounds can be added.
    if (!model_.items().empty()) {
        if (onShowAll) {
            // A handler from outside takes over completely. The fallback below clears both query
            // and filter, because either of them alone could leave the list empty.
            onShowAll();
            return;
        }
        model_.setQuery(std::string());
        model_.setFilter("all");
        callStored(model_.onChange);
        refresh();
    } else if (onAddSounds) {
        onAddSounds();
    }
}

void NativeExplorerController::reloadTable() {
    ++tableReloads_;
    // The row count is synced first, because the row indexes and spans below refer to the new
    // rows.
    syncTableRowsAndReloadVisible(*table_);
    // Group rows are made again only where a group row is or was, so a row that changes kind gets a
    // fresh row view.
    std::vector<int> indexes = displayed_.groupRows();
    // The old group rows are joined to the new ones. With groups now at 0 and 5 and before at 0
    // and 3, the list becomes 0, 3, 5: row 3 turns into a sound row and row 5 into a group.
    for (const int row : rendered_.groupRows()) {
        indexes.push_back(row);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const std::vector<int> valid = validRowIndexes(indexes, displayed_.size(), rendered_.size());
    if (!valid.empty() && table_->window()->isVisible()) {
        // Reloads the whole stretch from the first to the last of these rows in one step,
        // including the sound rows between them.
        tableModel_->reloadRows(valid.front(), valid.back());
        for (const int row : valid) {
            // Only painters that already exist are changed. Another row may now lie under the
            // pointer, so a highlight from before is taken away.
            if (NativeSoundRow* painter = table_->rows().existing(tableModel_->index(row, 0))) {
                painter->setHovered(false);
            }
        }
    }
    // Spans are stored by row number and do not follow the content. Without clearing them an old
    // group's span would lie across a sound row.
    table_->clearSpans();
    for (const int row : displayed_.groupRows()) {
        table_->setSpan(row, 0, 1, kExplorerColumnCount);
    }
    placeCells();
}

// Sets the same rule as buildInterface() again after the rows have changed. Whether a row draws
// its rule is worked out from the whole list, so a row can change its look without changing
// itself.
void NativeExplorerController::updateRowRules() {
    QPointer<NativeExplorerController> weak(this);
    table_->rows().setStyleFor([weak](const QModelIndex& index) {
        NativeSoundRow::Style style;
        if (weak) {
            style.group = weak->isGroupRow(index.row());
            style.noRule = !explorerRowDrawsRule(weak->displayed_, index.row());
        }
        return style;
    });
}

// ---- Selection ------------------------------------------------------------------------------------------

std::vector<int> NativeExplorerController::rowsForSelection() const {
    // The model keeps ids because row numbers change with each search or sort; they are turned
    // into rows afresh whenever the table needs them.
    return displayed_.soundRowsOf(model_.selectedIDs());
}

std::vector<int> NativeExplorerController::tableSelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Qt promises no order for selectedRows(). Sorted rows can be compared directly in
    // syncSelection(), and they give the model its ids in the order of the table.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void NativeExplorerController::selectRows(const std::vector<int>& rows) {
    // refresh() calls this with the flag already set, so the former value is restored at the end.
    // Clearing it outright would let the rest of the refresh be taken for clicks.
    const bool wasUpdating = updating_;
    updating_ = true;
    QItemSelection selection;
    // Neighbouring rows are joined into ranges: 2, 3, 4, 9 becomes 2 to 4 and 9 alone. Selecting
    // everything in a long list then makes a few ranges instead of one for each row.
    for (std::size_t start = 0; start < rows.size();) {
        std::size_t end = start;
        while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) {
            ++end;
        }
        selection.select(tableModel_->index(rows[start], 0),
                         tableModel_->index(rows[end], kExplorerColumnCount - 1));
        start = end + 1;
    }
    // One call replaces the whole selection, so it is reported as one change. With no rows given
    // it clears the selection.
    table_->selectionModel()->select(selection,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updating_ = wasUpdating;
}

void NativeExplorerController::syncSelection() {
    if (table_ == nullptr) {
        return;
    }
    const std::vector<int> wanted = rowsForSelection();
    // The table is touched only when it differs from the model, which keeps the quick path of
    // refresh() free of needless selection changes.
    if (wanted != tableSelectedRows()) {
        selectRows(wanted);
    }
}

void NativeExplorerController::tableSelectionDidChange(int newestSelectedRow) {
    // The change came from the page itself and the model already knows it.
    if (updating_) {
        return;
    }
    // The list keeps the table's order and the set answers membership. A sound shown in two rows
    // is added once, because only the first insertion of its id succeeds.
    std::vector<std::string> order;
    std::set<std::string> ids;
    for (const int row : tableSelectedRows()) {
        if (isSoundRow(row)) {
            const std::string& id = displayed_[static_cast<std::size_t>(row)].id;
            if (ids.insert(id).second) {
                order.push_back(id);
            }
        }
    }
    // The model is told first; the accents, the pane and the outside handler all read the
    // selection from there.
    model_.setSelection(order, ids);
    updateWaveformAccents();
    updateInspector();
    callStored(onSelection);
    // Click-to-play: the row the menu is for, else the clicked row, else the row that was just selected
    // (a keyboard move), else the current one.
    int row = -1;
    if (const std::optional<int> context = table_->contextRow(); context && *context >= 0) {
        row = *context;
    } else if (clickedRow_) {
        row = *clickedRow_;
    } else if (newestSelectedRow >= 0) {
        row = newestSelectedRow;
    } else {
        row = table_->currentIndex().row();
    }
    // The row must also be part of the new selection. A click that takes a row out of the
    // selection still names that row as clicked, and without this test it would play the sound
    // just deselected. The setting counts as on when it is not stored.
    if (model_.boolStateValue("zavlib:clickplay", true) && isSoundRow(row) &&
        ids.contains(displayed_[static_cast<std::size_t>(row)].id)) {
        playRow(displayed_[static_cast<std::size_t>(row)], std::nullopt);
    }
}

void NativeExplorerController::clearSelection() {
    model_.setSelection({}, {});
    callStored(model_.onChange);
    // This empties the table's selection with updating_ set, so tableSelectionDidChange() stays
    // silent and the selection handler is called by hand afterwards.
    refresh();
    callStored(onSelection);
}

void NativeExplorerController::playRow(const LibrarySnapshot::Item& item, std::optional<double> start) {
    model_.playSound(item, false, false, start, std::nullopt);
}

void NativeExplorerController::selectOnly(const std::string& id) {
    // Changes the model alone. The table's own highlight follows at the next refresh(), through
    // syncSelection() or selectRows().
    model_.setSelection({id}, {id});
}

void NativeExplorerController::updateWaveformAccents() {
    if (table_ == nullptr) {
        return;
    }
    const auto [first, count] = visibleTableRows(*table_);
    // The table can still have more rows than displayed_ after the list has become shorter, so the
    // end is limited to both.
    const int last = std::min(first + count, static_cast<int>(displayed_.size()));
    for (int row = std::max(first, 0); row < last; ++row) {
        auto* cell = dynamic_cast<NativeExplorerWaveCell*>(cellAt(row, kWaveColumn));
        // Group rows, and all rows while the waveform column is hidden, have no such cell.
        if (cell == nullptr) {
            continue;
        }
        const bool selected = model_.selectedIDs().contains(displayed_[static_cast<std::size_t>(row)].id);
        // The last accent is stored on the widget and travels with it when the cell is reused for
        // another row. Comparing with it limits the repaint to cells whose accent really changes.
        const bool accented = cell->property("accented").toBool();
        if (selected != accented) {
            cell->setProperty("accented", selected);
            cell->waveform().setAccent(
                selected ? std::optional<DynamicColour>(explorerSelectedWaveformColour()) : std::nullopt);
            cell->waveform().update();
        }
    }
}

// ---- Columns --------------------------------------------------------------------------------------------

void NativeExplorerController::layoutColumns() {
    // Resizing a column reports back through sectionResized, and this flag keeps placeCells() and
    // a nested call to this method from running while only some of the widths are set.
    if (layingOutColumns_ || table_ == nullptr) {
        return;
    }
    layingOutColumns_ = true;
    // The empty view, centred on the list's content.
    const QRectF content = listScroll_->contentRect();
    const double width = explorerEmptyViewWidth(content.width());
    const ExplorerEmptyFrame frame = explorerEmptyViewFrame(
        content.width(), content.height(), emptyView_->fittingHeight(static_cast<int>(width)));
    // The frame is relative to the content area, so its origin is added to get coordinates in the
    // scroll view.
    emptyView_->setGeometry(
        QRectF(content.x() + frame.x, content.y() + frame.y, frame.width, frame.height).toRect());

    // The columns.
    ExplorerColumnLayoutInput input;
    input.contentWidth = table_->viewport()->width();
    for (const auto& [id, tags] : model_.tagsBySound()) {
        if (!tags.empty()) {
            input.anyTagged = true;
            // One tagged sound is enough to settle the question, so the search stops there.
            break;
        }
    }
    input.licences = model_.boolStateValue("zavlib:licences", true);
    for (const nlohmann::json& entry : model_.poolList()) {
        // Entries of another shape are skipped, so odd data in the pool list costs a width
        // estimate and not an exception.
        if (entry.is_array() && !entry.empty() && entry[0].is_string()) {
            const QString name = QString::fromStdString(model_.poolName(entry[0].get<std::string>()));
            // The longest pool name decides, so the column can be wide enough to show each name
            // whole.
            input.poolChipWidth = std::max(input.poolChipWidth, NativeExplorerPillCell::widthShowingWhole(name));
        }
    }
    const ExplorerColumnLayout layout = layoutExplorerColumns(input);
    const auto show = [this](int column, bool shown) {
        // Hidden and wanted being equal means the column is in the wrong state, for example hidden
        // although it should be shown. Columns that are already right are left alone.
        if (table_->isColumnHidden(column) == shown) {
            table_->setColumnHidden(column, !shown);
        }
    };
    show(kFavoriteColumn, layout.favorite);
    show(kFormatColumn, layout.format);
    show(kDurationColumn, layout.duration);
    show(kPoolColumn, layout.pool);
    show(kTagsColumn, layout.tags);
    show(kLicenseColumn, layout.license);
    show(kWaveColumn, layout.wave);
    QHeaderView& header = *table_->horizontalHeader();
    // The header works in whole pixels, so a width of 212.6 is set as 212.
    if (explorerWidthChanged(header.sectionSize(kNameColumn), layout.nameWidth)) {
        header.resizeSection(kNameColumn, static_cast<int>(layout.nameWidth));
    }
    if (explorerWidthChanged(header.sectionSize(kWaveColumn), layout.waveWidth)) {
        header.resizeSection(kWaveColumn, static_cast<int>(layout.waveWidth));
    }
    if (explorerWidthChanged(header.sectionSize(kPoolColumn), layout.poolWidth)) {
        header.resizeSection(kPoolColumn, static_cast<int>(layout.poolWidth));
    }
    // Released before the final call, because placeCells() returns at once while it is set. The
    // cells are thus placed once, with all widths settled.
    layingOutColumns_ = false;
    placeCells();
}

void NativeExplorerController::viewportChanged() {
    layoutColumns();
    updateInspector();
}

// ---- Cells --------------------------------------------------------------------------------------------

QWidget* NativeExplorerController::cellAt(int row, int column) const {
    // Group cells are stored under column -1, so asking for a real column in a group row gives
    // null.
    const auto found = placedCells_.find({row, column});
    return found == placedCells_.end() ? nullptr : found->second;
}

// Creates the widget type for a column. fillCell() casts to a type by the same column number
// without checking, so the two switches have to change together.
QWidget* NativeExplorerController::makeCell(int column) {
    // As children of the viewport the cells are clipped to it and deleted with it; the maps of
    // cells hold plain pointers and own nothing.
    QWidget* parent = table_->viewport();
    switch (column) {
    case kFavoriteColumn:
        return new NativeExplorerFavoriteCell(parent);
    case kNameColumn:
        return new NativeExplorerNameCell(parent);
    case kWaveColumn: {
        auto* cell = new NativeExplorerWaveCell(mainQueue_, parent);
        cell->setToolTip(QStringLiteral("Click to play from that point"));
        return cell;
    }
    case kActionsColumn:
        return new NativeExplorerActionCell(parent);
    case kFormatColumn:
    case kPoolColumn:
        return new NativeExplorerPillCell(parent);
    case kDurationColumn: {
        auto* cell = new NativeExplorerLabelCell(parent);
        cell->setNumeric();
        return cell;
    }
    case kGroupCellPool:
        return new NativeSimilarDivider(parent);
    default:
        return new NativeExplorerLabelCell(parent);
    }
}

void NativeExplorerController::placeCells() {
    // While columns are being laid out nothing needs placing here, since layoutColumns() ends with
    // a placement of its own.
    if (table_ == nullptr || layingOutColumns_) {
        return;
    }
    // Placing and filling cells can set off signals that call back into this method. Such a call
    // only leaves a note, because running it here would change the maps while the outer call walks
    // through them.
    if (placingCells_) {
        placeCellsAgain_ = true;
        return;
    }
    placingCells_ = true;
    // A few passes at most: a placement that keeps asking for another would otherwise never end.
    for (int pass = 0; pass < 4; ++pass) {
        placeCellsAgain_ = false;
        placeCellsOnce();
        // If another pass was asked for but columns are being laid out, the pass is left to the
        // call at the end of that layout.
        if (!placeCellsAgain_ || layingOutColumns_) {
            break;
        }
    }
    placingCells_ = false;
}

// Gives every visible place a cell while making as few widgets as possible. Cells already in
// position stay, those scrolled out of view are reused for new places in the same column, and a
// new widget is made only when no spare is left.
void NativeExplorerController::placeCellsOnce() {
    const auto [first, count] = visibleTableRows(*table_);
    // The smallest of three limits: the visible end, the page's list and the rows the table has.
    // refresh() lays out columns before it syncs the table, so the list and the table can differ
    // at this point.
    const int last =
        std::min(first + count, std::min(static_cast<int>(displayed_.size()), tableModel_->shownRowCount()));
    std::map<std::pair<int, int>, QWidget*> wanted;
    std::vector<std::pair<int, int>> missing;
    for (int row = std::max(first, 0); row < last; ++row) {
        if (isGroupRow(row)) {
            // A group row needs one cell across its full width; column -1 marks it.
            missing.emplace_back(row, -1);
            continue;
        }
        for (int column = 0; column < kExplorerColumnCount; ++column) {
            if (!table_->isColumnHidden(column)) {
                missing.emplace_back(row, column);
            }
        }
    }
    // Cells already on a wanted place stay there; the rest become spare.
    std::vector<std::pair<int, int>> stillMissing;
    for (const auto& key : missing) {
        if (auto found = placedCells_.find(key); found != placedCells_.end()) {
            wanted.emplace(key, found->second);
            // Taking the kept cells out leaves only those that are no longer needed, so whatever
            // remains in the map after this loop is spare.
            placedCells_.erase(found);
        } else {
            stillMissing.push_back(key);
        }
    }
    for (const auto& [key, cell] : placedCells_) {
        // Spares are sorted by column, because a cell can only be reused where the same widget
        // type is expected. Column -1 goes to the group pool.
        spareCells_[static_cast<std::size_t>(key.second < 0 ? kGroupCellPool : key.second)].push_back(cell);
    }
    placedCells_.clear();
    for (const auto& key : stillMissing) {
        auto& spare = spareCells_[static_cast<std::size_t>(key.second < 0 ? kGroupCellPool : key.second)];
        QWidget* cell = nullptr;
        if (!spare.empty()) {
            cell = spare.back();
            spare.pop_back();
        } else {
            cell = makeCell(key.second < 0 ? kGroupCellPool : key.second);
        }
        wanted.emplace(key, cell);
    }
    // Only spares that found no new place are left here. Hiding comes after the reuse, so a cell
    // that moves is not hidden and shown again.
    for (auto& pool : spareCells_) {
        for (QWidget* cell : pool) {
            cell->hide();
        }
    }
    placedCells_ = std::move(wanted);

    // Read once for the whole pass and handed to each cell, instead of being fetched again for
    // every one.
    const std::map<std::string, std::vector<std::string>> tags = model_.tagsBySound();
    const int viewportWidth = table_->viewport()->width();
    for (const auto& [key, cell] : placedCells_) {
        const auto [row, column] = key;
        if (column < 0) {
            // visualRect() would describe a single column, so a group cell is given the row's
            // position and the full width of the viewport.
            cell->setGeometry(0, table_->rowViewportPosition(row), viewportWidth, table_->rowHeight(row));
            fillGroupCell(*cell, row);
        } else {
            cell->setGeometry(table_->visualRect(tableModel_->index(row, column)));
            fillCell(*cell, row, column, tags);
        }
        // Shown last, when position and content are set, so a reused cell does not appear with its
        // former sound.
        cell->show();
    }
    // A reused waveform still carries the accent of its former row, so the accents are checked
    // again for the new rows.
    updateWaveformAccents();
}

void NativeExplorerController::fillGroupCell(QWidget& cell, int row) {
    // The cast holds because a cell under column -1 always comes from the group pool.
    auto& divider = static_cast<NativeSimilarDivider&>(cell);
    divider.setText(
        QString::fromStdString(explorerGroupTitle(displayed_[static_cast<std::size_t>(row)].id, row == 0)));
}

// A reused cell keeps what its former sound left behind, so each case sets its texts and handlers
// again, and a stale handler cannot act on the former sound.
void NativeExplorerController::fillCell(QWidget& cell, int row, int column,
                                        const std::map<std::string, std::vector<std::string>>& tags) {
    const LibrarySnapshot::Item& item = displayed_[static_cast<std::size_t>(row)];
    // The id is copied because the handlers outlive this call, while the item belongs to
    // displayed_ and goes when that list is replaced.
    const std::string id = item.id;
    const auto peakFound = model_.peaks().find(id);
    const PeakSnapshot* peak = peakFound == model_.peaks().end() ? nullptr : &peakFound->second;
    const std::vector<std::string>* reasons = nullptr;
    if (const auto found = rowReasons().find(id); found != rowReasons().end()) {
        reasons = &found->second;
    }
    QPointer<NativeExplorerController> weak(this);
    // Every handler finds its sound again when pressed: rows move under the buttons.
    const auto soundNow = [weak, id]() -> std::optional<LibrarySnapshot::Item> {
        if (!weak) {
            return std::nullopt;
        }
        // Null when the sound has left the library. The handler then gets nothing and does
        // nothing.
        const LibrarySnapshot::Item* current = weak->model_.byID().find(id);
        return current ? std::optional<LibrarySnapshot::Item>(*current) : std::nullopt;
    };
    switch (column) {
    case kFavoriteColumn: {
        auto& favorite = static_cast<NativeExplorerFavoriteCell&>(cell);
        favorite.setFavorite(model_.favoriteIDs().contains(id));
        // An animation still running belongs to the sound the cell showed before.
        favorite.button().actionIcon().stopAnimation();
        favorite.button().setHandler([weak, id] {
            if (weak) {
                weak->model_.toggleFavorites({id});
            }
        });
        break;
    }
    case kWaveColumn: {
        auto& wave = static_cast<NativeExplorerWaveCell&>(cell);
        // The cell remembers which sound and which peak revision it shows. Placement runs on every
        // scroll step, and this test keeps the waveform from being set again for cells that merely
        // moved.
        if (wave.property("soundID").toString() != QString::fromStdString(id) ||
            wave.property("peaksRevision").toLongLong() != static_cast<qlonglong>(model_.peaksRevision())) {
            wave.setProperty("soundID", QString::fromStdString(id));
            wave.setProperty("peaksRevision", static_cast<qlonglong>(model_.peaksRevision()));
            wave.waveform().setPeak(peak ? std::optional<PeakSnapshot>(*peak) : std::nullopt);
        }
        wave.waveform().setOnSeek([weak, soundNow](double seconds) {
            // A sound comes back only while the page exists, so the page needs no second check
            // inside.
            if (const auto sound = soundNow()) {
                weak->selectOnly(sound->id);
                weak->playRow(*sound, seconds);
            }
        });
        break;
    }
    case kActionsColumn: {
        auto& actions = static_cast<NativeExplorerActionCell&>(cell);
        const std::string name = model_.displayName(item);
        const bool anyAnalysed = !model_.content().audioValidIDs.empty();
        const NativeEditorDestination destination = model_.defaultEditor();
        actions.preview().setToolTip(QString::fromStdString(explorerPreviewTooltip(name)));
        actions.preview().setAccessibleName(QString::fromStdString(explorerPreviewTooltip(name)));
        actions.similar().setToolTip(QString::fromStdString(explorerSimilarTooltip(name, anyAnalysed)));
        actions.similar().setAccessibleName(QString::fromStdString(explorerSimilarAccessibilityLabel(name)));
        actions.similar().setAccessibleDescription(
            QString::fromStdString(explorerSimilarExplanation(anyAnalysed)));
        actions.send().setToolTip(QString::fromStdString(explorerSendTooltip(name, destination)));
        actions.send().setAccessibleName(QString::fromStdString(explorerSendTooltip(name, destination)));
        for (NativeExplorerIconButton* button : {&actions.preview(), &actions.similar(), &actions.send()}) {
            button->actionIcon().stopAnimation();
        }
        actions.preview().setHandler([weak, soundNow] {
            if (const auto sound = soundNow()) {
                weak->playRow(*sound, std::nullopt);
            }
        });
        actions.similar().setHandler([weak, soundNow] {
            if (const auto sound = soundNow()) {
                weak->model_.showSimilarSounds(*sound, true);
                // Checked again because the model call before it may have led to the page being
                // deleted.
                if (weak) {
                    weak->refresh();
                }
            }
        });
        actions.send().setHandler([weak, soundNow] {
            if (const auto sound = soundNow()) {
                // Selecting comes first because the next line sends whatever is selected.
                // Otherwise the button would send an earlier selection instead of this row's
                // sound.
                weak->selectOnly(sound->id);
                weak->model_.sendToEditor(weak->model_.defaultEditor(), weak->model_.selectedItems());
            }
        });
        break;
    }
    case kNameColumn: {
        auto& nameCell = static_cast<NativeExplorerNameCell&>(cell);
        const std::string name = model_.displayName(item);
        nameCell.update(QString::fromStdString(name),
                        QString::fromStdString(explorerReasonsText(model_.query(), reasons)),
                        explorerMadeInStudio(item));
        nameCell.setToolTip(QString::fromStdString(explorerNameTooltip(name, item, peak)));
        break;
    }
    case kLicenseColumn:
        static_cast<NativeExplorerLabelCell&>(cell).setText(
            QString::fromStdString(explorerLicenseText(downloadRecords_, item.rel)));
        break;
    case kWhyColumn:
        static_cast<NativeExplorerLabelCell&>(cell).setText(
            QString::fromStdString(explorerReasonsText(model_.query(), reasons)));
        break;
    case kDurationColumn:
        static_cast<NativeExplorerLabelCell&>(cell).setText(
            QString::fromStdString(explorerDurationText(peak)));
        break;
    case kPoolColumn: {
        const std::string poolID = model_.poolID(item);
        static_cast<NativeExplorerPillCell&>(cell).update(
            QString::fromStdString(model_.poolName(poolID)),
            QString::fromStdString(model_.poolColorHex(poolID)));
        break;
    }
    case kTagsColumn: {
        const auto found = tags.find(id);
        // A sound without tags passes an empty list. Its sound classes are handed over as well, so
        // the column can still have something to show.
        static_cast<NativeExplorerLabelCell&>(cell).setText(QString::fromStdString(explorerTagsText(
            found == tags.end() ? std::vector<std::string>() : found->second, model_.topSoundClasses(item))));
        break;
    }
    case kFormatColumn:
        // No colour is given, unlike for the pool pill, which passes its pool's colour.
        static_cast<NativeExplorerPillCell&>(cell).update(
            QString::fromStdString(explorerFormatText(item.file)), std::nullopt);
        break;
    case kSizeColumn:
        static_cast<NativeExplorerLabelCell&>(cell).setText(
            QString::fromStdString(soundSizeText(item.sizeKb)));
        break;
    default:
        break;
    }
}

// ---- Download records -----------------------------------------------------------------------------------

namespace {

// Lists the downloads off the main thread with the source folder's access held, and hands the records
// to the page only while it still exists and still wants this revision.
Task<void> listDownloadRecords(QPointer<NativeExplorerController> page, FolderAccessScope access,
                               std::function<void(std::vector<DownloadRecord>)> apply) {
    std::vector<DownloadRecord> records;
    // Without access the list stays empty but is still handed over, so records from an earlier
    // source folder do not linger.
    if (access.isActive()) {
        // The access is moved into the worker function, so it stays open for as long as the
        // listing runs, whatever happens to the page.
        auto list = [scope = std::move(access)]() mutable {
            std::vector<DownloadRecord> listed;
            try {
                listed = LibraryStore::listDownloads(scope.folder() / "Downloads");
            } catch (...) {
                listed.clear(); // an unreadable folder lists nothing
            }
            // Ended as soon as the listing is done, on the error path too, instead of waiting for
            // the task to be destroyed.
            scope.end();
            return listed;
        };
        records = co_await runOn(ThreadPool::shared().executor(TaskPriority::utility), std::move(list));
    }
    // Tested after the wait, because the page may have been deleted while the folder was being
    // read.
    if (page) {
        apply(std::move(records));
    }
}

} // namespace

void NativeExplorerController::startDownloadListing(std::int64_t revision) {
    ++downloadListings_;
    FolderAccessScope access;
    try {
        // This can throw. The listing goes on with an inactive access in that case, which ends in
        // an empty set of records.
        access = model_.library().accessSourceRoot();
    } catch (...) {
        access = FolderAccessScope(); // no source folder or no access: no records
    }
    QPointer<NativeExplorerController> weak(this);
    auto apply = [weak, revision](std::vector<DownloadRecord> records) {
        // Listings can finish out of order. If one for revision 7 ends after revision 8 has
        // started its own, the field holds 8 and the older records are dropped.
        if (!weak || weak->downloadsRevision_ != revision) {
            return; // the page is gone or a newer library revision asked again
        }
        weak->downloadRecords_ = explorerDownloadRecords(records);
        if (weak->table_ != nullptr) {
            // Licence texts come from these records, so the visible cells are filled again; rows
            // further away read them when they scroll into view.
            reloadVisibleTableRows(*weak->table_);
            ++weak->visibleReloads_;
        }
    };
    spawn(mainQueue_, listDownloadRecords(weak, std::move(access), std::move(apply)));
}

} // namespace zav
