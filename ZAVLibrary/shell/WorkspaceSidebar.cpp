// The workspace sidebar: its tree and refresh, the outline's answers (cells, groups, expansion,
// selection, drops on projects), titles and icons other parts of the window derive from sidebar ids,
// and the rows' context menus with their commands.

#include "shell/WorkspaceSidebar.h"

#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/tables/NativeOutlineView.h"
#include "controls/tables/NativeRowStates.h"
#include "controls/tables/NativeSidebarCell.h"
#include "controls/tables/NativeSoundRow.h"
#include "delivery/views/SoundDragData.h"
#include "design/ColourHelpers.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/NumberFormat.h"
#include "shell/NativeTabs.h"
#include "shell/NativeWindowController.h"
#include "shell/WorkspaceTabs.h"
#include "storage/app/NativeFeedback.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace zav {

// ---- Vocabulary and colours ------------------------------------------------------------------------

const std::array<QString, 4>& sidebarGroupIDs() {
    // refreshSidebar builds its top-level rows with these same ids as literals, so the two lists
    // must be changed together. "projects" is also a screen id; as a group row it cannot be
    // selected, so clicking it toggles the group instead of opening the page.
    static const std::array<QString, 4> ids = {QStringLiteral("discover"), QStringLiteral("pools"),
                                               QStringLiteral("projects"), QStringLiteral("tags")};
    return ids;
}

// Group rows expand on click and cannot be selected. Besides the four top-level ids this covers
// "folder-group:" rows, the folders without a sound count of their own, which therefore cannot
// become a filter.
bool isSidebarGroupRow(const QString& id) {
    const auto& groups = sidebarGroupIDs();
    return std::find(groups.begin(), groups.end(), id) != groups.end() ||
           id.startsWith(QStringLiteral("folder-group:"));
}

// Maps any integer to a palette row, negative ones included, since C++ keeps the sign of a
// remainder: for n = -3 the steps give -3, then 7, then 7, and for n = 10 they give 0. The result
// is always within 0 to 9.
QString poolColorForIndex(long long n) {
    // The automatic colours are the first ten rows (every row but Brown and Gray).
    const long long index = ((n % 10) + 10) % 10;
    return QString::fromLatin1(poolPalette()[static_cast<std::size_t>(index)].hex);
}

QString poolColorHex(const QString& text) {
    return QString::fromStdString(pool_values::poolColorHex(text.toStdString()));
}

// ---- Rows ------------------------------------------------------------------------------------------

std::vector<SidebarProjectRow>
sidebarProjectRows(const nlohmann::json& projects, const std::optional<std::string>& workingID,
                   const std::function<std::int64_t(const std::string&)>& cueCount) {
    // Reads a text value and treats a missing key and a value of another type alike, as an empty
    // string, so a malformed project cannot throw here.
    const auto text = [](const nlohmann::json& project, const char* key) {
        const auto found = project.find(key);
        return found != project.end() && found->is_string()
                   ? QString::fromStdString(found->get<std::string>())
                   : QString();
    };
    std::optional<SidebarProjectRow> working;
    std::vector<SidebarProjectRow> others;
    if (!projects.is_array()) {
        return others;
    }
    for (const nlohmann::json& project : projects) {
        // A project without a text id is left out, because the row id, the cue count and the drop
        // target are all derived from it.
        if (!project.is_object() || !project.contains("id") || !project["id"].is_string()) {
            continue;
        }
        const std::string id = project["id"].get<std::string>();
        const bool isWorking = workingID && *workingID == id;
        QString status = text(project, "status");
        // A project without a status counts as active and is listed.
        if (status.isEmpty()) {
            status = QStringLiteral("active");
        }
        // Delivered and archived projects are hidden, except the one being worked on, which stays
        // visible whatever its status.
        if (!isWorking && (status == QStringLiteral("delivered") || status == QStringLiteral("archived"))) {
            continue;
        }
        QString name = project.contains("name") && project["name"].is_string() ? text(project, "name")
                                                                               : QStringLiteral("Project");
        SidebarProjectRow row{QString::fromStdString(id), isWorking ? QStringLiteral("● ") + name : name,
                              text(project, "color"), cueCount(id), text(project, "updated")};
        // The first entry with the working id is held back for the top of the list. Should the id
        // occur again, the repeat goes among the others, still with its dot.
        if (isWorking && !working) {
            working = std::move(row);
        } else {
            others.push_back(std::move(row));
        }
    }
    // Newest first, by comparing the "updated" texts byte by byte. Rows with equal texts keep the
    // order of the input, and rows without one come last.
    std::stable_sort(others.begin(), others.end(),
                     [](const SidebarProjectRow& a, const SidebarProjectRow& b) {
                         return a.updated.toStdString() > b.updated.toStdString();
                     });
    // Inserted after the sort, so the working project leads the list however old it is.
    if (working) {
        others.insert(others.begin(), std::move(*working));
    }
    return others;
}

namespace {

// Takes the text after the last slash: "Drums/Kicks" gives "Kicks", and a path without a slash is
// returned whole.
QString lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Builds the row of one folder and, by recursion, those of its subfolders. The prefix depends on
// whether the index has a count for the path: "folder:" rows can be selected and used as a filter,
// while "folder-group:" rows just hold their children.
std::shared_ptr<NativeSidebarItem> folderSidebarItem(const std::string& path,
                                                     const NativeFolderPoolIndex& index) {
    const bool holdsSounds = index.counts.contains(path);
    const QString id = (holdsSounds ? QStringLiteral("folder:") : QStringLiteral("folder-group:")) +
                       QString::fromStdString(path);
    SidebarItems children;
    if (const auto found = index.children.find(path); found != index.children.end()) {
        for (const std::string& child : found->second) {
            children.push_back(folderSidebarItem(child, index));
        }
    }
    return std::make_shared<NativeSidebarItem>(id, lastComponent(path), QStringLiteral("folder"),
                                               std::move(children));
}

} // namespace

// Lays out the rows under "My folders". Sounds directly in the root are filed under the empty
// path, which yields the id "folder:" and the root's name as title. The first-level folders follow
// as its siblings, not as its children, so they stay visible without expanding the root row.
SidebarItems folderSidebarItems(const NativeFolderPoolIndex& index) {
    SidebarItems items;
    if (index.counts.contains("")) {
        items.push_back(std::make_shared<NativeSidebarItem>(
            QStringLiteral("folder:"), QString::fromStdString(index.rootName), QStringLiteral("folder")));
    }
    if (const auto found = index.children.find(""); found != index.children.end()) {
        for (const std::string& child : found->second) {
            items.push_back(folderSidebarItem(child, index));
        }
    }
    return items;
}

std::vector<std::string>
sortedSidebarTags(const std::map<std::string, std::vector<std::string>>& tagsBySound) {
    // The set merges the tags of all sounds, so a tag carried by many sounds yields one row.
    std::set<std::string> tags; // std::string compares bytes: UTF-8 keeps code-point order
    for (const auto& [id, list] : tagsBySound) {
        tags.insert(list.begin(), list.end());
    }
    return {tags.begin(), tags.end()};
}

