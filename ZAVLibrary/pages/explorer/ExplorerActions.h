#pragma once

#include "model/NativeEditorDestination.h"
#include "storage/library/LibrarySnapshot.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The rules of the Explorer's sound actions as plain functions: the "Sound actions" menu (items,
// visibility, enabling, pool check marks), the rows a drag takes, and what a drop onto the table means.
namespace zav {

enum class ExplorerAction {
    none,
    preview,
    similar,
    editInStudio,
    rename,
    duplicate,
    tag,
    removeTag,
    addProject,
    removeFromProject,
    movePool,
    newPool,
    sendAE,
    sendPremiere,
    sendEditor,
    reveal,
    copyPath,
    clearSelection,
    trash,
};

// One item of the menu: a separator, an action item, or an item with a submenu.
struct ExplorerMenuItem {
    bool separator = false;
    std::string title;
    std::string symbol; // empty: the destination's own icon (`destination`)
    ExplorerAction action = ExplorerAction::none;
    bool enabled = false;
    bool checked = false;
    std::string object; // a pool id, or a destination's stored text
    std::optional<NativeEditorDestination> destination;
    std::vector<ExplorerMenuItem> submenu;
};

struct ExplorerMenuInput {
    std::size_t n = 0; // selected sounds that are in the library
    bool studioBeta = true;
    bool mutatingSounds = false;
    bool anySelectedTagged = false;
    // The name of the project being browsed ("project:" filter), none otherwise.
    std::optional<std::string> projectName;
    // Pool ids and names in display order.
    std::vector<std::pair<std::string, std::string>> pools;
    // The pool every selected sound is in, none when they differ or nothing is selected.
    std::optional<std::string> sharedPool;
};

std::vector<ExplorerMenuItem> explorerMenuItems(const ExplorerMenuInput& input);

// The number of library items (in library order) whose id is selected; ids no longer in the library do
// not count.
std::size_t explorerSelectedInLibrary(const std::vector<LibrarySnapshot::Item>& items,
                                      const std::set<std::string>& selectedIDs);

// The one pool all of `poolIDs` share; none for an empty list or mixed pools.
std::optional<std::string> explorerSharedPool(const std::vector<std::string>& poolIDs);

// "Removed 3 sounds from <project>" (the count in the locale's decimal style, singular for 1).
std::string explorerRemovedFromProjectStatus(std::size_t count, const std::string& projectName);
// "Move 3 sounds to Trash?"
std::string explorerTrashQuestion(std::size_t count);

// The rows a drag from `row` takes, in row order: the selected sound rows when `row` is one of them,
// else `row` alone; group rows and rows outside the list never go.
std::vector<int> explorerDragRows(int row, const std::vector<int>& selectedRows,
                                  const std::function<bool(int)>& isSoundRow);

// What a drop onto the table does.
struct ExplorerDrop {
    enum class Kind { refuse, moveToPool, select, import };
    Kind kind = Kind::refuse;
    std::set<std::string> ids;                // moveToPool, select
    std::string poolID;                       // moveToPool
    std::vector<std::filesystem::path> files; // import
};

// Browsing a folder takes no drop. Sound ids the library knows (`known`) are moved into the pool being
// browsed, else selected; ids it does not know are dropped, so another program's ids never name pools or
// selections. Without known ids the local files are imported; nothing usable refuses the drop.
ExplorerDrop explorerDropDecision(const std::string& filter, const std::vector<std::string>& ids,
                                  const std::vector<std::filesystem::path>& localFiles,
                                  const std::function<bool(const std::string&)>& known);

} // namespace zav
