/*
 * Turns the state of a scan, plan or report into enabled flags and display text, and does the path
 * and pool filtering behind them. Functions take what they need as arguments and return new
 * values, so the one state held between calls is the folded path list in `ReviewFilter`.
 * `controlState` combines the window's flags and uses `selectionLine` for its summary. Both
 * `uncoveredProjectSounds` and `rootsOutside` rest on `liesInside`, which compares text and never
 * touches the disk, so callers must supply paths in one consistent form.
 */
#include "maintenance/views/DiscoveryTexts.h"

#include "platform/NumberFormat.h"
#include "search/SearchText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zav::discovery {

// Flags are filled in first and hold for every state; the summary and tooltip follow only when
// there is a plan to describe. Leaving those two unset differs from setting them to an empty
// string: unset means the window keeps what it shows.
ControlState controlState(const StateInput& input) {
    ControlState state;
    state.editable = !input.busy;
    state.scan = !input.busy && input.roots > 0 && input.hasDestination;
    // Exactly one of Scan and Approve is primary at a time, switched by whether a discovery
    // exists, not by whether the button is enabled.
    state.scanIsPrimary = !input.hasDiscovery;
    state.approveIsPrimary = input.hasDiscovery;
    state.cancelVisible = input.busy;
    state.recordVisible = input.hasReport && input.reportHasJournal;
    state.notesVisible = input.hasDiscovery && !input.warnings.empty();
    // A missing plan and a plan with zero entries both block approval, but only the missing one
    // also suppresses the summary below.
    const bool hasEntries = input.planEntries && *input.planEntries > 0;
    // Uncovered project sounds block approval only while `connect` is on: with 2 uncovered,
    // turning it off enables the button, provided the other conditions hold.
    state.approve = !input.busy && !input.planning && hasEntries && (!input.connect || input.uncovered == 0);
    state.cleanup = !input.busy && input.movesUnprotected;
    state.selectAll = !input.busy && input.hasDiscovery;
    // While work runs, or once a report is there, other lines own the summary, so it must not be
    // overwritten with the selection counts.
    if (input.busy || input.planning || !input.planEntries || input.hasReport) {
        return state;
    }
    std::string summary = selectionLine(*input.planEntries, input.planMoves);
    // Only one extra line is added. The uncovered sounds come first because they are what keeps
    // Approve disabled; unread locations are merely a notice.
    if (input.connect && input.uncovered > 0) {
        summary += "\nInclude " + std::to_string(input.uncovered) +
                   " project sounds before changing library source, or turn that option off.";
    } else if (input.hasDiscovery && !input.warnings.empty()) {
        summary += "\n" + std::to_string(input.warnings.size()) +
                   " locations/files could not be read. Review the scan notes.";
    }
    state.summary = std::move(summary);
    std::string tooltip;
    // Without a discovery the warnings are ignored and the tooltip becomes an empty string, which
    // replaces any earlier one.
    if (input.hasDiscovery) {
        for (std::size_t index = 0; index < input.warnings.size(); ++index) {
            tooltip += (index > 0 ? "\n" : "") + input.warnings[index];
        }
    }
    state.tooltip = std::move(tooltip);
    return state;
}

std::string readySummary(std::size_t roots, bool hasDestination) {
    if (roots == 0 && !hasDestination) {
        return "Choose scan locations and a central library folder.";
    }
    // What Scan still waits for is the Scan button's tooltip.
    return "Ready to scan. Files stay untouched until approval.";
}

std::string selectionLine(std::size_t total, std::size_t moves) {
    // The clamp keeps the unsigned subtraction from wrapping: 12 selected with 3 moves gives 9
    // copies, and moves above the total give 0 copies rather than a huge number.
    const std::size_t copies = total - std::min(moves, total);
    return std::to_string(total) + " selected · " + std::to_string(copies) + (copies == 1 ? " copy" : " copies") +
           " · " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
}

