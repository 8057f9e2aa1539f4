/*
 * Shows a searchable two-column table of library sounds with a preview button, and runs it as an
 * alert's accessory to answer the chosen sounds. Each change of the search text filters the
 * source's items, sorts the hits by a localized key and hands copies of them to the table model.
 * Preview and selection look sounds up by row number in that copied list, so a row number holds
 * only until the next reload. The source is asked again on each reload and preview and must
 * outlive the picker.
 */
#include "controls/dialogs/NativeSoundPicker.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeSearchField.h"
#include "design/TypeScale.h"
#include "platform/LocalizedCompare.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace zav {

// The listed sounds with their display names, as the table reads them; texts are made for the rows
// the table asks for, not for the whole list.
class SoundPickerRows final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The two lists run in parallel: names[i] belongs to items[i], so both must have the same
    // length. Replacing them inside a model reset makes the table drop its selection and current
    // row, which would otherwise point at different sounds.
    void setRows(std::vector<LibrarySnapshot::Item> items, std::vector<std::string> names) {
        beginResetModel();
        items_ = std::move(items);
        names_ = std::move(names);
        endResetModel();
    }
    const std::vector<LibrarySnapshot::Item>& items() const { return items_; }

    // The table is flat. A valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        // An index kept from before a reset may lie past the end of a shorter list and gets an
        // empty value.
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
            return {};
        const auto row = static_cast<std::size_t>(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole: // column 1 is "path"
            return QString::fromStdString(index.column() == 1 ? items_[row].rel : names_[row]);
        case Qt::FontRole:
            return systemFont(13);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 1 ? QStringLiteral("Path") : QStringLiteral("Sound");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    std::vector<LibrarySnapshot::Item> items_;
    std::vector<std::string> names_;
};

// The table's cells 16 pt apart across and 4 pt apart down: each cell's text sits 8 pt in from its
// sides and 2 pt from its top and bottom, elided in the middle; the row's selection spans the whole row.
class SoundPickerCellSpacing final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kAcross = 16;
    static constexpr int kDown = 4;

    // Draws in two passes: the style paints the cell without text, including the selection, then
    // the text goes on top with its own insets.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem spaced = option;
        initStyleOption(&spaced, index);
        // Taken out before the style draws; otherwise the text would appear twice, once at the
        // style's own position.
        const QString text = spaced.text;
        spaced.text.clear();
        const QWidget* widget = option.widget;
        // Without a widget there is no style to ask, and only the text is drawn.
        QStyle* style = widget != nullptr ? widget->style() : nullptr;
        if (style != nullptr) {
            style->drawControl(QStyle::CE_ItemViewItem, &spaced, painter, widget);
        }
        // A cell of 240 × 28 leaves 224 × 24 for the text: 8 off each side, 2 off top and bottom.
        const QRect textRect = option.rect.adjusted(kAcross / 2, kDown / 2, -kAcross / 2, -kDown / 2);
        painter->save();
        painter->setFont(spaced.font);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Elided to the inset width, not the cell's, so a long path keeps its beginning and its
        // file name inside the margins.
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading,
                          spaced.fontMetrics.elidedText(text, Qt::ElideMiddle, textRect.width()));
        painter->restore();
    }
};

NativeSoundPicker::NativeSoundPicker(NativeSoundPickerSource& source, const QString& query, bool multiple,
                                     QWidget* parent)
    : QWidget(parent)
    , source_(source)
    , multiple_(multiple) {
    resize(600, 360);
    rows_ = new SoundPickerRows(this);

    search_ = new NativeSearchField(this);
    search_->setObjectName(QStringLiteral("soundPickerSearch"));
    search_->setPlaceholder(QStringLiteral("Search your library"));
    search_->setFixedHeight(32);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("soundPickerTable"));
    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setItemDelegate(new SoundPickerCellSpacing(table_));
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Fixed heights spare the table from measuring rows, which keeps a long list cheap to show.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(28);
    // The columns take 570 of the initial width of 600, which leaves 30 for the scroll bar that is
    // always shown.
    table_->setColumnWidth(0, 240);
    table_->setColumnWidth(1, 330);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setMinimumHeight(270);

    // The button's callback holds a guarded pointer, so a press that arrives after the picker is
    // gone does nothing.
    const QPointer<NativeSoundPicker> self(this);
    preview_ = new NativeButton(QStringLiteral("Preview selected"), QStringLiteral("play.fill"), [self] {
        if (self != nullptr)
            self->previewSelectedSound();
    });
    preview_->setParent(this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(search_);
    // The stretch gives all spare height to the table; the search field stays at 32.
    stack->addWidget(table_, 1);
    stack->addWidget(preview_, 0, Qt::AlignLeading);

    // Set before the signal is connected, so the initial query does not trigger a reload of its
    // own and the list is filled once, by the call below.
    search_->setText(query);
    connect(search_, &QLineEdit::textChanged, this, [this] { reloadRows(); });
    reloadRows();
}

NativeSoundPicker::~NativeSoundPicker() = default;

NativeSearchField& NativeSoundPicker::searchField() const {
    return *search_;
}

NativeButton& NativeSoundPicker::previewButton() const {
    return *preview_;
}

// Refers to the model's own list, whose contents the next reload replaces. Copy what has to last
// longer.
const std::vector<LibrarySnapshot::Item>& NativeSoundPicker::rows() const {
    return rows_->items();
}