namespace {

// Strips the prefix, 7 characters for "folder:" and 13 for "folder-group:". An empty path is a
// real answer, the root; no value means the id is not a folder at all.
std::optional<QString> folderPath(const QString& id) {
    if (id.startsWith(QStringLiteral("folder:"))) {
        return id.mid(7);
    }
    if (id.startsWith(QStringLiteral("folder-group:"))) {
        return id.mid(13);
    }
    return std::nullopt;
}

} // namespace

// Gives folder rows 14 points for each level below the first, up to 70. "folder:Drums/Kicks/Deep"
// has three parts, so depth 2 and 28 points; from six parts on the result stays at 70. The root
// has no parts, and the lower bound keeps its depth at 0 instead of -1.
double sidebarRowIndentation(const QString& id) {
    const auto path = folderPath(id);
    if (!path) {
        return 0;
    }
    const auto parts = path->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int depth = std::max(static_cast<int>(parts.size()) - 1, 0);
    return std::min(depth * 14.0, 70.0);
}

// Replaces the slashes in a copy, so "Drums/Kicks" reads "Drums / Kicks". The empty path stands
// for the root and takes its name.
QString sidebarFolderTitle(const QString& path, const QString& rootName) {
    return path.isEmpty() ? rootName : QString(path).replace(QLatin1Char('/'), QStringLiteral(" / "));
}

// ---- Item model ------------------------------------------------------------------------------------

NativeSidebarModel::NativeSidebarModel(QObject* parent)
    : QAbstractItemModel(parent) {}

namespace {

// Fills in the upward pointers that parent() and indexOfItem need. They are plain pointers to
// items owned by their parent's child list, so they hold as long as the tree does. Top-level items
// get null.
void linkParents(const SidebarItems& items, NativeSidebarItem* parent) {
    for (const auto& item : items) {
        item->parent = parent;
        linkParents(item->children, item.get());
    }
}

} // namespace

// Replaces the whole tree inside a model reset. The old items may be freed here, and model indexes
// carry raw item pointers, so no index or item pointer taken before this call may be used after
// it.
void NativeSidebarModel::setItems(SidebarItems items) {
    beginResetModel();
    items_ = std::move(items);
    linkParents(items_, nullptr);
    endResetModel();
}

// The one place where an index is turned back into an item. Checking the model first keeps an
// index of some other model from having its internal pointer read as an item.
NativeSidebarItem* NativeSidebarModel::itemAt(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? static_cast<NativeSidebarItem*>(index.internalPointer())
                                                    : nullptr;
}

// Finds the row by searching the item's siblings, since items do not store their position. Null
// gives an invalid index, which is what parent() must return for a top-level row.
QModelIndex NativeSidebarModel::indexOfItem(const NativeSidebarItem* item) const {
    if (!item) {
        return {};
    }
    const SidebarItems& siblings = item->parent ? item->parent->children : items_;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == item) {
            return createIndex(static_cast<int>(i), 0, siblings[i].get());
        }
    }
    return {};
}

// Searches depth first and returns the first row with the id, or an invalid index. It walks the
// model's own items, so it also finds rows inside collapsed groups.
QModelIndex NativeSidebarModel::findID(const QString& id) const {
    std::function<const NativeSidebarItem*(const SidebarItems&)> search =
        [&](const SidebarItems& list) -> const NativeSidebarItem* {
        for (const auto& item : list) {
            if (item->id == id) {
                return item.get();
            }
            if (const NativeSidebarItem* found = search(item->children)) {
                return found;
            }
        }
        return nullptr;
    };
    // The search yields null for an unknown id, which indexOfItem turns into an invalid index.
    return indexOfItem(search(items_));
}

bool NativeSidebarModel::acceptsDrop(const NativeSidebarItem* target, const std::vector<std::string>& ids) {
    return target && target->id.startsWith(QStringLiteral("project:")) && !ids.empty();
}

// Stores the item's address in the index, from which itemAt recovers it. Rows outside the list and
// columns other than 0 give an invalid index, as Qt's views expect.
QModelIndex NativeSidebarModel::index(int row, int column, const QModelIndex& parent) const {
    const SidebarItems& list = parent.isValid() ? itemAt(parent)->children : items_;
    if (column != 0 || row < 0 || row >= static_cast<int>(list.size())) {
        return {};
    }
    return createIndex(row, 0, list[static_cast<std::size_t>(row)].get());
}

QModelIndex NativeSidebarModel::parent(const QModelIndex& child) const {
    const NativeSidebarItem* item = itemAt(child);
    return item ? indexOfItem(item->parent) : QModelIndex();
}

int NativeSidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(items_.size());
    }
    const NativeSidebarItem* item = itemAt(parent);
    return item ? static_cast<int>(item->children.size()) : 0;
}

int NativeSidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Group rows claim children even when they have none, so an empty "Pools" group still behaves as
// something that can be expanded, although rowCount gives 0 for it.
bool NativeSidebarModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return !items_.empty();
    }
    const NativeSidebarItem* item = itemAt(parent);
    return item && (isSidebarGroupRow(item->id) || !item->children.empty());
}

// There is no display text here, because the visible content of a row is the NativeSidebarCell
// that installSidebarCells puts over it. Drawing the title as well would show it twice.
QVariant NativeSidebarModel::data(const QModelIndex& index, int role) const {
    const NativeSidebarItem* item = itemAt(index);
    if (!item) {
        return {};
    }
    switch (role) {
    case Qt::AccessibleTextRole:
        return item->title;
    case kIDRole:
        return item->id;
    case Qt::SizeHintRole:
        // Group rows are 34 high and the others 28, which is why the outline must not assume
        // uniform row heights.
        return QSize(200, isSidebarGroupRow(item->id) ? 34 : 28);
    default:
        return {};
    }
}

Qt::ItemFlags NativeSidebarModel::flags(const QModelIndex& index) const {
    const NativeSidebarItem* item = itemAt(index);
    if (!item) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Leaving out the selectable flag is what keeps group rows from ever reaching
    // sidebarSelectionChanged as a navigation target.
    if (!isSidebarGroupRow(item->id)) {
        flags |= Qt::ItemIsSelectable;
    }
    if (item->id.startsWith(QStringLiteral("project:"))) {
        flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

QStringList NativeSidebarModel::mimeTypes() const {
    return {QString::fromLatin1(kSoundIDsMimeType)};
}

Qt::DropActions NativeSidebarModel::supportedDropActions() const {
    return Qt::CopyAction;
}

bool NativeSidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                                         const QModelIndex& parent) const {
    // Only onto a project row itself, never between rows.
    if (!data || row != -1 || column != -1) {
        return false;
    }
    // Qt passes row and column -1 for a drop on an item itself, with that item as parent. Empty
    // space gives an invalid parent, hence a null item, which acceptsDrop turns down.
    return acceptsDrop(itemAt(parent), soundIDsFromDragData(*data));
}

bool NativeSidebarModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent) {
    // Repeats the check made while dragging. A positive answer also guarantees that the parent is
    // a project row, which the dereference below depends on.
    if (!canDropMimeData(data, action, row, column, parent) || !onDropSounds) {
        return false;
    }
    return onDropSounds(*itemAt(parent), soundIDsFromDragData(*data));
}

