#pragma once

#include "maintenance/SoundCentralization.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The rules and texts of the "Gather sounds" window as plain functions: which controls are enabled and
// what the summary line says, the approval question, the run's lines and the review table's cell texts.
// Pure; any thread.
namespace zav::discovery {

// What `refreshState` reads of the window.
struct StateInput {
    bool busy = false;
    bool planning = false;
    std::size_t roots = 0;
    bool hasDestination = false;
    bool hasDiscovery = false;
    std::vector<std::string> warnings; // of the discovery
    // The plan's entry count and how many of them move; none without a plan.
    std::optional<std::size_t> planEntries;
    std::size_t planMoves = 0;
    bool hasReport = false;
    bool reportHasJournal = false;
    bool connect = true;
    std::size_t uncovered = 0; // project sounds the plan leaves outside the central folder
    bool movesUnprotected = false; // the "Bring sounds in" popup shows `moveUnprotected`
};

// What `refreshState` makes of it.
struct ControlState {
    bool editable = false;    // locations, central folder, popups, connect check, filter
    bool cleanup = false;     // the clean-up check
    bool selectAll = false;   // "Select all" and "Select none"
    bool scan = false;
    bool scanIsPrimary = true;
    bool approve = false;
    bool approveIsPrimary = false;
    bool cancelVisible = false;
    bool recordVisible = false;
    bool notesVisible = false;
    // The new summary line; none keeps the text on show.
    std::optional<std::string> summary;
    // The summary's tool tip: the warnings by line, none without a discovery.
    std::optional<std::string> tooltip;
    friend bool operator==(const ControlState&, const ControlState&) = default;
};

ControlState controlState(const StateInput& input);

// The summary before a scan: both choices are asked for while neither is made; once either is, it is
// ready (what "Scan" still waits for is the button's tooltip).
std::string readySummary(std::size_t roots, bool hasDestination);

// "12 selected · 9 copies · 3 moves".
std::string selectionLine(std::size_t total, std::size_t moves);

// The project sound paths a plan of `plannedSources` leaves outside `central` (resolved); all of them
// without a central folder. A path in a sibling whose name only begins like the central folder's is
// outside.
std::set<std::string> uncoveredProjectSounds(const std::set<std::string>& projectPaths,
                                             const std::set<std::string>& plannedSources,
                                             const std::optional<std::filesystem::path>& central);

// `path` is `folder` or lies below it, by text ("/" holds everything).
bool liesInside(std::string_view path, std::string_view folder);

// No two equal, sorted by path byte by byte.
std::vector<std::filesystem::path> sortedUniqueRoots(std::vector<std::filesystem::path> roots);

// The roots whose resolved folder is neither `central` nor inside it.
std::vector<std::filesystem::path>
rootsOutside(const std::vector<std::filesystem::path>& roots, const std::filesystem::path& central,
             const std::function<std::filesystem::path(const std::filesystem::path&)>& resolve);

// The pool categories of a scan: every pool with a text name at 1 and a list of texts at 2.
std::vector<SoundCentralization::Category> poolCategories(const nlohmann::json& poolList);
// The names of the pool popup: the text at 1 of every pool with at least two values.
std::vector<std::string> poolNames(const nlohmann::json& poolList);

// ---- Scan and run lines ------------------------------------------------------------------------------

std::string scanProgressLine(std::size_t folders, std::size_t sounds);
// "1,204 sounds found to review", grouped as the user's locale does.
std::string scanFinishedMessage(std::size_t sounds);
std::string runProgressLine(std::size_t done, std::size_t total);
// "3 copied · 2 moved", then " · 1 problem(s)" with the locale's grouping when something failed.
std::string runActivityMessage(const SoundCentralization::Report& report);
// The summary after a report: the counts, then the cancelled and the attention lines when they apply.
std::string reportSummary(const SoundCentralization::Report& report);
std::string reportTooltip(const SoundCentralization::Report& report);
// An engine or re-pointing error on the summary line.
std::string failureSummary(std::string_view description);

// The approval question for `plan`.
struct Approval {
    std::string message;
    std::string informative;
};
Approval approvalTexts(const SoundCentralization::Plan& plan, bool connect);

// ---- Review cells ------------------------------------------------------------------------------------

// "Copy · protected", "Move", "Copy" or "Excluded".
std::string operationText(const SoundCentralization::File& file, const SoundCentralization::Entry* entry);
// The protection text, else the planned operation's explanation; none for an excluded, unprotected row.
std::optional<std::string> operationTooltip(const SoundCentralization::File& file,
                                            const SoundCentralization::Entry* entry);
// The entry's place in the central folder, else "—".
std::string destinationText(const SoundCentralization::Entry* entry);
// The full source path, a line break, then why the original stays or that it moves only by choice.
std::string soundTooltip(const SoundCentralization::File& file);

// ---- The filter ----------------------------------------------------------------------------------------

// The review filter over the found sounds' full paths, folded once for case and diacritics so that each
// keystroke only compares text.
class ReviewFilter {
public:
    ReviewFilter() = default;
    explicit ReviewFilter(const std::vector<SoundCentralization::File>& files);

    // The positions of the files whose folded path contains the folded `text`; all for an empty one.
    std::vector<std::size_t> matches(std::string_view text) const;
    std::size_t size() const { return folded_.size(); }

private:
    std::vector<std::string> folded_;
};

} // namespace zav::discovery
