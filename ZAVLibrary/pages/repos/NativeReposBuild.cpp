// The repository page's construction: its fields, tables, selection bars, panes and switcher, and the
// builders every pane is made with.
#include "pages/repos/NativeReposController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/LayerAnimations.h"
#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeLayer.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/tables/NativeRowStates.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "delivery/views/EditorDestinationButton.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposTableParts.h"
#include "platform/BundleInfo.h"
#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "platform/Utf8.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibraryStore.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QUrl>

namespace zav {
namespace {

// Given to both the table style and the vertical header, so the two agree on the height of a row.
constexpr int kReposRowHeight = 50;

// Return in a page field goes to the page first; a field the page does not handle keeps its own Return.
class ReposReturnFilter final : public QObject {
public:
    // The field is the filter's parent, so the filter goes with the field and the plain reference
    // holds for as long as events arrive. The page is not tied to it in that way, hence the
    // QPointer.
    ReposReturnFilter(QLineEdit& field, NativeReposController& page)
        : QObject(&field)
        , field_(field)
        , page_(&page) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && page_) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad's Enter carries KeypadModifier, so that flag is masked out before the
            // test for modifiers. Plain Return and keypad Enter pass, while Shift+Return or
            // Ctrl+Return goes on to the field.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & ~Qt::KeypadModifier)) {
                // True ends the event here and the field never sees the key; false lets the field
                // handle it as usual.
                return page_->handleReturn(field_);
            }
        }
        return false;
    }

private:
    QLineEdit& field_;
    QPointer<NativeReposController> page_;
};

// Reports resizes of a table's viewport (its clip view changing frame) to the page.
class ReposViewportWatcher final : public QObject {
public:
    // The viewport owns the watcher, so the filter needs no removal of its own.
    ReposViewportWatcher(QWidget& viewport, std::function<void()> changed)
        : QObject(&viewport)
        , changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // Called from inside the event, before the viewport's own handler runs. The viewport
            // already has its new size by then, and the false below lets it handle the resize
            // afterwards.
            changed_();
        }
        return false;
    }

private:
    std::function<void()> changed_;
};

// A pane's scroll view: the document is as wide as the view and at least as tall, so a list in it takes
// the height that is left.
class ReposPaneScrollView final : public NativeContentScrollView {
public:
    ReposPaneScrollView() { setFrameShape(QFrame::NoFrame); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The base class goes first, since it may fit the document to its contents on the same
        // layout request. Stretching before it could be undone at once. Its result is returned
        // unchanged, so the stretch does not alter how the event is filtered.
        const bool result = NativeContentScrollView::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            stretch();
        }
        return result;
    }
    void resizeEvent(QResizeEvent* event) override {
        // The same order as in the filter: the base class settles the viewport and document first,
        // then the document is stretched.
        NativeContentScrollView::resizeEvent(event);
        stretch();
    }

private:
    void stretch() {
        // Acts just on a document shorter than the viewport. In a viewport of 400 × 600, a
        // document 500 high becomes 400 × 600, while one 900 high is left alone and scrolls. Once
        // the heights match the test fails, so the layout request that a resize may cause does not
        // go round in a loop. The document is null until setWidget has been called.
        if (QWidget* document = widget(); document != nullptr && document->height() < viewport()->height()) {
            document->resize(viewport()->width(), viewport()->height());
        }
    }
};

// The label is returned without a parent, so the caller has to place it in a view. The lines
// argument caps how far the text may wrap.
NativeLabel* makeReposCaption(const QString& text, int lines) {
    auto* label = new NativeLabel(text);
    label->setFont(fontForTextStyle(TextStyle::caption1));
    label->setTextColour(NativePalette::textSecondary());
    label->setMaximumNumberOfLines(lines);
    return label;
}

// A workspace header's count: the headline in the primary text colour, measured again with each text.
NativeLabel* makeReposCountLabel(const QString& identifier) {
    auto* label = new NativeOpticalLabel();
    label->setFont(fontForTextStyle(TextStyle::headline));
    label->setTextColour(NativePalette::textPrimary());
    label->setObjectName(identifier);
    return label;
}

} // namespace