// ---- The window's sidebar --------------------------------------------------------------------------

namespace {

std::optional<QColor> parsedColour(const QString& text) {
    return parseHexColour(text.toStdString());
}

// Draws a dot 8 points wide, centred in a 16-point image: 32 pixels at a device ratio of 2, with
// the painter working in points. The rest stays transparent.
QImage dotImage(const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return image;
}

// Gives an absent value an empty text, so that it can be part of the sidebar's signature.
std::string jsonText(const nlohmann::json* value) {
    return value ? value->dump() : std::string();
}

} // namespace

// Reads the remembered expansion. A missing value, or one that is not a list of texts throughout,
// gives the default of "discover" and "projects". An empty list passes the check and gives an
// empty set, so a sidebar with everything collapsed is remembered as such.
std::set<std::string> NativeWindowController::expandedSidebarIDs() const {
    const nlohmann::json* value = model_->stateValue("native:sidebar-expanded");
    if (value && value->is_array() &&
        std::all_of(value->begin(), value->end(), [](const nlohmann::json& id) { return id.is_string(); })) {
        std::set<std::string> ids;
        for (const auto& id : *value) {
            ids.insert(id.get<std::string>());
        }
        return ids;
    }
    return {"discover", "projects"};
}

void NativeWindowController::saveExpandedSidebarIDs(const std::set<std::string>& ids) {
    // A std::set is already in ascending byte order.
    model_->setStateValue("native:sidebar-expanded",
                          nlohmann::json(std::vector<std::string>(ids.begin(), ids.end())));
}

// Expands remembered rows from the top down and descends only into those it expands. A remembered
// folder below a collapsed one is left as it is, but its id stays in the stored set. Runs while
// refreshingSidebar_ is set, so expanding here does not write the state back.
void NativeWindowController::restoreSidebarExpansion(const SidebarItems& items) {
    for (const auto& item : items) {
        if (expandedSidebarIDs().contains(item->id.toStdString())) {
            outline_->expand(sidebarModel_->indexOfItem(item.get()));
            restoreSidebarExpansion(item->children);
        }
    }
}

// Answers the number for a row, where no value means that no number is shown, as opposed to 0.
// Group rows and tags have none, and pools have none while their counts are pending.
// sidebarCounts_ is keyed by the full id for folders ("folder:Drums") but by the bare id for
// pools, matching how refreshSidebar and updateAutomaticSidebarCounts fill it.
std::optional<std::int64_t> NativeWindowController::sidebarCount(const QString& id) {
    if (id == QStringLiteral("favorites")) {
        return static_cast<std::int64_t>(model_->favoriteIDs().size());
    }
    if (id == QStringLiteral("recent")) {
        return static_cast<std::int64_t>(model_->recentSoundIDs().size());
    }
    if (id == QStringLiteral("selected")) {
        return static_cast<std::int64_t>(model_->selectedIDs().size());
    }
    if (id.startsWith(QStringLiteral("folder:"))) {
        const auto found = sidebarCounts_.find(id.toStdString());
        return found == sidebarCounts_.end() ? 0 : found->second;
    }
    if (id.startsWith(QStringLiteral("pool:"))) {
        if (sidebarPoolCountsPending_) {
            return std::nullopt;
        }
        const auto found = sidebarCounts_.find(id.mid(5).toStdString());
        return found == sidebarCounts_.end() ? 0 : found->second;
    }
    if (id.startsWith(QStringLiteral("project:"))) {
        return model_->projects().cueCount(id.mid(8).toStdString());
    }
    return std::nullopt;
}

