/*
 * Decides where sounds from the quick search can go and carries out the saving of copies. The drop
 * functions match running processes to an editor: planDirectDrop records the processes it found,
 * and dropTargetUnchanged compares such a list with the processes running later. The other small
 * functions gather the sounds of a row and word the menu, hints and log lines from their arguments
 * alone. Saving runs on the background executor, goes through filesOf and copyIntoFolder, and
 * hands one outcome to the main queue.
 */
#include "quicksearch/QuickSearchSending.h"

#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/NumberFormat.h"
#include "storage/files/LibraryFileCopy.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zav::QuickSearchSending {
namespace {

// Copies one file under the first free name in `folder` ("name", "name 2", …); the written path, or none.
// The copy goes through a temporary file, and each name is taken in one exclusive step, so a file that
// appears meanwhile is never replaced and nothing half-written is left. A linked sound is copied from
// the file it names, under the link's own name.
std::optional<std::filesystem::path> copyOne(const std::filesystem::path& file,
                                             const std::filesystem::path& folder) {
    // Taken from the path as given, before links are followed. A path ending in a separator has an
    // empty name, and ".." would lead out of `folder`.
    const std::filesystem::path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    std::error_code error;
    // canonical reports a missing file or a broken link through `error`, so both end as none here;
    // a folder fails the next test.
    const std::filesystem::path source = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(source, error)) {
        return std::nullopt;
    }
    // The counter lives outside the lambda so that each request moves on: "kick.wav" first, then
    // "kick 2.wav". The lambda holds references to locals and must not outlive this call.
    int k = 0;
    const NextFreeName next = [&folder, &name, &k]() -> std::optional<std::string> {
        return numberedName(folder, name, ++k).filename().string();
    };
    try {
        return folder / copyFileUnderFreeName(source, folder, next);
    } catch (const std::exception&) {
        // A failed copy becomes none, so copyIntoFolder can go on with the remaining files.
        return std::nullopt;
    }
}

} // namespace

std::vector<NativeEditorDestination> dropDestinations(const std::vector<RunningEditor>& processes,
                                                      const std::optional<std::string>& frontmostID) {
    std::vector<std::string> identifiers;
    identifiers.reserve(processes.size());
    for (const RunningEditor& process : processes) {
        identifiers.push_back(process.bundleID);
    }
    // The view points into `frontmostID`, which lives until the call returns.
    return orderedRunningEditors(identifiers,
                                 frontmostID ? std::optional<std::string_view>(*frontmostID) : std::nullopt);
}

// Names the editor only when exactly one is open; none and several share the general wording.
SendHint sendHint(const std::vector<NativeEditorDestination>& editors) {
    if (editors.size() == 1) {
        std::string title = actionTitle(editors.front());
        std::string tip = title + " \u00B7 " + std::string(displayName(editors.front()));
        return {std::move(title), std::move(tip)};
    }
    return {"Direct Drop", "Direct Drop \u00B7 Choose an open editor"};
}

// Keeps the order of `processes`, and two running copies of one editor both stay in the list.
// planDirectDrop relies on that to notice the second copy.
std::vector<RunningEditor> matchingProcesses(const std::vector<RunningEditor>& processes,
                                             NativeEditorDestination destination) {
    std::vector<RunningEditor> matching;
    for (const RunningEditor& process : processes) {
        if (editorDestinationFromBundleIdentifier(process.bundleID) == destination) {
            matching.push_back(process);
        }
    }
    return matching;
}

bool dropTargetUnchanged(const std::function<std::vector<RunningEditor>()>& running,
                         NativeEditorDestination destination, const std::vector<RunningEditor>& bound) {
    const std::vector<RunningEditor> now = running ? running() : std::vector<RunningEditor>{};
    // Compares element by element and in order, so an editor that has quit or a second one that
    // has started gives false. A null `running` counts as no processes, which equals only an empty
    // `bound`.
    return matchingProcesses(now, destination) == bound;
}

std::string keepOneProblem(NativeEditorDestination destination) {
    return "Keep one " + std::string(displayName(destination)) +
           " open to use Direct Drop, or drag the sounds.";
}

std::string requestedLine(NativeEditorDestination destination, std::size_t count) {
    return "Direct Drop requested (" + std::string(displayName(destination)) + ", " + std::to_string(count) +
           ")";
}

std::string choiceToolTip(NativeEditorDestination destination) {
    if (usesHandoffWindow(destination)) {
        return "Drag sounds into " + std::string(displayName(destination));
    }
    return "Drop selected sounds onto the timeline";
}