// ---- Builders ---------------------------------------------------------------------------------------------

// A field in its input surface (at least 160 wide, taking the width that is left) followed by controls.
QWidget* makeRepositoryFieldRow(QLineEdit& field, const std::vector<QWidget*>& controls) {
    auto* row = new NativeStackView(Qt::Horizontal);
    row->setSpacing(8);
    row->setStackAlignment(StackAlignment::center);
    std::unique_ptr<NativeInputSurface> surface = wrapInInputSurface(field);
    surface->setMinimumWidth(160);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The unique_ptr lets go of the surface as it enters the row; from here it belongs to the
    // widget tree.
    row->addArrangedView(*surface.release());
    for (QWidget* control : controls) {
        row->addArrangedView(*control);
    }
    return row;
}

// A workspace pane: the views in a vertical stack (16 apart, each as wide as the stack) that scrolls,
// in a card with a 16-point inset.
QWidget* makeRepositoryPanel(const std::vector<QWidget*>& views, const QString& identifier) {
    // Wraps from the inside out: the views go into the stack, the stack into the scroll view, that
    // into a plain content widget, and the content into the card. Views appear from top to bottom
    // in the order of the list.
    auto* stack = new NativeStackView(Qt::Vertical);
    stack->setSpacing(16);
    stack->setStackAlignment(StackAlignment::fill);
    for (QWidget* view : views) {
        stack->addArrangedView(*view);
        // Without this a view could keep its own preferred width instead of following the pane
        // when it is resized.
        stack->setMatchesStackWidth(*view, true);
    }
    auto scroll = std::make_unique<ReposPaneScrollView>();
    scroll->setWidget(stack);
    // Has to come after setWidget, because a QScrollArea turns this fill on for the widget it is
    // given.
    stack->setAutoFillBackground(false); // the card shows through
    scroll->setFitsDocumentWidth(true);
    auto content = std::make_unique<QWidget>();
    // Inset 0 here, since the card already adds the 16 points.
    pinToEdges(*scroll.release(), *content, 0);
    std::unique_ptr<NativeSurface> card = makeCard(std::move(content), std::nullopt, 16);
    card->setObjectName(identifier);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Handed over as a raw pointer: the caller must give the card a parent, as loadView does for
    // the offered panes and buildPanes for the Freesound one.
    return card.release();
}

// A header: the leading view, a flexible gap and the controls at the trailing end, as one group.
QWidget* makeRepositoryHeaderBar(const QString& label, QWidget& leading,
                                        const std::vector<QWidget*>& controls) {
    // A leading label may wrap to two lines when the controls leave it little room. Another kind
    // of view fails the cast and is used as it is.
    if (auto* text = dynamic_cast<NativeLabel*>(&leading)) {
        text->setMaximumNumberOfLines(2);
    }
    std::vector<QWidget*> items{&leading, new NativeFlexibleGap()};
    items.insert(items.end(), controls.begin(), controls.end());
    auto* bar = new NativeActionBar(items, 8);
    bar->setAccessibleName(label);
    return bar;
}

// ---- Construction ---------------------------------------------------------------------------------------