void NativeWindowController::refreshSidebar() {
    NativeProjectStore& store = model_->projects();
    const bool folders = model_->poolBrowsingMode() == NativeLibraryModel::PoolBrowsingMode::folders;
    const std::string mode = folders ? "folders" : "automatic";
    // A cheap key of revision numbers, the browsing mode and the colour set. While it is unchanged
    // the tree cannot need rebuilding, and only the Library counts and the selection are brought
    // up to date. Anything new that the tree is built from has to show up in one of these numbers
    // or be added here.
    const std::string fastKey = std::to_string(model_->libraryRevision()) + ":" +
                                std::to_string(model_->listRevision()) + ":" +
                                std::to_string(store.presentationRevision()) + ":" + mode + ":" +
                                std::to_string(model_->poolGroupingRevision()) + ":" +
                                std::string(NativePalette::coloursName(NativePalette::colours()));
    if (fastKey == sidebarStructureRevision_ && sidebarModel_ && !sidebarModel_->items().empty()) {
        refreshSidebarCounts();
        syncSidebarSelection();
        return;
    }
    // Remembered before the second comparison below, so that the next call with the same revisions
    // takes the short way even if this one ends without a rebuild.
    sidebarStructureRevision_ = fastKey;

    // Only folder browsing shows the folder tree; building it walks every sound, so pools leave it unbuilt.
    static const NativeFolderPoolIndex noFolders;
    const NativeFolderPoolIndex& index = folders ? model_->folderPoolIndex() : noFolders;
    const nlohmann::json poolList = model_->poolList();
    const std::vector<std::string> tags = sortedSidebarTags(model_->tagsBySound());
    const std::optional<std::string> working = store.workingProjectID();
    const std::vector<SidebarProjectRow> projectRows = sidebarProjectRows(
        store.projects(), working, [&store](const std::string& id) { return store.cueCount(id); });

    // The second, finer key is made of the content itself, because revisions also move for changes
    // that leave the sidebar alike. In folder mode with grouping revision 4 it begins like
    // "folders:4:Drums:3|Drums/Kicks:12". A rebuild replaces every cell, so it is avoided when
    // this text is the same as last time.
    std::string signature = mode + ":" + std::to_string(model_->poolGroupingRevision()) + ":";
    for (std::size_t i = 0; i < index.paths.size(); ++i) {
        const auto count = index.counts.find(index.paths[i]);
        signature += (i ? "|" : "") + index.paths[i] + ":" +
                     std::to_string(count == index.counts.end() ? 0 : count->second);
    }
    std::vector<std::pair<std::string, std::string>> pools; // id, name
    if (poolList.is_array()) {
        // Each entry is a list whose first value is the pool id: [id, name, keywords, …].
        for (const nlohmann::json& pool : poolList) {
            // Entries without a text id are skipped, in the signature and in the tree alike, since
            // both work from the list filled here.
            if (!pool.is_array() || pool.empty() || !pool[0].is_string()) {
                continue;
            }
            const std::string id = pool[0].get<std::string>();
            const std::string name = model_->poolName(id);
            pools.emplace_back(id, name);
            signature += id + name + model_->storedPoolColor(id);
        }
    }
    for (const std::string& tag : tags) {
        signature += tag;
    }
    for (const SidebarProjectRow& row : projectRows) {
        signature += (row.id + row.title + row.color).toStdString() + std::to_string(row.cueCount);
    }
    signature += std::string(NativePalette::coloursName(NativePalette::colours()));
    signature += working.value_or(std::string());
    // The sizes of the favorites, recent and selected lists are part of the key, so when it
    // matches, the three Library counts on show are still right and need no refresh of their own.
    signature += std::to_string(model_->libraryRevision()) + ":" + std::to_string(model_->items().size()) +
                 ":" + std::to_string(model_->favoriteIDs().size()) + ":" +
                 std::to_string(model_->recentSoundIDs().size()) + ":" +
                 std::to_string(model_->selectedIDs().size()) + ":" +
                 jsonText(model_->stateValue("native:changedAt"));
    if (signature == sidebarSignature_ && sidebarModel_ && !sidebarModel_->items().empty()) {
        // The tree stands, but sounds may have changed pools without a visible edit (classifier labels
        // or pool scores arriving after the load): the pool counts follow the model's grouping.
        if (!folders && updateAutomaticSidebarCounts()) {
            refreshSidebarPoolCounts();
        }
        return;
    }
    sidebarSignature_ = signature;

    // Counts.
    if (folders) {
        // Folder counts arrive complete with the index, so nothing is pending in this mode, even
        // if the pools were waiting when the mode was changed.
        sidebarPoolCountsPending_ = false;
        sidebarCounts_.clear();
        for (const auto& [path, count] : index.counts) {
            sidebarCounts_["folder:" + path] = count;
        }
    } else {
        // The result can be ignored here: the rebuild below makes all cells anew and they read the
        // fresh counts.
        updateAutomaticSidebarCounts();
    }

    // The tree.
    const auto item = [](const char* id, const QString& title, const char* symbol,
                         SidebarItems children = {}) {
        return std::make_shared<NativeSidebarItem>(QString::fromLatin1(id), title,
                                                   QString::fromLatin1(symbol), std::move(children));
    };
    SidebarItems tree;
    // "Library" and the pools group are there in any case; projects and tags get a group only when
    // they have rows.
    tree.push_back(item("discover", QStringLiteral("Library"), "folder",
                        {item("favorites", QStringLiteral("Favorites"), "star"),
                         item("recent", QStringLiteral("Recent"), "clock"),
                         item("selected", QStringLiteral("Selected"), "checkmark.circle")}));
    SidebarItems poolRows;
    if (folders) {
        poolRows = folderSidebarItems(index);
    } else {
        for (const auto& [id, name] : pools) {
            poolRows.push_back(
                std::make_shared<NativeSidebarItem>(QStringLiteral("pool:") + QString::fromStdString(id),
                                                    QString::fromStdString(name), QStringLiteral("zav.dot")));
        }
    }
    tree.push_back(item("pools", folders ? QStringLiteral("My folders") : QStringLiteral("Pools"), "folder",
                        std::move(poolRows)));
    if (!projectRows.empty()) {
        SidebarItems rows;
        for (const SidebarProjectRow& row : projectRows) {
            rows.push_back(std::make_shared<NativeSidebarItem>(QStringLiteral("project:") + row.id, row.title,
                                                               QStringLiteral("zav.dot")));
        }
        tree.push_back(item("projects", QStringLiteral("Open projects"), "folder", std::move(rows)));
    }
    if (!tags.empty()) {
        SidebarItems rows;
        for (const std::string& tag : tags) {
            rows.push_back(
                std::make_shared<NativeSidebarItem>(QStringLiteral("tag:") + QString::fromStdString(tag),
                                                    QString::fromStdString(tag), QStringLiteral("tag")));
        }
        tree.push_back(item("tags", QStringLiteral("Tags"), "folder", std::move(rows)));
    }

    // The first time there are projects to list, their group is added to the expanded ones and the
    // fact is recorded. Later rebuilds leave the set alone, so a group the user collapses stays
    // collapsed. This must come before the expansion is restored below.
    if (!projectRows.empty() && !model_->stateValue("native:sidebar-projects-introduced")) {
        model_->setStateValue("native:sidebar-projects-introduced", true);
        std::set<std::string> expanded = expandedSidebarIDs();
        expanded.insert("projects");
        saveExpandedSidebarIDs(expanded);
    }

    ++sidebarRebuilds_;
    // Expanding rows from code emits the same signals as a user's click. While this flag is set,
    // sidebarExpansionChanged and sidebarSelectionChanged return at once, so a rebuild neither
    // saves expansion state nor navigates.
    refreshingSidebar_ = true;
    sidebarModel_->setItems(std::move(tree));
    // The model reset has discarded the old cell widgets, so all rows need new ones, collapsed
    // rows included.
    installSidebarCells(QModelIndex());
    restoreSidebarExpansion(sidebarModel_->items());
    refreshingSidebar_ = false;
    NativePalette::refreshViewTree(*sidebar_);
    // The reset also cleared the selection, so the row matching the current screen or filter has
    // to be selected again.
    syncSidebarSelection();
}

SidebarCellContent NativeWindowController::sidebarCellContent(const NativeSidebarItem& item) {
    SidebarCellContent content;
    content.title = item.title;
    content.symbol = item.symbol;
    // "folder-group:" rows behave as groups in the model but are to look like ordinary folder
    // rows, so they are left out here.
    content.group = isSidebarGroupRow(item.id) && !item.id.startsWith(QStringLiteral("folder-group:"));
    content.count = sidebarCount(item.id);
    if (item.id.startsWith(QStringLiteral("pool:"))) {
        // A pool colour that cannot be parsed leaves the tint unset. Projects need no such check
        // because projectColor has a fallback for every case.
        if (auto colour =
                parsedColour(QString::fromStdString(model_->poolColorHex(item.id.mid(5).toStdString())))) {
            content.tint = DynamicColour(*colour);
        }
    } else if (item.id.startsWith(QStringLiteral("project:"))) {
        content.tint = DynamicColour(projectColor(item.id.mid(8)));
    }
    content.indentation = sidebarRowIndentation(item.id);
    // Folder rows reserve the trailing space whether or not they have a count, which a
    // "folder-group:" row never has.
    content.reservesTrailing = folderPath(item.id).has_value();
    return content;
}

// Gives every row below the parent its cell, depth first. The outline takes ownership of a widget
// set on an index, so nothing is deleted here. Called with an invalid index it covers the whole
// tree.
void NativeWindowController::installSidebarCells(const QModelIndex& parent) {
    for (int row = 0; row < sidebarModel_->rowCount(parent); ++row) {
        const QModelIndex index = sidebarModel_->index(row, 0, parent);
        const NativeSidebarItem& item = *sidebarModel_->itemAt(index);
        auto* cell = new NativeSidebarCell(sidebarCellContent(item));
        cell->setObjectName(item.id);
        if (const auto path = folderPath(item.id)) {
            // A folder's title is just its last component, so the tooltip spells out the full
            // path, such as "Drums / Kicks".
            cell->setToolTip(
                sidebarFolderTitle(*path, QString::fromStdString(model_->folderPoolIndex().rootName)));
        } else {
            cell->setToolTip(item.title);
        }
        outline_->setIndexWidget(index, cell);
        installSidebarCells(index);
    }
}

