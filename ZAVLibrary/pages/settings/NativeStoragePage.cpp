/*
 * Builds the storage section of the settings and keeps its list of files made for other apps in
 * step with the disk. A refresh lists the files, on the background executor when there is one,
 * then drops the records of missing files, fills the summary labels and rebuilds the filtered
 * entries the table shows. The list model and the delegate hold no data of their own: rows,
 * selection and actions all index the page's one vector of shown entries. makeGroups() gives the
 * widgets to its caller, so the page keeps plain pointers to them, and their handlers test a
 * QPointer to the page first. Actions that remove files or clear the cache end in a new refresh
 * instead of editing the list in place.
 */
#include "pages/settings/NativeStoragePage.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeStackView.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "delivery/EditDescription.h"
#include "delivery/NativeSentAudioStore.h"
#include "delivery/RenderedFXCache.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/PreviewTransport.h"
#include "pages/settings/NativeSettingsRows.h"
#include "pages/settings/SettingsSections.h"
#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/Places.h"
#include "platform/StoredCallback.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <array>
#include <set>
#include <string_view>

namespace zav {

// The list's rows as Qt sees them: one column, the title as display text, the detail and the file's
// path in roles of their own.
class StorageListModel final : public NativeRowSyncModel {
public:
    static constexpr int kDetailRole = Qt::UserRole + 1;

    // The page passes itself in from its own constructor, so nothing may be read through the
    // reference here beyond storing it.
    explicit StorageListModel(const NativeStoragePage& page)
        : page_(page) {}

