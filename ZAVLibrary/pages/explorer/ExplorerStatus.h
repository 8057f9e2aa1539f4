#pragma once

#include "pages/explorer/ExplorerRowList.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the Explorer says about its rows: the result count badge and the empty view's texts, as plain
// functions of the values a refresh reads.
namespace zav {

struct ExplorerStatusInput {
    std::string query;
    std::string filter = "all";
    bool pending = false;
    int soundRows = 0;     // R: sound rows shown
    int displayedRows = 0; // D: rows shown, group rows included
    bool rowsPresent = false;
    bool closeMatch = false;
    std::optional<int> matchCount;
    bool libraryEmpty = false;
    bool nameKind = false;
    std::string searchStatus;
    bool similarLoading = false;
    bool anyAnalysed = false;
    std::string similarStatus;
    std::optional<std::string> missingTranslationLanguage;
    std::string missingTranslationPackage;
    bool audioIndexing = false;
    // For the badge's tooltip.
    int librarySize = 0;   // sounds in the library
    int analysedCount = 0; // sounds the analysis is done with (analysed, or found unreadable)
    int packCount = 0;     // P: the packs the tooltip counts (`explorerPackCount`)
    bool keywordMode = false;
};


// The loading overlay's state (shown with a delay of 0.18 s): loading while a search is pending
// ("Searching sounds" with a query, else "Preparing sounds", over rows when there are any), the error
// state of a failed search, else ready ("Sounds ready") or empty.
struct ExplorerOverlay {
    enum class Kind { loading, error, ready, empty };
    Kind kind = Kind::empty;
    std::string text;
    bool contentShown = false;
    friend bool operator==(const ExplorerOverlay&, const ExplorerOverlay&) = default;
};
ExplorerOverlay explorerOverlay(const ExplorerStatusInput& input);

// The packs the badge's tooltip counts: the search rows' own count with a query or from 256 sounds on,
// else the different packs among the rows shown.
int explorerPackCount(bool query, std::size_t librarySize, int rowsPackCount,
                      const ExplorerRowList& displayed);

// The badge's tooltip (also its accessibility help): the no-close-match sentence, or the pack count
// and, with a query, the kind of search; either followed by the analysis and translation notes.
std::string explorerResultCountTooltip(const ExplorerStatusInput& input);

// "3 matches · 9 more to try", "No close match · 12 similar", "Searching…", "4 sounds" and the rest.
std::string explorerResultCountText(const ExplorerStatusInput& input);
// Hidden without a query, with nothing pending and the filter "all".
bool explorerResultCountHidden(const ExplorerStatusInput& input);

struct ExplorerEmptyTexts {
    bool shown = false;
    std::string title;
    std::string detail;
    std::string action; // "Add sounds" for an empty library, else "All sounds"
    friend bool operator==(const ExplorerEmptyTexts&, const ExplorerEmptyTexts&) = default;
};
ExplorerEmptyTexts explorerEmptyTexts(const ExplorerStatusInput& input);

} // namespace zav