// Refills the pool counts and reports whether the numbers or the pending state changed, so that
// callers can skip touching cells. The counts come from the cache if its stamp still fits,
// otherwise from the model's grouping. When the model has no grouping yet, the counts are left
// empty and marked pending, and the cache is not altered.
bool NativeWindowController::updateAutomaticSidebarCounts() {
    // The model's grouping is the one source of pool counts: the board's lanes and the pools' lists
    // read the same grouping, so the counts are taken again whenever its stamp moves on.
    const std::string stamp = std::to_string(model_->libraryRevision()) + ":" +
                              std::to_string(model_->listRevision() - model_->peaksRevision());
    const bool wasPending = sidebarPoolCountsPending_;
    // The old counts are moved out for the comparison at the end; the clear that follows puts the
    // moved-from map into a known state.
    std::map<std::string, std::int64_t> previous = std::move(sidebarCounts_);
    sidebarCounts_.clear();
    sidebarPoolCountsPending_ = false;
    if (automaticSidebarCounts_ && automaticSidebarCounts_->first == stamp) {
        sidebarCounts_ = automaticSidebarCounts_->second;
    } else if (const LibraryPools::Grouping* grouping = model_->soundIDsByPool()) {
        std::map<std::string, std::int64_t> counts;
        for (const auto& [pool, sounds] : *grouping) {
            counts[pool] = static_cast<std::int64_t>(sounds.size());
        }
        // The cache outlives a spell of folder browsing, which overwrites sidebarCounts_.
        // Returning to pools with an unchanged stamp then needs no new count.
        automaticSidebarCounts_ = std::pair{stamp, counts};
        sidebarCounts_ = std::move(counts);
    } else {
        sidebarPoolCountsPending_ = true;
    }
    return wasPending != sidebarPoolCountsPending_ || previous != sidebarCounts_;
}

// Replaces the cell with a copy that differs in the count alone, and does nothing when the count
// is the same. Going from no value to 0 counts as a change, so a pending pool gets its number even
// if it is empty.
void NativeWindowController::refreshSidebarCellCount(const QModelIndex& index) {
    auto* cell = qobject_cast<NativeSidebarCell*>(outline_->indexWidget(index));
    const NativeSidebarItem* item = sidebarModel_->itemAt(index);
    if (!cell || !item) {
        return;
    }
    SidebarCellContent content = cell->content();
    const auto count = sidebarCount(item->id);
    if (content.count != count) {
        content.count = count;
        auto* replacement = new NativeSidebarCell(content);
        // Name and tooltip are read before the replacement is installed, because setting an index
        // widget disposes of the one it replaces.
        replacement->setObjectName(cell->objectName());
        replacement->setToolTip(cell->toolTip());
        outline_->setIndexWidget(index, replacement);
        // The new cell knows nothing of the row's state, so a selected row would otherwise lose
        // its selection colours.
        replacement->applySelectionColours(outline_->selectionModel()->isSelected(index));
    }
}

void NativeWindowController::refreshSidebarPoolCounts() {
    if (!outline_ || !sidebarModel_) {
        return;
    }
    const QModelIndex pools = sidebarModel_->findID(QStringLiteral("pools"));
    // The validity check inside the loop condition matters: rowCount of an invalid index is the
    // number of top-level rows, and the loop would then run over those.
    for (int row = 0; pools.isValid() && row < sidebarModel_->rowCount(pools); ++row) {
        refreshSidebarCellCount(sidebarModel_->index(row, 0, pools));
    }
}

void NativeWindowController::refreshSidebarCounts() {
    if (!outline_ || !sidebarModel_) {
        return;
    }
    for (const char* id : {"favorites", "recent", "selected"}) {
        const QModelIndex index = sidebarModel_->findID(QString::fromLatin1(id));
        // Rows are refreshed only while their group is open; nothing in a closed group is visible.
        if (index.isValid() && outline_->isExpanded(index.parent())) {
            refreshSidebarCellCount(index);
        }
    }
}

// Reports the number the cell actually displays instead of computing it anew. No value covers an
// unknown row, a row without a cell and a cell without a number.
std::optional<std::int64_t> NativeWindowController::sidebarCountShown(const QString& id) const {
    if (!outline_ || !sidebarModel_) {
        return std::nullopt;
    }
    const QModelIndex index = sidebarModel_->findID(id);
    auto* cell = index.isValid() ? qobject_cast<NativeSidebarCell*>(outline_->indexWidget(index)) : nullptr;
    return cell ? cell->content().count : std::nullopt;
}

// Filters use the same ids as sidebar rows, so one method serves the header and the tabs. Ids such
// as "all" that match no case read "All sounds".
QString NativeWindowController::filterTitle(const QString& filter) {
    if (filter.startsWith(QStringLiteral("folder:"))) {
        return sidebarFolderTitle(filter.mid(7), QString::fromStdString(model_->folderPoolIndex().rootName));
    }
    if (filter.startsWith(QStringLiteral("pool:"))) {
        return QString::fromStdString(model_->poolName(filter.mid(5).toStdString()));
    }
    if (filter.startsWith(QStringLiteral("tag:"))) {
        return QStringLiteral("Tag: ") + filter.mid(4);
    }
    if (filter.startsWith(QStringLiteral("project:"))) {
        return QString::fromStdString(model_->projects().projectName(filter.mid(8).toStdString()));
    }
    if (filter.startsWith(QStringLiteral("similar:"))) {
        // The filter can outlive its sound, so an id the library does not have gets the general
        // wording.
        if (const LibrarySnapshot::Item* sound = model_->byID().find(filter.mid(8).toStdString())) {
            return QStringLiteral("Like ") + QString::fromStdString(model_->displayName(*sound));
        }
        return QStringLiteral("Like a sound");
    }
    if (filter == QStringLiteral("favorites")) {
        return QStringLiteral("Favorites");
    }
    if (filter == QStringLiteral("recent")) {
        return QStringLiteral("Recent");
    }
    if (filter == QStringLiteral("selected")) {
        return QStringLiteral("Selected");
    }
    return QStringLiteral("All sounds");
}

// Tries three sources in turn: the project's stored colour, a palette colour picked by a hash of
// the project's id, and finally the secondary text colour. An unknown project simply has no stored
// colour and moves on to the hash, so callers always get a colour to draw with.
QColor NativeWindowController::projectColor(const QString& projectID) {
    const nlohmann::json* project = model_->projects().project(projectID.toStdString());
    QString text;
    if (project && project->contains("color") && (*project)["color"].is_string()) {
        text = QString::fromStdString((*project)["color"].get<std::string>());
    }
    if (auto colour = parsedColour(poolColorHex(text))) {
        return *colour;
    }
    if (auto colour =
            parsedColour(poolColorForIndex(NativeLibraryModel::nameColorHash(0, projectID.toStdString())))) {
        return *colour;
    }
    return NativePalette::textSecondary().resolve();
}