    // The count is read live from the page's filtered entries, so it changes as soon as
    // reloadList() rebuilds them; the model has to be reloaded in the same step.
    std::optional<int> wantedRowCount() const override { return static_cast<int>(page_.shown().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        // A view can ask for an index made before the last reload. With 3 entries shown, a
        // leftover index for row 3 gets an empty value instead of reading past the vector.
        if (!index.isValid() || index.row() >= static_cast<int>(page_.shown().size())) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return page_.rowTitle(index.row());
        case kDetailRole:
            return page_.rowDetail(index.row());
        case Qt::ToolTipRole:
            return QString::fromStdString(page_.shown()[static_cast<std::size_t>(index.row())].url.string());
        default:
            return {};
        }
    }
    QVariant headerData(int, Qt::Orientation, int role) const override {
        // One answer serves whatever section is asked for, because there is a single column. Other
        // roles get an empty value.
        return role == NativeTableHeaderView::kIdentifierRole ? QVariant(QStringLiteral("file")) : QVariant();
    }

private:
    // Held by reference, so the page must outlive every query made to this model.
    const NativeStoragePage& page_;
};

namespace {

// A file's row: the title in the body style over the detail line in the caption style, inset 8.
class StorageRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the row entirely by itself, without the base class, so any state that should be
    // visible has to be drawn here; at present that is selection alone, and hover or focus would
    // need code of their own.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight is inset less than the text, so it surrounds it: in a row 400 wide it
        // spans 392, while the text gets 376 (8 off the left, 16 off the right).
        const QRectF row = QRectF(option.rect).adjusted(4, 2, -4, -2);
        if (option.state & QStyle::State_Selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(NativePalette::selectionFill().resolve());
            painter->drawRoundedRect(row, 8, 8);
        }
        const QRect text = option.rect.adjusted(8, 8, -16, -8);
        const QFont titleFont = fontForTextStyle(TextStyle::body);
        const QFont detailFont = fontForTextStyle(TextStyle::caption1);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics detailMetrics(detailFont);
        painter->setFont(titleFont);
        painter->setPen(NativePalette::textPrimary().resolve());
        // Elided in the middle so that both the start and the end of a long title stay readable;
        // the detail line below loses its end instead.
        const QString title =
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width());
        painter->drawText(QRect(text.left(), text.top(), text.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->setFont(detailFont);
        painter->setPen(NativePalette::textSecondary().resolve());
        const QString detail = detailMetrics.elidedText(index.data(StorageListModel::kDetailRole).toString(),
                                                        Qt::ElideRight, text.width());
        // The detail's top follows from the title font's height plus a gap of 2, so a larger text
        // style moves it down. The row height is set separately in the constructor and must leave
        // room for both lines and the insets.
        painter->drawText(
            QRect(text.left(), text.top() + titleMetrics.height() + 2, text.width(), detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, detail);
        painter->restore();
    }
};

// Titles and values are parallel arrays: the popup reports only an index, and setEditSending()
// uses it to look up the value. A new choice must go into both at the same position.
constexpr std::array<std::string_view, 2> kEditSendingTitles = {"Keep edits adjustable (saves space)",
                                                                "Make a finished file for every edit"};
constexpr std::array<NativeEditSending, 2> kEditSendingValues = {NativeEditSending::adjustable,
                                                                 NativeEditSending::finished};
// Parallel to kCleanupValues, position by position. Reordering one without the other would store a
// different period from the one the user picked.
constexpr std::array<std::string_view, 5> kCleanupTitles = {"After 2 days", "After 1 week", "After 2 weeks",
                                                            "After 1 month", "Never"};
constexpr std::array<NativeCopyCleanup, 5> kCleanupValues = {
    NativeCopyCleanup::twoDays, NativeCopyCleanup::week, NativeCopyCleanup::twoWeeks,
    NativeCopyCleanup::month, NativeCopyCleanup::never};
// There is no value array for these: makeGroups() casts the current filter to int to preselect a
// title, and setFilter() converts the index back with storageFilterAt(). The order here therefore
// has to match the enum's.
constexpr std::array<std::string_view, 5> kFilterTitles = {"All files", "Edited versions",
                                                           "Copies for other apps", "Removed automatically",
                                                           "From earlier versions"};

// The primary colour is used for the total alone; the parts that make it up take the secondary
// one.
std::unique_ptr<NativeLabel> storageValueLabel(bool primary) {
    auto label = std::make_unique<NativeLabel>();
    label->setFont(fontForTextStyle(TextStyle::body));
    label->setTextColour(primary ? NativePalette::textPrimary() : NativePalette::textSecondary());
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// The text is built on the first call and kept for the life of the program, which is why a
// reference can be returned.
const QString& storageEditSendingHelp() {
    static const QString text = QStringLiteral("Keep edits adjustable: After Effects gets the original sound "
                                               "with your region, pitch, reverse, level and "
                                               "fades set on the layer, so you can still change them there. "
                                               "Premiere Pro gets the original with your "
                                               "region as the clip’s in and out points. No new file is made. "
                                               "A file is made only for what an app can’t "
                                               "adjust: channel changes in After Effects, FX in Premiere "
                                               "Pro, and every edit for apps without scripting "
                                               "such as CapCut.\n\nMake a finished file for every edit: each "
                                               "edited sound becomes a new WAV file, and "
                                               "CapCut, Final Cut Pro and DaVinci Resolve get WAV copies of "
                                               "every sound, as in earlier versions. The edit "
                                               "is fixed in the file and more space is used.\n\nPitch is "
                                               "tape-style in both: +12 semitones plays twice as "
                                               "fast, −12 half as fast.");
    return text;
}

const QString& storageCleanupHelp() {
    static const QString text = QStringLiteral("CapCut keeps its own copy of what it imports, so files made "
                                               "only for CapCut can go once they have not "
                                               "been used for this long. Voiceovers are always kept. Files "
                                               "used in After Effects, Premiere Pro, Final Cut "
                                               "Pro or DaVinci Resolve, or dragged into an app, are never "
                                               "removed automatically, because those projects "
                                               "keep linking to them.");
    return text;
}

} // namespace

NativeStoragePage::NativeStoragePage(NativeLibraryModel& model, MainQueue& mainQueue,
                                     std::filesystem::path previewCache, Executor* background)
    : model_(model)
    , mainQueue_(mainQueue)
    , previewCache_(std::move(previewCache))
    , background_(background) {
    // The table exists from construction on, before any group is built, so the model, the
    // selection and the reload code can use table_ without a null check. tableOwner_ holds it
    // until makeGroups() passes it on.
    tableOwner_ = std::make_unique<NativeTableView>();
    table_ = tableOwner_.get();
    auto* list = new StorageListModel(*this);
    // Parented to the table, the model goes wherever the table goes and is deleted with it;
    // listModel_ does not own it.
    list->setParent(table_);
    listModel_ = list;
    table_->setModel(list);
    table_->setItemDelegate(new StorageRowDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setObjectName(QStringLiteral("storageFiles"));
    table_->setAccessibleName(QStringLiteral("Files made for other apps"));
    styleNativeTable(*table_, 50);
    table_->horizontalHeader()->hide();
    // The header is hidden but still sets the column widths, so stretching its last section makes
    // the single column fill the table.
    table_->horizontalHeader()->setStretchLastSection(true);
    QObject::connect(table_, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex&) { playSelection(); });
    // This has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would stay on the old one and the buttons would no longer follow the selection.
    QObject::connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { updateActionButtons(); });
    menu_ = std::make_unique<QMenu>();
    table_->setContextMenu(menu_.get());
    // The menu is filled anew each time it is about to open, so its entries fit the row under the
    // pointer and the selection at that moment.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        const std::optional<int> row = table_->contextRow();
        // A negative row becomes "no row" here because prepareMenu() checks only the upper bound.
        // Passed on as -1, it would count as a row outside the selection and selectRows() would
        // clear what the user had selected.
        prepareMenu(*menu_, row && *row >= 0 ? row : std::nullopt);
    });
    // The default question is a modal alert. As a replaceable callback it can be exchanged for one
    // that answers without a dialog.
    confirm = &NativeStoragePage::confirmTrash;
}

