/*
 * Holds the explorer's decisions as plain functions over passed-in values: which menu entries
 * exist and are enabled, which rows a drag carries, what a drop means and how status texts read.
 * Nothing here performs an action or keeps state. The menu comes back as data, with an action and,
 * where needed, an object id for the caller to act on. Library and row lookups arrive as
 * containers or callbacks.
 */
#include "pages/explorer/ExplorerActions.h"

#include "pages/explorer/ExplorerStatus.h"
#include "platform/NumberFormat.h"

#include <algorithm>

namespace zav {

namespace {

ExplorerMenuItem item(std::string title, std::string symbol, ExplorerAction action, bool enabled) {
    ExplorerMenuItem entry;
    entry.title = std::move(title);
    entry.symbol = std::move(symbol);
    entry.action = action;
    entry.enabled = enabled;
    return entry;
}

ExplorerMenuItem separator() {
    ExplorerMenuItem entry;
    entry.separator = true;
    return entry;
}

// Only exactly 1 takes the singular, so 0 gives "sounds" as well.
std::string soundsText(std::size_t count) {
    return formatDecimal(static_cast<std::int64_t>(count)) + (count == 1 ? " sound" : " sounds");
}

} // namespace

std::vector<ExplorerMenuItem> explorerMenuItems(const ExplorerMenuInput& in) {
    // The two flags decide most entries: in.n of 0 clears both, 1 sets both, and 5 sets only any.
    // Entries that work on a single sound use one.
    const bool any = in.n > 0;
    const bool one = in.n == 1;
    std::vector<ExplorerMenuItem> items;
    // With both optional entries the top level has 19 items, so the reserved 20 avoids
    // reallocation.
    items.reserve(20);
    items.push_back(item("Preview", "play.fill", ExplorerAction::preview, any));
    items.push_back(item("Similar sounds", "zav.similar", ExplorerAction::similar, one));
    // Without the flag this entry is left out, while entries that merely do not apply stay in the
    // menu disabled.
    if (in.studioBeta) {
        items.push_back(item("Edit in Studio", "slider.horizontal.3", ExplorerAction::editInStudio, one));
    }
    items.push_back(separator());
    items.push_back(item("Rename\u2026", "pencil", ExplorerAction::rename, one));
    // Duplicate and Move to Trash are also disabled while mutatingSounds is set, so neither can be
    // started from the menu during that time.
    items.push_back(item("Duplicate", "doc.on.doc", ExplorerAction::duplicate, any && !in.mutatingSounds));
    items.push_back(item("Add tag\u2026", "tag", ExplorerAction::tag, any));
    items.push_back(
        item("Remove tag\u2026", "minus.circle", ExplorerAction::removeTag, in.anySelectedTagged));
    items.push_back(item("Add to project\u2026", "folder.badge.plus", ExplorerAction::addProject, any));
    if (in.projectName) {
        items.push_back(
            item("Remove from " + *in.projectName, "minus.circle", ExplorerAction::removeFromProject, any));
    }
    // A parent entry carries no action of its own. Its children hold the action, and the pool's id
    // travels in object because names are only for display.
    ExplorerMenuItem pools = item("Move to pool", "square.stack", ExplorerAction::none, any);
    pools.submenu.reserve(in.pools.size() + 2);
    for (const auto& [id, name] : in.pools) {
        ExplorerMenuItem pool = item(name, "square.stack", ExplorerAction::movePool, any);
        pool.object = id;
        // An empty sharedPool equals no id, so a selection without a common pool shows no check
        // mark.
        pool.checked = any && in.sharedPool == id;
        pools.submenu.push_back(std::move(pool));
    }
    pools.submenu.push_back(separator());
    pools.submenu.push_back(item("New pool\u2026", "plus", ExplorerAction::newPool, any));
    items.push_back(std::move(pools));
    items.push_back(separator());
    ExplorerMenuItem drop = item("Direct Drop", "arrow.up.forward.app", ExplorerAction::none, any);
    for (const NativeEditorDestination destination : kEditorDestinations) {
        // Two destinations have actions of their own and the others share sendEditor. For those,
        // object and destination tell the handler which editor was chosen.
        const ExplorerAction action =
            destination == NativeEditorDestination::afterEffects ? ExplorerAction::sendAE
            : destination == NativeEditorDestination::premiere   ? ExplorerAction::sendPremiere
                                                                 : ExplorerAction::sendEditor;
        ExplorerMenuItem entry = item(std::string(displayName(destination)), {}, action, any);
        entry.object = std::string(toString(destination));
        entry.destination = destination;
        drop.submenu.push_back(std::move(entry));
    }
    items.push_back(std::move(drop));
    items.push_back(separator());
    items.push_back(item("Show in Files", "folder", ExplorerAction::reveal, any));
    items.push_back(item("Copy path", "link", ExplorerAction::copyPath, any));
    items.push_back(item("Clear selection", "xmark", ExplorerAction::clearSelection, any));
    items.push_back(separator());
    items.push_back(item("Move to Trash\u2026", "trash", ExplorerAction::trash, any && !in.mutatingSounds));
    return items;
}

// Counts selected ids that are present in items, so stale ones drop out: items a, b, c with a, b,
// x selected give 2.
std::size_t explorerSelectedInLibrary(const std::vector<LibrarySnapshot::Item>& items,
                                      const std::set<std::string>& selectedIDs) {
    if (selectedIDs.empty()) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(),
                      [&](const LibrarySnapshot::Item& item) { return selectedIDs.contains(item.id); }));
}

