#pragma once

#include "search/NativeSearchEntry.h"
#include "search/SearchWordSet.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The scope and ordering of one search: which sounds a result may show (all, favourites, recent,
// selected, one tag, folder, pool, similar sounds or project) and how rows are ordered. Pure values
// and tests; safe from any thread.
namespace zav {

// The table column the user sorted by.
struct NativeSearchSort {
    std::string key;       // "duration", "size", "pool", "format", "tags"; any other sorts by title
    bool ascending = true; // false: descending

    bool operator==(const NativeSearchSort&) const = default;
};

// The Explorer's choices for one search, gathered by the library model. The defaults are the neutral
// selection (every sound, by relevance).
struct NativeSearchSelection {
    std::string filter = "all";         // scope token: "favorites", "recent", "selected", "tag:...",
                                        // "folder:...", "pool:...", "similar:...", "project:..."; else all
    SearchWordSet favorites;            // ids of favourite sounds
    std::vector<std::string> recent;    // ids of recently used sounds, most recent first, each once
    SearchWordSet selected;             // ids of selected sounds
    std::string ordering = "relevance"; // "relevance" orders by score; else by title ("za" descending)
    std::optional<NativeSearchSort> tableSort;            // the table column sorted by, when any
    std::map<std::string, int, std::less<>> similarRanks; // similar-sounds scope: id -> rank (0 closest)
    SearchWordSet projectMembers;                         // ids of the sounds of the project in scope

    // The selection of a search without the Explorer's scope (same as a default-constructed one).
    static NativeSearchSelection neutral() { return {}; }

    bool operator==(const NativeSearchSelection&) const = default;
};

// Sound id -> its index in the selection's recent list (smaller is more recent). Built once per search.
using NativeSearchRecentPositions = std::map<std::string, int, std::less<>>;

// The recent positions of a selection; when an id repeats, its first (most recent) position counts.
NativeSearchRecentPositions searchRecentPositions(const NativeSearchSelection& selection);

// The folder path of a relative path: its pieces without the file name, empty pieces dropped, joined
// with "/" ("" for a sound in the library's root).
std::string searchFolderPath(std::string_view rel);

// True when the entry belongs to the selection's scope. Exact tokens first ("favorites", "recent",
// "selected"), then the prefixes "tag:" (a saved tag, exactly), "folder:" (the folder path, exactly),
// "pool:" (the effective pool), "similar:" (a key of similarRanks), "project:" (a project member);
// any other filter lets every entry in. Comparisons are exact and case-sensitive.
bool entryMatchesScope(const NativeSearchEntry& entry, const NativeSearchSelection& selection,
                       const NativeSearchRecentPositions& recentPositions);

// The text a table column orders by: "pool" the pool name, "format" the file extension (after the
// last dot; empty without one), "tags" the saved tags joined with no separator, anything else the
// title. ("duration" and "size" are compared as numbers by the row order and never come here.)
std::string sortText(const NativeSearchEntry& entry, std::string_view key);

} // namespace zav
