/*
 * Fills a host window with two columns of list views, a sidebar and source buttons, all fed from
 * small local models, and renders it once through the caller's painter. The host is shown first,
 * then each view is placed in a fixed frame that is also recorded as a cell. Selection, hover and
 * expansion are set by code, so no pointer input is needed. The palette's colour intensity is
 * changed while the pool cells are built and then restored.
 */
#include "InterfaceSheetLists.h"

#include "controls/buttons/NativeSourceButton.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/tables/NativeOutlineView.h"
#include "controls/tables/NativeSidebarCell.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/ManualMainQueue.h"

#include "QtTestSupport.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>

namespace zav::test {
namespace {

// Must hold the lowest frame: the empty list ends at 384 + 226 = 610.
constexpr int kListsHeight = 620;
constexpr int kGroupRole = Qt::UserRole + 1;

// One item for each column, in header order. The items belong to the model once the row is
// appended.
QList<QStandardItem*> soundRow(const QString& name, const QString& length, const QString& pool) {
    return {new QStandardItem(name), new QStandardItem(length), new QStandardItem(pool)};
}

// An item of the sidebar model, 28 high.
QStandardItem* sidebarItem(const QString& title, bool group = false) {
    auto* item = new QStandardItem;
    // The title is not stored as display text, so the item itself has none to paint; the visible
    // title comes from the cell widget laid over the row.
    item->setData(title, Qt::AccessibleTextRole);
    // Headings are 30 high and other rows 28. The width of 0 leaves only the height to matter.
    item->setData(QSize(0, group ? 30 : 28), Qt::SizeHintRole);
    item->setData(group, kGroupRole);
    item->setSelectable(!group);
    return item;
}

QString intensityName(NativePalette::Colours colours) {
    const std::string_view name = NativePalette::coloursName(colours);
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

int listSheetHeight() {
    return kListsHeight;
}

void drawListSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells) {
    // Declared before the host so that it outlives the scroll views, which are given a reference
    // to it and are deleted with the host.
    ManualMainQueue queue;
    QWidget host;
    host.setAttribute(Qt::WA_NoSystemBackground);
    host.setGeometry(4000, 4000, area.width(), kListsHeight);
    NativePalette::paintWindowBackground(host);
    test::showActive(host);
    // The host is already visible here, and a child added to a visible parent stays hidden until
    // show() is called on it.
    const auto place = [&](QWidget& view, const QRect& frame, const QString& name) {
        view.setParent(&host);
        view.setGeometry(frame);
        view.show();
        cells.emplace_back(name, frame.translated(area.topLeft()));
    };

    // A list with header and sort chevron: "Kick 01" selected, "Snare Roll" hovered.
    QStandardItemModel sounds;
    sounds.setHorizontalHeaderLabels({"name", "length", "pool"});
    sounds.setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    const QStringList names{"Ambience Rain", "Kick 01",     "Door Slam",  "Snare Roll",
                            "Whoosh Long",   "Glass Break", "Crowd Cheer"};
    const QStringList lengths{"1:12", "0:01", "0:02", "0:04", "0:03", "0:02", "0:09"};
    for (int row = 0; row < names.size(); ++row) {
        QList<QStandardItem*> items = soundRow(names[row], lengths[row], row % 2 ? "Drums" : "Foley");
        items[1]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sounds.appendRow(items);
    }
    auto* table = new NativeTableView;
    table->setFont(systemFont(13));
    table->setModel(&sounds);
    // Widths can be set only once the model has supplied the columns. The two fixed ones take 220
    // of the 330, and the stretched last column gets the rest.
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 70);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    styleNativeTable(*table, 28);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new NativeTableScrollView(*table, "No sounds", queue);
    // Seven rows of 28 make 196, with 32 more for the header, so the list ends at 240, 10 above
    // the tiles.
    place(*list, {12, 12, 330, 32 + 28 * 7}, "list");
    // Selection and hover go by position in `names`, so reordering that list moves them to other
    // sounds.
    table->selectRow(1);
    table->rows().setHoveredRow(sounds.index(3, 0));

    // A tile list (the pool board's rows) with the first tile selected.
    QStandardItemModel tiles;
    tiles.setHorizontalHeaderLabels({"pool"});
    for (const char* title : {"    Impacts · 214 sounds", "    Footsteps · 88 sounds"}) {
        tiles.appendRow(new QStandardItem(title));
    }
    auto* tileTable = new NativeTableView;
    tileTable->setFont(systemFont(13));
    tileTable->setModel(&tiles);
    tileTable->horizontalHeader()->hide();
    tileTable->horizontalHeader()->setStretchLastSection(true);
    styleNativeTable(*tileTable, 60);
    tileTable->rows().setStyleFor([](const QModelIndex&) { return NativeSoundRow::Style{.tile = true}; });
    auto* tileList = new NativeTableScrollView(*tileTable, "No pools", queue);
    tileList->setTransparent(true);
    place(*tileList, {12, 250, 330, 124}, "tiles");
    tileTable->selectRow(0);

    // An empty list with artwork, caption and action.
    QStandardItemModel nothing;
    nothing.setHorizontalHeaderLabels({"name"});
    auto* emptyTable = new NativeTableView;
    emptyTable->setModel(&nothing);
    styleNativeTable(*emptyTable, 28);
    emptyTable->horizontalHeader()->hide();
    auto* empty = new NativeTableScrollView(*emptyTable, "No sounds match this search", queue);
    // The action does nothing when pressed; it is there so that the button is drawn.
    empty->setEmptyAction("Clear Search", [] {});
    place(*empty, {12, 384, 330, 226}, "empty list"); // tall enough for the artwork