// Makes a tab's title and icon. Explorer tabs follow their filter: pools and projects get a
// coloured dot, other filters a symbol. The symbol's name is also stored as text inside the image,
// under "zav.tab.symbol", so it can be read back from the picture; dots carry no such text.
std::pair<QString, QImage> NativeWindowController::tabPresentation(const NativeWorkspaceTab& tab) {
    if (tab.screen == QStringLiteral("explorer")) {
        QImage icon;
        const QString& filter = tab.filter;
        if (filter.startsWith(QStringLiteral("pool:"))) {
            const auto parsed =
                parsedColour(QString::fromStdString(model_->poolColorHex(filter.mid(5).toStdString())));
            const DynamicColour base = parsed ? DynamicColour(*parsed) : NativePalette::textSecondary();
            icon = dotImage(NativePalette::applyColourIntensity(base).resolve());
        } else if (filter.startsWith(QStringLiteral("project:"))) {
            icon = dotImage(projectColor(filter.mid(8)));
        } else {
            QString symbol = QStringLiteral("zav.explorer");
            if (filter == QStringLiteral("favorites")) {
                symbol = QStringLiteral("star");
            } else if (filter == QStringLiteral("recent")) {
                symbol = QStringLiteral("clock");
            } else if (filter == QStringLiteral("selected")) {
                symbol = QStringLiteral("checkmark.circle");
            } else if (filter.startsWith(QStringLiteral("tag:"))) {
                symbol = QStringLiteral("tag");
            } else if (filter.startsWith(QStringLiteral("similar:"))) {
                symbol = QStringLiteral("waveform");
            }
            icon = symbolImage(symbol);
            icon.setText(QStringLiteral("zav.tab.symbol"), symbol);
        }
        QString title = filterTitle(filter);
        // A query of blanks adds nothing, while "kick" under the favorites filter gives "Favorites
        // · kick".
        const QString query = tab.query.trimmed();
        if (!query.isEmpty()) {
            title += QStringLiteral(" · ") + query;
        }
        return {title, icon};
    }
    if (tab.screen == QStringLiteral("activity")) {
        QImage icon = symbolImage(QStringLiteral("clock"));
        icon.setText(QStringLiteral("zav.tab.symbol"), QStringLiteral("clock"));
        return {QStringLiteral("Activity"), icon};
    }
    // The two guide screens share one presentation. Screens that are neither settings nor in the
    // screen table keep the book symbol.
    const QString screen = tab.screen == QStringLiteral("howto") ? QStringLiteral("guide") : tab.screen;
    QString symbol = QStringLiteral("book");
    if (screen == QStringLiteral("settings")) {
        symbol = QStringLiteral("gearshape");
    } else {
        for (const ScreenRow& row : visibleScreens()) {
            if (row.id == screen) {
                symbol = row.symbol;
            }
        }
    }
    QString title = QStringLiteral("Guide");
    if (NativeButton* button = navigationButton(screen)) {
        // A navigation button may show its icon alone, and then its tooltip supplies the title.
        title = button->text().isEmpty() ? button->toolTip() : button->text();
    }
    QImage icon = symbolImage(symbol);
    icon.setText(QStringLiteral("zav.tab.symbol"), symbol);
    return {title, icon};
}

// ---- The outline's answers -------------------------------------------------------------------------

void NativeWindowController::sidebarClicked(const QModelIndex& index, QPoint viewportPoint) {
    const NativeSidebarItem* item = sidebarModel_->itemAt(index);
    // A click on the disclosure control itself is not handled here; this method covers the rest of
    // a group row, which toggles the group as a convenience.
    if (!item || !isSidebarGroupRow(item->id) || outline_->isDisclosureHit(index, viewportPoint)) {
        return;
    }
    outline_->setExpanded(index, !outline_->isExpanded(index));
}

// Records a change made by the user. One id is added to or removed from the stored set, so ids of
// rows not in the present tree, such as folders while pools are shown, keep their state.
void NativeWindowController::sidebarExpansionChanged(const QModelIndex& index, bool expanded) {
    if (refreshingSidebar_) {
        return;
    }
    const NativeSidebarItem* item = sidebarModel_->itemAt(index);
    if (!item) {
        return;
    }
    std::set<std::string> ids = expandedSidebarIDs();
    if (expanded) {
        ids.insert(item->id.toStdString());
    } else {
        ids.erase(item->id.toStdString());
    }
    saveExpandedSidebarIDs(ids);
}

// Turns a selected row into navigation. An id with a page opens that screen; any other id becomes
// the model's filter, shown in the Explorer. An empty selection is ignored.
void NativeWindowController::sidebarSelectionChanged(bool commandHeld) {
    if (refreshingSidebar_) {
        return;
    }
    const QModelIndexList selected = outline_->selectionModel()->selectedRows();
    const NativeSidebarItem* item = selected.isEmpty() ? nullptr : sidebarModel_->itemAt(selected.front());
    if (!item) {
        return;
    }
    // A copy, not a reference: the steps below can lead to a rebuild of the sidebar, which frees
    // the item.
    const QString id = item->id;
    const bool isPage = page(id) != nullptr;
    std::optional<QString> current;
    if (isPage) {
        current = screen_;
    } else if (screen_ == QStringLiteral("explorer")) {
        current = QString::fromStdString(model_->filter());
    }
    // Selecting what is already on show does nothing, unless the command key asks for a second tab
    // of it. When another page is on show, a filter row has nothing to compare with and navigates
    // even if the filter is the same.
    if (current == id && !commandHeld) {
        return;
    }
    if (duplicateTabForCommandClick(commandHeld)) {
        // The copy becomes the active tab; the navigation below lands in it.
    }
    if (isPage) {
        showScreen(id);
    } else {
        // Set before the switch, so that showScreen builds title and list from the new filter.
        model_->setFilter(id.toStdString());
        showScreen(QStringLiteral("explorer"));
    }
}

// Resolves the dropped ids to sounds, adds them to the project as cues and reports the result. The
// return value tells the model whether the drop was taken; it is false for a row that is not a
// project or when none of the ids is known.
bool NativeWindowController::dropSoundsOnProject(const NativeSidebarItem& project,
                                                 const std::vector<std::string>& ids) {
    if (!project.id.startsWith(QStringLiteral("project:"))) {
        return false;
    }
    std::vector<LibrarySnapshot::Item> sounds;
    for (const std::string& id : ids) {
        // The index by id is tried first and the model's item list second. Ids found in neither
        // are passed over, so the message below counts the sounds resolved, not the ids dropped.
        if (const LibrarySnapshot::Item* found = model_->byID().find(id)) {
            sounds.push_back(*found);
            continue;
        }
        const auto& items = model_->items();
        if (const auto found =
                std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
            found != items.end()) {
            sounds.push_back(*found);
        }
    }
    if (sounds.empty()) {
        return false;
    }
    const std::string projectID = project.id.mid(8).toStdString();
    // Taken before the call so that a message posted by the store can be noticed afterwards and is
    // not overwritten by the one below.
    const std::int64_t statusBefore = model_->statusRevision();
    NativeProjectStore& store = model_->projects();
    store.addCues(sounds, projectID);
    if (model_->statusRevision() != statusBefore || model_->mutatingSounds()) {
        return true; // refused while sounds are being centralized: the store's message stands
    }
    const qsizetype count = static_cast<qsizetype>(sounds.size());
    model_->postStatus((QStringLiteral("Added ") + QString::fromStdString(formatDecimal(count)) +
                        (count == 1 ? QStringLiteral(" sound") : QStringLiteral(" sounds")) +
                        QStringLiteral(" to ") + QString::fromStdString(store.projectName(projectID)))
                           .toStdString());
    playFeedback(static_cast<int>(NativeFeedback::Sound::confirm));
    if (model_->onChange) {
        model_->onChange();
    }
    return true;
}