NativeStoragePage::~NativeStoragePage() = default;

// Builds the groups in display order and gives them to the caller. Call it once per page: it
// releases the table from tableOwner_ and appends to actionButtons_, and updateActionButtons()
// works only with exactly four buttons there.
std::vector<std::unique_ptr<QWidget>> NativeStoragePage::makeGroups() {
    using Rows = NativeSettingsRows;
    const nlohmann::json& state = model_.state();
    std::vector<std::unique_ptr<QWidget>> groups;

    // How edits are sent.
    const NativeEditSending sending = editSendingFromState(state);
    // Anything other than "finished" shows as the first choice, so index 0 doubles as the
    // fallback.
    const int sendingIndex = sending == NativeEditSending::finished ? 1 : 0;
    auto sendingPopup =
        NativeSettingsRows::makePopup(kEditSendingTitles, sendingIndex,
                                      QStringLiteral("Sending edited sounds"), QStringLiteral("editSending"));
    // The plain pointer is taken before the popup is moved into its row; afterwards the unique_ptr
    // is empty.
    editSending_ = sendingPopup.get();
    // The widgets belong to the caller and may outlive the page. Each handler holds this guarded
    // pointer, which turns null when the page is destroyed, so a late click does nothing.
    const QPointer<NativeStoragePage> self(this);
    sendingPopup->setHandler([self](NativePopup& popup) {
        if (self) {
            self->setEditSending(popup.indexOfSelectedItem());
        }
    });
    auto sendingRow =
        Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Edited sounds")), std::move(sendingPopup), false);
    std::vector<std::unique_ptr<QWidget>> sendingRows;
    sendingRows.push_back(std::move(sendingRow));
    groups.push_back(Rows::makeGroup(std::move(sendingRows), storageEditSendingHelp()));

    // How long CapCut copies are kept.
    const NativeCopyCleanup period = copyCleanupFromState(state);
    const auto found = std::find(kCleanupValues.begin(), kCleanupValues.end(), period);
    // A period that is not in the table shows as index 1, "After 1 week". For a known one the
    // distance from the start is the index: twoWeeks is the third value and gives 2.
    const int cleanupIndex =
        found == kCleanupValues.end() ? 1 : static_cast<int>(found - kCleanupValues.begin());
    auto cleanupPopup = NativeSettingsRows::makePopup(
        kCleanupTitles, cleanupIndex, QStringLiteral("Remove CapCut copies"), QStringLiteral("copyCleanup"));
    copyCleanup_ = cleanupPopup.get();
    cleanupPopup->setHandler([self](NativePopup& popup) {
        if (self) {
            self->setCopyCleanup(popup.indexOfSelectedItem());
        }
    });
    std::vector<std::unique_ptr<QWidget>> cleanupRows;
    cleanupRows.push_back(Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Remove CapCut copies")),
                                        std::move(cleanupPopup), true));
    groups.push_back(Rows::makeGroup(std::move(cleanupRows), storageCleanupHelp()));

    // The summary.
    auto total = storageValueLabel(true);
    totalValue_ = total.get();
    auto versions = storageValueLabel(false);
    versionsValue_ = versions.get();
    auto copies = storageValueLabel(false);
    copiesValue_ = copies.get();
    auto earlier = storageValueLabel(false);
    earlierValue_ = earlier.get();
    auto cache = storageValueLabel(false);
    cacheValue_ = cache.get();
    auto clear = std::make_unique<NativeButton>(QStringLiteral("Clear"), std::nullopt, [self] {
        if (self) {
            self->clearPreviewCache();
        }
    });
    clear->setObjectName(QStringLiteral("storageClearCache"));
    auto reveal =
        std::make_unique<NativeButton>(QStringLiteral("Show in Files"), QStringLiteral("folder"), [self] {
            if (self) {
                self->showSentAudioFolder();
            }
        });
    reveal->setObjectName(QStringLiteral("storageShowFolder"));
    auto expire = std::make_unique<NativeButton>(QStringLiteral("Remove expired CapCut copies now"),
                                                 QStringLiteral("trash"), [self] {
                                                     if (self) {
                                                         self->removeExpiredCopies();
                                                     }
                                                 });
    expire->setObjectName(QStringLiteral("storageRemoveExpired"));
    auto buttons = std::make_unique<NativeStackView>(Qt::Horizontal);
    buttons->setStackAlignment(StackAlignment::center);
    buttons->setSpacing(8);
    // release() leaves the buttons to the stack view; the page keeps no pointer to these two,
    // since they are never disabled or changed later.
    buttons->addArrangedView(*reveal.release());
    buttons->addArrangedView(*expire.release());
    buttons->addArrangedView(*new NativeSettingsSpacer);
    std::vector<std::unique_ptr<QWidget>> summaryRows;
    summaryRows.push_back(Rows::makeValueRow(QStringLiteral("Total"), std::move(total), nullptr));
    summaryRows.push_back(
        Rows::makeValueRow(QStringLiteral("Edited versions"), std::move(versions), nullptr));
    summaryRows.push_back(
        Rows::makeValueRow(QStringLiteral("Copies for other apps"), std::move(copies), nullptr));
    summaryRows.push_back(
        Rows::makeValueRow(QStringLiteral("From earlier versions"), std::move(earlier), nullptr));
    summaryRows.push_back(
        Rows::makeValueRow(QStringLiteral("Preview cache"), std::move(cache), std::move(clear)));
    summaryRows.push_back(Rows::makeFramedWideRow(std::move(buttons)));
    groups.push_back(Rows::makeGroup(
        std::move(summaryRows),
        QString::fromStdString(storageHelpText(model_.sentAudio().directory(), homeFolder()))));

    // The list with its filter and actions.
    auto filter = NativeSettingsRows::makePopup(kFilterTitles, static_cast<int>(filter_),
                                                QStringLiteral("Show"), QStringLiteral("storageFilter"));
    filterPopup_ = filter.get();
    filter->setHandler([self](NativePopup& popup) {
        if (self) {
            self->setFilter(popup.indexOfSelectedItem());
        }
    });
    // Here the table leaves tableOwner_ and lives inside the scroll view. table_ stays valid as a
    // plain pointer for as long as that widget exists.
    auto* scroll = new NativeTableScrollView(
        *tableOwner_.release(),
        QStringLiteral("No audio files made yet. Edited sounds you send or drag appear here."), mainQueue_);
    scroll->setObjectName(QStringLiteral("storageList"));
    auto card = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed,
                                                NativePalette::surfaceFill(), 16, false, true);
    card->setBorderColour(NativePalette::hairline());
    card->setFixedHeight(300);
    auto* cardLayout = new QHBoxLayout(card.get());
    cardLayout->setContentsMargins(4, 4, 4, 4);
    cardLayout->addWidget(scroll);

    // The position in this array is the button's meaning elsewhere: updateActionButtons() treats 0
    // as Play and 2 as Show original, and the handlers below follow the same order. Insert or move
    // an entry only together with those.
    const std::array<std::pair<const char*, const char*>, 4> actions = {{{"Play", "play.fill"},
                                                                         {"Show in Files", "folder"},
                                                                         {"Show original", "magnifyingglass"},
                                                                         {"Move to Trash…", "trash"}}};
    const std::array<void (NativeStoragePage::*)(), 4> handlers = {
        &NativeStoragePage::playSelection, &NativeStoragePage::revealSelection,
        &NativeStoragePage::showOriginal, &NativeStoragePage::moveSelectionToTrash};
    auto bar = std::make_unique<NativeStackView>(Qt::Horizontal);
    bar->setStackAlignment(StackAlignment::center);
    bar->setSpacing(8);
    for (std::size_t index = 0; index < actions.size(); ++index) {
        auto* button =
            new NativeButton(QString::fromUtf8(actions[index].first),
                             QString::fromUtf8(actions[index].second), [self, handler = handlers[index]] {
                                 // The member function pointer is copied into the closure, so each
                                 // button keeps its own action after the loop and the handlers
                                 // array are gone.
                                 if (self) {
                                     ((*self).*handler)();
                                 }
                             });
        if (index == 3) {
            button->setObjectName(QStringLiteral("storageTrash"));
        }
        actionButtons_.push_back(button);
        bar->addArrangedView(*button);
    }
    bar->addArrangedView(*new NativeSettingsSpacer);
    std::vector<std::unique_ptr<QWidget>> listRows;
    listRows.push_back(Rows::makeRow(Rows::makeRowTitle(QStringLiteral("Show")), std::move(filter), true));
    listRows.push_back(Rows::makeFramedWideRow(std::move(card)));
    listRows.push_back(Rows::makeFramedWideRow(std::move(bar)));
    groups.push_back(Rows::makeGroup(
        std::move(listRows), QStringLiteral("Each edit appears once, however often you send it. Double-click "
                                            "a file to play it; right-click for more.")));
    // Last, because the result is written into the labels and buttons made above. Without a
    // background executor the listing is done before this call returns; otherwise the values
    // arrive later through the main queue.
    refreshSummary();
    return groups;
}