// Answers with an id only when all entries agree: p1, p1 gives p1, while p1, p2 or an empty list
// gives none.
std::optional<std::string> explorerSharedPool(const std::vector<std::string>& poolIDs) {
    if (poolIDs.empty()) {
        return std::nullopt;
    }
    for (const std::string& id : poolIDs) {
        if (id != poolIDs.front()) {
            return std::nullopt;
        }
    }
    return poolIDs.front();
}

std::string explorerRemovedFromProjectStatus(std::size_t count, const std::string& projectName) {
    return "Removed " + soundsText(count) + " from " + projectName;
}

std::string explorerTrashQuestion(std::size_t count) {
    return "Move " + soundsText(count) + " to Trash?";
}

std::vector<int> explorerDragRows(int row, const std::vector<int>& selectedRows,
                                  const std::function<bool(int)>& isSoundRow) {
    std::vector<int> rows;
    if (!isSoundRow(row)) {
        return rows;
    }
    // Dragging a row outside the selection carries that row alone and leaves the other selected
    // rows out.
    if (std::find(selectedRows.begin(), selectedRows.end(), row) == selectedRows.end()) {
        rows.push_back(row);
        return rows;
    }
    for (const int selected : selectedRows) {
        if (isSoundRow(selected)) {
            rows.push_back(selected);
        }
    }
    // unique removes only neighbouring repeats, so the sort has to come first; it also puts the
    // rows in list order. Starting on row 4 with 7, 4, 2, 4 selected, where 2 is not a sound,
    // gives 4, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

ExplorerDrop explorerDropDecision(const std::string& filter, const std::vector<std::string>& ids,
                                  const std::vector<std::filesystem::path>& localFiles,
                                  const std::function<bool(const std::string&)>& known) {
    ExplorerDrop drop;
    // A folder filter accepts no drop, neither sounds nor files, and the result stays as
    // constructed.
    if (filter.starts_with("folder:")) {
        return drop;
    }
    for (const std::string& id : ids) {
        // Unknown ids are skipped and repeated ones collapse in the set. If none is known, the
        // decision falls through to the files.
        if (known(id)) {
            drop.ids.insert(id);
        }
    }
    if (!drop.ids.empty()) {
        if (filter.starts_with("pool:")) {
            drop.kind = ExplorerDrop::Kind::moveToPool;
            // The prefix "pool:" is five characters long, so "pool:abc" yields "abc".
            drop.poolID = filter.substr(5);
        } else {
            drop.kind = ExplorerDrop::Kind::select;
        }
        return drop;
    }
    // Files count only when no known sound was in the drop, so dragging a library sound that also
    // brings its file path does not import it again.
    for (const std::filesystem::path& file : localFiles) {
        if (!file.empty()) {
            drop.files.push_back(file);
        }
    }
    if (!drop.files.empty()) {
        drop.kind = ExplorerDrop::Kind::import;
    }
    return drop;
}

} // namespace zav
