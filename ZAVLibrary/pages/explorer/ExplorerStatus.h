#pragma once

#include <optional>
#include <string>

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
    bool audioIndexing = false;
};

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