void NativeReposController::loadView() {
    // 1. The root: a clear surface.
    root_ = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::clear(), 0, false,
                                            false);
    root_->setObjectName(QStringLiteral("repositoryPage"));
    // 2. The sources stack (filled by the sources workspace).
    sources_ = new NativeStackView(Qt::Vertical);
    sources_->setSpacing(12);
    sources_->setStackAlignment(StackAlignment::leading);
    // 3–4. Fields and the sort popup.
    buildFields();
    // 5–6. The tables in their lists.
    buildTables();
    // 7. The selection bars.
    buildSelectionBars();
    // 8. The Freesound paging bar, connection row and summary, filters and query controls.
    buildFreesoundControls();
    // 9. The panes.
    buildPanes();
    // 10. The switcher and the top bar.
    buildSwitcher();
    // 11. The page message: always hidden.
    message_ = makeReposCaption(QString(), 2);
    message_->setObjectName(QStringLiteral("repositoryMessage"));
    message_->hide();
    // 12. The pane host: the offered panes fill it.
    panelHost_ = new QWidget();
    panelHost_->setObjectName(QStringLiteral("repositoryPanelHost"));
    panelHost_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The panes share one rectangle in the host, so two shown together would overlap;
    // showWorkspace at the end picks the first one. The panes must have been built by now, as each
    // is dereferenced here.
    for (const Workspace workspace : kOfferedReposWorkspaces) {
        pinToEdges(*panels_[workspace], *panelHost_, 0);
    }
    // 13. The page stack.
    pageStack_ = new NativeStackView(Qt::Vertical);
    pageStack_->setObjectName(QStringLiteral("workspacePageStack"));
    pageStack_->setSpacing(16);
    pageStack_->setStackAlignment(StackAlignment::fill);
    // The cast gives the braced list a single element type, which the loop needs to deduce it from
    // a label pointer among widget pointers.
    for (QWidget* view : {workspaceActions_, static_cast<QWidget*>(message_), panelHost_}) {
        pageStack_->addArrangedView(*view);
        pageStack_->setMatchesStackWidth(*view, true);
    }
    pinToEdgesWithInsets(*pageStack_, *root_, 8, 24, 24, 24);
    // 14. The key on file, the connection state, the first refresh and the Downloads workspace.
    connected_ = currentToken().has_value();
    authentication_->hide();
    updateConnection();
    refresh(false);
    showWorkspace(Workspace::downloads);
}

void NativeReposController::buildFields() {
    // The control handlers capture this QPointer and test it at each call, so a handler that fires
    // after the page has gone does nothing.
    QPointer<NativeReposController> weak(this);
    search_ = new NativeSearchField();
    search_->setPlaceholder(QStringLiteral("Search Freesound sounds…"));
    search_->setObjectName(QStringLiteral("repositorySearch"));
    search_->setAccessibleName(QStringLiteral("Search Freesound"));
    // The search action and a change of sort order both start the search again from the beginning,
    // rather than staying on a later page of results.
    search_->setAction([weak] {
        if (weak) {
            weak->searchFromStart();
        }
    });
    search_->setMinimumWidth(220);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    filter_ = new QLineEdit();
    filter_->setPlaceholderText(QStringLiteral(R"(duration:[0 TO 5] license:"Creative Commons 0")"));
    filter_->setAccessibleName(QStringLiteral("Freesound filters"));
    key_ = new QLineEdit();
    key_->setEchoMode(QLineEdit::Password);
    key_->setAccessibleName(QStringLiteral("Freesound API key"));
    direct_ = new QLineEdit();
    direct_->setPlaceholderText(QStringLiteral("https://…/sound.wav"));
    direct_->setAccessibleName(QStringLiteral("Direct audio URL"));
    // These three share the wiring below; search_ stays out of it, as it has an action of its own
    // and its edits do not update the controls here.
    for (QLineEdit* field : {filter_, key_, direct_}) {
        // The page is the connection's context object, so Qt drops the connection when the page is
        // destroyed and the captured this is not used after that.
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { updateControls(); });
        field->installEventFilter(new ReposReturnFilter(*field, *this));
    }
    // The search field gets the same filter, so the page sees its Return first too.
    search_->installEventFilter(new ReposReturnFilter(*search_, *this));

    sort_ = new NativePopup();
    for (const std::string& item : freesoundSortItems()) {
        sort_->addItem(QString::fromStdString(item));
    }
    sort_->setAccessibleName(QStringLiteral("Sort Freesound results"));
    sort_->setCompact(true);
    // Set after the items have been added, so filling the popup cannot start a search.
    sort_->setHandler([weak](NativePopup&) {
        if (weak) {
            weak->searchFromStart();
        }
    });
}