// ---- The summary and the list ---------------------------------------------------------------------------

void NativeStoragePage::refreshSummary() {
    // Each refresh takes a new number, and a result is applied only if its number is still the
    // latest. If refresh 5 is still listing when refresh 6 starts, the result of 5 is dropped,
    // even if it arrives last, so old data can't replace new.
    const std::uint64_t generation = ++listingGeneration_;
    NativeSentAudio& store = model_.sentAudio();
    // Directory, records and cache path are copied into the closure on the calling thread, so the
    // listing can run in the background without touching the store or the page.
    auto list = [directory = store.directory(), records = store.records(), cache = previewCache_] {
        NativeSentAudioStore::Listing found = NativeSentAudioStore::list(directory, records);
        const NativeFXCacheSize size = nativeFXCacheSize(cache);
        return Listing{std::move(found.entries), std::move(found.missing), size.entries, size.bytes};
    };
    // With no executor the listing runs on the spot and blocks the caller, but the page is up to
    // date when the call returns.
    if (!background_) {
        applyListing(list());
        return;
    }
    const QPointer<NativeStoragePage> self(this);
    // The closure refers to the queue itself and not to the page's member, as the page may be gone
    // by the time the work runs. The queue must outlive the background work.
    MainQueue& queue = mainQueue_;
    background_->execute([list = std::move(list), self, &queue, generation]() mutable {
        // The shared pointer lets the posted closure be copied without copying the whole listing,
        // and lets its contents be moved out at the end even though the closure is const.
        auto listing = std::make_shared<Listing>(list());
        queue.post([self, listing, generation] {
            // The page is tested and used only here, on the main queue; the background part merely
            // carries the pointer along.
            if (self && self->listingGeneration_ == generation) {
                self->applyListing(std::move(*listing));
            }
        });
    });
}