// An editor without a handoff window needs exactly one matching process, so none and two are both
// refused. With a handoff window neither the process test nor the limit applies, and `matching`
// may be empty.
DropPlan planDirectDrop(NativeEditorDestination destination, const std::vector<RunningEditor>& processes,
                        std::size_t count) {
    DropPlan plan;
    std::vector<RunningEditor> matching = matchingProcesses(processes, destination);
    const bool handoff = usesHandoffWindow(destination);
    if (!handoff && matching.size() != 1) {
        plan.problem = keepOneProblem(destination);
        return plan;
    }
    // Tested after the process count, so when both problems exist the plan reports the one about
    // open editors. A count equal to the limit still passes.
    if (!handoff && count > kDirectDropLimit) {
        plan.problem = kTooManySounds;
        return plan;
    }
    plan.kind = DropPlan::Kind::send;
    if ((destination == NativeEditorDestination::afterEffects ||
         destination == NativeEditorDestination::premiere) &&
        !matching.empty()) {
        // Read before `matching` is moved into the plan below, which leaves the local list without
        // usable contents. Other destinations keep the plan's initial pid.
        plan.pid = matching.front().pid;
    }
    plan.matching = std::move(matching);
    return plan;
}

// A row inside the selection stands for the whole selection, a row outside it only for itself.
// With rows 5, 2 and 5 selected, row 5 gives the sounds of 2 and 5, and row 3 gives only its own.
std::vector<LibrarySnapshot::Item> soundsForRow(int row, const std::vector<int>& selectedRows,
                                                const SoundAtRow& soundAt) {
    std::vector<LibrarySnapshot::Item> sounds;
    if (!soundAt) {
        return sounds;
    }
    const std::optional<LibrarySnapshot::Item> own = soundAt(row);
    // A row without a sound of its own, such as a divider, gives nothing even when it is selected
    // together with sounds.
    if (!own) {
        return sounds;
    }
    if (std::find(selectedRows.begin(), selectedRows.end(), row) == selectedRows.end()) {
        sounds.push_back(*own);
        return sounds;
    }
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    // unique removes only neighbouring duplicates, so the sort must come first; it also puts the
    // sounds in list order.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int selected : rows) {
        if (auto sound = soundAt(selected)) {
            sounds.push_back(std::move(*sound));
        }
    }
    return sounds;
}

std::string dragBeganLine(std::size_t count) {
    return "Drag began with " + std::to_string(count) + " sound" + (count == 1 ? "" : "s");
}

std::string dragEndedLine(bool dropped) {
    return std::string("Drag ended (") + (dropped ? "dropped" : "not dropped") + ")";
}

// The card is the panel shrunk by the inset on all four sides. A drop on the margin between the
// two counts as outside, a drop exactly on the card's edge as inside.
bool dropClosesPanel(double x, double y, double panelX, double panelY, double panelWidth,
                     double panelHeight) {
    const double left = panelX + kCardInset;
    const double top = panelY + kCardInset;
    const double right = panelX + panelWidth - kCardInset;
    const double bottom = panelY + panelHeight - kCardInset;
    // A point that is not a number lies nowhere, so not on the card either.
    const bool onCard = x >= left && x <= right && y >= top && y <= bottom;
    // Comparisons with NaN are false, so negating the inside test yields true for it. Testing for
    // x < left and its like instead would turn that answer round.
    return !onCard;
}

// For three sounds the entries read "Play first", "Save 3 to Downloads" and "Copy 3 sounds". The
// count alone does not bring in "Similar sounds": the caller's flag must be set too.
std::vector<MenuEntry> menuEntries(std::size_t count, NativeEditorDestination defaultEditor,
                                   bool singleLibrarySound) {
    const bool one = count == 1;
    std::vector<MenuEntry> entries;
    entries.push_back({MenuAction::play, one ? "Play" : "Play first"});
    entries.push_back({MenuAction::send, actionTitle(defaultEditor)});
    // This entry has neither action nor title, so code that handles entries must check the
    // optional before using it.
    entries.push_back({std::nullopt, {}});
    if (one && singleLibrarySound) {
        entries.push_back({MenuAction::similar, "Similar sounds"});
    }
    entries.push_back(
        {MenuAction::save, one ? "Save to Downloads" : "Save " + std::to_string(count) + " to Downloads"});
    entries.push_back({MenuAction::copy, one ? "Copy" : "Copy " + std::to_string(count) + " sounds"});
    // The desktop's word for the file manager.
    entries.push_back({MenuAction::reveal, "Show in Files"});
    return entries;
}