void NativeReposController::buildTables() {
    QPointer<NativeReposController> weak(this);
    // kinds and emptyTexts are read with the same index and must keep the same order: index 1 is
    // the downloads table and its text about downloading a preview. A table added to one needs an
    // entry in the other.
    const std::array<std::pair<RepoTable, const char*>, 3> kinds = {
        std::pair{RepoTable::results, "repositoryResultsTable"},
        std::pair{RepoTable::downloads, "repositoryDownloadsTable"},
        std::pair{RepoTable::cloud, "repositoryCloudTable"}};
    const std::array<const char*, 3> emptyTexts = {"Connect Freesound, then search for a sound.",
                                                   "Download a preview or import an audio URL.",
                                                   "Connect a folder to browse its sounds."};
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const RepoTable kind = kinds[index].first; // a plain local: the handlers below capture it
        const char* const identifier = kinds[index].second;
        auto parts = std::make_unique<TableParts>();
        parts->kind = kind;
        parts->table = new NativeReposTable(kind);
        parts->table->setObjectName(QString::fromUtf8(identifier));
        // The model is given two callbacks instead of rows. The first returns the row count and
        // the second a row's text, both read from the page's own lists at the moment of the call.
        // After one of those lists changes, the model has to announce it, or the table goes on
        // showing the old rows.
        parts->model = new NativeReposTableModel(
            kind,
            [this, kind] {
                switch (kind) {
                case RepoTable::results:
                    return static_cast<int>(results_.size());
                case RepoTable::cloud:
                    return static_cast<int>(cloud_.size());
                case RepoTable::downloads:
                    // Downloads leaves the switch for the return below, so the callback has a
                    // value on each path.
                    break;
                }
                return static_cast<int>(downloads_.size());
            },
            [this, kind](int row, const std::string& column) -> std::string {
                // A row past the end of its list yields an empty string, as can happen when a list
                // has shrunk before the table catches up. With five downloads, row 5 fails 5 < 5,
                // the other kinds do not match, and the last return gives the empty text. The
                // column plays no part: a row has the same text in each of them.
                if (kind == RepoTable::downloads && row < static_cast<int>(downloads_.size())) {
                    return downloads_[static_cast<std::size_t>(row)].name;
                }
                if (kind == RepoTable::cloud && row < static_cast<int>(cloud_.size())) {
                    return cloud_[static_cast<std::size_t>(row)].name;
                }
                if (kind == RepoTable::results && row < static_cast<int>(results_.size())) {
                    return freesoundTitle(results_[static_cast<std::size_t>(row)]);
                }
                (void)column;
                return {};
            },
            parts->table);
        NativeReposTable& list = *parts->table;
        // Comes before the header and selection work below. Without a model the header has no
        // sections to resize, and setModel installs a new selection model, which would leave an
        // earlier connection on the old one.
        list.setModel(parts->model);
        list.setSelectionBehavior(QAbstractItemView::SelectRows);
        // Downloads are handled one at a time, while results and cloud sounds can be picked
        // several at once for a shared download or import.
        list.setSelectionMode(kind == RepoTable::downloads ? QAbstractItemView::SingleSelection
                                                           : QAbstractItemView::ExtendedSelection);
        styleNativeTable(list, kReposRowHeight);
        list.verticalHeader()->setDefaultSectionSize(kReposRowHeight);
        // Scrolls smoothly by pixels instead of jumping a whole row or column.
        list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setItemDelegate(new NativeRowDelegate(&list));
        // Replaces the table's bar, so it has to happen before valueChanged is connected below; a
        // connection to the former bar would be lost with it. The bar is not displayed, but it
        // still carries the scroll position and reports changes.
        list.setVerticalScrollBar(new NativeHiddenScroller(Qt::Vertical));
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QHeaderView& header = *list.horizontalHeader();
        header.setSectionResizeMode(QHeaderView::Interactive);
        header.setStretchLastSection(false);
        const auto& columns = repoColumns(kind);
        // A column's place in repoColumns is also its section number in the header. These are
        // starting widths: the sections are interactive, and layoutColumns runs again on resizes.
        for (std::size_t column = 0; column < columns.size(); ++column) {
            header.resizeSection(static_cast<int>(column), static_cast<int>(columns[column].width));
        }
        // A double click previews in the results and downloads tables; cloud rows get no such
        // handler. The clicked index is not passed on to the preview methods.
        if (kind != RepoTable::cloud) {
            QObject::connect(&list, &QAbstractItemView::doubleClicked, this, [weak, kind](const QModelIndex&) {
                if (!weak) {
                    return;
                }
                if (kind == RepoTable::results) {
                    weak->previewResult();
                } else {
                    weak->previewDownload();
                }
            });
        }
        if (kind == RepoTable::downloads) {
            list.setDragEnabled(true);
            // Rows can be dragged out of the table, but it accepts no drops.
            list.setDragDropMode(QAbstractItemView::DragOnly);
            list.onStartDrag = [weak] {
                if (weak) {
                    NativeReposTable* downloads = weak->table(RepoTable::downloads);
                    // The row is read when the drag starts, not when the handler is set. With no
                    // current row, startDrag receives -1.
                    weak->startDrag(downloads->currentIndex().row());
                }
            };
        }
        // Which actions apply depends on the selection, so each change of it updates the controls.
        QObject::connect(list.selectionModel(), &QItemSelectionModel::selectionChanged, this, [weak] {
            if (weak) {
                weak->updateControls();
            }
        });
        // placeCells runs again after each event wired up here that changes the rows, the scroll
        // offset or a column's width, so that what it places stays in line with the rows. A new
        // way of moving rows or columns needs a connection of its own.
        QObject::connect(parts->model, &QAbstractItemModel::modelReset, this, [this] { placeCells(); });
        QObject::connect(parts->model, &QAbstractItemModel::rowsInserted, this, [this] { placeCells(); });
        QObject::connect(parts->model, &QAbstractItemModel::rowsRemoved, this, [this] { placeCells(); });
        QObject::connect(parts->model, &QAbstractItemModel::dataChanged, this, [this] { placeCells(); });
        QObject::connect(list.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCells(); });
        QObject::connect(list.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCells(); });
        QObject::connect(&header, &QHeaderView::sectionResized, this, [this] { placeCells(); });
        // A change in the viewport's size lays the columns out again. Sections resized along the
        // way come back through sectionResized and so reach placeCells as well.
        list.viewport()->installEventFilter(new ReposViewportWatcher(*list.viewport(), [weak] {
            if (weak) {
                weak->layoutColumns();
            }
        }));

        // Wraps the finished list and takes the text for an empty table. It is this scroll view,
        // not the bare table, that goes into a pane.
        parts->scroll = new NativeTableScrollView(list, QString::fromUtf8(emptyTexts[index]), queue_);
        parts->scroll->setObjectName(QString::fromUtf8(identifier) + QStringLiteral("Scroll"));
        parts->scroll->setMinimumHeight(80);
        parts->scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A second way to the same column layout, for when the scroll view has laid out its
        // viewport itself.
        parts->scroll->setViewportDidLayout([weak] {
            if (weak) {
                weak->layoutColumns();
            }
        });
        // Stored under the table's kind, not the loop index, so lookups by kind do not depend on
        // the order of the array above. parts is empty after the move, so this has to stay the
        // last step.
        tables_[static_cast<std::size_t>(kind)] = std::move(parts);
    }
}