void NativeStoragePage::applyListing(Listing listing) {
    // The records whose files went are forgotten, as the store's own pruning does.
    if (!listing.missing.empty()) {
        NativeSentAudio& store = model_.sentAudio();
        const std::set<std::string> missing(listing.missing.begin(), listing.missing.end());
        const std::size_t before = store.records().size();
        // The listing was made from a copy of the records, so they are matched again by path
        // against the store as it is now. It is saved only if the count changed: going from 10 to
        // 8 writes, while finding nothing left to remove does not.
        std::erase_if(store.records(),
                      [&](const NativeSentRecord& record) { return missing.contains(record.path); });
        if (store.records().size() != before) {
            store.save();
        }
    }
    // The full, unfiltered list is kept, so changing the filter needs no new look at the disk.
    // shown_ still holds the former entries at this point, which reloadList() relies on to read
    // the selection.
    entries_ = std::move(listing.entries);
    const NativeFXCacheSize cache{listing.cacheFiles, listing.cacheBytes};
    // The labels are null until makeGroups() has run. It sets all five together, so testing one is
    // enough.
    if (versionsValue_) {
        versionsValue_->setText(QString::fromStdString(storageSummary(entries_, StorageFilter::versions)));
        copiesValue_->setText(QString::fromStdString(storageSummary(entries_, StorageFilter::copies)));
        earlierValue_->setText(QString::fromStdString(storageSummary(entries_, StorageFilter::earlier)));
        cacheValue_->setText(QString::fromStdString(previewCacheSummary(cache)));
        totalValue_->setText(QString::fromStdString(storageTotal(entries_, cache)));
    }
    reloadList();
}