// Only builds the path and does not look at the disk. With k = 2, "kick.wav" becomes "kick 2.wav"
// and "a.tar.gz" becomes "a.tar 2.gz", since only the last extension is split off.
std::filesystem::path numberedName(const std::filesystem::path& folder, const std::filesystem::path& file,
                                   int k) {
    if (k <= 1) {
        return folder / file.filename();
    }
    const std::filesystem::path name = file.filename();
    std::string numbered = name.stem().string() + " " + std::to_string(k);
    const std::string extension = name.extension().string(); // with its "."
    return folder / (numbered + extension);
}

// Failed files are left out without a mark, so the result can be shorter than `files` and
// positions need not correspond. Callers learn of failures by comparing sizes.
std::vector<std::filesystem::path> copyIntoFolder(const std::vector<std::filesystem::path>& files,
                                                  const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> written;
    written.reserve(files.size());
    for (const std::filesystem::path& file : files) {
        if (auto target = copyOne(file, folder)) {
            written.push_back(std::move(*target));
        }
    }
    return written;
}

// Three of three reads "Saved 3 sounds to Downloads", two of three "Saved 2 of 3 to Downloads".
std::string savedMessage(std::size_t written, std::size_t count) {
    if (written == count) {
        return "Saved " + formatDecimal(static_cast<std::int64_t>(written)) +
               (written == 1 ? " sound" : " sounds") + " to Downloads";
    }
    return "Saved " + std::to_string(written) + " of " + std::to_string(count) + " to Downloads";
}

std::string savedLogLine(std::size_t written) {
    return "Saved " + std::to_string(written) + " to Downloads";
}

// Sounds without a known path are skipped, and no paths at all gives an empty list; the order of
// `sounds` is kept.
std::vector<std::filesystem::path> filesOf(const std::vector<LibrarySnapshot::Item>& sounds,
                                           const std::optional<LibrarySending::Paths>& paths) {
    std::vector<std::filesystem::path> files;
    if (!paths) {
        return files;
    }
    for (const LibrarySnapshot::Item& sound : sounds) {
        if (const auto found = paths->find(sound.id); found != paths->end()) {
            files.push_back(found->second);
        }
    }
    return files;
}

// The task owns its sounds, paths and callbacks, but holds `main` by reference, so the queue must
// outlive it. Folder lookups run on the executor, while `done` runs from the main queue.
void saveInBackground(std::vector<LibrarySnapshot::Item> sounds, std::optional<LibrarySending::Paths> paths,
                      std::function<std::filesystem::path()> downloadsFolder,
                      std::function<std::filesystem::path()> fallbackFolder, Executor& background,
                      MainQueue& main, std::function<void(SaveOutcome)> done) {
    background.execute([sounds = std::move(sounds), paths = std::move(paths),
                        downloadsFolder = std::move(downloadsFolder),
                        fallbackFolder = std::move(fallbackFolder), &main, done = std::move(done)]() mutable {
        const std::vector<std::filesystem::path> files = filesOf(sounds, paths);
        // Counted from the sounds and not from `files`, so a sound without a path shows up as not
        // saved: three sounds with two paths give at most "Saved 2 of 3".
        const std::size_t count = sounds.size();
        SaveOutcome outcome;
        outcome.count = count;
        std::string problem;
        try {
            if (!downloadsFolder) {
                // Throwing sends an absent callback down the same road as one that fails, with a
                // text for the details.
                throw std::runtime_error("no Downloads folder");
            }
            outcome.folder = downloadsFolder();
        } catch (const std::exception& error) {
            problem = error.what();
            try {
                if (fallbackFolder) {
                    outcome.folder = fallbackFolder();
                    // Set only after the call has returned. If the fallback throws, the flag stays
                    // false and the details say that no folder could be had.
                    outcome.fallback = true;
                }
            } catch (const std::exception&) {
                outcome.folder.clear();
            }
        }
        // Without a folder nothing is copied, yet the outcome is still filled in and posted.
        if (!outcome.folder.empty()) {
            outcome.written = copyIntoFolder(files, outcome.folder);
        }
        outcome.succeeded = outcome.written.size() == count;
        outcome.message = savedMessage(outcome.written.size(), count);
        if (outcome.fallback) {
            outcome.details.push_back("The Downloads folder could not be used (" + problem +
                                      "); the copies are in " + outcome.folder.string());
        } else if (outcome.folder.empty()) {
            outcome.details.push_back("No folder could be had for the copies");
        }
        // The lambda is mutable because captures are otherwise const, and the moves would then
        // turn into copies.
        main.post(
            [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

} // namespace zav::QuickSearchSending