void NativeReposController::buildSelectionBars() {
    QPointer<NativeReposController> weak(this);
    // Makes a new button at each call, since a widget can sit in just one bar. The table is looked
    // up at the click, and nothing happens if there is none of that kind.
    const auto clearButton = [weak](RepoTable kind) {
        return new NativeButton(QStringLiteral("Clear selection"), QStringLiteral("xmark"), [weak, kind] {
            if (weak && weak->table(kind) != nullptr) {
                weak->clearSelection(*weak->table(kind));
            }
        });
    };
    // The results' actions.
    previewResultButton_ = new NativeButton(QStringLiteral("Preview"), QStringLiteral("play.fill"), [weak] {
        if (weak) {
            weak->previewResult();
        }
    });
    downloadResultButton_ =
        new NativeButton(QStringLiteral("Download preview MP3"), QStringLiteral("arrow.down"), [weak] {
            if (weak) {
                // No destination means a plain download; the editor button below calls the same
                // method with the chosen editor.
                weak->downloadSelectedResults(std::nullopt);
            }
        });
    downloadResultButton_->setTreatment(ButtonTreatment::primary);
    downloadResultButton_->setHelp(QStringLiteral("Ctrl-click or Shift-click results to download several at once."));
    openResultButton_ = new NativeButton(QStringLiteral("Open sound page"), QStringLiteral("globe"), [weak] {
        if (weak) {
            weak->openResultPage();
        }
    });
    // The builder returns an owning pointer, released here because the bar takes plain widget
    // pointers.
    sendResultButton_ = makeEditorDestinationButton(
                            QStringLiteral("Direct Drop…"),
                            std::vector<NativeEditorDestination>(kEditorDestinations.begin(), kEditorDestinations.end()),
                            [weak](NativeEditorDestination destination) {
                                if (weak) {
                                    weak->downloadSelectedResults(destination);
                                }
                            })
                            .release();
    stopDownloadsButton_ = new NativeButton(QStringLiteral("Stop downloads"), QStringLiteral("xmark"), [weak] {
        if (weak) {
            weak->tasks_->stopDownloads();
        }
    });
    stopDownloadsButton_->setObjectName(QStringLiteral("repositoryStopDownloads"));
    // Starts hidden, yet is still placed in the bar below, so it has its position when it is
    // shown.
    stopDownloadsButton_->hide();
    // The flexible gap pushes the clear button to the far end, away from the actions on the
    // selected results.
    resultSelection_ = new NativeActionBar({previewResultButton_, downloadResultButton_, openResultButton_,
                                            sendResultButton_, stopDownloadsButton_, new NativeFlexibleGap(),
                                            clearButton(RepoTable::results)},
                                           8);
    resultSelection_->setObjectName(QStringLiteral("repositoryResultSelection"));
    // The selected download's actions.
    buildDownloadActions();
    // The bar copies these pointers, so the buttons must have been made before this line; that is
    // why buildDownloadActions is called first.
    downloadSelection_ = new NativeActionBar({previewDownloadButton_, renameDownloadButton_, provenanceButton_,
                                              sendDownloadButton_, trashDownloadButton_, new NativeFlexibleGap(),
                                              clearButton(RepoTable::downloads)},
                                             8);
    downloadSelection_->setObjectName(QStringLiteral("repositoryDownloadSelection"));
    // The selected cloud sounds' action.
    cloudAddButton_ = new NativeButton(QStringLiteral("Add selected to library"), QStringLiteral("plus"), [weak] {
        if (weak) {
            weak->addCloudSelectionToLibrary();
        }
    });
    cloudSelection_ = new NativeActionBar({cloudAddButton_, new NativeFlexibleGap(), clearButton(RepoTable::cloud)}, 8);
    cloudSelection_->setObjectName(QStringLiteral("repositoryCloudSelection"));
}