// Rebuilds the shown entries and carries the selection over by path, since row numbers shift when
// files come, go or are filtered. If row 4 was selected and two files above it are gone, the same
// file is selected again at row 2; a file no longer shown drops out of the selection.
void NativeStoragePage::reloadList() {
    // The selected paths must be collected before shown_ is cleared, because selected rows are
    // turned into entries by indexing it.
    std::set<std::filesystem::path> selected;
    for (const NativeSentAudioEntry& entry : selectedEntries()) {
        selected.insert(entry.url);
    }
    shown_.clear();
    for (const NativeSentAudioEntry& entry : entries_) {
        if (passesStorageFilter(entry, filter_)) {
            shown_.push_back(entry);
        }
    }
    {
        // The reload disturbs the selection, so its signals are held back; otherwise the buttons
        // would be updated for a state that selectRows() replaces a moment later.
        const QSignalBlocker blocker(table_->selectionModel());
        listModel_->reloadAll();
    }
    // There is no enclosing scroll view until makeGroups() has put the table into one.
    if (NativeTableScrollView* scroll = NativeTableScrollView::enclosing(*table_)) {
        scroll->updateEmptyState();
    }
    std::vector<int> rows;
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        if (selected.contains(shown_[index].url)) {
            rows.push_back(static_cast<int>(index));
        }
    }
    selectRows(rows);
}

// Returns the selected rows in ascending order, leaving out those beyond the shown entries, so
// callers can index shown_ without checking again.
std::vector<int> NativeStoragePage::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        if (index.row() < static_cast<int>(shown_.size())) {
            rows.push_back(index.row());
        }
    }
    // Qt reports selected rows in no promised order. Sorting makes the first entry the topmost
    // file, which is the one Play and Show original use when several are selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection; an empty or entirely out-of-range list clears it.
void NativeStoragePage::selectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (const int row : rows) {
        if (row >= 0 && row < static_cast<int>(shown_.size())) {
            selection.select(listModel_->index(row, 0), listModel_->index(row, 0));
        }
    }
    {
        // With the signals blocked neither the view nor the button handler hears of the change, so
        // the repaint and updateActionButtons() below do by hand what the signal would have
        // caused.
        const QSignalBlocker blocker(table_->selectionModel());
        table_->selectionModel()->select(selection,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    table_->viewport()->update();
    updateActionButtons();
}

// Returns copies, so the result stays valid when a refresh rebuilds shown_ while an action is
// still using it.
std::vector<NativeSentAudioEntry> NativeStoragePage::selectedEntries() const {
    std::vector<NativeSentAudioEntry> selected;
    for (const int row : selectedRows()) {
        selected.push_back(shown_[static_cast<std::size_t>(row)]);
    }
    return selected;
}

QString NativeStoragePage::rowTitle(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        return {};
    }
    return QString::fromStdString(storageEntryTitle(shown_[static_cast<std::size_t>(row)]));
}

QString NativeStoragePage::rowDetail(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        return {};
    }
    // Worked out at each request from the current date and the stored cleanup period, so the text
    // follows a changed period without rebuilding the entries.
    return QString::fromStdString(storageEntryDetail(shown_[static_cast<std::size_t>(row)], mainQueue_.date(),
                                                     copyCleanupFromState(model_.state())));
}