    // The sidebar: group headings, a selected row with a count, pool dots in the three intensities
    // (vivid, soft, off) and nested folders with their chevrons.
    QStandardItemModel sidebarModel;
    // The intensity is shared palette state, so the value found here is put back once the pool
    // cells exist.
    const NativePalette::Colours savedColours = NativePalette::colours();
    QStandardItem* library = sidebarItem("Library", true);
    QStandardItem* all = sidebarItem("All Sounds");
    QStandardItem* favourites = sidebarItem("Favorites");
    library->appendRow(all);
    library->appendRow(favourites);
    QStandardItem* pools = sidebarItem("Pools", true);
    const char* poolNames[] = {"Impacts", "Footsteps", "Ambience"};
    const NativePalette::Colours intensities[] = {NativePalette::Colours::vivid, NativePalette::Colours::soft,
                                                  NativePalette::Colours::off};
    std::vector<QStandardItem*> poolItems;
    for (const char* name : poolNames) {
        poolItems.push_back(sidebarItem(name));
        pools->appendRow(poolItems.back());
    }
    QStandardItem* folders = sidebarItem("Folders", true);
    QStandardItem* soundsFolder = sidebarItem("Field Recordings");
    QStandardItem* city = sidebarItem("City");
    QStandardItem* night = sidebarItem("Night Traffic");
    city->appendRow(night);
    soundsFolder->appendRow(city);
    folders->appendRow(soundsFolder);
    for (QStandardItem* group : {library, pools, folders}) {
        sidebarModel.appendRow(group);
    }
    auto* outline = new NativeOutlineView;
    outline->setModel(&sidebarModel);
    // With uniform heights the view would size all rows like the first one, and the 28-high items
    // would get a heading's 30.
    outline->setUniformRowHeights(false);
    outline->rows().setStyleFor([](const QModelIndex& index) {
        return NativeSoundRow::Style{.sidebar = true, .group = index.data(kGroupRole).toBool()};
    });
    outline->expandAll();
    auto* sidebar = new NativeSidebarScrollView;
    sidebar->setOutline(*outline);
    place(*sidebar, {360, 12, 250, 410}, "sidebar");
    // The view takes ownership of the widget. The item must already be in the model the outline
    // shows, otherwise its index is not valid there and no cell is set.
    const auto cell = [&](QStandardItem* item, SidebarCellContent content) {
        outline->setIndexWidget(item->index(), new NativeSidebarCell(std::move(content)));
    };
    cell(library, {.title = "Library", .group = true});
    cell(all, {.title = "All Sounds", .symbol = "music.note", .count = 12345});
    cell(favourites, {.title = "Favorites", .symbol = "star", .count = 48});
    cell(pools, {.title = "Pools", .group = true});
    const QColor poolColours[] = {QColor("#E5484D"), QColor("#30A46C"), QColor("#3E63DD")};
    // Names, intensities, colours and items are matched by index, so a new pool needs an entry in
    // each array. The counts come out as 214, 107 and 71 by integer division.
    for (std::size_t index = 0; index < poolItems.size(); ++index) {
        // Set before the cell is made, so that each one is built under the intensity its title
        // names.
        NativePalette::setColours(intensities[index]);
        cell(poolItems[index],
             {.title = QString("%1 (%2)").arg(poolNames[index], intensityName(intensities[index])),
              .symbol = "zav.dot",
              .count = qint64(214 / (index + 1)),
              .tint = DynamicColour(poolColours[index])});
    }
    NativePalette::setColours(savedColours);
    cell(folders, {.title = "Folders", .group = true});
    // Indentation counts from the first folder, not from the heading above it: this row uses 0,
    // its child 1 and its grandchild 2.
    cell(soundsFolder, {.title = "Field Recordings",
                        .symbol = "folder",
                        .indentation = sidebarIndentation(0),
                        .reservesTrailing = true});
    cell(city, {.title = "City",
                .symbol = "folder",
                .indentation = sidebarIndentation(1),
                .reservesTrailing = true});
    cell(night, {.title = "Night Traffic",
                 .symbol = "folder",
                 .indentation = sidebarIndentation(2),
                 .reservesTrailing = true});
    // Makes "All Sounds" the selected row, which shows a selection together with a count.
    outline->setCurrentIndex(all->index());

    // The source button with and without a folder.
    auto* chosen = new NativeSourceButton;
    chosen->setSource(QString("/home/ana/Sound Library"), 12345);
    place(*chosen, {360, 432, 250, 48}, "source button");
    // Left without a setSource() call, which is the state this cell is meant to show.
    auto* none = new NativeSourceButton;
    place(*none, {360, 490, 250, 48}, "source button without folder");

    // Pending events are handled first so that layout is up to date, then the animations are moved
    // on, and the second pass handles what they posted. Rendering earlier could catch a view part
    // way through a change.
    runPostedEvents();
    advanceAnimations(400);
    runPostedEvents();
    host.render(&painter, area.topLeft(), QRegion(), QWidget::DrawChildren);
}

} // namespace zav::test
