#pragma once

#include "model/NativeFolderPoolIndex.h"
#include "model/PoolStateValues.h"

#include <QAbstractItemModel>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMimeData;

// The workspace sidebar's tree: the item type with its id vocabulary, the rules that turn the library
// model's state into rows (counts, folders, projects, tags), the pool colour palette, and the item model
// the sidebar outline shows. The window controller runs the refresh and answers the outline
// (WorkspaceSidebar.cpp). Main thread only.
namespace zav {

// One row of the sidebar. Its id is the Explorer filter (or group id) selecting it opens.
struct NativeSidebarItem {
    QString id;
    QString title;
    QString symbol;
    std::vector<std::shared_ptr<NativeSidebarItem>> children;
    NativeSidebarItem* parent = nullptr; // set by the item model

    NativeSidebarItem(QString id, QString title, QString symbol,
                      std::vector<std::shared_ptr<NativeSidebarItem>> children = {})
        : id(std::move(id))
        , title(std::move(title))
        , symbol(std::move(symbol))
        , children(std::move(children)) {}
};
using SidebarItems = std::vector<std::shared_ptr<NativeSidebarItem>>;

// "discover", "pools", "projects", "tags".
const std::array<QString, 4>& sidebarGroupIDs();
// A group id, or any "folder-group:" id.
bool isSidebarGroupRow(const QString& id);

// ---- Pool colours ----------------------------------------------------------------------------------

using PoolColour = pool_values::PoolPaletteColour;
using pool_values::poolPalette;
// The automatic colour of index `n`: the palette without Brown and Gray, by `n` modulo 10. A negative
// index wraps into the table as well (−1 gives the last automatic colour).
QString poolColorForIndex(long long n);
// A text starting with "#" unchanged; a palette name (any case) its colour; anything else empty.
QString poolColorHex(const QString& text);

// ---- Rows ------------------------------------------------------------------------------------------

// A project as the sidebar lists it.
struct SidebarProjectRow {
    QString id;
    QString title;
    QString color;
    std::int64_t cueCount = 0;
    QString updated;
};
// The listed projects in display order: the working project first (titled "● " + name, listed even
// when delivered or archived), then the other active projects by "updated", newest first (ties keep
// store order). Projects without a text "id" are not listed.
std::vector<SidebarProjectRow>
sidebarProjectRows(const nlohmann::json& projects, const std::optional<std::string>& workingID,
                   const std::function<std::int64_t(const std::string&)>& cueCount);

// The children of "pools" when pools are browsed as folders: the library root's row first when sounds
// lie there, then each top folder with its sub-tree ("folder-group:" for folders holding no sound).
SidebarItems folderSidebarItems(const NativeFolderPoolIndex& index);

// Every tag of every sound, once each, in plain code-point order.
std::vector<std::string>
sortedSidebarTags(const std::map<std::string, std::vector<std::string>>& tagsBySound);

// A folder row's indentation: 14 per level below the top folders, at most 70; 0 for other rows.
double sidebarRowIndentation(const QString& id);

// The folder path of a "folder:" or "folder-group:" id shown with " / " between folders; the root's
// name for the empty path.
QString sidebarFolderTitle(const QString& path, const QString& rootName);

// ---- The item model --------------------------------------------------------------------------------

// The outline's model over a tree of sidebar items. Sounds may be dropped on project rows only: the
// payload's "application/x-com.zavlib.sound-ids" lines are handed to `onDropSounds` with the project row.
class NativeSidebarModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kIDRole = Qt::UserRole + 1;

    explicit NativeSidebarModel(QObject* parent = nullptr);

    void setItems(SidebarItems items);
    const SidebarItems& items() const { return items_; }
    NativeSidebarItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOfItem(const NativeSidebarItem* item) const;
    // Every item with `id`, depth first, with its index; the first one.
    QModelIndex findID(const QString& id) const;

    // Whether `ids` dropped on `target` would be taken: a project row and at least one id.
    static bool acceptsDrop(const NativeSidebarItem* target, const std::vector<std::string>& ids);

    std::function<bool(const NativeSidebarItem& project, const std::vector<std::string>& ids)> onDropSounds;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    SidebarItems items_;
};

} // namespace zav