// Sets which actions are possible: with no file selected none is, with one Play is and Show
// original may be, and with several only Show in Files and Move to Trash remain.
void NativeStoragePage::updateActionButtons() {
    // The selection can change before makeGroups() has made the buttons, and reloadList() also
    // ends up here; until all four exist there is nothing to set.
    if (actionButtons_.size() != 4) {
        return;
    }
    const std::vector<int> rows = selectedRows();
    for (NativeButton* button : actionButtons_) {
        button->setEnabled(!rows.empty());
    }
    actionButtons_[0]->setEnabled(rows.size() == 1);
    bool knownSound = false;
    if (rows.size() == 1) {
        const auto& soundID = shown_[static_cast<std::size_t>(rows.front())].record.soundID;
        // The record may carry no sound ID at all, and a sound that had one can have left the
        // library, so both are tested.
        knownSound = soundID && model_.byID().contains(*soundID);
    }
    actionButtons_[2]->setEnabled(knownSound);
    // A disabled button says what it waits for.
    for (std::size_t index = 0; index < actionButtons_.size(); ++index) {
        NativeButton& button = *actionButtons_[index];
        QString why;
        if (!button.isEnabled()) {
            // The order of the tests picks the reason. By the last branch exactly one file is
            // selected, and then Show original is the one button that can be disabled. An enabled
            // button gets an empty text, which clears an earlier reason.
            if (rows.empty()) {
                why = QStringLiteral("Select a file first.");
            } else if (rows.size() > 1) {
                why = QStringLiteral("Select one file.");
            } else {
                why = QStringLiteral("The sound this file was made from is not in the library.");
            }
        }
        button.setToolTip(why);
    }
}

// ---- Settings of the section
// -------------------------------------------------------------------------------

void NativeStoragePage::confirmSound() {
    if (NativeFeedback::enabled && playFeedback) {
        playFeedback(NativeFeedback::Sound::confirm);
    }
}

void NativeStoragePage::setEditSending(int index) {
    // An index outside the table, such as that of a popup without a selection, leaves the setting
    // as it was.
    if (index < 0 || index >= static_cast<int>(kEditSendingValues.size())) {
        return;
    }
    model_.setStateValue(std::string(kEditSendingKey), std::string(toString(kEditSendingValues[index])));
    confirmSound();
}

void NativeStoragePage::setCopyCleanup(int index) {
    if (index < 0 || index >= static_cast<int>(kCleanupValues.size())) {
        return;
    }
    // The period is stored as the enum's integer value and not as the popup index, so the titles
    // can be reordered without changing what is saved, but the enum's numbers must stay as they
    // are.
    model_.setStateValue(std::string(kCopyCleanupKey), static_cast<int>(kCleanupValues[index]));
    confirmSound();
    model_.removeExpiredCapCutCopies();
    // Comes after the removal so that the new listing shows what it left, with the row details
    // worked out for the new period.
    refreshSummary();
}

// Filters the entries already in memory. The summary is computed from all entries, so it does not
// change with the filter.
void NativeStoragePage::setFilter(int index) {
    filter_ = storageFilterAt(index);
    reloadList();
}

void NativeStoragePage::clearPreviewCache() {
    clearNativeFXCache(previewCache_);
    // The renders held by the transport go together with the cache on disk, so a preview does not
    // keep using one that the user has just cleared.
    model_.transport().clearPreviewRenders();
    confirmSound();
    refreshSummary();
}

void NativeStoragePage::showSentAudioFolder() {
    const std::filesystem::path folder = model_.sentAudio().directory() / "Sent Audio";
    std::error_code ignored;
    // The folder is created first, since it may not exist before anything has been sent. A failure
    // here is ignored and the reveal is still attempted.
    std::filesystem::create_directories(folder, ignored);
    callStored(revealFiles, std::vector<std::filesystem::path>{folder});
}

void NativeStoragePage::removeExpiredCopies() {
    const NativeCopyCleanup period = copyCleanupFromState(model_.state());
    // Goes to the store directly instead of through the model's own cleanup, because the number of
    // removed copies is needed for the status message.
    const int removed = model_.sentAudio().expireCopies(period, mainQueue_.date());
    model_.postStatus(removedCopiesStatus(removed));
    refreshSummary();
}

// ---- Actions on the selected files
// --------------------------------------------------------------------------