// ---- Context menus ---------------------------------------------------------------------------------

namespace {

QIcon symbolIcon(const QString& symbol, const QString& title) {
    QImage image = symbolImage(symbol, title);
    QIcon icon(QPixmap::fromImage(image));
    // As a mask, the icon serves as a shape that the platform may tint to suit the menu. The
    // colour dots are made without this, since their colour is the information.
    icon.setIsMask(true);
    return icon;
}

QIcon colourIcon(const QColor& colour) {
    return QIcon(QPixmap::fromImage(dotImage(colour)));
}

} // namespace

// Fills the menu for one row, just before it is shown, so titles and ticks reflect the present
// state. Rows without commands, and a missing row, leave it empty.
void NativeWindowController::rebuildSidebarMenu(QMenu& menu) {
    menu.clear();
    menu.setFont(systemFont(13));
    menu.setMinimumWidth(240);
    std::optional<int> row = outline_->contextRow();
    // A right click sets the context row. Without one, the menu applies to the current row.
    QModelIndex index = row ? outline_->contextIndex() : outline_->currentIndex();
    const NativeSidebarItem* item = sidebarModel_->itemAt(index);
    if (!item) {
        return;
    }
    QPointer<NativeWindowController> self(this);
    // Ties an entry to a handler and its argument. The argument is captured by value, so it stays
    // valid even if the sidebar is rebuilt while the menu is open. The action is returned so that
    // callers can add ticks or disable it.
    const auto add = [&](QMenu& target, const QString& title, const std::optional<QString>& symbol,
                         QVariant object, void (NativeWindowController::*action)(const QVariant&)) {
        QAction* entry = target.addAction(title);
        if (symbol) {
            entry->setIcon(symbolIcon(*symbol, title));
        }
        entry->setData(object);
        connect(entry, &QAction::triggered, this, [self, action, object] {
            if (self) {
                (self.data()->*action)(object);
            }
        });
        return entry;
    };
    const QString id = item->id;
    if (id.startsWith(QStringLiteral("pool:"))) {
        const QString pool = id.mid(5);
        const QString stored = QString::fromStdString(model_->storedPoolColor(pool.toStdString()));
        auto* colours = new QMenu(QStringLiteral("Color"), &menu);
        colours->setFont(systemFont(13));
        colours->setMinimumWidth(240);
        const QColor fallback = NativePalette::textSecondary().resolve();
        QAction* colourItem = menu.addMenu(colours);
        colourItem->setIcon(colourIcon(parsedColour(stored).value_or(fallback)));
        // "None" has an empty colour text, which colourSidebarPool turns into no colour, so the
        // pool's own choice is removed.
        std::vector<std::pair<QString, QString>> rows = {{QStringLiteral("None"), QString()}};
        for (const PoolColour& colour : poolPalette()) {
            rows.emplace_back(QString::fromLatin1(colour.name), QString::fromLatin1(colour.hex));
        }
        for (const auto& [name, hex] : rows) {
            QAction* entry = add(*colours, name, std::nullopt, QStringList{pool, hex},
                                 &NativeWindowController::colourSidebarPool);
            entry->setIcon(hex.isEmpty() ? symbolIcon(QStringLiteral("xmark"), name)
                                         : colourIcon(parsedColour(hex).value_or(fallback)));
            entry->setCheckable(true);
            // Compared without regard to case, since the stored text and the palette may differ in
            // it. A pool without a stored colour matches the empty text and ticks "None".
            entry->setChecked(hex.toLower() == stored.toLower());
        }
        add(menu, QStringLiteral("Edit name and color…"), QStringLiteral("pencil"), pool,
            &NativeWindowController::editSidebarPool);
        add(menu, QStringLiteral("New pool…"), QStringLiteral("plus"), QVariant(),
            &NativeWindowController::newSidebarPool);
        menu.addSeparator();
        // The "misc" pool shows the command too, but disabled.
        add(menu, QStringLiteral("Delete pool…"), QStringLiteral("trash"), pool,
            &NativeWindowController::deleteSidebarPool)
            ->setEnabled(pool != QStringLiteral("misc"));
    } else if (id == QStringLiteral("pools")) {
        const bool folders = model_->poolBrowsingMode() == NativeLibraryModel::PoolBrowsingMode::folders;
        QAction* mine = add(menu, QStringLiteral("My folders"), std::nullopt, QStringLiteral("folders"),
                            &NativeWindowController::changePoolView);
        mine->setCheckable(true);
        mine->setChecked(folders);
        QAction* automatic = add(menu, QStringLiteral("Auto-organized"), std::nullopt,
                                 QStringLiteral("automatic"), &NativeWindowController::changePoolView);
        automatic->setCheckable(true);
        automatic->setChecked(!folders);
        // New pools can be made from here in automatic mode only; in folder mode the rows are the
        // folders themselves.
        if (!folders) {
            menu.addSeparator();
            add(menu, QStringLiteral("New pool…"), QStringLiteral("plus"), QVariant(),
                &NativeWindowController::newSidebarPool);
        }
    } else if (id.startsWith(QStringLiteral("project:"))) {
        const QString project = id.mid(8);
        // Without a working project the comparison is false, so the entry offers to start working
        // on this one.
        const bool working = model_->projects().workingProjectID() == project.toStdString();
        add(menu,
            working ? QStringLiteral("Stop working on this project") : QStringLiteral("Work on this project"),
            working ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle"), project,
            &NativeWindowController::toggleWorkingProject);
        add(menu, QStringLiteral("Open project page"), QStringLiteral("arrow.up.right"), project,
            &NativeWindowController::openProjectPage);
    } else if (id.startsWith(QStringLiteral("tag:"))) {
        const QString tag = id.mid(4);
        add(menu, QStringLiteral("Rename tag…"), QStringLiteral("pencil"), tag,
            &NativeWindowController::renameSidebarTag);
        add(menu, QStringLiteral("Delete tag…"), QStringLiteral("trash"), tag,
            &NativeWindowController::deleteSidebarTag);
    }
}

// Picking the project already being worked on clears the choice; picking another replaces it. Like
// the handlers below, it ignores an argument of an unexpected type.
void NativeWindowController::toggleWorkingProject(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    const std::string id = object.toString().toStdString();
    NativeProjectStore& store = model_->projects();
    store.setWorkingProject(store.workingProjectID() == id ? std::nullopt : std::optional(id));
}

void NativeWindowController::openProjectPage(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    if (auto* projects = static_cast<ProjectsPage*>(page(QStringLiteral("projects")))) {
        // Selected before the switch, so that the page's refresh in showScreen already finds the
        // project chosen.
        projects->selectProject(object.toString());
    }
    showScreen(QStringLiteral("projects"));
}

void NativeWindowController::changePoolView(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    const QString mode = object.toString();
    if (mode == QStringLiteral("folders")) {
        model_->setPoolBrowsingMode(NativeLibraryModel::PoolBrowsingMode::folders);
    } else if (mode == QStringLiteral("automatic")) {
        model_->setPoolBrowsingMode(NativeLibraryModel::PoolBrowsingMode::automatic);
    }
}

