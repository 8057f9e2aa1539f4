#pragma once

#include "composition/model/StudioDate.h"
#include "composition/model/StudioMix.h"
#include "composition/store/StudioStoredTexts.h"
#include "studio/session/StudioSessionOutput.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the start page shows of the stored sounds: Home's recent rows and the Your sounds count, the Your
// sounds list with its filter, search and empty texts, one row's texts, the row's menu and removal
// question, and the Recovery tiles with their tips and menu. Pure; any thread.
namespace zav {

// ---- Home

inline constexpr std::size_t kStudioRecentRows = 8;

// "Your sounds · 9", or "Your sounds" with none.
std::string studioSoundsItemTitle(std::size_t count);

// Home's list: the item's title, whether the empty band shows, and the newest `kStudioRecentRows` sounds,
// newest first (a date that is not a number counts as the oldest).
using StudioStoredMixes = std::vector<std::shared_ptr<const StudioMix>>;
struct StudioHomeList {
    std::string soundsTitle;
    bool emptyShown = true;
    StudioStoredMixes rows;
};
StudioHomeList studioHomeList(StudioStoredMixes drafts);

// ---- Your sounds

// The page's three-way filter, by its segment index ("All", "In progress", "Complete").
enum class StudioSoundsFilter { all, inProgress, complete };
// Index 1 and 2 as named; anything else is "All".
StudioSoundsFilter studioSoundsFilter(int index);

// The search text as the list compares it: white space trimmed at both ends, lower-cased.
std::string studioSoundsQuery(std::string_view text);

// Whether a sound passes the filter and the (already trimmed and lower-cased) query: its lower-cased name
// contains the query, or else the lower-cased title of its section does.
bool draftMatches(const StudioMix& mix, StudioSoundsFilter filter, const std::string& query);

inline constexpr const char* kStudioSoundsNoDrafts =
    "Sounds you make in Studio are kept here automatically. Start one from a group, a blank canvas or a "
    "recording.";
inline constexpr const char* kStudioSoundsEmptyView = "Nothing here yet in this view.";

// The list: the indexes of the shown sounds in stored order, and the empty message (none while at least
// one sound shows).
struct StudioSoundsList {
    std::vector<std::size_t> shown;
    std::optional<std::string> emptyText;
};
StudioSoundsList studioSoundsList(const StudioStoredMixes& drafts, StudioSoundsFilter filter,
                                  std::string_view searchText);

// ---- One row

// "1 layer", "3 layers", "0 layers".
std::string studioLayerCountText(std::size_t count);
// "Impacts · 1.2 s · 3 layers · edited 2 hours ago". A date in the future reads as now; a date that is
// not a number leaves the last part out.
std::string studioDraftDetail(const StudioMix& mix, StudioDate now);
// The name as a row shows it: line breaks as spaces, at most 200 characters (then "…").
std::string studioDraftShownName(std::string_view name);

inline constexpr const char* kStudioInLibraryTip = "Saved to your library under Made in Studio";
inline constexpr const char* kStudioDraftDragTip = "Drag into your timeline or file manager · double-click to open";

struct StudioDraftRowModel {
    std::string id;
    std::string name;   // as shown
    std::string detail;
    bool inLibrary = false; // the "In library" label shows
    bool complete = false;
    std::string status;     // the chip's accessibility value: "Complete" or "In progress"
    std::string openTip;    // "Keep editing " + name
    std::string moreLabel;  // "More for " + name
    bool draggable = false; // in the library or complete
    std::string toolTip;    // the drag tip when draggable, else empty
};
StudioDraftRowModel studioDraftRow(const StudioMix& mix, StudioDate now);

// ---- The row's menu and its questions

struct StudioDraftMenuActions {
    std::function<void()> open;
    std::function<void()> rename;
    std::function<void()> duplicate;
    std::function<void()> toggleComplete;
    std::function<void(const std::string& projectID)> addToProject;
    std::function<void()> addToNewProject;
    std::function<void()> showInFiles;
    std::function<void()> remove;
};

inline constexpr const char* kStudioSaveFirstTip = "Open it and choose Save to library first";

// Open, Rename…, Duplicate, the status item, then "Add to Project" (a submenu of the projects and "New
// Project…"; disabled with a tip while the library file is not on disk) and "Show in Files", then
// "Remove…".
StudioMenuModel studioDraftMenu(const StudioMix& mix, bool onDisk,
                                const std::vector<StudioProjectsPort::Project>& projects,
                                const StudioDraftMenuActions& actions);

// A new name as typed: spaces and tabs trimmed at both ends; none when nothing is left.
std::optional<std::string> studioDraftNewName(std::string_view answer);

// The removal question: its message, its informative text (whether the sound is in the library) and the
// buttons "Remove sound" and "Cancel".
struct StudioDraftRemoval {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
};
StudioDraftRemoval studioDraftRemoval(const StudioMix& mix);

// The notice when a stored sound could not be added to a project.
std::string studioDraftAddFailure(const std::string& soundName, const std::string& projectName);

// ---- Recovery

inline constexpr std::size_t kStudioRecoveryTiles = 8;
inline constexpr const char* kStudioRecoveryTip = "Sounds closed without saving, or removed. Each is kept for 15 days.";

// "Recovery · 10", or "Recovery" with none.
std::string studioRecoveryTitle(std::size_t count);
// The whole days an entry closed at `closed` is still kept: ceil(15 − age in days), held within 1…15.
int studioRecoveryDaysShown(StudioDate closed, StudioDate now);
// "Open Rain again (kept 2 more days)".
std::string studioRecoveryTip(const std::string& name, StudioDate closed, StudioDate now);

struct StudioRecoveryActions {
    std::function<void()> open;
    std::function<void()> putBack;
    std::function<void()> deleteNow;
};
// "Open", "Put Back in In Progress", a separator, "Delete Now".
StudioMenuModel studioRecoveryMenu(const StudioRecoveryActions& actions);

// The sound a recovery tile draws: the first layer's, or the default sound without layers.
StudioSound studioRecoveryTileSound(const StudioMix& mix);

} // namespace zav