void NativeSoundPicker::reloadRows() {
    // A query of blanks only counts as empty and lists the whole library.
    const std::string query = search_->text().trimmed().toStdString();
    std::function<bool(const LibrarySnapshot::Item&)> matches;
    if (!query.empty())
        matches = source_.matcher(query);

    // Collation keys are kept between keystrokes, by position in the library's list, and made again
    // only when the sound at that position or its name changed.
    const std::vector<LibrarySnapshot::Item>& all = source_.items();
    // Resized once, before the loop, because `listed` keeps pointers into this list and growing it
    // later would leave them dangling. The library's list must stay unchanged too while names and
    // matches are asked for.
    sortNames_.resize(all.size());
    struct Listed {
        const LibrarySnapshot::Item* item;
        const SortName* sortName;
    };
    std::vector<Listed> listed;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const LibrarySnapshot::Item& item = all[i];
        // An empty query takes every item. With a query but no matcher from the source, nothing is
        // listed.
        if (!query.empty() && !(matches && matches(item)))
            continue;
        std::string name = source_.displayName(item);
        SortName& cached = sortNames_[i];
        // An empty key marks an entry that was just added by the resize. A sound inserted at
        // position 0 shifts all others by one, so their ids no longer match and their keys are
        // made again.
        if (cached.id != item.id || cached.name != name || cached.key.empty()) {
            cached.id = item.id;
            cached.key = localizedStandardSortKey(name);
            // Moved last, since the key is made from the name.
            cached.name = std::move(name);
        }
        listed.push_back({&item, &cached});
    }
    // Stable, so sounds with equal keys keep the library's order and do not swap places between
    // keystrokes.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.sortName->key < b.sortName->key; });

    std::vector<LibrarySnapshot::Item> items;
    std::vector<std::string> names;
    items.reserve(listed.size());
    names.reserve(listed.size());
    // The model gets copies, which stay valid for selection and preview when the library's list
    // changes later.
    for (const Listed& entry : listed) {
        items.push_back(*entry.item);
        names.push_back(entry.sortName->name);
    }
    rows_->setRows(std::move(items), std::move(names));
}

// Answers the selected sounds in table order, whatever order they were clicked in: rows 7 and then
// 2 come back as 2, 7.
std::vector<LibrarySnapshot::Item> NativeSoundPicker::selectedSounds() const {
    std::vector<int> indexes;
    if (const QItemSelectionModel* selection = table_->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            indexes.push_back(index.row());
    }
    std::sort(indexes.begin(), indexes.end());
    // unique removes only neighbouring duplicates, so it relies on the sort before it.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<LibrarySnapshot::Item> chosen;
    const auto& items = rows_->items();
    for (const int index : indexes) {
        if (index >= 0 && static_cast<std::size_t>(index) < items.size())
            chosen.push_back(items[static_cast<std::size_t>(index)]);
    }
    return chosen;
}

// Plays one sound even when several are selected: the current row if it is part of the selection,
// otherwise the topmost selected one. With nothing selected it does nothing.
void NativeSoundPicker::previewSelectedSound() {
    const QModelIndex current =
        table_->selectionModel() != nullptr ? table_->selectionModel()->currentIndex() : QModelIndex();
    std::vector<LibrarySnapshot::Item> chosen = selectedSounds();
    const auto& items = rows_->items();
    // A row can be current without being selected, for instance after a click with Control held
    // took it out of the selection, so both are checked.
    if (current.isValid() && table_->selectionModel()->isRowSelected(current.row()) &&
        static_cast<std::size_t>(current.row()) < items.size()) {
        source_.playSound(items[static_cast<std::size_t>(current.row())]);
        return;
    }
    if (!chosen.empty())
        source_.playSound(chosen.front());
}

// Distinguishes two empty outcomes: nullopt when the alert was not confirmed, an empty list when
// it was confirmed with no row selected.
std::optional<std::vector<LibrarySnapshot::Item>> pickLibrarySounds(NativeSoundPickerSource& source,
                                                                    const QString& messageText,
                                                                    const QString& query, bool multiple,
                                                                    const SoundPickerAlertRunner& runAlert) {
    // Created without a parent and owned here, so that it outlives the alert and its selection can
    // be read afterwards. `alive` tells whether the alert deleted it all the same.
    auto picker = std::make_unique<NativeSoundPicker>(source, query, multiple);
    const QPointer<NativeSoundPicker> alive(picker.get());
    SoundPickerAlert alert;
    alert.messageText = messageText;
    alert.accessory = picker.get();
    alert.buttons = {multiple ? QStringLiteral("Add selected") : QStringLiteral("Use selected sound"),
                     QStringLiteral("Cancel")};
    alert.initialFocus = &picker->searchField();
    // Without a runner the response is 0, which counts as not confirmed.
    const int response = runAlert ? runAlert(alert) : 0;
    if (alive == nullptr)
        (void)picker.release(); // the alert deleted its accessory after all: nothing left to read
    // Buttons answer 1000 plus their index, so 1000 is the confirming button and 1001 is "Cancel".
    if (response != 1000)
        return std::nullopt;
    return alive != nullptr ? alive->selectedSounds() : std::vector<LibrarySnapshot::Item>{};
}

} // namespace zav