void NativeWindowController::colourSidebarPool(const QVariant& object) {
    if (object.typeId() != QMetaType::QStringList) {
        return;
    }
    const QStringList pair = object.toStringList();
    // The argument is the pair put together in rebuildSidebarMenu, the pool id and then the colour
    // text, where an empty second part means no colour.
    if (pair.size() != 2) {
        return;
    }
    model_->setPoolColor(pair[0].toStdString(),
                         pair[1].isEmpty() ? std::nullopt : std::optional(pair[1].toStdString()));
}

void NativeWindowController::newSidebarPool(const QVariant&) {
    // No value means the question was cancelled, and no pool is made.
    if (const auto name = askForText(QStringLiteral("New pool"), QString())) {
        model_->createCustomPool(name->toStdString());
    }
}

void NativeWindowController::deleteSidebarPool(const QVariant& object) {
    if (object.typeId() != QMetaType::QString || !poolBoard) {
        return;
    }
    // The pool board asks for confirmation and carries out the deletion, so this handler does
    // nothing more than pass the pool on.
    poolBoard->confirmDeletePool(object.toString());
}

void NativeWindowController::editSidebarPool(const QVariant& object) {
    if (object.typeId() != QMetaType::QString || !poolBoard) {
        return;
    }
    poolBoard->editPool(object.toString());
}

void NativeWindowController::renameSidebarTag(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    const QString tag = object.toString();
    // The old name is offered as the starting text; cancelling leaves the tag as it is.
    if (const auto name = askForText(QStringLiteral("Rename tag"), tag)) {
        model_->renameTag(tag.toStdString(), name->toStdString());
    }
}

void NativeWindowController::deleteSidebarTag(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    const QString tag = object.toString();
    NativeAlert alert;
    alert.messageText = QStringLiteral("Delete the tag ‘") + tag + QStringLiteral("’ everywhere?");
    alert.informativeText =
        QStringLiteral("The sounds keep everything else; only this tag goes, and it can't be brought back.");
    alert.addButton(QStringLiteral("Delete tag"));
    alert.addButton(QStringLiteral("Cancel"));
    // The responses follow the order in which the buttons were added, so 0 is "Delete tag".
    // Reordering the buttons above would change what this line accepts, and any other answer keeps
    // the tag.
    if (askAlert(alert) != alertResponse(0)) {
        return;
    }
    // Gathers the ids of all sounds in the tag table, whichever tags they carry, so that the
    // removal reaches the whole library and not just the sounds on show.
    std::set<std::string> ids;
    for (const auto& [id, tags] : model_->tagsBySound()) {
        ids.insert(id);
    }
    model_->removeTag(tag.toStdString(), ids);
    // The Explorer may be showing the tag just deleted; going back to "all" keeps it from standing
    // on a filter whose row is gone.
    if (model_->filter() == "tag:" + tag.toStdString()) {
        model_->setFilter("all");
    }
    refreshWorkspace();
}

} // namespace zav

namespace zav {

// Plays the sound and then tells the hook, if one is set, which sound it was. The number must be a
// value of NativeFeedback::Sound.
void NativeWindowController::playFeedback(int sound) {
    NativeFeedback::play(static_cast<NativeFeedback::Sound>(sound));
    if (onFeedback) {
        onFeedback(sound);
    }
}

namespace {

// The sidebar's outline: sounds may be dragged onto its project rows.
class SidebarOutlineView final : public NativeOutlineView {
public:
    std::function<void(const QModelIndex&, QPoint)> onClick;

protected:
    // The row is looked up before the base class handles the release, so it is the one that was
    // under the pointer at that moment. The callback runs afterwards, when the outline's own
    // reaction to the click is done, and for the left button on a row only.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint point = event->position().toPoint();
        const QModelIndex index = indexAt(point);
        NativeOutlineView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && index.isValid() && onClick) {
            onClick(index, point);
        }
    }
};

} // namespace

// Builds the outline, its model, signals and context menu, and returns the scroll view that holds
// them, for the caller to place. outline_, sidebarModel_ and sidebarMenu_ are set here, so the
// sidebar's other methods depend on this having run first.
QWidget* NativeWindowController::makeSidebarOutline() {
    auto* outline = new SidebarOutlineView();
    outline_ = outline;
    outline_->setObjectName(QStringLiteral("sidebarOutline"));
    outline_->setHeaderHidden(true);
    // The view's own indentation is off because the cells carry theirs, worked out by
    // sidebarRowIndentation. Leaving it on would indent folders twice.
    outline_->setIndentation(0);
    outline_->setRootIsDecorated(false);
    outline_->setUniformRowHeights(false);
    outline_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sounds can be dropped here, but rows cannot be dragged out or rearranged.
    outline_->setDragDropMode(QAbstractItemView::DropOnly);
    outline_->setAcceptDrops(true);
    outline_->setDropIndicatorShown(true);
    outline_->setFrameShape(QFrame::NoFrame);
    outline_->setMinimumHeight(56);
    outline_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    outline_->setAccessibleName(QStringLiteral("Library"));
    // Owned by the outline, as is the menu below, so both go when it does.
    sidebarModel_ = new NativeSidebarModel(outline_);
    outline_->setModel(sidebarModel_);
    outline_->rows().setStyleFor([this](const QModelIndex& index) {
        NativeSoundRow::Style style;
        style.sidebar = true;
        // Rows are styled from the item's id at the time of asking, so the style needs no update
        // after a rebuild.
        const NativeSidebarItem* item = sidebarModel_->itemAt(index);
        style.group = item && isSidebarGroupRow(item->id);
        return style;
    });
    QPointer<NativeWindowController> self(this);
    sidebarModel_->onDropSounds = [self](const NativeSidebarItem& project,
                                         const std::vector<std::string>& ids) {
        return self && self->dropSoundsOnProject(project, ids);
    };
    // Set through the local variable because outline_ is declared with a type that does not offer
    // onClick.
    outline->onClick = [self](const QModelIndex& index, QPoint point) {
        if (self) {
            self->sidebarClicked(index, point);
        }
    };
    connect(outline_, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { sidebarExpansionChanged(index, true); });
    connect(outline_, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { sidebarExpansionChanged(index, false); });
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would listen to the one replaced. Qt reports the Command key as the control modifier on
    // macOS, so this is Command there and Ctrl elsewhere.
    connect(outline_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        sidebarSelectionChanged(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    sidebarMenu_ = new QMenu(QStringLiteral("Library actions"), outline_);
    connect(sidebarMenu_, &QMenu::aboutToShow, this, [this] { rebuildSidebarMenu(*sidebarMenu_); });
    outline_->setContextMenu(sidebarMenu_);
    auto* scroll = new NativeSidebarScrollView();
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    // The scroll view takes over the outline's minimum height, so a tight layout cannot squeeze
    // the sidebar below it.
    scroll->setMinimumHeight(outline_->minimumHeight());
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    scroll->setOutline(*outline_);
    return scroll;
}

} // namespace zav
