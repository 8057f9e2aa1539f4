#pragma once

#include "model/DesktopHost.h"
#include "model/LibrarySending.h"
#include "model/NativeEditorDestination.h"
#include "platform/FolderBookmark.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How sounds leave the quick search panel, as plain rules: which running editor Direct Drop sends to and
// whether it may, the chooser's buttons, the rows a drag or the result menu acts on, the menu's items,
// and the copies Save to Downloads makes. No widgets; the controller applies them.
namespace zav {

class Executor;
class MainQueue;

// What the panel needs of the library model to send, drag, save and copy sounds. Unset closures are
// skipped (an unset `runningDropProcesses` reads as no editor running).
struct QuickSearchSendModel {
    using Items = std::vector<LibrarySnapshot::Item>;

    std::function<std::vector<RunningEditor>()> runningDropProcesses;
    std::function<void(NativeEditorDestination, Items, std::optional<std::int32_t>, std::function<bool()>)>
        sendToEditor;
    std::function<std::optional<LibrarySending::Paths>(const Items&)> dragFileURLs;
    std::function<void(const std::vector<std::string>&, NativeDragOperation, DesktopHost::ScreenPoint)>
        recordDraggedSounds;
    // The library's source folder with access started; none when there is no folder or access is refused.
    std::function<std::optional<FolderAccessScope>()> accessSourceRoot;
    std::function<void(const LibrarySnapshot::Item&)> playSound;
    std::function<NativeEditorDestination()> defaultEditor;
    // Whether a sound id is one of the library's items.
    std::function<bool(const std::string&)> isLibraryItem;
    std::function<void(const LibrarySnapshot::Item&)> showSimilarSounds;
    std::function<void(const std::string& rel)> revealInFinder;
    // Begins the activity and finishes it at once: id, title, message, success, details.
    std::function<void(const std::string&, const std::string&, const std::string&, bool,
                       std::vector<std::string>)>
        reportActivity;
    // The folder Save to Downloads writes into; called off the main thread. Throws when there is none.
    std::function<std::filesystem::path()> downloadsFolder;
    // Where the copies go when `downloadsFolder` has none; called off the main thread.
    std::function<std::filesystem::path()> fallbackFolder;
};

namespace QuickSearchSending {

inline constexpr const char* kOpenAnEditor = "Open an editor to use Direct Drop";
inline constexpr const char* kTooManySounds = "Choose 50 sounds or fewer, or drag the full selection.";
inline constexpr std::size_t kDirectDropLimit = 50;
inline constexpr double kCardInset = 84;
inline constexpr double kAccessHoldSeconds = 10;
inline constexpr const char* kSaveActivity = "quick-save";
inline constexpr const char* kSaveTitle = "Saving to Downloads\u2026";

// ---- Direct Drop ----

// The destinations to offer for these running processes: the frontmost application's first, then
// After Effects, Premiere Pro, DaVinci Resolve, Final Cut Pro; never CapCut.
std::vector<NativeEditorDestination> dropDestinations(const std::vector<RunningEditor>& processes,
                                                      const std::optional<std::string>& frontmostID);

// The footer's Direct Drop hint for the editors it can target: the one editor's action, else the
// general one; its tool tip is also its accessibility label.
struct SendHint {
    std::string text;
    std::string toolTip;
};
SendHint sendHint(const std::vector<NativeEditorDestination>& editors);

// The processes whose bundle identifier names `destination`, in list order.
std::vector<RunningEditor> matchingProcesses(const std::vector<RunningEditor>& processes,
                                             NativeEditorDestination destination);

// The check carried into the send: the running processes of `destination` now equal `bound`.
bool dropTargetUnchanged(const std::function<std::vector<RunningEditor>()>& running,
                         NativeEditorDestination destination, const std::vector<RunningEditor>& bound);

// What sending `count` sounds to `destination` comes to with these processes.
struct DropPlan {
    enum class Kind { send, problem };
    Kind kind = Kind::problem;
    std::string problem;                 // problem only
    std::optional<std::int32_t> pid;     // send only: After Effects and Premiere Pro
    std::vector<RunningEditor> matching; // send only: bound into the check
};
DropPlan planDirectDrop(NativeEditorDestination destination, const std::vector<RunningEditor>& processes,
                        std::size_t count);

std::string keepOneProblem(NativeEditorDestination destination);
std::string requestedLine(NativeEditorDestination destination, std::size_t count);
std::string choiceToolTip(NativeEditorDestination destination);

// ---- Rows ----

// The sound a row shows; none for a divider, a suggestion or a row outside the list.
using SoundAtRow = std::function<std::optional<LibrarySnapshot::Item>(int)>;

// The sounds a row acts on: every selected sound (in row order) when the row is selected, else the
// row's own; empty when the row shows no sound.
std::vector<LibrarySnapshot::Item> soundsForRow(int row, const std::vector<int>& selectedRows,
                                                const SoundAtRow& soundAt);

// ---- Dragging out ----

std::string dragBeganLine(std::size_t count);
std::string dragEndedLine(bool dropped);
// Whether a drop ending at `point` (screen, y-down) lies outside the card of a panel at `panel`.
bool dropClosesPanel(double x, double y, double panelX, double panelY, double panelWidth, double panelHeight);

// ---- The result menu ----

enum class MenuAction { play, send, similar, save, copy, reveal };
struct MenuEntry {
    std::optional<MenuAction> action; // none: a separator
    std::string title;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};
std::vector<MenuEntry> menuEntries(std::size_t count, NativeEditorDestination defaultEditor,
                                   bool singleLibrarySound);

// ---- Save to Downloads ----

// folder / name, or with " k" before the extension for k ≥ 2.
std::filesystem::path numberedName(const std::filesystem::path& folder, const std::filesystem::path& file,
                                   int k);

// Copies each file into `folder` under the first free name, each name claimed in one exclusive step so
// that no existing file is ever replaced; a failed copy leaves nothing behind and is skipped. Answers the
// written files in order. Any thread.
std::vector<std::filesystem::path> copyIntoFolder(const std::vector<std::filesystem::path>& files,
                                                  const std::filesystem::path& folder);

// "Saved 1,500 sounds to Downloads", "Saved 1 sound to Downloads", "Saved 2 of 3 to Downloads".
std::string savedMessage(std::size_t written, std::size_t count);
std::string savedLogLine(std::size_t written);

struct SaveOutcome {
    std::vector<std::filesystem::path> written;
    std::filesystem::path folder; // empty when no folder could be had
    bool fallback = false;        // the copies went to the fallback folder
    std::size_t count = 0;        // sounds asked for
    std::string message;
    bool succeeded = false;
    std::vector<std::string> details;
};

// Takes the sounds' files, resolves the folder and copies, all on `background`; `done` runs on `main`
// with the outcome. The main thread only hands the values over.
void saveInBackground(std::vector<LibrarySnapshot::Item> sounds, std::optional<LibrarySending::Paths> paths,
                      std::function<std::filesystem::path()> downloadsFolder,
                      std::function<std::filesystem::path()> fallbackFolder, Executor& background,
                      MainQueue& main, std::function<void(SaveOutcome)> done);

// The files of `sounds` in their order, sounds without one skipped.
std::vector<std::filesystem::path> filesOf(const std::vector<LibrarySnapshot::Item>& sounds,
                                           const std::optional<LibrarySending::Paths>& paths);

} // namespace QuickSearchSending
} // namespace zav