void NativeReposController::buildPanes() {
    QPointer<NativeReposController> weak(this);
    // Freesound: key row, query controls, filters, result actions, results, paging.
    // Built with the page and owned by it, but never placed in the pane host.
    panels_[Workspace::freesound] = makeRepositoryPanel(
        {authentication_, queryControls_, filters_, resultSelection_, tableScroll(RepoTable::results), paging_bar_},
        QStringLiteral("repositoryFreesoundWorkspace"));
    // With the root as parent, the pane is deleted along with the page although no layout holds
    // it.
    panels_[Workspace::freesound]->setParent(root_.get());
    // An explicit hide is needed: a child that was never hidden would appear together with its
    // parent, on top of the page.
    panels_[Workspace::freesound]->hide();

    // Downloads: header, link import, selection, list.
    downloadCount_ = makeReposCountLabel(QStringLiteral("downloadCount"));
    importButton_ = new NativeButton(QStringLiteral("Import"), QStringLiteral("plus"), [weak] {
        if (weak) {
            weak->importFromLink();
        }
    });
    auto* importStack = new NativeStackView(Qt::Vertical);
    importStack->setSpacing(8);
    importStack->setStackAlignment(StackAlignment::leading);
    QWidget* fieldRow = makeRepositoryFieldRow(*direct_, {importButton_});
    importStack->addArrangedView(*makeReposCaption(QStringLiteral("Direct audio URL"), 1));
    importStack->addArrangedView(*fieldRow);
    // The stack aligns to the leading edge, which would leave the row at its own width. Matching
    // the stack lets the URL field take the space that is left.
    importStack->setMatchesStackWidth(*fieldRow, true);
    importControls_ = importStack;
    importControls_->setObjectName(QStringLiteral("repositoryURLImport"));
    // The import row starts folded away, and the toggle button below opens and closes it.
    importControls_->hide();
    importToggle_ = new NativeButton(QStringLiteral("Import from URL…"), QStringLiteral("arrow.down"), [weak] {
        if (weak) {
            weak->toggleSection(*weak->importControls_);
        }
    });
    creditsButton_ = new NativeButton(QStringLiteral("Copy all credits"), QStringLiteral("doc.on.doc"), [weak] {
        if (weak) {
            weak->copyCredits();
        }
    });
    creditsButton_->setHelp(QStringLiteral("Copy the credits report for every download"));
    QWidget* downloadsHeader = makeRepositoryHeaderBar(QStringLiteral("Downloads"), *downloadCount_,
                                                       {importToggle_, creditsButton_});
    // The order is the one on screen: header, import row, selection bar, list. The list's
    // expanding size policy gives it the height that the others leave.
    panels_[Workspace::downloads] =
        makeRepositoryPanel({downloadsHeader, importControls_, downloadSelection_, tableScroll(RepoTable::downloads)},
                            QStringLiteral("repositoryDownloadsWorkspace"));

    // Sources: header, caption and the list of source rows, with the rest of the height left empty.
    sourceCount_ = makeReposCountLabel(QStringLiteral("sourceCount"));
    addRepositoryButton_ = new NativeButton(QStringLiteral("Add repository…"), QStringLiteral("plus"), [weak] {
        if (weak) {
            weak->addRepository();
        }
    });
    QWidget* sourcesHeader = makeRepositoryHeaderBar(QStringLiteral("Sources"), *sourceCount_, {addRepositoryButton_});
    // An empty widget that takes the spare height, so the source rows stay together at the top
    // instead of spreading down the pane.
    auto* rest = new QWidget();
    rest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    panels_[Workspace::sources] = makeRepositoryPanel(
        {sourcesHeader, makeReposCaption(QStringLiteral("Open a source’s website, or keep your own repository links here."), 2),
         sources_, rest},
        QStringLiteral("repositorySourcesWorkspace"));

    // Cloud folder: title and count, caption, its buttons, selection, list.
    auto* cloudTitle = new NativeLabel(QStringLiteral("Cloud folder"));
    cloudTitle->setFont(fontForTextStyle(TextStyle::headline));
    cloudTitle->setTextColour(NativePalette::textPrimary());
    cloudTitle->setMaximumNumberOfLines(1);
    cloudTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Measured after the font is set, as the width depends on it. With the fixed policy this keeps
    // the title whole when the heading gets narrow, and the count beside it gives way.
    cloudTitle->setMinimumWidth(cloudTitle->sizeHint().width());
    cloudCount_ = makeReposCountLabel(QStringLiteral("cloudCount"));
    // Replaces the headline font and primary colour that the builder set, so the count reads as
    // secondary to the title.
    cloudCount_->setFont(fontForTextStyle(TextStyle::subheadline));
    cloudCount_->setTextColour(NativePalette::textSecondary());
    auto* cloudHeading = new NativeStackView(Qt::Horizontal);
    cloudHeading->setSpacing(8);
    cloudHeading->setStackAlignment(StackAlignment::center);
    cloudHeading->addArrangedView(*cloudTitle);
    cloudHeading->addArrangedView(*cloudCount_);
    cloudHeading->setAccessibleName(QStringLiteral("Cloud folder"));
    NativeLabel* cloudCaption =
        makeReposCaption(QStringLiteral("Choose a mounted folder. Selected sounds are copied into your library."), 2);
    // Ignoring the preferred width keeps this long sentence from forcing the pane wider; it wraps
    // to its two lines instead. The vertical policy is kept as it was.
    cloudCaption->setSizePolicy(QSizePolicy::Ignored, cloudCaption->sizePolicy().verticalPolicy());
    cloudConnectButton_ = new NativeButton(QStringLiteral("Connect folder…"), QStringLiteral("icloud"), [weak] {
        if (weak) {
            weak->connectCloud();
        }
    });
    cloudRefreshButton_ = new NativeButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [weak] {
        if (weak) {
            weak->reloadCloud();
        }
    });
    cloudDisconnectButton_ = new NativeButton(QStringLiteral("Disconnect"), std::nullopt, [weak] {
        if (weak) {
            weak->disconnectCloud();
        }
    });
    // The gap sets Disconnect apart at the far end, away from Connect and Refresh.
    auto* cloudActions = new NativeActionBar(
        {cloudConnectButton_, cloudRefreshButton_, new NativeFlexibleGap(), cloudDisconnectButton_}, 8);
    cloudActions->setObjectName(QStringLiteral("repositoryCloudActions"));
    // From top to bottom: heading, caption, folder buttons, selection bar and list.
    panels_[Workspace::cloud] = makeRepositoryPanel(
        {cloudHeading, cloudCaption, cloudActions, cloudSelection_, tableScroll(RepoTable::cloud)},
        QStringLiteral("repositoryCloudWorkspace"));
}