// Both arguments must be written in the same form, and `folder` must have no trailing slash unless
// it is "/" itself.
bool liesInside(std::string_view path, std::string_view folder) {
    // The root needs its own case because it already ends in the separator that the last test
    // looks for after the folder name.
    if (folder == "/") {
        return !path.empty() && path.front() == '/';
    }
    if (path == folder) {
        return true;
    }
    // The character after the prefix must be a slash: for "/lib", "/lib/a.wav" is inside while
    // "/library/a.wav" is not. The size test comes first so that this character exists.
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

std::set<std::string> uncoveredProjectSounds(const std::set<std::string>& projectPaths,
                                             const std::set<std::string>& plannedSources,
                                             const std::optional<std::filesystem::path>& central) {
    if (!central) {
        return projectPaths;
    }
    const std::string folder = central->string();
    std::set<std::string> uncovered;
    for (const std::string& path : projectPaths) {
        // A sound is covered either because the plan takes it in or because it already lies in the
        // central folder. Planned sources match by exact text, so a different spelling of the same
        // path counts as uncovered.
        if (!plannedSources.contains(path) && !liesInside(path, folder)) {
            uncovered.insert(path);
        }
    }
    return uncovered;
}

std::vector<std::filesystem::path> sortedUniqueRoots(std::vector<std::filesystem::path> roots) {
    // Comparing `native()` text differs from comparing `path` objects, which works element by
    // element and treats "/a//b" and "/a/b" as equal. Here those two stay separate.
    std::sort(roots.begin(), roots.end(),
              [](const auto& lhs, const auto& rhs) { return lhs.native() < rhs.native(); });
    // `std::unique` drops only neighbouring equals, so it depends on the sort above using the same
    // text.
    roots.erase(std::unique(roots.begin(), roots.end(),
                            [](const auto& lhs, const auto& rhs) { return lhs.native() == rhs.native(); }),
                roots.end());
    return roots;
}

std::vector<std::filesystem::path>
rootsOutside(const std::vector<std::filesystem::path>& roots, const std::filesystem::path& central,
             const std::function<std::filesystem::path(const std::filesystem::path&)>& resolve) {
    std::vector<std::filesystem::path> kept;
    for (const auto& root : roots) {
        // The resolved path serves the comparison only; the root is returned as it was given, in
        // its original order. `central` is not resolved here, so it must arrive resolved. A root
        // that contains the central folder is kept: "/music" stays when central is "/music/lib".
        if (!liesInside(resolve(root).string(), central.string())) {
            kept.push_back(root);
        }
    }
    return kept;
}

std::vector<SoundCentralization::Category> poolCategories(const nlohmann::json& poolList) {
    std::vector<SoundCentralization::Category> categories;
    if (!poolList.is_array()) {
        return categories;
    }
    for (const auto& pool : poolList) {
        // The type and size tests must precede the indexing, since reading past the end of a const
        // JSON array is undefined. A malformed pool is skipped without affecting the others.
        if (!pool.is_array() || pool.size() < 3 || !pool[1].is_string() || !pool[2].is_array()) {
            continue;
        }
        SoundCentralization::Category category;
        category.name = pool[1].get<std::string>();
        bool texts = true;
        // One keyword that is not text discards the whole category instead of keeping it with part
        // of its keywords: a list of "open" and 5 yields nothing. An empty list still yields a
        // category without keywords.
        for (const auto& keyword : pool[2]) {
            if (!keyword.is_string()) {
                texts = false;
                break;
            }
            category.keywords.insert(keyword.get<std::string>());
        }
        if (texts) {
            categories.push_back(std::move(category));
        }
    }
    return categories;
}

std::vector<std::string> poolNames(const nlohmann::json& poolList) {
    std::vector<std::string> names;
    if (!poolList.is_array()) {
        return names;
    }
    for (const auto& pool : poolList) {
        // Looser than `poolCategories`: a pool without a valid keyword list is still named here.
        // Positions in the two results therefore need not correspond.
        if (pool.is_array() && pool.size() >= 2 && pool[1].is_string()) {
            names.push_back(pool[1].get<std::string>());
        }
    }
    return names;
}

std::string scanProgressLine(std::size_t folders, std::size_t sounds) {
    return std::to_string(sounds) + " sounds found · " + std::to_string(folders) + " folders checked";
}

std::string scanFinishedMessage(std::size_t sounds) {
    return formatCounted(static_cast<std::int64_t>(sounds), "sound", "sounds") + " found to review";
}

std::string runProgressLine(std::size_t done, std::size_t total) {
    return "Centralizing " + std::to_string(done) + " of " + std::to_string(total) + "…";
}

std::string runActivityMessage(const SoundCentralization::Report& report) {
    std::string message =
        std::to_string(report.copiedCount()) + " copied · " + std::to_string(report.movedCount()) + " moved";
    if (!report.failures.empty()) {
        message += " · " + formatCounted(static_cast<std::int64_t>(report.failures.size()), "problem", "problems");
    }
    return message;
}

std::string reportSummary(const SoundCentralization::Report& report) {
    std::string summary = std::to_string(report.copiedCount()) + " copied · " +
                          std::to_string(report.movedCount()) + " moved · " +
                          std::to_string(report.removedFolders.size()) + " empty folders removed";
    // Cancellation and failures are independent, so both lines can appear, the cancelled one
    // first.
    if (report.cancelled) {
        summary += "\nCancelled. Completed transfers are kept; remaining originals stay in place.";
    }
    if (!report.failures.empty()) {
        summary += "\n" + std::to_string(report.failures.size()) +
                   " transfers need attention. Library source was kept; see the transfer record.";
    }
    return summary;
}

std::string reportTooltip(const SoundCentralization::Report& report) {
    std::string tooltip;
    for (std::size_t index = 0; index < report.failures.size(); ++index) {
        tooltip += (index > 0 ? "\n" : "") + report.failures[index];
    }
    return tooltip;
}

std::string failureSummary(std::string_view description) {
    return std::string(description) + "\nOriginal library source kept.";
}

Approval approvalTexts(const SoundCentralization::Plan& plan, bool connect) {
    const std::size_t total = plan.entries.size();
    // Moves are counted from the entries themselves, so they cannot exceed the total and the
    // subtraction below needs no clamp. With 12 entries of which 3 move, the text says 9 originals
    // stay and 3 are removed.
    const auto moves = static_cast<std::size_t>(std::count_if(
        plan.entries.begin(), plan.entries.end(),
        [](const auto& entry) { return entry.operation == SoundCentralization::Operation::move; }));
    Approval approval;
    approval.message = "Centralize " + std::to_string(total) + " reviewed sounds?";
    approval.informative = std::to_string(total - moves) + " originals will stay in place. " +
                           std::to_string(moves) +
                           " originals will be removed only after verified copies are saved.\n\nDestination: " +
                           plan.destination.string();
    // Folder clean-up is announced only if something moves, because copies leave their source
    // folders as they were.
    if (moves > 0 && plan.cleanEmptyFolders) {
        approval.informative += "\nOnly source subfolders left completely empty by these moves will be removed.";
    }
    if (connect) {
        approval.informative +=
            "\nThis folder will become your library source. App project cues will be linked to their central copies.";
    }
    return approval;
}

std::string operationText(const SoundCentralization::File& file, const SoundCentralization::Entry* entry) {
    if (entry == nullptr) {
        return "Excluded";
    }
    // Protection outranks the planned operation, so a protected file reads as a copy whatever its
    // entry says.
    if (file.protection) {
        return "Copy · protected";
    }
    return entry->operation == SoundCentralization::Operation::move ? "Move" : "Copy";
}

std::optional<std::string> operationTooltip(const SoundCentralization::File& file,
                                            const SoundCentralization::Entry* entry) {
    // Protection is tested before the missing entry, the reverse of `operationText`: an excluded
    // protected file shows "Excluded" in its cell but still explains its protection here.
    if (file.protection) {
        return file.protection;
    }
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->operation == SoundCentralization::Operation::move
               ? std::string("Verified copy, then remove original.")
               : std::string("Original stays in place.");
}

std::string destinationText(const SoundCentralization::Entry* entry) {
    return entry ? entry->relative : std::string("—");
}

std::string soundTooltip(const SoundCentralization::File& file) {
    return file.source.string() + "\n" +
           file.protection.value_or("Original can be moved only if you choose that option.");
}

// One folded path is stored per file in the given order, so a position here is an index into
// `files`. Build a new filter whenever that list changes or is reordered.
ReviewFilter::ReviewFilter(const std::vector<SoundCentralization::File>& files) {
    folded_.reserve(files.size());
    for (const auto& file : files) {
        folded_.push_back(foldSearchText(file.source.string()));
    }
}

std::vector<std::size_t> ReviewFilter::matches(std::string_view text) const {
    std::vector<std::size_t> positions;
    positions.reserve(folded_.size());
    // The query must pass through the same folding as the stored paths, or differences of case
    // would hide matches. Emptiness is tested after folding, so a query that folds to nothing also
    // matches every file.
    const std::string folded = foldSearchText(text);
    for (std::size_t index = 0; index < folded_.size(); ++index) {
        if (folded.empty() || folded_[index].find(folded) != std::string::npos) {
            positions.push_back(index);
        }
    }
    return positions;
}

} // namespace zav::discovery