void NativeStoragePage::playSelection() {
    const std::vector<NativeSentAudioEntry> selected = selectedEntries();
    if (!selected.empty()) {
        // Takes the topmost file if several are selected, which a double-click or the context menu
        // allows although the Play button does not.
        model_.playExternalAudio(selected.front().url, selected.front().record.title);
    }
}

void NativeStoragePage::revealSelection() {
    std::vector<std::filesystem::path> files;
    for (const NativeSentAudioEntry& entry : selectedEntries()) {
        files.push_back(entry.url);
    }
    if (!files.empty() && revealFiles) {
        revealFiles(files);
    }
}

void NativeStoragePage::showOriginal() {
    const std::vector<NativeSentAudioEntry> selected = selectedEntries();
    if (selected.empty()) {
        return;
    }
    const auto& soundID = selected.front().record.soundID;
    // Checked again here because the context menu offers this action for any selection, without
    // the test that disables the button. An unknown sound is silently ignored.
    if (soundID && model_.byID().contains(*soundID) && onShowSound) {
        onShowSound(*soundID);
    }
}

void NativeStoragePage::moveSelectionToTrash() {
    // The files are fixed before the question is asked. The modal alert keeps events running, so a
    // refresh may rebuild the list meanwhile, but what is removed stays what the user was asked
    // about.
    const std::vector<NativeSentAudioEntry> selected = selectedEntries();
    if (selected.empty()) {
        return;
    }
    const std::vector<std::string> applications = linkingApplications(selected);
    // With no callback set, the files are removed without a question.
    if (confirm && !confirm(static_cast<std::int64_t>(selected.size()), applications)) {
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const NativeSentAudioEntry& entry : selected) {
        files.push_back(entry.url);
    }
    // The store returns the files it could not remove. With 3 selected and 1 left behind, the
    // failure text speaks of 1 and the confirming sound is not played.
    const std::vector<std::filesystem::path> left = model_.sentAudio().remove(files);
    if (!left.empty()) {
        callStored(presentFailure, Failure(trashFailureText(static_cast<std::int64_t>(left.size()))));
    } else {
        confirmSound();
    }
    // Runs after a partial failure too, since some of the files may be gone.
    refreshSummary();
}

void NativeStoragePage::prepareMenu(QMenu& menu, std::optional<int> clickedRow) {
    // Clearing deletes the actions of the last opening, and their connections go with them, so
    // they do not pile up.
    menu.clear();
    if (clickedRow && *clickedRow < static_cast<int>(shown_.size())) {
        const std::vector<int> rows = selectedRows();
        // A right-click inside the selection keeps it, one outside moves it. With rows 2 to 4
        // selected, clicking row 3 acts on all three, while clicking row 7 selects and acts on 7
        // alone.
        if (std::find(rows.begin(), rows.end(), *clickedRow) == rows.end()) {
            selectRows({*clickedRow});
        }
    }
    // A click below the rows keeps the existing selection and offers the actions for it; with
    // nothing selected the menu stays empty.
    if (selectedRows().empty()) {
        return;
    }
    const QPointer<NativeStoragePage> self(this);
    const auto add = [&](const QString& title, void (NativeStoragePage::*action)()) {
        QObject::connect(menu.addAction(title), &QAction::triggered, this, [self, action] {
            if (self) {
                ((*self).*action)();
            }
        });
    };
    add(QStringLiteral("Play"), &NativeStoragePage::playSelection);
    add(QStringLiteral("Show in Files"), &NativeStoragePage::revealSelection);
    add(QStringLiteral("Show original sound"), &NativeStoragePage::showOriginal);
    menu.addSeparator();
    add(QStringLiteral("Move to Trash…"), &NativeStoragePage::moveSelectionToTrash);
}

bool NativeStoragePage::confirmTrash(std::int64_t count, const std::vector<std::string>& applications) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(trashQuestion(count));
    alert.informativeText = QString::fromStdString(trashInformation(applications));
    alert.addButton(QStringLiteral("Move to Trash"));
    alert.addButton(QStringLiteral("Cancel"));
    // Buttons are numbered in the order they were added, so 0 is "Move to Trash"; any other
    // response counts as a refusal. Adding a button before it would change what is confirmed.
    return alert.runModal() == alertResponse(0);
}

} // namespace zav