void NativeReposController::buildSwitcher() {
    QPointer<NativeReposController> weak(this);
    // Titles and symbols are matched by index to kOfferedReposWorkspaces, so both must keep the
    // same order. Offering one more workspace needs a fourth entry here, or the loop below reads
    // past the end.
    const std::array<std::pair<const char*, const char*>, 3> titles = {
        std::pair{"Downloads", "arrow.down"}, std::pair{"Sources", "square.stack"}, std::pair{"Cloud folder", "icloud"}};
    std::vector<QWidget*> group;
    for (std::size_t index = 0; index < kOfferedReposWorkspaces.size(); ++index) {
        // A local copy for the click handler, so each button keeps its own workspace after the
        // loop has moved on.
        const Workspace workspace = kOfferedReposWorkspaces[index];
        auto* button = new NativeButton(QString::fromUtf8(titles[index].first), QString::fromUtf8(titles[index].second),
                                        [weak, workspace] {
                                            if (weak) {
                                                weak->showWorkspace(workspace);
                                            }
                                        });
        button->setCheckable(true);
        // The length is passed along with the data, so the value need not end in a null character.
        button->setObjectName(QStringLiteral("repositoryTab-") +
                              QString::fromUtf8(reposWorkspaceValue(workspace).data(),
                                                static_cast<int>(reposWorkspaceValue(workspace).size())));
        // Kept by workspace, so a tab can be found later from the workspace it stands for.
        tabs_[workspace] = button;
        group.push_back(button);
    }
    switcher_ = new NativeControlCluster({group}, nullptr, true, true);
    // The tabs lead, and the gap moves the connection summary to the trailing end. The summary
    // must exist by now, so the Freesound controls are built before the switcher.
    workspaceActions_ = new NativeActionBar({switcher_, new NativeFlexibleGap(), connectionSummary_}, 8);
    workspaceActions_->setObjectName(QStringLiteral("repositoryWorkspaces"));
}

} // namespace zav
